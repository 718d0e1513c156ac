/*
 * Helpers for tests against the MySQL server named by the VT_TEST_MYSQL_* variables. A
 * TestDatabase creates its database when built and drops it when destroyed. Each of its calls
 * opens a fresh connection through rawConnection, which connects the object that
 * configuredConnection fills in. Errors become non-fatal gtest failures rather than exceptions, so
 * a test carries on after one.
 */
#include "support/TestMySql.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <utility>

namespace vt::test {

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A failed connect records a failure but still returns the object, so the caller goes on with it.
std::shared_ptr<MySqlConnection> rawConnection(const MySqlSettings& s, const std::string& db) {
  auto connection = configuredConnection(s, db);
  if (!connection->Connect()) {
    ADD_FAILURE() << "Cannot connect to the test server: " << connection->errorMessage();
  }
  return connection;
}

// The pid keeps names apart between parallel test processes, the counter keeps them apart within
// one process, and the random part keeps them apart between runs that reuse a pid: for example
// vt_test_4242_0_31337.
std::string uniqueName() {
  static std::atomic<int> counter{0};
  std::random_device random;
  return "vt_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
         std::to_string(random() % 100000);
}

}  // namespace

std::shared_ptr<MySqlConnection> configuredConnection(const MySqlSettings& settings,
                                                      const std::string& databaseName) {
  auto connection = std::make_shared<MySqlConnection>();
  connection->port = settings.port;
  connection->host = settings.host;
  connection->databaseName = databaseName;
  connection->userName = settings.user;
  connection->password = settings.password;
  return connection;
}

std::optional<MySqlSettings> mySqlSettings() {
  // atoi gives 0 for an unset or non-numeric port, which the check below treats as no server.
  MySqlSettings s{env("VT_TEST_MYSQL_HOST"), std::atoi(env("VT_TEST_MYSQL_PORT").c_str()),
                  env("VT_TEST_MYSQL_USER"), env("VT_TEST_MYSQL_PASSWORD")};
  if (s.host.empty() || s.port == 0 || s.user.empty()) {
    return std::nullopt;
  }
  return s;
}

bool runningInCi() {
  return env("CI") == "true";
}

// With no server configured, value_or supplies empty settings with port 0; VT_REQUIRE_MYSQL is
// what stops such tests before they get here.
TestDatabase::TestDatabase()
    : TestDatabase(mySqlSettings().value_or(MySqlSettings{}), uniqueName()) {}

TestDatabase::TestDatabase(MySqlSettings settings, std::string name)
    : settings_(std::move(settings)), name_(std::move(name)) {
  exec("CREATE DATABASE `" + name_ + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci");
}

TestDatabase::~TestDatabase() {
  auto connection = rawConnection(settings_, "");
  connection->Execute("DROP DATABASE IF EXISTS `" + name_ + "`");
}

std::shared_ptr<MySqlConnection> TestDatabase::connect(bool connectToDatabase) const {
  return rawConnection(settings_, connectToDatabase ? name_ : "");
}

void TestDatabase::exec(const std::string& statement) const {
  auto connection = rawConnection(settings_, "");
  // rfind at position 0 tests for a prefix. CREATE DATABASE runs with no database selected, since
  // this one may not exist yet; every other statement first selects it with USE.
  if (statement.rfind("CREATE DATABASE", 0) != 0) {
    connection->Execute("USE `" + name_ + "`");
  }
  connection->Execute(statement);
  EXPECT_FALSE(connection->error()) << statement << "\n" << connection->errorMessage();
  connection->Commit();
}

std::string TestDatabase::scalar(const std::string& query) const {
  auto connection = rawConnection(settings_, name_);
  auto result = connection->Select(query);
  if (!result) {
    ADD_FAILURE() << query << "\n" << connection->errorMessage();
    return "<error>";
  }
  if (result->atEnd()) {
    return "<none>";
  }
  auto value = result->valueAt(0);
  return value ? *value : "<NULL>";
}

std::vector<std::string> rowsOf(MySqlConnection& connection, const std::string& query) {
  auto result = connection.Select(query);
  std::vector<std::string> rows;
  if (!result) {
    ADD_FAILURE() << query << "\n" << connection.errorMessage();
    return rows;
  }
  for (; !result->atEnd(); result->moveNext()) {
    std::string row;
    for (int i = 0; i < result->columnCount(); ++i) {
      auto value = result->valueAt(i);
      // For example, the columns 1, NULL and x give the row 1|<NULL>|x.
      row += (i > 0 ? "|" : "") + (value ? *value : std::string("<NULL>"));
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> TestDatabase::rows(const std::string& query) const {
  return rowsOf(*rawConnection(settings_, name_), query);
}

}  // namespace vt::test
