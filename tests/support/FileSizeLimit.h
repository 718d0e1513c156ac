#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace vt::test {

// A disk that fills up, for this process: while the object lives no file grows beyond `bytes`
// (RLIMIT_FSIZE), and a write past the limit fails with EFBIG ("File too large") instead of
// raising SIGXFSZ. Everything is put back when the object goes.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::size_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // Whether the limit is in force.
  bool holds() const { return holds_; }

 private:
  rlimit before_{};
  struct sigaction signalBefore_ {};
  bool signalSaved_ = false;
  bool holds_ = false;
};

}  // namespace vt::test
