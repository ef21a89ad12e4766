// FacadeLock: the one mutex of a facade object around the state it guards. A call that
// fails by throwing while it holds the lock may have left the state half changed, so the
// lock is poisoned: every later call throws at once with the facade's fixed text.
#pragma once

#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace ostrel::records {

template <class T>
class FacadeLock {
 public:
  FacadeLock(const char* poisoned_text, T state) : poisoned_text_(poisoned_text), state_(std::move(state)) {}

  // Runs work(state) under the lock and returns what it returns.
  template <class Work>
  decltype(auto) with(Work&& work) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (poisoned_) throw std::runtime_error(std::string(poisoned_text_) + ": " + kPoisonReason);
    try {
      return work(state_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

 private:
  static constexpr const char* kPoisonReason = "an earlier call failed while holding the lock";

  std::mutex mutex_;
  bool poisoned_ = false;
  const char* const poisoned_text_;
  T state_;
};

}  // namespace ostrel::records
