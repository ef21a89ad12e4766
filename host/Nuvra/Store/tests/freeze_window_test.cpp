/*
 * Checks the freeze-window and heatmap arithmetic with fixed tables of inputs and expected
 * results. Each case passes plain numbers to static functions, so no store, folder or clock is
 * involved and the tests can run in any order.
 */
#include "Nuvra/Store/freeze_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <limits>

namespace nuvra {
namespace {

TEST(FreezeWindow, NextFreezeIsTheEarliestInstantStillToCome) {
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  struct Case {
    QList<qint64> created;
    qint64 now, window;
    // Empty when no freeze is still to come: every entry is already frozen, the window is zero or
    // negative, or the sum overflows.
    std::optional<qint64> next;
  } cases[] = {
      {{1000, 5000}, 2000, 2000, 3001},  // the first instant at which the entry is frozen
      {{1000, 5000}, 3001, 2000, 7001},  // equal to now is not later
      {{1000, 5000}, 7001, 2000, std::nullopt},
      {{1000}, 0, 0, std::nullopt},
      {{1000}, 0, -5, std::nullopt},
      {{kMax}, 0, 1, std::nullopt},  // the overflowing sum is skipped, not wrapped
      {{kMax - 1}, 0, 1, std::nullopt},
      {{kMax, 10}, 0, 1, 12},
      {{}, 0, 86'400'000, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<qint64> next = FreezeWindow::nextFreezeMs(c.created, c.now, c.window);
    EXPECT_EQ(next, c.next) << c.now << " " << c.window;
    if (next) {  // some entry is frozen at that instant and was not a millisecond before
      // Ties the two functions together: with a window of 2000, an entry made at 1000 has age 2000
      // at 3000, not yet frozen, and age 2001 at 3001.
      EXPECT_TRUE(std::any_of(c.created.begin(), c.created.end(), [&](qint64 t) {
        return FreezeWindow::isFrozen(t, *next, c.window) && !FreezeWindow::isFrozen(t, *next - 1, c.window);
      })) << *next;
    }
  }
}

TEST(FreezeWindow, FrozenTestAndClampComeFromTheCore) {
  EXPECT_FALSE(FreezeWindow::isFrozen(0, 86'400'000, FreezeWindow::kDefaultMs));  // strictly older
  EXPECT_TRUE(FreezeWindow::isFrozen(0, 86'400'001, FreezeWindow::kDefaultMs));
  EXPECT_FALSE(FreezeWindow::isFrozen(0, 1'000'000, 0));
  // The age here exceeds the qint64 range, so a plain now minus created would overflow.
  EXPECT_TRUE(FreezeWindow::isFrozen(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), 1));
  // Zero stays zero; other values are held between 3'600'000 and 604'800'000, so even -5 rises to
  // the lower bound.
  const std::pair<qint64, qint64> clamps[] = {
      {0, 0}, {-5, 3'600'000}, {1, 3'600'000}, {7'200'000, 7'200'000}, {1'000'000'000'000, 604'800'000}};
  for (const auto& [requested, window] : clamps) EXPECT_EQ(FreezeWindow::clampWindowMs(requested), window);
}

TEST(HeatmapBuckets, LevelsFollowTheQuartilesOfNonZeroCounts) {
  const std::pair<QList<qint64>, QList<int>> cases[] = {
      {{}, {}},
      {{0, 0, 0}, {0, 0, 0}},
      {{1, 2, 3, 4}, {1, 1, 2, 3}},
      {{0, 7}, {0, 1}},
      {{-3, 2}, {0, 1}},
      {{1, 1, 1, 1, 1, 1, 1, 9}, {1, 1, 1, 1, 1, 1, 1, 4}},
  };
  for (const auto& [counts, levels] : cases) EXPECT_EQ(HeatmapBuckets::levels(counts), levels);
}

TEST(HeatmapBuckets, CoverageIsTheShareOfDaysWithEntries) {
  EXPECT_EQ(HeatmapBuckets::coverage(3, 0), 0);
  EXPECT_EQ(HeatmapBuckets::coverage(3, -1), 0);
  EXPECT_EQ(HeatmapBuckets::coverage(90, 360), 0.25);
  // The share is not capped at 1.
  EXPECT_EQ(HeatmapBuckets::coverage(5, 4), 1.25);
}

}  // namespace
}  // namespace nuvra
