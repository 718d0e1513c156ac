#include "export/RunGuard.h"

#include "export/ExportSurface.h"

namespace vt {

RunGuard::RunGuard(ExportSurface& surface) : surface_(surface) {
  surface_.runStarted();
}

RunGuard::~RunGuard() {
  surface_.runEnded();
}

bool RunGuard::canStart(const ExportSurface& surface) {
  return !surface.runInProgress();
}

std::optional<RunGuard> RunGuard::start(ExportSurface& surface) {
  if (!canStart(surface)) {
    return std::nullopt;
  }
  return std::optional<RunGuard>(std::in_place, surface);
}

bool RunGuard::stopRequested() const {
  return surface_.closeRequestedDuringRun();
}

}  // namespace vt
