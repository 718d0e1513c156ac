/*
 * Forwards TCP between clients on the loopback listener and one IPv4 target on a thread of its
 * own, which polls a wake pipe, the listener and both sockets of every link. Other threads change
 * the shared State only through request(): it edits state_ under mutex_, writes a byte to the pipe
 * so that poll returns, and blocks until the loop has copied requested into taken at the top of a
 * round. Client bytes are split into whole packets so that a COMMIT query can be found and its
 * link dropped before or after it is forwarded. A link closes when either peer hangs up or fails,
 * or when a cut fires.
 */
#include "support/TcpProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "support/Loopback.h"

namespace vt::test {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// Once a direction's buffer holds this much, the side that feeds it is no longer polled for
// POLLIN, so a slow reader holds back its sender and the buffer stops growing.
constexpr std::size_t kMaxPending = 1024 * 1024;  // read no more while this much waits
constexpr char kComQuery = 0x03;

void fail(const std::string& what) {
  throw std::runtime_error("TcpProxy: " + what);
}

sockaddr_in addressOf(const std::string& host, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    fail("not an IPv4 address: " + host);
  }
  return address;
}

void makeNonBlocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// One client's connection and its connection to the server.
struct Link {
  FileDescriptor client;
  FileDescriptor server;
  std::string toServer;      // whole packets waiting to be written to the server
  std::string toClient;      // bytes waiting to be written to the client
  std::string fromClient;    // the client's bytes that do not make a whole packet yet
  bool cutAtAnswer = false;  // closed when the server's next bytes arrive
  bool closed = false;
};

// The client's next whole packet (3-byte length, 1-byte sequence, payload), or empty text.
std::string takePacket(std::string& bytes) {
  if (bytes.size() < 4) {
    return std::string();
  }
  const auto byte = [&](std::size_t i) { return static_cast<std::size_t>(bytes[i] & 0xff); };
  // The length counts the header too: header bytes 07 00 00 00 give a 7-byte payload, so the
  // packet is 11 bytes.
  const std::size_t length = 4 + (byte(0) | byte(1) << 8 | byte(2) << 16);
  if (bytes.size() < length) {
    return std::string();
  }
  std::string packet = bytes.substr(0, length);
  bytes.erase(0, length);
  return packet;
}

bool isCommit(const std::string& packet) {
  // Matches only the exact query text "COMMIT": 11 bytes, which is a 4-byte header with sequence
  // 0, the command byte, then six letters. Lower case or trailing text does not match.
  return packet.size() == 4 + 7 && packet[3] == 0 && packet[4] == kComQuery &&
         packet.compare(5, 6, "COMMIT") == 0;
}

