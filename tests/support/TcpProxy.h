#pragma once

#include <netinet/in.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/FileDescriptor.h"

namespace vt::test {

// A TCP proxy on 127.0.0.1 in front of a MySQL server, for tests of network faults. It forwards
// every connection both ways on a thread of its own, and on request it stalls (forwards nothing
// more while keeping every socket open, as a server that stops answering does), resumes, or cuts
// a connection at a COMMIT of its client: before the server sees it, or once the server has
// answered it, before the client gets the answer.
class TcpProxy {
 public:
  TcpProxy(const std::string& targetHost, int targetPort);
  ~TcpProxy();
  TcpProxy(const TcpProxy&) = delete;
  TcpProxy& operator=(const TcpProxy&) = delete;

  // The port on 127.0.0.1 where the proxy listens.
  int port() const { return port_; }

  // Each returns once the proxy's thread has taken the request: after stall() not one more byte
  // is forwarded. New connections are accepted throughout (while stalled they get no answer).
  void stall();
  void resume();
  enum class Cut { BeforeTheServer, BeforeTheAnswer };
  // The next COMMIT that a client sends closes that client's connection, before it reaches the
  // server or once the server has answered it (so the server has committed, and the client never
  // learns it); COMMITs after it pass again.
  void cutAtNextCommit(Cut where = Cut::BeforeTheServer);

  // How many connections a COMMIT has cut so far.
  int commitsCut() const;

 private:
  struct State {
    bool stop = false;
    bool stalled = false;
    bool cutAtCommit = false;
    Cut cutWhere = Cut::BeforeTheServer;
    int commitsCut = 0;
    unsigned long requested = 0;  // requests made
    unsigned long taken = 0;      // requests the thread has taken
  };

  // Applies a change and waits until the thread has taken it.
  template <class Change>
  void request(Change change);
  void wake() const;
  void run();

  FileDescriptor listener_;
  FileDescriptor wakeRead_;
  FileDescriptor wakeWrite_;
  int port_ = 0;
  sockaddr_in target_{};

  mutable std::mutex mutex_;
  std::condition_variable taken_;
  State state_;
  std::thread thread_;
};

}  // namespace vt::test
