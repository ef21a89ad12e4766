// Proleptic Gregorian calendar on UTC days, for the years -9999 to 9999 only.
// Every function answers none for a date outside that range.
#pragma once

#include <cstdint>
#include <optional>

namespace ostrel::records {

// Midnight of -9999-01-01 and of 9999-12-31, in ms since 1970.
inline constexpr int64_t kMinDateMs = -377'705'116'800'000;
inline constexpr int64_t kMaxDateMs = 253'402'214'400'000;

struct Ymd {
  int64_t year;
  int month;  // 1..12
  int day;    // 1..31
  bool operator==(const Ymd&) const = default;
};

bool is_leap_year(int64_t year);
int days_in_month(int64_t year, int month);

// The calendar date of the UTC day holding t.
std::optional<Ymd> ymd_of(int64_t t);

// UTC midnight of the date; none when the date does not exist or lies outside the range.
std::optional<int64_t> utc_ymd_ms(int64_t year, int64_t month, int64_t day);

// Weekday of the UTC day holding t, Sunday 0 to Saturday 6.
std::optional<int> utc_weekday_sun0(int64_t t);

// The UTC midnight t moved by n calendar months, the day clamped to the target month's
// length (January 31 plus one month is the last day of February).
std::optional<int64_t> add_months(int64_t t, int64_t n);

}  // namespace ostrel::records
