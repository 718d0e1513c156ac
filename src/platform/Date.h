#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// A moment in time, read and set through the local calendar fields of the time zone that the C
// library takes from TZ.
class Date {
 public:
  Date();  // now

  static Date fromUnixSeconds(std::int64_t seconds);
  // Fields out of their range roll over, as the C library's mktime does.
  static Date fromLocalFields(int year, int month, int day, int hour = 0, int minute = 0,
                              int second = 0);
  // "year-month-day" (the form that settings files hold), at local midnight; nothing otherwise.
  static std::optional<Date> parseDate(std::string_view text);

  std::int64_t unixSeconds() const { return seconds_; }
  int year() const;
  int month() const;
  int day() const;
  int hour() const;
  int minute() const;
  int second() const;

  // Keeps the calendar day and sets the local time of day.
  void setLocalTime(int hour, int minute, int second);

  // "YYYY-MM-DD HH:MM:SS" in local time.
  std::string sqlDateTime() const;

  bool operator==(const Date&) const = default;

 private:
  explicit Date(std::int64_t seconds) : seconds_(seconds) {}
  struct Fields;
  Fields local() const;

  std::int64_t seconds_;
};

// Delicious Library keeps times as seconds since 2001-01-01 00:00:00 GMT. The text is the local
// wall-clock time of that instant, whole seconds (a fraction is cut off towards the past).
std::string storeTimeToLocalSql(double secondsSince2001);

}  // namespace vt
