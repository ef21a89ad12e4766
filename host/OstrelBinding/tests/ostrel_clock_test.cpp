// The clock library through its host binding, compared with the core functions it wraps.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "OstrelBinding/ostrel_clock.h"
#include "clock/clock.h"

namespace ostrel::binding::clock {
namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TEST(ClockBinding, AnswersAsTheCoreDoes) {
  EXPECT_EQ(genesis(), kMin);
  EXPECT_EQ(genesis(), ostrel::clock::genesis());

  struct Case {
    int64_t last, source, next;
  };
  // The expected value is the source when it is ahead of last, as 5 then 9 gives 9, and otherwise
  // last + 1, as 10 then 3 gives 11. At kMax it stays kMax, since last + 1 would overflow.
  const Case cases[] = {
      {5, 9, 9},         {9, 9, 10},       {10, 3, 11},      {kMin, 0, 0},     {kMin, kMin, kMin + 1},
      {kMax, 0, kMax},   {kMax, kMax, kMax}, {-10, -5, -5},  {-5, -10, -4},    {kMax - 1, kMin, kMax},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(monotonicNext(c.last, c.source), c.next) << c.last << " " << c.source;
    EXPECT_EQ(monotonicNext(c.last, c.source), ostrel::clock::monotonic_next(c.last, c.source));
  }
}

TEST(ClockBinding, InterfaceCheckPassesWithoutBufferFromBytes) {
  ensureClockInitialized();
  const Binding& b = bindingOf<abi::clock::Library>();
  EXPECT_EQ(initializationResult(b), 0);
  // The clock calls in these tests pass plain integers; the descriptor leaves this pointer null,
  // and the interface check above still returns 0.
  EXPECT_EQ(b.bufferFromBytes, nullptr);
}

}  // namespace
}  // namespace ostrel::binding::clock
