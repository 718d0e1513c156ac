/*
 * Checks how store times become local wall-clock SQL text and how a Date is built from local
 * fields or parsed from text. The conversion is tried across several time zones. A time with no
 * meaning in the local zone comes out as 0 seconds does there: the 1 January 2001 epoch.
 */
#include "platform/Date.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TimeZoneGuard.h"

namespace vt {
namespace {

using test::TimeZoneGuard;

TEST(DateTest, StoreTimesBecomeLocalWallClockText) {
  struct Case {
    const char* zone;
    double seconds;
    // An out-of-range year is judged after the zone shift. In CET-1, 252423993599 is 10000-01-01
    // 00:59:59 locally, so it reads as 01:00:00 on 2001-01-01.
    const char* text;
  } cases[] = {
      {"UTC", 0, "2001-01-01 00:00:00"},
      {"UTC", 232000000, "2008-05-09 04:26:40"},
      {"UTC", -1, "2000-12-31 23:59:59"},
      {"UTC", 0.75, "2001-01-01 00:00:00"},
      {"EST5", 0, "2000-12-31 19:00:00"},
      {"IST-5:30", 0, "2001-01-01 05:30:00"},
      {"CET-1", 0, "2001-01-01 01:00:00"},
      // Summer time: Berlin is two hours ahead in May, one in January.
      {"Europe/Berlin", 232000000, "2008-05-09 06:26:40"},
      {"Europe/Berlin", 0, "2001-01-01 01:00:00"},
      // Only four-digit years: a time beyond them reads like no time at all.
      {"UTC", 252423993599.0, "9999-12-31 23:59:59"},
      {"UTC", 252423993600.0, "2001-01-01 00:00:00"},
      {"UTC", 3e11, "2001-01-01 00:00:00"},
      {"UTC", -31588531200.0, "1000-01-01 00:00:00"},
      {"UTC", -31588531201.0, "2001-01-01 00:00:00"},
      {"EST5", -31588531200.0, "2000-12-31 19:00:00"},
      {"CET-1", 252423993599.0, "2001-01-01 01:00:00"},
  };
  for (const auto& c : cases) {
    // The guard lives for one iteration only, so the zone is put back before the next case sets
    // its own.
    TimeZoneGuard zone(c.zone);
    EXPECT_EQ(storeTimeToLocalSql(c.seconds), c.text) << c.zone << " " << c.seconds;
  }
}

TEST(DateTest, LocalFieldsParseAndRoundTrip) {
  TimeZoneGuard zone("Europe/Berlin");
  Date date = Date::fromLocalFields(2008, 3, 5, 9, 7, 3);
  EXPECT_EQ(date.sqlDateTime(), "2008-03-05 09:07:03");
  EXPECT_EQ(date.year(), 2008);
  EXPECT_EQ(date.second(), 3);

  // An unpadded month and day are accepted. The parsed date gets its time of day only afterwards,
  // so equality covers all six fields.
  auto parsed = Date::parseDate("2008-3-5");
  ASSERT_TRUE(parsed.has_value());
  parsed->setLocalTime(9, 7, 3);
  EXPECT_EQ(*parsed, date);

  // These are rejected: an impossible month, words, and a date without a day.
  EXPECT_FALSE(Date::parseDate("2008-13-01").has_value());
  EXPECT_FALSE(Date::parseDate("yesterday").has_value());
  EXPECT_FALSE(Date::parseDate("2008-03").has_value());
}

}  // namespace
}  // namespace vt
