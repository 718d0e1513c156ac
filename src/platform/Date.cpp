/*
 * Keeps a moment as Unix seconds and converts to and from local calendar fields with localtime_r
 * and mktime, so every field that is read or set follows the TZ zone rules. Parsing
 * "year-month-day" text and converting store times both go through these conversions. The SQL text
 * is formatted from one broken-down time.
 */
#include "platform/Date.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/Text.h"

namespace vt {

struct Date::Fields {
  int year, month, day, hour, minute, second;
};

namespace {

// Unix time of the store's epoch: a store time t becomes Unix time kUnixSecondsAt2001 + t, and t =
// 0 gives this value itself.
constexpr std::int64_t kUnixSecondsAt2001 = 978307200;

std::tm localTm(std::int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::string sqlText(const std::tm& tm) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::int64_t fromTm(std::tm tm) {
  // mktime then takes daylight saving from the date itself, so a summer and a winter midnight both
  // come out at local midnight.
  tm.tm_isdst = -1;  // let the zone rules decide
  return static_cast<std::int64_t>(std::mktime(&tm));
}

}  // namespace

Date::Date() : seconds_(static_cast<std::int64_t>(std::time(nullptr))) {}

Date Date::fromUnixSeconds(std::int64_t seconds) {
  return Date(seconds);
}

Date Date::fromLocalFields(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return Date(fromTm(tm));
}

std::optional<Date> Date::parseDate(std::string_view text) {
  int fields[3];
  for (int i = 0; i < 3; ++i) {
    std::size_t end = 0;
    bool negativeYear = i == 0 && !text.empty() && text.front() == '-';
    std::size_t start = negativeYear ? 1 : 0;
    end = start;
    // At most nine digits keep stoi below int's limit, so parsing never throws. A tenth digit ends
    // the field, and the separator or end check that follows then fails.
    while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - start < 9) {
      ++end;
    }
    if (end == start) {
      return std::nullopt;
    }
    fields[i] = std::stoi(std::string(text.substr(start, end - start)));
    if (negativeYear) {
      fields[i] = -fields[i];
    }
    text.remove_prefix(end);
    if (i < 2) {
      if (text.empty() || text.front() != '-') {
        return std::nullopt;
      }
      text.remove_prefix(1);
    }
  }
  // Only the 1–31 day range is checked: "2023-02-30" passes and mktime rolls it over to
  // 2023-03-02.
  if (!text.empty() || fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || fields[2] > 31) {
    return std::nullopt;
  }
  return fromLocalFields(fields[0], fields[1], fields[2]);
}

// Each field accessor converts afresh, so reading all six fields costs six localtime_r calls.
Date::Fields Date::local() const {
  std::tm tm = localTm(seconds_);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int Date::year() const {
  return local().year;
}
int Date::month() const {
  return local().month;
}
int Date::day() const {
  return local().day;
}
int Date::hour() const {
  return local().hour;
}
int Date::minute() const {
  return local().minute;
}
int Date::second() const {
  return local().second;
}

void Date::setLocalTime(int hour, int minute, int second) {
  Fields f = local();
  *this = fromLocalFields(f.year, f.month, f.day, hour, minute, second);
}

std::string Date::sqlDateTime() const {
  return sqlText(localTm(seconds_));
}

std::string storeTimeToLocalSql(double secondsSince2001) {
  // The text has four-digit years; a time outside them is as good as none, like a text that
  // holds no number.
  const Date none = Date::fromUnixSeconds(kUnixSecondsAt2001);
  // The bound keeps the integer cast in range; the exact four-digit year test comes after
  // conversion.
  if (!std::isfinite(secondsSince2001) || std::fabs(secondsSince2001) > 3.0e11) {
    return none.sqlDateTime();
  }
  // floor cuts towards the past: -0.5 gives -1, one second before the epoch, not 0.
  auto whole = static_cast<std::int64_t>(std::floor(secondsSince2001));
  // One reading of the local fields serves both the year check and the text (once per title).
  const std::tm fields = localTm(kUnixSecondsAt2001 + whole);
  const int year = fields.tm_year + 1900;
  return year >= 1000 && year <= 9999 ? sqlText(fields) : none.sqlDateTime();
}

}  // namespace vt
