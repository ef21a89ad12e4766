// LockedStore: a NativeStore that several threads share, one operation at a time.
#pragma once

#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "store/native_store.h"

namespace ostrel::store {

// Runs each operation under one lock. An operation that throws while holding it leaves the
// store in an unknown state, so every later operation fails with Backend and
// `poisoned_text` instead of touching it.
class LockedStore {
 public:
  LockedStore(NativeStore store, std::string poisoned_text)
      : store_(std::move(store)), poisoned_text_(std::move(poisoned_text)) {}

  // `op(store)` returns a StoreResult or StoreStatus.
  template <class Op>
  std::invoke_result_t<Op&, Store&> with(Op&& op) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (poisoned_) return err(StoreError::backend(poisoned_text_));
    try {
      return op(store_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  NativeStore store_;
  const std::string poisoned_text_;
};

}  // namespace ostrel::store
