// A TCP proxy that makes a server on this machine answer like one across a network: every chunk
// of bytes it reads from one side reaches the other side a fixed delay later, in the order read,
// in both directions.
//
//   vt_bench_delay_proxy TARGET_PORT [DELAY_MS]   (target on 127.0.0.1; DELAY_MS default 1)
//
// Listens on 127.0.0.1 at a free port and prints "port=N" once it accepts connections; writes
// "accepted N" to standard error for each connection. Runs until SIGTERM or SIGINT, or until the
// process that started it ends, and then prints what it forwarded and how late it was.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/Loopback.h"

namespace {

using Clock = std::chrono::steady_clock;
using vt::FileDescriptor;

// Past this much waiting in one direction the proxy stops reading that side, so that a slow
// reader holds back its writer through TCP as it would without the proxy.
constexpr std::size_t kMaxQueuedBytes = 8u << 20;
constexpr std::size_t kReadSize = 64u << 10;
// A sleeping process wakes up to a few tenths of a millisecond late on a busy machine, which
// would add a quarter to every round trip; the last stretch before a chunk is due is spent
// polling without sleep instead.
constexpr Clock::duration kSpinMargin = std::chrono::microseconds(300);

volatile std::sig_atomic_t stopRequested = 0;
void requestStop(int) {
  stopRequested = 1;
}

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Late sends pile up when the machine is busy; the summary shows by how much.
struct Statistics {
  unsigned long connections = 0;
  unsigned long chunks = 0;
  unsigned long long bytes = 0;
  Clock::duration totalLateness{};
  Clock::duration maxLateness{};
};

struct Chunk {
  Clock::time_point due;
  std::vector<char> bytes;
  std::size_t sent = 0;
  bool counted = false;  // its lateness is in the statistics
};

// One direction of a connection: what is read from `from` waits until due, then goes to `to`.
class Direction {
 public:
  Direction(int from, int to) : from_(from), to_(to) {}

  bool wantsRead() const { return !readClosed_ && queuedBytes_ < kMaxQueuedBytes; }
  // A send found the receiver's buffer full: wait for it to take more.
  bool blocked() const { return blocked_; }
  void unblock() { blocked_ = false; }
  bool finished() const { return readClosed_ && queue_.empty(); }

  // When the next chunk is due, while one waits and the receiver takes bytes.
  std::optional<Clock::time_point> nextDue() const {
    if (queue_.empty() || blocked_) {
      return std::nullopt;
    }
    return queue_.front().due;
  }

  // Reads what `from` has; false when the connection broke.
  bool read(Clock::time_point now, Clock::duration delay) {
    std::vector<char> bytes(kReadSize);
    const ssize_t got = ::recv(from_, bytes.data(), bytes.size(), 0);
    if (got < 0) {
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
    if (got == 0) {
      readClosed_ = true;
      return true;
    }
    bytes.resize(static_cast<std::size_t>(got));
    queuedBytes_ += bytes.size();
    queue_.push_back(Chunk{now + delay, std::move(bytes)});
    return true;
  }

  // Sends every chunk that is due, in order; passes on the end of the stream once all is sent.
  // False when the connection broke.
  bool send(Clock::time_point now, Statistics& statistics) {
    while (!blocked_ && !queue_.empty() && queue_.front().due <= now) {
      Chunk& chunk = queue_.front();
      if (!chunk.counted) {
        const Clock::duration late = now - chunk.due;
        statistics.totalLateness += late;
        statistics.maxLateness = std::max(statistics.maxLateness, late);
        chunk.counted = true;
      }
      const ssize_t put = ::send(to_, chunk.bytes.data() + chunk.sent,
                                 chunk.bytes.size() - chunk.sent, MSG_NOSIGNAL);
      if (put < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          blocked_ = true;
          break;
        }
        if (errno == EINTR) {
          continue;
        }
        return false;
      }
      chunk.sent += static_cast<std::size_t>(put);
      if (chunk.sent == chunk.bytes.size()) {
        ++statistics.chunks;
        statistics.bytes += chunk.bytes.size();
        queuedBytes_ -= chunk.bytes.size();
        queue_.pop_front();
      }
    }
    if (finished() && !shutDown_) {
      ::shutdown(to_, SHUT_WR);
      shutDown_ = true;
    }
    return true;
  }

