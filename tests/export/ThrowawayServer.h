#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/TempDir.h"
#include "support/TestMySql.h"

namespace vt::test {

// A MariaDB server of one test's own, for a server-wide setting that the shared test server must
// keep as it is. It starts on an empty data folder with the options the test gives, listens on
// 127.0.0.1 at a free port, and is stopped when the object goes.
class ThrowawayServer {
 public:
  // Who gets in. Anyone: the server has no grant tables, so any user name and password get in.
  // Checked: the server has its grant tables and one account, the one settings() names, with a
  // password and every privilege; only such a server applies the rules it checks with each login
  // (require_secure_transport). Its set-up takes a few seconds more.
  enum class Logins { Anyone, Checked };

  explicit ThrowawayServer(const std::vector<std::string>& options, Logins logins = Logins::Anyone);
  ~ThrowawayServer();
  ThrowawayServer(const ThrowawayServer&) = delete;
  ThrowawayServer& operator=(const ThrowawayServer&) = delete;

  // Whether the server answers; failure() says why not.
  bool started() const { return pid_ > 0; }
  const std::string& failure() const { return failure_; }
  int port() const { return port_; }
  // Where a client reaches it: 127.0.0.1 at its port, under the one account (a user name of the
  // test's choosing and no password, where the server checks neither).
  MySqlSettings settings() const { return {"127.0.0.1", port_, "vellumtide", password_}; }

 private:
  // Grant tables with the one account; false, with failure() saying why, when that failed.
  bool setUpAccounts(std::vector<std::string>& options);
  // One attempt on a port; started() tells whether the server answers.
  void startOn(int port, const std::vector<std::string>& options);
  void stop();

  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string password_;
  std::string failure_;
};

}  // namespace vt::test
