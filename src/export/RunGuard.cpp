#include "export/RunGuard.h"

#include "export/ExportSurface.h"

namespace vt {

RunGuard::RunGuard(ExportSurface& surface) : surface_(surface) {
  surface_.runStarted();
}

RunGuard::~RunGuard() {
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
