/*
 * Manages server accounts for privilege tests. runAsServerOwner connects over the private server's
 * socket as the account named after the effective system user and runs statements in order.
 * LimitedUser builds the statements that create an account and grant it privileges, puts it into
 * the settings, and drops it on destruction.
 */
#include "support/ServerAccounts.h"

#include <gtest/gtest.h>
#include <mysql.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "records/modMain.h"

namespace vt::test {

bool runAsServerOwner(const std::vector<std::string>& statements) {
  const char* socketPath = std::getenv("VT_TEST_MYSQL_SOCKET");
  const passwd* owner = getpwuid(geteuid());
  // Without the socket variable or a user entry for the effective uid, nothing runs and false
  // tells the caller there is no such server.
  if (socketPath == nullptr || owner == nullptr) {
    return false;
  }
  MYSQL* handle = mysql_init(nullptr);
  // Connects with no password and no default database; a failed connect leaves ok false, so no
  // statement runs.
  bool ok = mysql_real_connect(handle, "localhost", owner->pw_name, nullptr, nullptr, 0, socketPath,
                               0) != nullptr;
  for (const std::string& statement : statements) {
    // After the first failing statement the rest are skipped, and only that failure is reported to
    // the test.
    if (ok && mysql_query(handle, statement.c_str()) != 0) {
      ADD_FAILURE() << statement << "\n" << mysql_error(handle);
      ok = false;
    }
  }
  mysql_close(handle);
  return ok;
}

LimitedUser::~LimitedUser() {
  // IF EXISTS lets the drop go through even when the account was never created.
  runAsServerOwner({"DROP USER IF EXISTS '" + name_ + "'@'%'"});
}

std::vector<std::string> LimitedUser::creation(const std::vector<std::string>& grants) const {
  // The account may connect from any host ('%') and gets the fixed password that use() puts into
  // the settings.
  std::vector<std::string> statements{"CREATE USER '" + name_ + "'@'%' IDENTIFIED BY 'limited-pw'"};
  for (const std::string& grant : grants) {
    statements.push_back("GRANT " + grant + " TO '" + name_ + "'@'%'");
  }
  return statements;
}

void LimitedUser::use() const {
  modMain::mysqlUser = name_;
  modMain::mysqlPass = "limited-pw";
}

}  // namespace vt::test
