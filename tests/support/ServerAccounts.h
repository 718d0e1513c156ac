#pragma once

#include <string>
#include <vector>

#include "support/TestMySql.h"

namespace vt::test {

// Runs statements as the private server's owner, who may grant privileges: the account that the
// server's set-up made for the system user who started it, reached through the server's socket.
// Gives false when there is no such server.
bool runAsServerOwner(const std::vector<std::string>& statements);

#define VT_REQUIRE_SERVER_OWNER(statements)                                           \
  do {                                                                                \
    if (!::vt::test::runAsServerOwner(statements)) {                                  \
      if (::vt::test::runningInCi()) {                                                \
        FAIL() << "CI=true but the server's owner cannot grant privileges";           \
      }                                                                               \
      GTEST_SKIP() << "Granting privileges needs the private server's owner account"; \
    }                                                                                 \
  } while (false)

// A server account with only the privileges a test grants it, dropped again at the end.
class LimitedUser {
 public:
  explicit LimitedUser(const TestDatabase& db) : name_("u" + db.name()) {}
  ~LimitedUser();
  LimitedUser(const LimitedUser&) = delete;
  LimitedUser& operator=(const LimitedUser&) = delete;

  // The statements that create the account with the grants ("SELECT ON `db`.*", ...).
  std::vector<std::string> creation(const std::vector<std::string>& grants) const;
  // Puts the account into the settings of the next run.
  void use() const;

 private:
  std::string name_;
};

}  // namespace vt::test
