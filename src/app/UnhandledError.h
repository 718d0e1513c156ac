#pragma once

#include <exception>
#include <stdexcept>
#include <utility>

namespace vt {

// Hands an error that escaped an event handler to the application's unhandled-error path
// (App::UnhandledError); without an App, it is written to standard error.
void reportUnhandledError(const std::exception& error) noexcept;

// Runs an event handler so that no error unwinds into the toolkit: whatever escapes goes to the
// unhandled-error path. Every connection from a control's signal to its handler goes through it.
template <class Handler>
void guarded(Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (const std::exception& error) {
    reportUnhandledError(error);
  } catch (...) {
    reportUnhandledError(std::runtime_error("An unknown error occurred"));
  }
}

}  // namespace vt
