/*
 * Makes the FIFO, then starts a watchdog thread that polls every 50 ms until the destructor sets
 * stopping_ under the mutex and wakes it. The destructor joins the thread before removing the
 * FIFO, so the watchdog never polls a removed path.
 */
#include "support/WatchedFifo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace vt::test {

WatchedFifo::WatchedFifo(std::filesystem::path path) : path_(std::move(path)) {
  if (::mkfifo(path_.c_str(), 0600) != 0) {
    throw std::runtime_error("cannot make the FIFO " + path_.string() + ": " +
                             std::strerror(errno));
  }
  watchdog_ = std::thread([this] { watch(); });
}

WatchedFifo::~WatchedFifo() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  watchdog_.join();
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

void WatchedFifo::watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopping_; })) {
    // Opening the write end without waiting succeeds only while a reader has the FIFO open.
    const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) {
      // A successful open records that a reader was there; after the close, the reader sees end of
      // file.
      opened_ = true;
      ::close(writer);
    }
  }
}

}  // namespace vt::test