 private:
  int from_;
  int to_;
  std::deque<Chunk> queue_;
  std::size_t queuedBytes_ = 0;
  bool readClosed_ = false;
  bool blocked_ = false;
  bool shutDown_ = false;
};

struct Connection {
  Connection(FileDescriptor clientSocket, FileDescriptor serverSocket)
      : client(std::move(clientSocket)),
        server(std::move(serverSocket)),
        toServer(client.get(), server.get()),
        toClient(server.get(), client.get()) {}

  FileDescriptor client;
  FileDescriptor server;
  Direction toServer;
  Direction toClient;
  bool broken = false;

  bool done() const { return broken || (toServer.finished() && toClient.finished()); }
};

short eventsFor(const Direction& reading, const Direction& sending) {
  short events = 0;
  if (reading.wantsRead()) {
    events |= POLLIN;
  }
  if (sending.blocked()) {
    events |= POLLOUT;
  }
  return events;
}

void prepareSocket(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    fail("cannot make a socket non-blocking");
  }
  // Each chunk goes out when due, not when the kernel has gathered more.
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

FileDescriptor listenOnFreePort(int& port) {
  FileDescriptor listener = vt::test::listenOnLoopback(port, SOCK_CLOEXEC);
  prepareSocket(listener.get());
  return listener;
}

// The connection to the target, or none when the target does not answer.
std::optional<FileDescriptor> connectTo(int port) {
  FileDescriptor server(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address = loopback(port);
  if (!server.valid() ||
      ::connect(server.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
    return std::nullopt;
  }
  prepareSocket(server.get());
  return server;
}

class DelayProxy {
 public:
  DelayProxy(int targetPort, Clock::duration delay) : targetPort_(targetPort), delay_(delay) {
    listener_ = listenOnFreePort(port_);
  }

  int port() const { return port_; }
  const Statistics& statistics() const { return statistics_; }

  // Forwards until a stop signal arrives; `waitMask` is the signal mask while waiting.
  void run(const sigset_t& waitMask) {
    std::vector<pollfd> polled;
    while (stopRequested == 0) {
      polled.clear();
      polled.push_back({listener_.get(), POLLIN, 0});
      for (const Connection& connection : connections_) {
        polled.push_back(
            {connection.client.get(), eventsFor(connection.toServer, connection.toClient), 0});
        polled.push_back(
            {connection.server.get(), eventsFor(connection.toClient, connection.toServer), 0});
      }
      const std::optional<timespec> timeout = timeUntilNextDue();
      if (::ppoll(polled.data(), polled.size(), timeout ? &*timeout : nullptr, &waitMask) < 0) {
        if (errno == EINTR) {
          continue;
        }
        fail("poll failed");
      }

      const Clock::time_point now = Clock::now();
      auto event = polled.begin() + 1;
      for (Connection& connection : connections_) {
        const short clientEvents = (event++)->revents;
        const short serverEvents = (event++)->revents;
        serve(connection, clientEvents, serverEvents, now);
      }
      connections_.remove_if([](const Connection& connection) { return connection.done(); });
      if ((polled.front().revents & POLLIN) != 0) {
        accept();
      }
    }
  }

 private:
  void serve(Connection& connection, short clientEvents, short serverEvents,
             Clock::time_point now) {
    if (((clientEvents | serverEvents) & POLLERR) != 0) {
      connection.broken = true;
      return;
    }
    if ((clientEvents & POLLOUT) != 0) {
      connection.toClient.unblock();
    }
    if ((serverEvents & POLLOUT) != 0) {
      connection.toServer.unblock();
    }
    const short readable = POLLIN | POLLHUP;
    bool ok = true;
    if ((clientEvents & readable) != 0 && connection.toServer.wantsRead()) {
      ok = connection.toServer.read(now, delay_);
    }
    if (ok && (serverEvents & readable) != 0 && connection.toClient.wantsRead()) {
      ok = connection.toClient.read(now, delay_);
    }
    ok = ok && connection.toServer.send(now, statistics_) &&
         connection.toClient.send(now, statistics_);
    connection.broken = !ok;
  }

  void accept() {
    FileDescriptor client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client.valid()) {
      return;  // the client gave up before it was taken
    }
    std::optional<FileDescriptor> server = connectTo(targetPort_);
    if (!server) {
      std::fprintf(stderr, "vt_bench_delay_proxy: cannot connect to port %d: %s\n", targetPort_,
                   std::strerror(errno));
      return;  // closing the client tells it
    }
    prepareSocket(client.get());
    connections_.emplace_back(std::move(client), std::move(*server));
    std::fprintf(stderr, "accepted %lu\n", ++statistics_.connections);
  }

  std::optional<timespec> timeUntilNextDue() const {
    std::optional<Clock::time_point> next;
    for (const Connection& connection : connections_) {
      for (const Direction* direction : {&connection.toServer, &connection.toClient}) {
        const std::optional<Clock::time_point> due = direction->nextDue();
        if (due && (!next || *due < *next)) {
          next = due;
        }
      }
    }
    if (!next) {
      return std::nullopt;
    }
    const auto wait = std::max(Clock::duration::zero(), *next - Clock::now() - kSpinMargin);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
    return timespec{static_cast<time_t>(seconds.count()),
                    static_cast<long>(std::chrono::nanoseconds(wait - seconds).count())};
  }

  int targetPort_;
  Clock::duration delay_;
  int port_ = 0;
  FileDescriptor listener_;
  std::list<Connection> connections_;
  Statistics statistics_;
};

double milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: vt_bench_delay_proxy TARGET_PORT [DELAY_MS]\n");
    return 2;
  }
  const int targetPort = std::atoi(argv[1]);
  const double delayMs = argc == 3 ? std::atof(argv[2]) : 1.0;
  if (targetPort < 1 || targetPort > 65535 || delayMs < 0) {
    std::fprintf(stderr, "vt_bench_delay_proxy: needs a port (1-65535) and a delay of 0 or more\n");
    return 2;
  }

