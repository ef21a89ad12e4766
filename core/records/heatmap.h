// Activity levels of the heat map, the freeze window, and whole-day arithmetic on UTC days.
// Times are signed 64-bit milliseconds since 1970-01-01T00:00:00Z; none of these read a clock.
#pragma once

#include <cstdint>
#include <vector>

namespace ostrel::records {

inline constexpr int64_t kDayMs = 86'400'000;
inline constexpr int64_t kMinWindowMs = 3'600'000;
inline constexpr int64_t kMaxWindowMs = 604'800'000;

// Division rounded toward negative infinity (b > 0).
constexpr int64_t floor_div(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Index of the UTC day holding ms: floor(ms / kDayMs).
constexpr int64_t utc_day_index(int64_t ms) { return floor_div(ms, kDayMs); }

// One level 0..4 per daily count, by the quartiles of the non-zero counts.
std::vector<uint8_t> bucketize(const std::vector<uint32_t>& counts);

// True when the entry is strictly older than the window; a window below 1 freezes nothing.
bool is_frozen(int64_t created_at_ms, int64_t now_ms, int64_t window_ms);

// 0 stays 0 (never freeze); anything else is bounded to one hour ..= seven days.
int64_t clamp_window_ms(int64_t requested);

// floor(ms / kDayMs) * kDayMs. Below the lowest whole day the product wraps modulo 2^64.
int64_t start_of_utc_day(int64_t ms);

// UTC midnights from the day of now_ms to the day of ms (negative when ms is earlier).
int64_t utc_day_diff(int64_t ms, int64_t now_ms);

}  // namespace ostrel::records
