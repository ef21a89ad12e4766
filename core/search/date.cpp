/*
 * Converts between day text, day numbers and millisecond instants. The two civil functions do the
 * calendar work in 400-year eras of years that begin in March; parsing checks the text and goes
 * through days_from_civil, formatting floors the instant to a day and goes through
 * civil_from_days. The local versions wrap the UTC ones and only shift by the offset.
 */
#include "search/date.h"

#include <cstdio>
#include <cstdlib>

namespace ostrel::search {
namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // Division truncates toward zero, so -1 / 86400000 gives 0; the correction makes it -1, which
  // puts instants before 1970 in the right day.
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned month_length(std::int64_t y, unsigned m) {
  static constexpr unsigned kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kLengths[m - 1];
}

// Instants near the ends of the 64-bit range saturate instead of wrapping.
std::int64_t add_saturating(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  // Overflow needs both operands of one sign, so the sign of b tells which end was passed.
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
  return r;
}

}  // namespace

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // Wide intermediates: any 64-bit year is accepted; the result wraps only far outside real use.
  __int128 y = month <= 2 ? static_cast<__int128>(year) - 1 : year;
  // January and February now count to the year before, which puts the leap day last. Subtracting
  // 399 floors negative years: y = -1 gives era -1 and yoe 399.
  __int128 era = (y >= 0 ? y : y - 399) / 400;
  __int128 yoe = y - era * 400;
  __int128 doy = (153 * (month <= 2 ? month + 9 : month - 3) + 2) / 5 + day - 1;
  __int128 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era * 146097 + doe - 719468);
}

CivilDate civil_from_days(std::int64_t days) {
  __int128 z = static_cast<__int128>(days) + 719468;
  __int128 era = (z >= 0 ? z : z - 146096) / 146097;
  __int128 doe = z - era * 146097;
  // The corrections take out leap days: doe 1460, the leap day closing the first four years, gives
  // 1459 / 365 = 3, not 4.
  __int128 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  __int128 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  __int128 mp = (5 * doy + 2) / 153;
  unsigned day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  unsigned month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  __int128 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return {static_cast<std::int64_t>(year), month, day};
}

std::optional<std::int64_t> parse_utc_day(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto number = [&](std::size_t from, std::size_t count) -> std::optional<unsigned> {
    unsigned v = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      v = v * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return v;
  };
  auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
  if (!year || !month || !day) return std::nullopt;
  // The month is checked first because month_length uses it as an array index.
  if (*month < 1 || *month > 12 || *day < 1 || *day > month_length(*year, *month)) return std::nullopt;
  return days_from_civil(*year, *month, *day) * kMsPerDay;
}

std::string format_utc_day(std::int64_t ms) {
  CivilDate d = civil_from_days(floor_div(ms, kMsPerDay));
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(d.year), d.month, d.day);
  return buf;
}

std::optional<std::int64_t> parse_local_day(std::string_view text, std::int32_t tzOffsetMinutes) {
  std::optional<std::int64_t> utc = parse_utc_day(text);
  if (!utc) return std::nullopt;
  // Minutes east of UTC are subtracted: at +60, local midnight comes 3600000 ms before UTC
  // midnight.
  return *utc - static_cast<std::int64_t>(tzOffsetMinutes) * 60000;
}

std::string format_local_day(std::int64_t ms, std::int32_t tzOffsetMinutes) {
  return format_utc_day(add_saturating(ms, static_cast<std::int64_t>(tzOffsetMinutes) * 60000));
}

}  // namespace ostrel::search
