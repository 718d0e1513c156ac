#pragma once

#include <sys/socket.h>

#include "platform/FileDescriptor.h"

namespace vt::test {

// A socket listening on 127.0.0.1 at a port the system picked, which lands in `port`.
// `socketFlags` go to socket() beside SOCK_STREAM (SOCK_CLOEXEC, SOCK_NONBLOCK). Throws
// std::runtime_error when the socket cannot listen.
FileDescriptor listenOnLoopback(int& port, int socketFlags = 0);

// A port on 127.0.0.1 that was free a moment ago: nothing listens there unless someone has
// taken it since.
int freeLoopbackPort();

}  // namespace vt::test
