#include "platform/CleanupOnSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace vt {

namespace {

// The write end of the pipe that the watcher reads; a signal handler can reach no object.
std::atomic<int> signalPipe{-1};

// Only what is safe in a signal handler: the signal's number goes down the pipe.
extern "C" void passOn(int received) {
  const int savedErrno = errno;
  const auto number = static_cast<unsigned char>(received);
  [[maybe_unused]] const ssize_t written = ::write(signalPipe.load(), &number, 1);
  errno = savedErrno;
}

// Ends the process by the signal, with its default action (its own thread may take it).
[[noreturn]] void dieBy(int number) {
  ::signal(number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(number);
  std::_Exit(128 + number);  // not reached: the default action of these signals ends the process
}

constexpr unsigned char kStop = 0;  // no signal has this number

}  // namespace

CleanupOnSignals::CleanupOnSignals(std::function<void()> cleanup) : cleanup_(std::move(cleanup)) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    return;  // the signals keep their default action
  }
  readEnd_ = FileDescriptor(ends[0]);
  writeEnd_ = FileDescriptor(ends[1]);
  signalPipe = writeEnd_.get();
  watcher_ = std::thread([this] { watch(); });

  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    ::sigaction(kSignals[i], nullptr, &previous_[i]);
    if (previous_[i].sa_handler == SIG_IGN) {
      continue;  // started to ignore it (nohup, a shell's background job): it stays ignored
    }
    struct sigaction action {};
    action.sa_handler = passOn;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // the program's own waits go on until the cleanup has run
    caught_[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

CleanupOnSignals::~CleanupOnSignals() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (caught_[i]) {
      ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
  }
  if (watcher_.joinable()) {
    const unsigned char stop = kStop;
    while (::write(writeEnd_.get(), &stop, 1) < 0 && errno == EINTR) {
    }
    watcher_.join();
  }
  signalPipe = -1;
}

void CleanupOnSignals::watch() {
  for (;;) {
    unsigned char number = kStop;
    const ssize_t read = ::read(readEnd_.get(), &number, 1);
    if (read < 0 && errno == EINTR) {
      continue;
    }
    if (read <= 0 || number == kStop) {
      return;
    }
    try {
      cleanup_();
    } catch (...) {
      // the process ends by the signal all the same
    }
    dieBy(number);
  }
}

}  // namespace vt
