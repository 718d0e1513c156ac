/*
 * Lowers the process's soft file-size limit for the object's lifetime and ignores SIGXFSZ, so an
 * oversized write fails instead of ending the process. The destructor restores both.
 */
#include "support/FileSizeLimit.h"

namespace vt::test {

FileSizeLimit::FileSizeLimit(std::size_t bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  if (::getrlimit(RLIMIT_FSIZE, &before_) != 0 ||
      ::sigaction(SIGXFSZ, &ignore, &signalBefore_) != 0) {
    // When the old limit or the old handler cannot be read, holds() stays false.
    return;
  }
  signalSaved_ = true;
  rlimit limited = before_;
  limited.rlim_cur = static_cast<rlim_t>(bytes);
  holds_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  if (holds_) {
    ::setrlimit(RLIMIT_FSIZE, &before_);
  }
  if (signalSaved_) {
    ::sigaction(SIGXFSZ, &signalBefore_, nullptr);
  }
}

}  // namespace vt::test
