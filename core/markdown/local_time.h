// Local date-time texts and day keys of instants, and the RFC 3339 reading that the
// day files and revision ids share. Proleptic Gregorian calendar, years -9999 to 9999.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::markdown {

// "YYYY-MM-DDTHH:MM:SS.mmm+HH:MM" of `ms` (milliseconds since 1970 UTC) seen at
// `offset_minutes` east of UTC. Out-of-range inputs are clamped.
std::string to_local_iso(std::int64_t ms, std::int32_t offset_minutes);

// "YYYY-MM-DD", the local day of `ms` at `offset_minutes`.
std::string local_day_key(std::int64_t ms, std::int32_t offset_minutes);

// --- Library-internal -------------------------------------------------------

struct LocalDateTime {
  std::chrono::year_month_day date;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  std::int32_t offset_minutes = 0;  // after clamping
};

LocalDateTime at_offset(std::int64_t ms, std::int32_t offset_minutes);

// An instant with nanosecond precision.
struct Instant {
  std::int64_t seconds = 0;    // since 1970-01-01T00:00:00Z
  std::uint32_t nanos = 0;     // 0 to 999,999,999
  std::int32_t offset_minutes = 0;  // of the text's zone, east of UTC ("Z": 0)
};

// A whole RFC 3339 date-time: YYYY-MM-DD, any one ASCII separator, HH:MM:SS, optional
// fraction of one or more digits, then Z (either case) or a sign with HH:MM.
std::optional<Instant> parse_rfc3339(std::string_view text);

// Exactly YYYY-MM-DD naming a real calendar date.
std::optional<std::chrono::year_month_day> parse_date(std::string_view text);

// "YYYY-MM-DDTHH:MM:SS.mmmZ" in UTC, the fraction cut to milliseconds; absent when the
// UTC year leaves 0000 to 9999.
std::optional<std::string> format_utc_millis(const Instant& instant);

}  // namespace ostrel::markdown
