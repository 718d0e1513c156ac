#pragma once

#include <signal.h>

#include <array>
#include <functional>
#include <thread>

#include "platform/FileDescriptor.h"

namespace vt {

// While the object lives, a HUP, INT or TERM (one the process does not ignore) first runs the
// cleanup and then ends the process by that same signal, as it would have ended without: the
// same exit status, and nothing else of the program runs on the way. The cleanup runs on a thread
// of its own, so it runs whatever the program is doing at the time (waiting for the terminal or
// for a server, say). One object at a time.
class CleanupOnSignals {
 public:
  explicit CleanupOnSignals(std::function<void()> cleanup);
  ~CleanupOnSignals();
  CleanupOnSignals(const CleanupOnSignals&) = delete;
  CleanupOnSignals& operator=(const CleanupOnSignals&) = delete;

  // The signals it answers.
  static constexpr std::array<int, 3> kSignals = {SIGHUP, SIGINT, SIGTERM};

 private:
  void watch();

  std::function<void()> cleanup_;
  FileDescriptor readEnd_;
  FileDescriptor writeEnd_;
  std::array<struct sigaction, kSignals.size()> previous_{};
  std::array<bool, kSignals.size()> caught_{};
  std::thread watcher_;
};

}  // namespace vt
