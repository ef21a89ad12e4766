// The transaction around every facade call that writes. It takes the database's write lock
// before the call reads anything: a transaction that starts by reading and only later
// writes cannot wait for another connection's write lock (SQLite reports "database is
// locked" at once, past the busy timeout), while BEGIN IMMEDIATE waits for it.
#pragma once

#include <type_traits>
#include <utility>

#include "model/result.h"
#include "records/write_gate.h"
#include "store/store.h"

namespace ostrel::records {

// Runs work() (returning a Result whose error is E) between BEGIN IMMEDIATE and COMMIT, in
// this process's turn at the file; a failed work or commit rolls everything back. to_error
// turns a StoreError into E.
template <class Work, class ToError>
std::invoke_result_t<Work&> write_transaction(store::Store& store, WriteGate& gate, Work&& work, ToError&& to_error) {
  using R = std::invoke_result_t<Work&>;
  const WriteGate::Turn turn(gate);
  if (store::StoreStatus begun = store.exec("BEGIN IMMEDIATE"); !begun) return R(err(to_error(begun.error())));
  struct Rollback {
    store::Store& store;
    bool committed = false;
    ~Rollback() {
      if (committed) return;
      try {
        (void)store.exec("ROLLBACK");
      } catch (...) {  // already failing; the facade's lock is poisoned by the first failure
      }
    }
  } guard{store};
  R result = work();
  if (!result.ok()) return result;
  if (store::StoreStatus done = store.exec("COMMIT"); !done) return R(err(to_error(done.error())));
  guard.committed = true;
  return result;
}

}  // namespace ostrel::records
