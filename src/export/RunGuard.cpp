#include "export/RunGuard.h"

#include <exception>

#include "export/ExportSurface.h"

namespace vt {

RunGuard::RunGuard(ExportSurface& surface)
    : surface_(surface), uncaughtAtStart_(std::uncaught_exceptions()) {
  surface_.runStarted();
}

RunGuard::~RunGuard() {
  if (std::uncaught_exceptions() > uncaughtAtStart_) {
    try {
      surface_.showReady();
    } catch (...) {
      // The error on its way tells the user what happened; a status line that cannot be set
      // must not replace it.
    }
  }
  surface_.runEnded();
}

std::optional<RunGuard> RunGuard::start(ExportSurface& surface) {
  if (surface.runInProgress()) {
    return std::nullopt;
  }
  return std::optional<RunGuard>(std::in_place, surface);
}

bool RunGuard::stopRequested() const {
  return surface_.closeRequestedDuringRun();
}

}  // namespace vt
