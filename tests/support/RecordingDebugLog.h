#pragma once

#include <string>
#include <vector>

#include "platform/DebugLog.h"

namespace vt::test {

// A debug log for tests: keeps every line in order.
class RecordingDebugLog : public DebugLog {
 public:
  std::vector<std::string> lines;

  void write(const std::string& line) override { lines.push_back(line); }
};

}  // namespace vt::test
