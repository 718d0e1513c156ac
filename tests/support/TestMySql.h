#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/MySqlConnection.h"

namespace vt::test {

// Where the private test server listens (tests/mysql_test_server.sh exports these).
struct MySqlSettings {
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
};

// The private server's settings, or nothing when the test script started none.
std::optional<MySqlSettings> mySqlSettings();

// Call at the top of a test that needs the server: skips with the reason when there is none,
// and fails instead when CI=true, so no test passes by skipping in CI.
#define VT_REQUIRE_MYSQL()                                                                   \
  do {                                                                                       \
    if (!::vt::test::mySqlSettings()) {                                                      \
      if (::vt::test::runningInCi()) {                                                       \
        FAIL() << "CI=true but no MySQL test server: run the tests through ./test.sh";       \
      }                                                                                      \
      GTEST_SKIP() << "No MySQL test server (VT_TEST_MYSQL_* unset); run through ./test.sh"; \
    }                                                                                        \
  } while (false)

bool runningInCi();

// A connection to the server at the settings and the database (none when empty), set up but not
// yet connected.
std::shared_ptr<MySqlConnection> configuredConnection(const MySqlSettings& settings,
                                                      const std::string& databaseName);

// Every row of a query on the connection, columns joined by '|' ("<NULL>" for NULL), rows in the
// server's order; a failed query fails the test.
std::vector<std::string> rowsOf(MySqlConnection& connection, const std::string& query);

// A database of its own for one test, dropped again when the object goes.
class TestDatabase {
 public:
  // On the private test server, under a name unique across processes, so tests may run in
  // parallel against one server.
  TestDatabase();
  // On another server (one of the test's own), under the given name.
  TestDatabase(MySqlSettings settings, std::string name);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const std::string& name() const { return name_; }
  const MySqlSettings& settings() const { return settings_; }

  // A new connection to this database (or, with connectToDatabase false, to none).
  std::shared_ptr<MySqlConnection> connect(bool connectToDatabase = true) const;

  // Runs a statement on a separate autocommit connection; fails the test when it fails.
  void exec(const std::string& statement) const;
  // The first column of the first row of a query on a separate connection, "<NULL>" for NULL,
  // "<none>" when there is no row.
  std::string scalar(const std::string& query) const;
  // Every row of a query, columns joined by '|', rows in the server's order.
  std::vector<std::string> rows(const std::string& query) const;

 private:
  MySqlSettings settings_;
  std::string name_;
};

}  // namespace vt::test
