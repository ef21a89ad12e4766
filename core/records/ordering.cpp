/*
 * Finds the keys to store for a move by taking the row out, turning its gap into a position among
 * the remaining rows and fitting one new key there, or by keying the whole new order afresh when
 * no single key will do.
 */
#include "records/ordering.h"

#include <algorithm>

#include "records/order_keys.h"

namespace ostrel::records {

std::vector<OrderWrite> plan_move(const std::vector<OrderRow>& rows, const std::string& moved_id, size_t gap) {
  const auto moved = std::find_if(rows.begin(), rows.end(), [&](const OrderRow& r) { return r.id == moved_id; });
  if (moved == rows.end()) return {};
  const size_t i = static_cast<size_t>(moved - rows.begin());
  // Gaps i and i + 1 both touch the moved row, so neither changes the order.
  if (gap > rows.size() || gap == i || gap == i + 1) return {};

  // Gaps count the moved row, positions in this list do not: moving row 1 of four to gap 3 gives
  // target 2, between old rows 2 and 3.
  std::vector<const OrderRow*> others;
  for (const OrderRow& r : rows) {
    if (r.id != moved_id) others.push_back(&r);
  }
  // A repeated moved id shortens the list; keep the target inside it.
  const size_t target = std::min(gap < i ? gap : gap - 1, others.size());

  bool ascending = true;
  for (size_t k = 0; k < others.size() && ascending; ++k) {
    ascending = others[k]->key && (k == 0 || *others[k - 1]->key < *others[k]->key);
  }
  if (ascending) {
    std::optional<std::string_view> before, after;
    if (target > 0) before = *others[target - 1]->key;
    if (target < others.size()) after = *others[target]->key;
    if (auto key = key_between(before, after)) return {OrderWrite{moved_id, std::move(*key)}};
  }

  std::vector<const OrderRow*> order(others.begin(), others.begin() + static_cast<std::ptrdiff_t>(target));
  order.push_back(&*moved);
  order.insert(order.end(), others.begin() + static_cast<std::ptrdiff_t>(target), others.end());
  auto keys = keys_between(std::nullopt, std::nullopt, order.size());
  if (!keys) return {};
  std::vector<OrderWrite> writes;
  for (size_t k = 0; k < order.size(); ++k) {
    // A row that already holds its new key needs no write.
    if (order[k]->key != (*keys)[k]) writes.push_back(OrderWrite{order[k]->id, std::move((*keys)[k])});
  }
  return writes;
}

}  // namespace ostrel::records
