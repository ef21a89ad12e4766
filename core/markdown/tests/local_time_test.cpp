/*
 * Checks that a millisecond count since the Unix epoch and an offset in minutes turn into the
 * expected local ISO text and day key. Both functions get the same pairs, so the day key must
 * match the date part of the text even where the offset moves the instant to another day.
 */
#include "markdown/local_time.h"

#include <gtest/gtest.h>

#include <limits>

namespace ostrel::markdown {
namespace {

TEST(LocalTime, IsoTextAndDayKey) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // Half an hour before midnight UTC, so +600 minutes lands on the 15th while -300 stays on the
  // 14th.
  constexpr std::int64_t kNearMidnight = 1'741'995'000'000;  // 2025-03-14T23:30:00Z
  struct Case {
    std::int64_t ms;
    std::int32_t offset;
    const char* iso;
    const char* day;
  };
  // Offsets are clamped to 1439 minutes either way, so 2000 prints as +23:59. Extreme instants are
  // clamped before the offset is added: kMax becomes midnight on 9999-12-31, and 1439 minutes more
  // give 23:59. Instants before 1970 round down, so -1 is the last millisecond of 1969.
  const Case cases[] = {
      {0, 0, "1970-01-01T00:00:00.000+00:00", "1970-01-01"},
      {0, -60, "1969-12-31T23:00:00.000-01:00", "1969-12-31"},
      {0, 330, "1970-01-01T05:30:00.000+05:30", "1970-01-01"},
      {-1, 0, "1969-12-31T23:59:59.999+00:00", "1969-12-31"},
      {0, -90, "1969-12-31T22:30:00.000-01:30", "1969-12-31"},
      {0, 2000, "1970-01-01T23:59:00.000+23:59", "1970-01-01"},
      {0, -2000, "1969-12-31T00:01:00.000-23:59", "1969-12-31"},
      {kNearMidnight, -300, "2025-03-14T18:30:00.000-05:00", "2025-03-14"},
      {kNearMidnight, 600, "2025-03-15T09:30:00.000+10:00", "2025-03-15"},
      {-14'182'940'000, 0, "1969-07-20T20:17:40.000+00:00", "1969-07-20"},
      {-62'135'596'800'000, 0, "0001-01-01T00:00:00.000+00:00", "0001-01-01"},
      {-62'135'596'800'001, 0, "0000-12-31T23:59:59.999+00:00", "0000-12-31"},
      {-62'167'219'200'001, 60, "0000-01-01T00:59:59.999+01:00", "0000-01-01"},
      {-62'167'219'200'001, 0, "-001-12-31T23:59:59.999+00:00", "-001-12-31"},
      {kMax, 0, "9999-12-31T00:00:00.000+00:00", "9999-12-31"},
      {kMax, 1439, "9999-12-31T23:59:00.000+23:59", "9999-12-31"},
      {kMin, 0, "-9999-01-03T00:00:00.000+00:00", "-9999-01-03"},
      {kMin, std::numeric_limits<std::int32_t>::min(), "-9999-01-02T00:01:00.000-23:59", "-9999-01-02"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_local_iso(c.ms, c.offset), c.iso) << c.ms << " " << c.offset;
    EXPECT_EQ(local_day_key(c.ms, c.offset), c.day) << c.ms << " " << c.offset;
  }
}

}  // namespace
}  // namespace ostrel::markdown
