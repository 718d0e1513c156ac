/*
 * Passes an error to the running App's unhandled-error handler, or prints its message to standard
 * error when the application object is not an App.
 */
#include "app/UnhandledError.h"

#include <QCoreApplication>
#include <cstdio>

#include "app/App.h"

namespace vt {

void reportUnhandledError(const std::exception& error) noexcept {
  if (auto* app = qobject_cast<App*>(QCoreApplication::instance())) {
    app->UnhandledError(error);
    return;
  }
  std::fprintf(stderr, "Vellumtide: %s\n", error.what());
}

}  // namespace vt
