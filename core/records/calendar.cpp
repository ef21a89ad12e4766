/*
 * Converts between UTC milliseconds and calendar dates by way of day numbers counted from 1970.
 * The two private conversions do unchecked arithmetic, so the public functions check the range
 * around them. add_months builds on both directions: it splits a time into a date, shifts the
 * month and rebuilds midnight.
 */
#include "records/calendar.h"

#include "records/heatmap.h"

namespace ostrel::records {
namespace {

constexpr int64_t kMinYear = -9999;
constexpr int64_t kMaxYear = 9999;

// Days since 1970-01-01 of a civil date (valid for the whole range used here).
int64_t days_from_civil(int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day last: 1970-01-01 becomes day 306 of year
  // 1969.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first: -1 falls in era -1 as
  // year 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Ymd civil_from_days(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing. The final term keeps the last day of an era, 146096,
  // in year 399 instead of 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

// kMaxDateMs is the midnight that starts the last day, hence the extra day.
bool in_range(int64_t t) { return t >= kMinDateMs && t < kMaxDateMs + kDayMs; }

}  // namespace

bool is_leap_year(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int64_t year, int month) {
  static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kLengths[month - 1];
}

std::optional<Ymd> ymd_of(int64_t t) {
  if (!in_range(t)) return std::nullopt;
  return civil_from_days(utc_day_index(t));
}

std::optional<int64_t> utc_ymd_ms(int64_t year, int64_t month, int64_t day) {
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12) return std::nullopt;
  if (day < 1 || day > days_in_month(year, static_cast<int>(month))) return std::nullopt;
  return days_from_civil(year, static_cast<int>(month), static_cast<int>(day)) * kDayMs;
}

std::optional<int> utc_weekday_sun0(int64_t t) {
  if (!in_range(t)) return std::nullopt;
  // 1970-01-01 was a Thursday.
  const int64_t w = (utc_day_index(t) + 4) % 7;
  return static_cast<int>(w < 0 ? w + 7 : w);
}

std::optional<int64_t> add_months(int64_t t, int64_t n) {
  const auto ymd = ymd_of(t);
  if (!ymd) return std::nullopt;
  int64_t index = 0;
  if (__builtin_add_overflow(static_cast<int64_t>(ymd->month - 1), n, &index)) return std::nullopt;
  // Rounds down so that going back works: January minus one month has index -1, giving year change
  // -1 and month 12.
  const int64_t year_change = floor_div(index, 12);
  const int month = static_cast<int>(index - year_change * 12) + 1;
  int64_t year = 0;
  if (__builtin_add_overflow(ymd->year, year_change, &year)) return std::nullopt;
  if (year < kMinYear || year > kMaxYear) return std::nullopt;
  const int day = ymd->day < days_in_month(year, month) ? ymd->day : days_in_month(year, month);
  return utc_ymd_ms(year, month, day);
}

}  // namespace ostrel::records
