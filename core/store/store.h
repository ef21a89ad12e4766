// Store: the narrow SQL interface every core library is written against.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "result/result.h"
#include "store/error.h"
#include "store/value.h"

namespace ostrel::store {

// The name of the next savepoint: "ostrel_sp_" and a number taken from one
// process-wide atomic counter, so names never repeat within a process.
std::string next_savepoint_name();

// Every call is synchronous on the caller's thread. Parameters bind
// positionally (value 1 to parameter 1) and their count must match exactly.
class Store {
 public:
  virtual ~Store() = default;

  // Every row of one statement, in SQLite's order.
  StoreResult<std::vector<Row>> all(std::string_view sql, const Params& params = {}) {
    return do_all(sql, params);
  }
  // The first row of one statement, or none. The statement runs to its end.
  StoreResult<std::optional<Row>> get(std::string_view sql, const Params& params = {});
  // One statement that must yield no row; the change count is not reported.
  StoreStatus run(std::string_view sql, const Params& params = {}) { return do_run(sql, params); }
  // As run, for one INSERT that adds at most one row and updates none (no DO UPDATE): the rowid of
  // the row it added, or none when it added none (a conflict it skips).
  StoreResult<std::optional<std::int64_t>> insert(std::string_view sql, const Params& params = {}) {
    return do_insert(sql, params);
  }
  // Zero or more statements without parameters, each stepped once; statements
  // already run stay done when a later one fails.
  StoreStatus exec(std::string_view sql) { return do_exec(sql); }

  // Runs `work(*this)` inside a fresh savepoint, so transactions nest. `work`
  // returns Result<T, E> with E constructible from StoreError. Success releases
  // the savepoint (committing when outermost); failure rolls back to it and
  // returns the work's own error, whatever the rollback gives. A failed release
  // rolls back too, so nothing reported as failed is ever committed.
  template <class Work>
  std::invoke_result_t<Work&, Store&> transaction(Work&& work);

  // As transaction, but when it is the outermost its commit does not wait for the disk: in the
  // write-ahead log a power loss may undo it, never tear it. Only for writes that the next start
  // makes again from what is already on disk. Inside another transaction the outer one decides.
  // Fails, after the work committed, when the connection's own level cannot be set back.
  template <class Work>
  std::invoke_result_t<Work&, Store&> transaction_unsynced(Work&& work);

  // Sets the connection's level to NORMAL when it is higher; SQLite refuses inside a transaction.
  // The level to set back, none when nothing changed.
  std::optional<std::int64_t> lower_synchronous();

 protected:
  virtual StoreResult<std::vector<Row>> do_all(std::string_view sql, const Params& params) = 0;
  virtual StoreStatus do_run(std::string_view sql, const Params& params) = 0;
  virtual StoreResult<std::optional<std::int64_t>> do_insert(std::string_view sql, const Params& params) = 0;
  virtual StoreStatus do_exec(std::string_view sql) = 0;
};

template <class Work>
std::invoke_result_t<Work&, Store&> Store::transaction(Work&& work) {
  using R = std::invoke_result_t<Work&, Store&>;
  const std::string name = next_savepoint_name();
  if (StoreStatus begun = exec("SAVEPOINT " + name); !begun) return R(err(std::move(begun).error()));
  R result = work(*this);
  if (result.ok()) {
    StoreStatus released = exec("RELEASE " + name);
    if (released) return result;
    // A savepoint left open would let a later statement commit work reported as failed.
    (void)exec("ROLLBACK TO " + name);
    (void)exec("RELEASE " + name);
    return R(err(std::move(released).error()));
  }
  (void)exec("ROLLBACK TO " + name);
  (void)exec("RELEASE " + name);
  return result;
}

template <class Work>
std::invoke_result_t<Work&, Store&> Store::transaction_unsynced(Work&& work) {
  using R = std::invoke_result_t<Work&, Store&>;
  // Inside a transaction the level stays: the outer one's stands.
  const std::optional<std::int64_t> was = lower_synchronous();
  R result = transaction(work);
  if (!was) return result;
  if (StoreStatus back = exec("PRAGMA synchronous=" + std::to_string(*was)); !back) {
    return R(err(std::move(back).error()));
  }
  return result;
}

}  // namespace ostrel::store
