#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/TempDir.h"
#include "support/TestMySql.h"

namespace vt::test {

// A MariaDB server of one test's own, for a server-wide setting that the shared test server must
// keep as it is. It starts on an empty data folder with the options the test gives, listens on
// 127.0.0.1 at a free port, has no grant tables (any user name and password get in), and is
// stopped when the object goes.
class ThrowawayServer {
 public:
  explicit ThrowawayServer(const std::vector<std::string>& options);
  ~ThrowawayServer();
  ThrowawayServer(const ThrowawayServer&) = delete;
  ThrowawayServer& operator=(const ThrowawayServer&) = delete;

  // Whether the server answers; failure() says why not.
  bool started() const { return pid_ > 0; }
  const std::string& failure() const { return failure_; }
  int port() const { return port_; }
  // Where a client reaches it: 127.0.0.1 at its port, under a user name of the test's choosing
  // and no password (the server checks neither).
  MySqlSettings settings() const { return {"127.0.0.1", port_, "vellumtide", ""}; }

 private:
  // One attempt on a port; started() tells whether the server answers.
  void startOn(int port, const std::vector<std::string>& options);
  void stop();

  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string failure_;
};

}  // namespace vt::test
