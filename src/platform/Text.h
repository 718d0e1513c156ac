#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

// Text to number as users and stored files expect it: the leading number of the text (blanks
// before it allowed, a sign, a fraction, an exponent), or 0 when the text starts with none.
double toNumber(std::string_view text);

// A double to a 32-bit signed integer: the fraction is cut off, values beyond the range are
// held at its ends, and NaN gives 0.
std::int32_t toInt32(double value);

// A whole number as the text holds it, every digit kept (a key of a 64-bit column): the leading
// number of the text as toNumber reads it, exact where it is a whole number within 64 bits. A
// fraction is cut off; beyond the range the value is held at its ends.
std::int64_t toInt64(std::string_view text);

// Shortest decimal text that reads back as the same double; whole numbers carry no fraction.
std::string numberText(double value);

std::string trim(std::string_view text);     // blanks, tabs, line breaks, form feeds at both ends
std::string toUpper(std::string_view text);  // ASCII letters only
bool equalsIgnoreCase(std::string_view a, std::string_view b);
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

// The value of a hexadecimal digit (either letter case), or -1 for any other character.
int hexDigitValue(char c);

}  // namespace vt
