/*
 * Checks which key writes a move of one row gives. Gaps are counted in the list before the move,
 * from 0 ahead of the first row to the list's size after the last. Usually just the moved row gets
 * a new key; if the present keys cannot be used, the rows are numbered afresh from a0 and those
 * whose key changes are written.
 */
#include "records/ordering.h"

#include <gtest/gtest.h>

namespace ostrel::records {
namespace {

const std::vector<OrderRow> kKeyed = {{"x", "a0"}, {"y", "a1"}, {"z", "a2"}};

TEST(PlanMove, Cases) {
  struct Case {
    const char* name;
    std::vector<OrderRow> rows;
    std::string moved;
    size_t gap;
    std::vector<OrderWrite> want;
  } cases[] = {
      {"last to front", kKeyed, "z", 0, {{"z", "Zz"}}},
      {"first to end", kKeyed, "x", 3, {{"x", "a3"}}},
      {"first between", kKeyed, "x", 2, {{"x", "a1V"}}},
      {"own gap", kKeyed, "y", 1, {}},
      {"gap after self", kKeyed, "y", 2, {}},
      {"gap past end", kKeyed, "y", 4, {}},
      {"unknown id", kKeyed, "w", 0, {}},
      {"missing key re-keys", {{"x", {}}, {"y", "a1"}}, "y", 0, {{"y", "a0"}, {"x", "a1"}}},
      {"equal keys re-key", {{"x", "a0"}, {"y", "a1"}, {"z", "a1"}}, "x", 3, {{"y", "a0"}, {"x", "a2"}}},
      {"key error falls back", {{"x", "a0"}, {"y", "b0"}, {"z", "c000"}}, "z", 1, {{"z", "a1"}, {"y", "a2"}}},
      // A repeated moved id shortens the list; the gap is kept inside it.
      {"repeated id", {{"x", "a0"}, {"m", "a1"}, {"m", "a2"}}, "m", 3, {{"m", "a1"}}},
      {"repeated id re-key", {{"x", {}}, {"m", "a1"}, {"m", "a2"}}, "m", 0, {{"m", "a0"}, {"x", "a1"}}},
  };
  // In "equal keys re-key" the new order is y, z, x with keys a0, a1, a2. Row z already has a1, so
  // the plan leaves it out.
  for (const Case& c : cases) EXPECT_EQ(plan_move(c.rows, c.moved, c.gap), c.want) << c.name;
}

}  // namespace
}  // namespace ostrel::records
