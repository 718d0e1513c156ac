#include "support/Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vt::test {

FileDescriptor listenOnLoopback(int& port, int socketFlags) {
  FileDescriptor listener(::socket(AF_INET, SOCK_STREAM | socketFlags, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port in the address stays 0, so bind lets the system choose one and getsockname then reads
  // back which.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (!listener.valid() ||
      ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), 64) != 0 ||
      ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // The || chain stops at the first failing call, so errno comes from that call.
    throw std::runtime_error(std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno));
  }
  port = ntohs(address.sin_port);
  return listener;
}

int freeLoopbackPort() {
  int port = 0;
  // The returned listener is discarded straight away; only its port number is kept.
  listenOnLoopback(port, SOCK_CLOEXEC);
  return port;
}

}  // namespace vt::test
