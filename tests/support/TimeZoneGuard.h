#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace vt::test {

// Sets TZ (a POSIX zone such as "EST5" or "IST-5:30", or a tzdata name such as "Europe/Berlin")
// for as long as the object lives, and puts the old value back.
class TimeZoneGuard {
 public:
  explicit TimeZoneGuard(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) {
      old_ = old;
    }
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZoneGuard() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  TimeZoneGuard(const TimeZoneGuard&) = delete;
  TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace vt::test
