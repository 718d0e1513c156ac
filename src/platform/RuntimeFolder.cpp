#include "platform/RuntimeFolder.h"

#include <signal.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace vt {

namespace {

void removeFolder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// While it lives, the signals that would end the process wait: one that comes meanwhile is
// delivered when it goes.
class SignalsHeldBack {
 public:
  SignalsHeldBack() {
    sigset_t held;
    sigemptyset(&held);
    for (const int number : CleanupOnSignals::kSignals) {
      sigaddset(&held, number);
    }
    ::pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeldBack() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeldBack(const SignalsHeldBack&) = delete;
  SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

 private:
  sigset_t before_{};
};

}  // namespace

RuntimeFolder::RuntimeFolder() {
  const char* named = std::getenv("XDG_RUNTIME_DIR");
  if (named != nullptr && *named != '\0') {
    return;
  }
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern = (temporary != nullptr && *temporary != '\0' ? temporary : "/tmp");
  pattern += "/vellumtide-runtime-XXXXXX";
  // A signal that ends the process once the folder exists finds it ready to be removed.
  const SignalsHeldBack held;
  // mkdtemp makes the folder with mode 0700, as the toolkit requires of a runtime folder.
  if (::mkdtemp(pattern.data()) == nullptr) {
    return;
  }
  made_ = pattern;
  ::setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
  removedOnSignals_.emplace([folder = *made_] { removeFolder(folder); });
}

// The folder goes before the handling of the signals does, so a signal at the end finds it either
// gone or still to be removed.
RuntimeFolder::~RuntimeFolder() {
  if (made_) {
    removeFolder(*made_);
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace vt
