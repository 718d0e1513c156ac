/*
 * Writes each debug line to syslog at notice level, and also to standard error while the callback
 * returns true.
 */
#include "platform/SystemDebugLog.h"

#include <syslog.h>

#include <cstdio>

namespace vt {

SystemDebugLog::SystemDebugLog(std::function<bool()> alsoToStandardError)
    : alsoToStandardError_(std::move(alsoToStandardError)) {
  openlog("Vellumtide", LOG_PID, LOG_USER);
}

SystemDebugLog::~SystemDebugLog() {
  closelog();
}

void SystemDebugLog::write(const std::string& line) {
  // The line is passed as the argument of "%s", so a percent sign in it is not read as a format.
  syslog(LOG_NOTICE, "%s", line.c_str());
  // An empty callback means syslog only; otherwise the callback is asked again for every line.
  if (alsoToStandardError_ && alsoToStandardError_()) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  }
}

}  // namespace vt
