#pragma once

#include <string>
#include <vector>

#include "support/TestMySql.h"

namespace vt::test {

// Runs statements as the private server's root, who alone may grant privileges. Root logs in
// through the server's socket as the operating system's root user (as the test script and CI
// run); elsewhere this gives false.
bool runAsServerRoot(const std::vector<std::string>& statements);

#define VT_REQUIRE_SERVER_ROOT(statements)                                              \
  do {                                                                                  \
    if (!::vt::test::runAsServerRoot(statements)) {                                     \
      if (::vt::test::runningInCi()) {                                                  \
        FAIL() << "CI=true but the server's root cannot grant privileges";              \
      }                                                                                 \
      GTEST_SKIP() << "Granting privileges needs the server's root (the OS root user)"; \
    }                                                                                   \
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
