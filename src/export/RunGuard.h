#pragma once

#include <optional>

namespace vt {

class ExportSurface;

// Marks a run in progress for its lifetime: the window disables the commands that start a run
// and the settings controls, and a close asked for during the run is carried out once the run
// has ended. A run that an error ends (the guard goes while an exception leaves the run) puts
// the status line and progress bar back as they were before it. Only one run may hold a guard
// at a time: a run takes its guard through start.
class RunGuard {
 public:
  explicit RunGuard(ExportSurface& surface);
  ~RunGuard();
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

  // The guard of a new run, or nothing when a run is already in progress.
  static std::optional<RunGuard> start(ExportSurface& surface);
  // True when the run should end at this row: the window was closed during it.
  bool stopRequested() const;

 private:
  ExportSurface& surface_;
  int uncaughtAtStart_;
};

}  // namespace vt
