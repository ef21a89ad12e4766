/*
 * Implements the non-template parts of Store on top of its virtual calls. Savepoint names come
 * from a shared counter, where relaxed order is enough because only the numbers must differ.
 */
#include "store/store.h"

#include <atomic>
#include <cstdint>

namespace ostrel::store {
namespace {

std::atomic<std::uint64_t> savepoint_seq{0};

}  // namespace

std::string next_savepoint_name() {
  return "ostrel_sp_" + std::to_string(savepoint_seq.fetch_add(1, std::memory_order_relaxed));
}

StoreResult<std::optional<Row>> Store::get(std::string_view sql, const Params& params) {
  // Reads all rows before keeping the first, so a failure on a later row fails the call too.
  auto rows = all(sql, params);
  if (!rows) return err(std::move(rows).error());
  if (rows->empty()) return std::optional<Row>();
  return std::optional<Row>(std::move(rows->front()));
}

std::optional<std::int64_t> Store::lower_synchronous() {
  const StoreResult<std::optional<Row>> level = get("PRAGMA synchronous");
  const std::int64_t* was = level && *level && (*level)->size() == 1 ? (*level)->value(0).as_int() : nullptr;
  if (!was || *was <= 1 || !exec("PRAGMA synchronous=NORMAL")) return std::nullopt;
  return *was;
}

}  // namespace ostrel::store
