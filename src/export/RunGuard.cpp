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

bool RunGuard::stopRequested() const {
  return surface_.closeRequestedDuringRun();
}

}  // namespace vt
