#include "clock/clock.h"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace ostrel::clock {
namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TEST(Clock, GenesisIsSmallestValue) { EXPECT_EQ(genesis(), kMin); }

TEST(Clock, NextValue) {
  struct Case {
    int64_t last, source, want;
  };
  const Case cases[] = {
      {5, 9, 9},           // source ahead
      {9, 9, 10},          // source stands still
      {10, 3, 11},         // source went back
      {kMin, 0, 0},        // first reading of a sequence
      {kMin, kMin, kMin + 1},
      {-10, -5, -5},       // negative readings are ordinary values
      {-5, -10, -4},
      {kMax - 1, kMax - 1, kMax},
      {0, kMax, kMax},
      {kMax, kMax, kMax},  // the top saturates instead of wrapping
      {kMax, 0, kMax},
      {kMax, kMin, kMax},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(monotonic_next(c.last, c.source), c.want) << c.last << " " << c.source;
  }
}

TEST(Clock, SequenceStrictlyIncreasesWhateverTheSource) {
  const std::vector<int64_t> readings = {100, 100, 100, 50, 50, 200, 199, 0, -5, kMin, 300, 301, 301};
  int64_t last = genesis();
  for (int64_t reading : readings) {
    int64_t next = monotonic_next(last, reading);
    EXPECT_GT(next, last) << reading;
    EXPECT_GE(next, reading);
    last = next;
  }
  EXPECT_EQ(last, 302);
}

}  // namespace
}  // namespace ostrel::clock
