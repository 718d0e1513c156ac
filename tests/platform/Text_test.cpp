/*
 * Pins down the text helpers. toNumber parses a leading number, toInt32 and toInt64 truncate
 * toward zero and clamp to their range, numberText writes doubles back as text, and trim,
 * equalsIgnoreCase and replaceAll handle plain strings.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <limits>

namespace vt {
namespace {

TEST(TextTest, ToNumberReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double number;
  } cases[] = {{"3306", 3306},
               {"  42", 42},
               {"-7", -7},
               {"+5", 5},
               {"2.5", 2.5},
               {"1e3", 1000},
               {"12abc", 12},
               {"", 0},
               {"abc", 0},
               {"nan", 0},
               {"inf", 0},
               {".5", 0.5},
               {"-", 0},
               {"232000000.0", 232000000},
               // Beyond a double's range: too large is infinity, too small is zero.
               {"1e-400", 0},
               {"-1e-400", 0},
               {"0.0000001e-320", 0},
               {"123456e-330", 0},
               {"1e400", std::numeric_limits<double>::infinity()},
               {"-1e400", -std::numeric_limits<double>::infinity()},
               {"0.001e312", std::numeric_limits<double>::infinity()}};
  // Parsing stops at the first character that cannot continue a number, so "12abc" gives 12, while
  // "nan" and "inf" give 0 rather than being read as special values.
  for (const auto& c : cases) {
    EXPECT_EQ(toNumber(c.text), c.number) << '"' << c.text << '"';
  }
}

TEST(TextTest, ToInt32CutsTheFractionAndHoldsTheRange) {
  EXPECT_EQ(toInt32(2.9), 2);
  EXPECT_EQ(toInt32(-2.9), -2);
  // 1e12 is far above 2147483647, so the result clamps to the int32 maximum instead of wrapping.
  EXPECT_EQ(toInt32(1e12), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(toInt32(-1e12), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(toInt32(std::numeric_limits<double>::quiet_NaN()), 0);
}

// Keys of 64-bit columns keep every digit, where a double would round them.
TEST(TextTest, ToInt64KeepsEveryDigitOfAWholeNumber) {
  const struct {
    const char* text;
    std::int64_t number;
  } cases[] = {{"3000000001", 3000000001},
               {"9007199254740993", 9007199254740993},  // 2^53 + 1, which no double holds
               {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
               {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
               {" \t42 and more", 42},
               {"+17", 17},
               {"2.9", 2},
               {"-2.9", -2},
               {"3e9", 3000000000},
               {"99999999999999999999", std::numeric_limits<std::int64_t>::max()},
               {"-99999999999999999999", std::numeric_limits<std::int64_t>::min()},
               {"", 0},
               {"abc", 0}};
  // Digits are read exactly as a 64-bit integer; "2.9" still gives 2 and "3e9" gives 3000000000,
  // and twenty nines clamp to the int64 maximum.
  for (const auto& c : cases) {
    EXPECT_EQ(toInt64(c.text), c.number) << '"' << c.text << '"';
  }
}

TEST(TextTest, NumberTextWritesWholeNumbersAsPlainDigits) {
  EXPECT_EQ(numberText(3306), "3306");
  EXPECT_EQ(numberText(-12), "-12");
  EXPECT_EQ(numberText(2.5), "2.5");
  // For 0.1 only a round trip is required: the text must read back as the same double.
  EXPECT_DOUBLE_EQ(toNumber(numberText(0.1)), 0.1);
}

TEST(TextTest, TrimCaseAndReplace) {
  EXPECT_EQ(trim(" \t\r\nx y\n "), "x y");
  EXPECT_EQ(trim("   "), "");
  EXPECT_TRUE(equalsIgnoreCase("Titles", "TITLES"));
  EXPECT_FALSE(equalsIgnoreCase("titles", "title"));
  EXPECT_EQ(replaceAll("a'b''c", "'", "''"), "a''b''''c");
  // Replacement scans left to right without overlap, so in "aaa" the first two letters become "b"
  // and the last stays, giving "ba".
  EXPECT_EQ(replaceAll("aaa", "aa", "b"), "ba");
}

}  // namespace
}  // namespace vt
