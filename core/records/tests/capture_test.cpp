/*
 * Checks how a line of captured text is split into body, due and defer dates, minutes and energy,
 * and the date arithmetic beneath it. The tables pass a fixed "now" with each input, so no result
 * depends on the clock. Expected dates are UTC midnights built with the calendar helpers, which
 * the last test checks against known values.
 */
#include "records/capture.h"

#include <gtest/gtest.h>

#include "records/calendar.h"

namespace ostrel::records {
namespace {

constexpr int64_t kHour = 3'600'000;

// value() throws on an empty optional, so this takes only real dates within the calendar's range.
int64_t day(int64_t y, int m, int d) { return utc_ymd_ms(y, m, d).value(); }
// Midday as "now" shows that results drop the time of day instead of carrying it over.
int64_t noon(int64_t y, int m, int d) { return day(y, m, d) + 12 * kHour; }

// A later facet of the same kind replaces an earlier one, and a token that does not parse stays in
// the body. Minutes must fit 32 bits: 71582788h is 4294967280 and is taken, while 71582789h would
// be 4294967340 and remains text.
TEST(Capture, Facets) {
  const int64_t wed = noon(2024, 5, 1);
  struct Case {
    std::string text;
    int64_t now;
    std::string body;
    // Facets a row leaves out are expected to be empty, not ignored, since the whole result is
    // compared.
    std::optional<int64_t> due = {}, defer = {};
    std::optional<uint32_t> minutes = {};
    std::optional<Energy> energy = {};
  } cases[] = {
      {"Buy milk !tomorrow ~30m *high", wed, "Buy milk", day(2024, 5, 2), {}, 30, Energy::High},
      {"Call !someday-ish", wed, "Call !someday-ish"},
      {"a!today", wed, "a!today"},
      {"!!today", wed, "!!today"},
      {"!today !tomorrow", wed, "", day(2024, 5, 2)},
      {"~2H", wed, "", {}, {}, 120},
      {"~0m ~1.5h ~m ~+5m", wed, "~0m ~1.5h ~m ~+5m"},
      {"~71582788h", wed, "", {}, {}, 4'294'967'280u},
      {"~71582789h ~4294967296m", wed, "~71582789h ~4294967296m"},
      {"~4294967295m", wed, "", {}, {}, 4'294'967'295u},
      {"*MED *hi", wed, "*hi", {}, {}, {}, Energy::Medium},
      {"*low x *High", wed, "x", {}, {}, {}, Energy::High},
      {"! a > b", wed, "! a > b"},
      {"!today!x", wed, "!today!x"},
      {"plan >sunday", wed, "plan", {}, day(2024, 5, 5)},
      {"a  \t b \n  c  ", wed, "a b\nc"},
      {"a\r\nb", wed, "a\nb"},
      {"a \n \n b", wed, "a\n\nb"},
      {"a\xC2\xA0!today\xC2\xA0\xC2\xA0" "b", wed, "a b", day(2024, 5, 1)},
      {"\xE3\x80\x80*low", wed, "", {}, {}, {}, Energy::Low},
  };
  for (const Case& c : cases) {
    const CaptureResult r = parse_capture(c.text, c.now);
    EXPECT_EQ(r, (CaptureResult{c.body, c.due, c.defer, c.minutes, c.energy})) << c.text;
  }
}

// A weekday name may mean today, and "next-" adds a week to that: from Wednesday 1 May, Sunday is
// the 5th and next-sunday the 12th. Month steps clamp to the month's end, so 31 January plus 3m
// gives 30 April. A month and day already past moves to the next year that has it, so feb29 on 1
// March 2024 gives 2028.
TEST(Capture, DateWords) {
  const int64_t wed = noon(2024, 5, 1);
  const int64_t mon = noon(2024, 5, 6);
  // One day before the last supported date, so "tomorrow" still resolves and "2d" does not.
  const int64_t last = noon(9999, 12, 30);
  struct Case {
    std::string word;
    int64_t now;
    std::optional<int64_t> want;
  } cases[] = {
      {"today", wed, day(2024, 5, 1)},
      {"Today", wed, day(2024, 5, 1)},
      {"TOMORROW", wed, day(2024, 5, 2)},
      {"wed", wed, day(2024, 5, 1)},
      {"tuesday", wed, day(2024, 5, 7)},
      {"mon", mon, day(2024, 5, 6)},
      {"next-mon", mon, day(2024, 5, 13)},
      {"next-sunday", wed, day(2024, 5, 12)},
      {"next-foo", mon, {}},
      {"tues", wed, {}},
      {"2d", wed, day(2024, 5, 3)},
      {"3w", wed, day(2024, 5, 22)},
      {"3m", noon(2024, 1, 31), day(2024, 4, 30)},
      {"1m", noon(2023, 1, 31), day(2023, 2, 28)},
      {"12m", noon(2024, 2, 29), day(2025, 2, 28)},
      {"0d", wed, {}},
      {"-1d", wed, {}},
      {"9223372036854775807d", wed, {}},
      {"99999999999999999999d", wed, {}},
      {"eom", noon(2024, 2, 10), day(2024, 2, 29)},
      {"som", noon(2024, 2, 10), day(2024, 3, 1)},
      {"som", noon(2024, 12, 31), day(2025, 1, 1)},
      {"jan5", wed, day(2025, 1, 5)},
      {"jan-5", wed, day(2025, 1, 5)},
      {"may1", wed, day(2024, 5, 1)},
      {"september30", wed, day(2024, 9, 30)},
      {"feb29", noon(2024, 3, 1), day(2028, 2, 29)},
      {"feb30", wed, {}},
      {"sept5", wed, {}},
      {"jan", wed, {}},
      {"jan123", wed, {}},
      {"2024-02-30", wed, {}},
      {"2001-01-01", wed, day(2001, 1, 1)},
      {"2024-1-5", wed, {}},
      {"2024-13-01", wed, {}},
      {"0000-02-29", wed, day(0, 2, 29)},
      {"12-25", wed, {}},
      // The ends of the date range.
      {"tomorrow", last, day(9999, 12, 31)},
      {"eom", last, day(9999, 12, 31)},
      {"2d", last, {}},
      {"som", last, {}},
      {"1m", last, {}},
      {"today", kMinDateMs + 5, kMinDateMs},
      {"today", kMinDateMs - 1, {}},
      {"9999-12-31", kMinDateMs - 1, kMaxDateMs},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_date(c.word, c.now), c.want) << c.word << " at " << c.now;
}

TEST(Capture, Calendar) {
  EXPECT_EQ(utc_ymd_ms(-9999, 1, 1), kMinDateMs);
  EXPECT_EQ(utc_ymd_ms(9999, 12, 31), kMaxDateMs);
  EXPECT_EQ(utc_ymd_ms(10000, 1, 1), std::nullopt);
  EXPECT_EQ(utc_ymd_ms(1970, 1, 1), 0);
  // Times before 1970 round down to their day, not towards zero.
  EXPECT_EQ(ymd_of(-1), (Ymd{1969, 12, 31}));
  EXPECT_EQ(ymd_of(kMaxDateMs + 86'399'999), (Ymd{9999, 12, 31}));
  EXPECT_EQ(ymd_of(kMaxDateMs + 86'400'000), std::nullopt);
  // Sunday counts as 0, and 1 January 1970 was a Thursday, hence 4.
  EXPECT_EQ(utc_weekday_sun0(0), 4);
  EXPECT_EQ(utc_weekday_sun0(-1), 3);
  EXPECT_EQ(add_months(day(2024, 1, 31), -2), day(2023, 11, 30));
  // A huge month count must give an empty result without overflowing.
  EXPECT_EQ(add_months(day(2024, 3, 31), INT64_MAX), std::nullopt);
}

}  // namespace
}  // namespace ostrel::records
