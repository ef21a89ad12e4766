// Calendar arithmetic for the search language: UTC days and local days as "YYYY-MM-DD".
// Day numbers count from 1970-01-01 (day 0) in the proleptic Gregorian calendar; a day is
// always 86400000 ms long and a time-zone offset (minutes east of UTC) holds for the whole day.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::search {

inline constexpr std::int64_t kMsPerDay = 86400000;

struct CivilDate {
  std::int64_t year;
  unsigned month;  // 1-12
  unsigned day;    // 1-31
};

// Day number of a date; month 1-12, day 1-31.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);

// The date of a day number; the exact inverse of days_from_civil.
CivilDate civil_from_days(std::int64_t days);

// UTC midnight in ms of a date written exactly "YYYY-MM-DD" (years 0000-9999), else absent.
std::optional<std::int64_t> parse_utc_day(std::string_view text);

// "YYYY-MM-DD" of the UTC day holding the instant; the year padded to four places, sign included.
std::string format_utc_day(std::int64_t ms);

// The instant of local midnight that starts the local day written "YYYY-MM-DD", else absent.
std::optional<std::int64_t> parse_local_day(std::string_view text, std::int32_t tzOffsetMinutes);

// "YYYY-MM-DD" of the local day holding the instant.
std::string format_local_day(std::int64_t ms, std::int32_t tzOffsetMinutes);

}  // namespace ostrel::search
