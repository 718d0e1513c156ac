#pragma once

#include <functional>

#include "platform/DebugLog.h"

namespace vt {

// syslog(3) under the ident "Vellumtide". While alsoToStandardError says so (command-line
// mode), each line goes to standard error as well, so a terminal or a scheduled job sees it.
class SystemDebugLog : public DebugLog {
 public:
  explicit SystemDebugLog(std::function<bool()> alsoToStandardError);
  ~SystemDebugLog() override;
  SystemDebugLog(const SystemDebugLog&) = delete;
  SystemDebugLog& operator=(const SystemDebugLog&) = delete;

  void write(const std::string& line) override;

 private:
  std::function<bool()> alsoToStandardError_;
};

}  // namespace vt
