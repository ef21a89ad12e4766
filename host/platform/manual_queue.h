// SerialQueue driven by hand, with a virtual clock: tasks and timers run only when the owner says so.
// Tests use it to run a queue's work on their own thread, deterministically.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "platform/serial_queue.h"

namespace ostrel::platform {

class ManualQueue final : public SerialQueue {
 public:
  explicit ManualQueue(qint64 startMs = 0) : now_(startMs) {}

  void post(Task task) override;
  TimerId postAfter(qint64 delayMs, Task task) override;
  void cancel(TimerId id) override;

  // The virtual time in milliseconds.
  qint64 nowMs() const;
  // Runs posted tasks, and those they post, until none is left; timers wait for advance(). True
  // when it ran any.
  bool runPending();
  // Runs the first posted task; true when there was one.
  bool runOne();
  // Runs the tasks posted before the call; timers wait for advance().
  void runWaiting() override;
  // Moves the virtual time forward by `ms`, running pending tasks and every timer that falls due,
  // in order of due time.
  void advance(qint64 ms);

 private:
  mutable std::mutex mutex_;
  qint64 now_;
  std::deque<Task> tasks_;
  std::map<std::pair<qint64, TimerId>, Task> timers_;  // (due, id) -> task
  TimerId nextTimer_ = 0;
};

}  // namespace ostrel::platform
