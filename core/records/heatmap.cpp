/*
 * Grades counts against quartile cut-offs drawn from the non-zero counts, and does the
 * freeze-window and UTC-day arithmetic, with results that depend on the arguments alone.
 */
#include "records/heatmap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel::records {

std::vector<uint8_t> bucketize(const std::vector<uint32_t>& counts) {
  std::vector<uint32_t> sorted;
  for (uint32_t c : counts) {
    if (c != 0) sorted.push_back(c);
  }
  std::vector<uint8_t> levels(counts.size(), 0);
  // Without this return, n - 1 below would wrap around for an empty list.
  if (sorted.empty()) return levels;
  std::sort(sorted.begin(), sorted.end());
  const size_t n = sorted.size();
  const auto quantile = [&](double q) {
    return sorted[std::min(n - 1, static_cast<size_t>(std::floor(static_cast<double>(n) * q)))];
  };
  // Counts 1 to 8 give cut-offs 3, 5 and 7, so only 8 reaches level 4. When all non-zero counts
  // are equal, each gets level 1.
  const uint32_t q1 = quantile(0.25), q2 = quantile(0.5), q3 = quantile(0.75);
  for (size_t k = 0; k < counts.size(); ++k) {
    const uint32_t c = counts[k];
    levels[k] = c == 0 ? 0 : c <= q1 ? 1 : c <= q2 ? 2 : c <= q3 ? 3 : 4;
  }
  return levels;
}

bool is_frozen(int64_t created_at_ms, int64_t now_ms, int64_t window_ms) {
  if (window_ms < 1) return false;
  int64_t age = 0;
  if (__builtin_sub_overflow(now_ms, created_at_ms, &age)) {
    // Overflow needs opposite signs, so the sign of now_ms tells which end to saturate to.
    age = now_ms < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return age > window_ms;
}

int64_t clamp_window_ms(int64_t requested) {
  if (requested == 0) return 0;
  // Negative requests also become one hour.
  return std::min(std::max(requested, kMinWindowMs), kMaxWindowMs);
}

int64_t start_of_utc_day(int64_t ms) {
  // Multiplied as unsigned because signed overflow would be undefined.
  const uint64_t wrapped = static_cast<uint64_t>(utc_day_index(ms)) * static_cast<uint64_t>(kDayMs);
  return static_cast<int64_t>(wrapped);
}

int64_t utc_day_diff(int64_t ms, int64_t now_ms) { return utc_day_index(ms) - utc_day_index(now_ms); }

}  // namespace ostrel::records
