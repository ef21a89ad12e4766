#include "Nuvra/Store/freeze_window.h"

#include <gtest/gtest.h>

#include <limits>

namespace nuvra {
namespace {

TEST(FreezeWindow, NextFreezeIsTheEarliestInstantStillToCome) {
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  struct Case {
    QList<qint64> created;
    qint64 now, window;
    std::optional<qint64> next;
  } cases[] = {
      {{1000, 5000}, 2000, 2000, 3000},
      {{1000, 5000}, 3000, 2000, 7000},  // equal to now is not later
      {{1000, 5000}, 7000, 2000, std::nullopt},
      {{1000}, 0, 0, std::nullopt},
      {{1000}, 0, -5, std::nullopt},
      {{kMax}, 0, 1, std::nullopt},  // the overflowing sum is skipped, not wrapped
      {{kMax, 10}, 0, 1, 11},
      {{}, 0, 86'400'000, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FreezeWindow::nextFreezeMs(c.created, c.now, c.window), c.next) << c.now << " " << c.window;
  }
}

TEST(HeatmapBuckets, CoverageIsTheShareOfDaysWithEntries) {
  EXPECT_EQ(HeatmapBuckets::coverage(3, 0), 0);
  EXPECT_EQ(HeatmapBuckets::coverage(3, -1), 0);
  EXPECT_EQ(HeatmapBuckets::coverage(90, 360), 0.25);
  EXPECT_EQ(HeatmapBuckets::coverage(5, 4), 1.25);
}

}  // namespace
}  // namespace nuvra