  // Stop signals stay blocked except while waiting, so none is lost between two waits; the
  // proxy also stops when its parent ends, however that ends.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigset_t waitMask;
  sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
  struct sigaction action {};
  action.sa_handler = requestStop;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  const pid_t parent = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) {
    return 0;
  }
  // Wake-ups within microseconds of the due time, not the default 50 us slack.
  ::prctl(PR_SET_TIMERSLACK, 1000UL);

  try {
    DelayProxy proxy(targetPort, std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double, std::milli>(delayMs)));
    std::printf("port=%d\n", proxy.port());
    std::fflush(stdout);
    proxy.run(waitMask);

    const Statistics& statistics = proxy.statistics();
    std::fprintf(stderr,
                 "vt_bench_delay_proxy: %lu connections, %lu chunks (%.1f MiB) forwarded %.3f ms "
                 "late on average, %.3f ms at most\n",
                 statistics.connections, statistics.chunks,
                 static_cast<double>(statistics.bytes) / (1 << 20),
                 statistics.chunks > 0 ? milliseconds(statistics.totalLateness) /
                                             static_cast<double>(statistics.chunks)
                                       : 0.0,
                 milliseconds(statistics.maxLateness));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vt_bench_delay_proxy: %s\n", error.what());
    return 1;
  }
  return 0;
}
