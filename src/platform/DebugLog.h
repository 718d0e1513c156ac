#pragma once

#include <string>
#include <vector>

namespace vt {

// The system's debug log: one line at a time. The program writes the lines of a command-line
// run and the errors that end one.
class DebugLog {
 public:
  virtual ~DebugLog() = default;
  virtual void write(const std::string& line) = 0;
};

// A debug log for tests: keeps every line in order.
class RecordingDebugLog : public DebugLog {
 public:
  std::vector<std::string> lines;

  void write(const std::string& line) override { lines.push_back(line); }
};

}  // namespace vt
