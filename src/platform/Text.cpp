/*
 * Text and number helpers. toNumber takes off leading blanks and a sign itself, then reads the
 * number with std::from_chars and uses isTooLarge to turn an out-of-range result into infinity or
 * zero. toInt64 first tries an exact integer parse and falls back to toNumber for anything that is
 * not a plain integer. The string helpers work on ASCII bytes with no locale.
 */
#include "platform/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vt {

namespace {

// Unlike std::isspace, this ignores the locale, so a byte above 127 is never a blank.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// For a number text that no double can hold: true when it is too large, false when it is too
// close to zero. Its decimal magnitude (where its first significant digit stands, plus the
// exponent) tells which, since a double reaches from about 1e-324 to 1e308.
bool isTooLarge(std::string_view number) {
  // For "5e400": digits "5", exponent 400, point 1, first significant 0, magnitude 1, and 401 > 0
  // gives too large. For "0.005e-400": magnitude -2 plus -400 gives too small.
  const std::size_t exponentAt = number.find_first_of("eE");
  const std::string_view digits = number.substr(0, exponentAt);
  std::int64_t exponent = 0;
  if (exponentAt != std::string_view::npos) {
    std::string_view text = number.substr(exponentAt + 1);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
      text.remove_prefix(1);
    }
    for (char c : text) {
      // The exponent is capped at a billion while its digits are read, so a very long exponent
      // cannot overflow the 64-bit sum.
      exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000'000);
    }
    exponent = negative ? -exponent : exponent;
  }
  // When there is no point, it is taken to stand after the last digit.
  const std::size_t point = std::min(digits.find('.'), digits.size());
  const std::size_t firstSignificant = digits.find_first_of("123456789");
  if (firstSignificant == std::string_view::npos) {
    return false;  // all zeros: nothing to overflow
  }
  // Position of the first significant digit relative to the point: 1 for "5", -2 for "0.005".
  const std::int64_t magnitude = firstSignificant < point
                                     ? static_cast<std::int64_t>(point - firstSignificant)
                                     : -static_cast<std::int64_t>(firstSignificant - point - 1);
  return magnitude + exponent > 0;
}

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

double toNumber(std::string_view text) {
  std::size_t start = 0;
  // Only spaces and tabs may come first, so a line break before the number makes the text read as
  // 0.
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) {
    ++start;
  }
  text.remove_prefix(start);
  bool negative = false;
  // The sign is taken off here because from_chars accepts no plus sign. The value is negated at
  // the end, so "-5e400" gives minus infinity.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Only digits or a point may start a number: "inf" and "nan" are not numbers here.
  if (text.empty() ||
      !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.')) {
    return 0.0;
  }
  double value = 0.0;
  // from_chars reads the longest number at the front and leaves the rest, so "12abc" gives 12.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    // end still marks the number's last character when the value is out of range, so isTooLarge
    // sees the number alone.
    value = isTooLarge(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())))
                ? std::numeric_limits<double>::infinity()
                : 0.0;
  } else if (error != std::errc()) {
    // A lone "." or a point followed by no digit, such as ".e5", ends here as 0.
    return 0.0;
  }
  return negative ? -value : value;
}

std::int32_t toInt32(double value) {
  // NaN is handled first because clamping NaN returns NaN, and converting that to an integer is
  // undefined.
  if (std::isnan(value)) {
    return 0;
  }
  constexpr double low = std::numeric_limits<std::int32_t>::min();
  constexpr double high = std::numeric_limits<std::int32_t>::max();
  // Truncating before clamping makes -2.7 give -2, while 3e9 is held at 2147483647.
  return static_cast<std::int32_t>(std::clamp(std::trunc(value), low, high));
}

std::int64_t toInt64(std::string_view text) {
  std::string_view number = text;
  while (!number.empty() && (number.front() == ' ' || number.front() == '\t')) {
    number.remove_prefix(1);
  }
  std::int64_t whole = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), whole);
  // from_chars stops at a point or an exponent, so "12.5" would parse as 12; such a stop sends the
  // text to toNumber instead.
  const bool moreOfTheNumber =
      end != number.data() + number.size() && (*end == '.' || *end == 'e' || *end == 'E');
  // A plain integer such as "9007199254740993" is returned exactly here, whereas a round trip
  // through a double would change its last digit.
  if (error == std::errc() && !moreOfTheNumber) {
    return whole;
  }
  // A fraction, an exponent, a sign that from_chars does not take, or too many digits.
  const double value = toNumber(text);
  if (std::isnan(value)) {
    return 0;
  }
  // 2^63 is exact in a double and INT64_MAX is not, so any value at or above 2^63 is held at the
  // maximum, while -2^63 itself converts exactly.
  const double limit = std::ldexp(1.0, 63);
  if (value >= limit) {
    return std::numeric_limits<std::int64_t>::max();
  }
  if (value < -limit) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return static_cast<std::int64_t>(std::trunc(value));
}

std::string numberText(double value) {
  // A whole number below 1e15 prints as an integer, "3" rather than "3e+00". Larger values,
  // fractions, infinities and NaN go through to_chars, whose shortest form reads back as the same
  // double.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) {
    return "0";
  }
  return std::string(buffer, end);
}

std::string trim(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && isBlank(text[first])) {
    ++first;
  }
  while (last > first && isBlank(text[last - 1])) {
    --last;
  }
  return std::string(text.substr(first, last - first));
}

std::string toUpper(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), upper);
  return result;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  // The sizes are compared first, so std::equal never reads past the end of b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return upper(x) == upper(y); });
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // An empty pattern would match at every position, so the text is returned unchanged.
  if (from.empty()) {
    return std::string(text);
  }
  std::string result;
  result.reserve(text.size());
  std::size_t position = 0;
  while (true) {
    std::size_t found = text.find(from, position);
    if (found == std::string_view::npos) {
      result.append(text.substr(position));
      return result;
    }
    result.append(text.substr(position, found - position));
    result.append(to);
    // The search resumes after the replaced match, so inserted text is never searched again:
    // replacing "a" with "aa" in "aa" gives "aaaa".
    position = found + from.size();
  }
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

}  // namespace vt
