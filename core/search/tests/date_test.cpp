/*
 * Pins the conversions between day text, epoch milliseconds and civil dates with fixed tables and
 * a sweep. Parsing gives an empty optional for text it does not accept, while formatting yields
 * text even at the ends of the 64-bit range. The local forms take an offset in minutes east of UTC
 * and are checked against the same instants as the UTC forms.
 */
#include "search/date.h"

#include <gtest/gtest.h>

namespace ostrel::search {
namespace {

// The text must have the exact shape YYYY-MM-DD and name a real day: 2024-02-29 passes, 2023-02-29
// does not.
TEST(Date, ParseUtcDay) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> want;
  } cases[] = {
      {"1970-01-01", 0},
      {"2024-03-01", 1709251200000},
      {"2024-02-29", 1709164800000},
      {"0000-01-01", -62167219200000},
      {"9999-12-31", 253402214400000},
      {"2023-02-29", std::nullopt},
      {"2024-04-31", std::nullopt},
      {"0000-00-10", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-03-01T00", std::nullopt},
      {"2024-2-1", std::nullopt},
      {"+024-03-01", std::nullopt},
      {" 2024-03-0", std::nullopt},
      {"2024/03/01", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_utc_day(c.text), c.want) << c.text;
}

// Days are floored, not truncated: -1 ms belongs to 1969-12-31, where division toward zero would
// give 1970-01-01.
TEST(Date, FormatUtcDay) {
  struct Case {
    std::int64_t ms;
    const char* want;
  } cases[] = {
      {0, "1970-01-01"},
      {-1, "1969-12-31"},
      {kMsPerDay - 1, "1970-01-01"},
      {1709244000000, "2024-02-29"},
      {-62167219200000, "0000-01-01"},
      {days_from_civil(-1, 1, 1) * kMsPerDay, "-001-01-01"},
      {days_from_civil(12345, 6, 7) * kMsPerDay, "12345-06-07"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_utc_day(c.ms), c.want) << c.ms;
  // The ends of the range format without overflow.
  EXPECT_FALSE(format_utc_day(INT64_MAX).empty());
  EXPECT_FALSE(format_utc_day(INT64_MIN).empty());
}

TEST(Date, CivilConversionsAreInverse) {
  // The sweep runs from about year -220 to year 10183; the prime step varies month and day.
  for (std::int64_t days = -800000; days <= 3000000; days += 997) {
    CivilDate d = civil_from_days(days);
    ASSERT_EQ(days_from_civil(d.year, d.month, d.day), days) << days;
  }
  CivilDate leap = civil_from_days(days_from_civil(2000, 2, 29));
  EXPECT_EQ(leap.year, 2000);
  EXPECT_EQ(leap.month, 2u);
  EXPECT_EQ(leap.day, 29u);
}

// Local midnight is UTC midnight minus the offset: 1709251200000 - 120 * 60000 = 1709244000000.
TEST(Date, LocalDaysShiftByTheOffset) {
  EXPECT_EQ(parse_local_day("2024-03-01", 120), 1709244000000);   // 2024-02-29 22:00 UTC
  EXPECT_EQ(parse_local_day("2024-03-01", -300), 1709269200000);  // 2024-03-01 05:00 UTC
  EXPECT_EQ(parse_local_day("2024-3-01", 0), std::nullopt);
  EXPECT_EQ(format_local_day(1709244000000, 120), "2024-03-01");
  EXPECT_EQ(format_local_day(1709244000000, 0), "2024-02-29");
  EXPECT_FALSE(format_local_day(INT64_MAX, INT32_MAX).empty());
  EXPECT_FALSE(format_local_day(INT64_MIN, INT32_MIN).empty());
}

}  // namespace
}  // namespace ostrel::search
