#pragma once

#include <string>
#include <utility>

namespace vt {

// What became of writing a file: written, or why not, in words a user can read (the system's
// reason, such as "No space left on device").
class WriteOutcome {
 public:
  static WriteOutcome written() { return WriteOutcome(std::string()); }
  static WriteOutcome failed(std::string reason) { return WriteOutcome(std::move(reason), true); }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  // Why the write failed; empty when it succeeded.
  const std::string& reason() const { return reason_; }

 private:
  explicit WriteOutcome(std::string reason, bool failed = false)
      : reason_(std::move(reason)), failed_(failed) {}

  std::string reason_;
  bool failed_;
};

}  // namespace vt
