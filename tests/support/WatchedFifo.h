#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace vt::test {

// A FIFO for tests of code that must never open one. Opening a FIFO for reading waits for a
// writer, so such a fault would hang the test; instead, a watchdog lets a waiting reader through
// (it opens the FIFO for writing and closes it again, and the reader sees an empty file) and
// records that it had to. The FIFO is made at the path and removed with the object.
class WatchedFifo {
 public:
  explicit WatchedFifo(std::filesystem::path path);
  ~WatchedFifo();
  WatchedFifo(const WatchedFifo&) = delete;
  WatchedFifo& operator=(const WatchedFifo&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Whether someone opened the FIFO for reading.
  bool wasOpened() const { return opened_; }

 private:
  void watch();

  std::filesystem::path path_;
  std::atomic<bool> opened_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread watchdog_;
};

}  // namespace vt::test