// Reads what is there; false when the peer closed or failed.
bool readInto(int fd, std::string& into) {
  char buffer[kChunk];
  const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
  if (got > 0) {
    into.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  // recv gives 0 when the peer has closed, which yields false. An interrupted or empty
  // non-blocking read yields true with nothing appended.
  return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

// Writes what the socket takes; false when the peer is gone.
bool writeFrom(int fd, std::string& from) {
  // MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE. After a partial send only the
  // part that was sent is erased, and the rest goes at the next POLLOUT.
  const ssize_t sent = ::send(fd, from.data(), from.size(), MSG_NOSIGNAL);
  if (sent >= 0) {
    from.erase(0, static_cast<std::size_t>(sent));
    return true;
  }
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

}  // namespace

TcpProxy::TcpProxy(const std::string& targetHost, int targetPort)
    : target_(addressOf(targetHost, targetPort)) {
  listener_ = listenOnLoopback(port_, SOCK_CLOEXEC);
  int ends[2];
  // Both ends are non-blocking, so wake() cannot hang on a full pipe and the drain loop in run()
  // stops once the pipe is empty.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    fail("cannot make a pipe");
  }
  wakeRead_ = FileDescriptor(ends[0]);
  wakeWrite_ = FileDescriptor(ends[1]);
  // The thread starts last because run() uses the listener and the pipe at once.
  thread_ = std::thread([this] { run(); });
}

TcpProxy::~TcpProxy() {
  // The loop sets taken before it returns on stop, so this request comes back and join does not
  // hang.
  request([](State& state) { state.stop = true; });
  thread_.join();
}

template <class Change>
void TcpProxy::request(Change change) {
  std::unique_lock lock(mutex_);
  change(state_);
  // The change is made under the lock before the number is given out. Once taken reaches this
  // number, every later round sees the change.
  const unsigned long number = ++state_.requested;
  wake();
  taken_.wait(lock, [&] { return state_.taken >= number; });
}

void TcpProxy::wake() const {
  const char byte = 1;
  // The result is ignored: if the pipe is full, a wake-up is already pending.
  [[maybe_unused]] const ssize_t written = ::write(wakeWrite_.get(), &byte, 1);
}

void TcpProxy::stall() {
  request([](State& state) { state.stalled = true; });
}

void TcpProxy::resume() {
  request([](State& state) { state.stalled = false; });
}

void TcpProxy::cutAtNextCommit(Cut where) {
  request([where](State& state) {
    state.cutAtCommit = true;
    state.cutWhere = where;
  });
}

int TcpProxy::commitsCut() const {
  std::lock_guard lock(mutex_);
  return state_.commitsCut;
}

void TcpProxy::run() {
  std::vector<std::unique_ptr<Link>> links;
  // A COMMIT packet from a client: true, with where, when it cuts the client's connection.
  const auto cutsAtCommit = [this](Cut& where) {
    std::lock_guard lock(mutex_);
    if (!state_.cutAtCommit) {
      return false;
    }
    state_.cutAtCommit = false;
    ++state_.commitsCut;
    where = state_.cutWhere;
    return true;
  };

  while (true) {
    bool stalled = false;
    {
      std::lock_guard lock(mutex_);
      if (state_.stop) {
        state_.taken = state_.requested;
        taken_.notify_all();
        return;
      }
      stalled = state_.stalled;
      // Every request made so far counts as taken here, before poll. A stall taken in this round
      // means no link socket is polled in it.
      state_.taken = state_.requested;
    }
    taken_.notify_all();

    // Slot 0 is the pipe and slot 1 the listener. Link i has its client at slot 2+2i and its
    // server at slot 3+2i. While stalled, no link is polled, so nothing moves but every socket
    // stays open.
    std::vector<pollfd> polled = {{wakeRead_.get(), POLLIN, 0}, {listener_.get(), POLLIN, 0}};
    if (!stalled) {
      for (const auto& link : links) {
        short clientEvents = link->toServer.size() < kMaxPending ? POLLIN : 0;
        short serverEvents = link->toClient.size() < kMaxPending ? POLLIN : 0;
        // POLLOUT is asked for only while bytes wait; otherwise poll would return at once on every
        // round.
        if (!link->toClient.empty()) {
          clientEvents |= POLLOUT;
        }
        if (!link->toServer.empty()) {
          serverEvents |= POLLOUT;
        }
        polled.push_back({link->client.get(), clientEvents, 0});
        polled.push_back({link->server.get(), serverEvents, 0});
      }
    }
    if (::poll(polled.data(), polled.size(), -1) < 0) {
      continue;  // interrupted
    }
    if (polled[0].revents != 0) {
      char drain[64];
      // The pipe is read until empty so that stale wake bytes do not make the next poll return at
      // once.
      while (::read(wakeRead_.get(), drain, sizeof drain) > 0) {
      }
    }
    if (polled[1].revents & POLLIN) {
      FileDescriptor client(
          ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      FileDescriptor server(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
      // The connect blocks this thread until the target answers. The server socket turns
      // non-blocking only afterwards. If either socket or the connect fails, no link is kept.
      if (client.valid() && server.valid() &&
          ::connect(server.get(), reinterpret_cast<const sockaddr*>(&target_), sizeof target_) ==
              0) {
        makeNonBlocking(server.get());
        auto link = std::make_unique<Link>();
        link->client = std::move(client);
        link->server = std::move(server);
        links.push_back(std::move(link));
      }
    }
    if (stalled) {
      continue;
    }
    // Only the links that were polled; one accepted just now waits for the next round.
    for (std::size_t i = 0; 2 + 2 * i + 1 < polled.size(); ++i) {
      Link& link = *links[i];
      const short clientEvents = polled[2 + 2 * i].revents;
      const short serverEvents = polled[2 + 2 * i + 1].revents;
      bool open = true;
      // A hang-up or error is handled by reading, so that readInto's result tells whether the peer
      // is gone.
      if (clientEvents & (POLLIN | POLLHUP | POLLERR)) {
        open = readInto(link.client.get(), link.fromClient);
        // One read can hold several packets. The loop stops at a cut before the server, and the
        // rest are never forwarded.
        for (std::string packet = takePacket(link.fromClient); open && !packet.empty();
             packet = takePacket(link.fromClient)) {
          Cut where = Cut::BeforeTheServer;
          // cutsAtCommit runs only for a COMMIT packet, so other packets never use up the pending
          // cut.
          const bool cut = isCommit(packet) && cutsAtCommit(where);
          if (cut && where == Cut::BeforeTheServer) {
            open = false;
          } else {
            link.toServer += packet;
            // A BeforeTheAnswer cut still forwards the COMMIT and marks the link, so that the
            // server's next bytes close it.
            link.cutAtAnswer = link.cutAtAnswer || cut;
          }
        }
      }
      if (open && (serverEvents & (POLLIN | POLLHUP | POLLERR))) {
        const std::size_t before = link.toClient.size();
        open = readInto(link.server.get(), link.toClient);
        // The server's answer to the COMMIT: it has committed; the client never hears it.
        open = open && !(link.cutAtAnswer && link.toClient.size() > before);
      }
      if (open && (clientEvents & POLLOUT)) {
        open = writeFrom(link.client.get(), link.toClient);
      }
      if (open && (serverEvents & POLLOUT)) {
        open = writeFrom(link.server.get(), link.toServer);
      }
      link.closed = !open;
    }
    // Closed links are erased only after the loop, so slot indexes stay valid while it runs.
    std::erase_if(links, [](const auto& link) { return link->closed; });
  }
}

}  // namespace vt::test
