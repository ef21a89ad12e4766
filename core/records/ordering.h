// Reorder plans: which sort keys to store when one row of a list moves to a new gap.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::records {

struct OrderRow {
  std::string id;
  std::optional<std::string> key;
  bool operator==(const OrderRow&) const = default;
};

struct OrderWrite {
  std::string id;
  std::string key;
  bool operator==(const OrderWrite&) const = default;
};

// Moves the first row with moved_id to gap (0 = before the first row, rows.size() = after
// the last). One write when a key fits between the new neighbours; otherwise the list is
// re-keyed "a0", "a1", ... and only rows whose key changes are written. Never fails: a move
// that changes nothing, or one that cannot be planned, gives an empty plan.
std::vector<OrderWrite> plan_move(const std::vector<OrderRow>& rows, const std::string& moved_id, size_t gap);

}  // namespace ostrel::records
