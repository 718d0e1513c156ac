#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "records/modMain.h"
#include "support/TestMySql.h"

namespace vt::test {

// A database of its own with the tables a test suite creates, connected as the export's
// connection, the titles table named "titles".
class ExportConnectionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    VT_REQUIRE_MYSQL();
    modMain::ResetAll();
    db_.emplace();
    createTables(*db_);
    modMain::mysqlTable = "titles";
    modMain::deliciouslibraryDB = db_->connect();
  }

  void TearDown() override { modMain::ResetAll(); }

  // Creates the suite's tables in the new database.
  virtual void createTables(const TestDatabase& database) = 0;

  const TestDatabase& db() const { return *db_; }

 private:
  std::optional<TestDatabase> db_;
};

}  // namespace vt::test
