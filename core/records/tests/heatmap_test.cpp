/*
 * Runs the heatmap helpers over tables of inputs and expected results: levels for counts, the age
 * past which something is frozen, the limits of that window, and day arithmetic in UTC.
 */
#include "records/heatmap.h"

#include <gtest/gtest.h>

#include <limits>

namespace ostrel::records {
namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Zero keeps level 0; other counts get 1 to 4 by their place among the non-zero ones, not by size.
// In the third case 1, 2, 3, 5 and 8 become 1, 1, 2, 3 and 4, while equal counts share level 1
// however large they are.
TEST(Heatmap, Bucketize) {
  struct Case {
    std::vector<uint32_t> counts;
    std::vector<uint8_t> want;
  } cases[] = {
      {{}, {}},
      {{0, 0, 0}, {0, 0, 0}},
      {{0, 3, 1, 0, 5, 2, 8}, {0, 2, 1, 0, 3, 1, 4}},
      {{4, 4, 4, 4}, {1, 1, 1, 1}},
      {{1, 2, 3, 4}, {1, 1, 2, 3}},
      {{1, 2, 3, 4, 5}, {1, 1, 2, 3, 4}},
      {{0, 10, 10, 10}, {0, 1, 1, 1}},
      {{4000000000u}, {1}},
  };
  for (const Case& c : cases) EXPECT_EQ(bucketize(c.counts), c.want);
}

// The age must exceed the window, so an age equal to it is not frozen, and a window of zero or
// less freezes nothing.
TEST(Heatmap, IsFrozen) {
  struct Case {
    int64_t created, now, window;
    bool want;
  } cases[] = {
      {0, 86'400'000, 86'400'000, false},
      {0, 86'400'001, 86'400'000, true},
      {0, 86'400'001, 0, false},
      {0, 86'400'001, -1, false},
      {10, 0, 1, false},  // from the future
      {kMin, kMax, 1, true},
      {kMin, kMax, kMax, false},  // the age saturates at the largest value, not above it
      {kMax, kMin, 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_frozen(c.created, c.now, c.window), c.want) << c.created << " " << c.now;
}

// Zero passes through unchanged, while any other value is held between one hour and seven days; a
// negative request therefore becomes one hour, not zero.
TEST(Heatmap, ClampWindow) {
  struct Case {
    int64_t requested, want;
  } cases[] = {
      {0, 0}, {1, 3'600'000}, {-5, 3'600'000}, {3'600'000, 3'600'000}, {86'400'000, 86'400'000},
      {604'800'001, 604'800'000}, {1'000'000'000'000, 604'800'000}, {kMin, 3'600'000},
  };
  for (const Case& c : cases) EXPECT_EQ(clamp_window_ms(c.requested), c.want) << c.requested;
}

// Days round down, so -1 belongs to the day starting at -86,400,000. The difference is taken
// between day numbers, not milliseconds: 86,399,999 and 86,400,000 are 1 ms apart but one day
// apart.
TEST(Heatmap, UtcDays) {
  struct Case {
    int64_t ms, start;
  } starts[] = {
      {0, 0}, {86'399'999, 0}, {86'400'000, 86'400'000}, {-1, -86'400'000}, {-86'400'000, -86'400'000},
      {-86'400'001, -172'800'000}, {kMax, 9'223'372'036'828'800'000},
      // Below the lowest whole day the product wraps instead of trapping.
      {kMin, 9'223'372'036'794'351'616},
  };
  for (const Case& c : starts) EXPECT_EQ(start_of_utc_day(c.ms), c.start) << c.ms;

  struct Diff {
    int64_t ms, now, want;
  } diffs[] = {
      {-1, 0, -1}, {86'400'000, 86'399'999, 1}, {86'399'999, 0, 0}, {0, 86'399'999, 0},
      {-86'400'000, -1, 0}, {kMax, kMin, 213'503'982'335},
  };
  for (const Diff& d : diffs) EXPECT_EQ(utc_day_diff(d.ms, d.now), d.want) << d.ms << " " << d.now;
}

}  // namespace
}  // namespace ostrel::records
