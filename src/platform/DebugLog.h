#pragma once

#include <string>

namespace vt {

// The system's debug log: one line at a time. The program writes the lines of a command-line
// run and the errors that end one.
class DebugLog {
 public:
  virtual ~DebugLog() = default;
  virtual void write(const std::string& line) = 0;
};

}  // namespace vt
