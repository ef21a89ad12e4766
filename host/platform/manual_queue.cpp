/*
 * Keeps posted tasks in a deque and timers in a map sorted by due time, and runs them on the
 * thread that calls the run methods or advance. The mutex guards only the containers and the
 * clock; it is released before a task runs, so tasks may post, set timers or cancel.
 */
#include "platform/manual_queue.h"

namespace ostrel::platform {

void ManualQueue::post(Task task) {
  std::lock_guard guard(mutex_);
  tasks_.push_back(std::move(task));
}

SerialQueue::TimerId ManualQueue::postAfter(qint64 delayMs, Task task) {
  std::lock_guard guard(mutex_);
  const TimerId id = ++nextTimer_;
  // The id breaks ties, so timers due together run in the order they were set. A negative delay
  // counts as zero.
  timers_.emplace(std::pair(now_ + qMax<qint64>(0, delayMs), id), std::move(task));
  return id;
}

void ManualQueue::cancel(TimerId id) {
  std::lock_guard guard(mutex_);
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->first.second == id) {
      timers_.erase(it);
      return;
    }
  }
}

qint64 ManualQueue::nowMs() const {
  std::lock_guard guard(mutex_);
  return now_;
}

bool ManualQueue::runOne() {
  Task task;
  {
    std::lock_guard guard(mutex_);
    if (tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  task();
  return true;
}

void ManualQueue::runWaiting() {
  size_t waiting;
  {
    std::lock_guard guard(mutex_);
    // Counting first leaves tasks posted by these tasks for a later run.
    waiting = tasks_.size();
  }
  while (waiting-- > 0 && runOne()) {
  }
}

bool ManualQueue::runPending() {
  bool ran = false;
  while (runOne()) ran = true;
  return ran;
}

void ManualQueue::advance(qint64 ms) {
  qint64 target;
  {
    std::lock_guard guard(mutex_);
    target = now_ + ms;
  }
  for (;;) {
    runPending();
    Task task;
    {
      std::lock_guard guard(mutex_);
      if (timers_.empty() || timers_.begin()->first.first > target) {
        now_ = target;
        return;
      }
      auto it = timers_.begin();
      // The clock stands at the due time while the timer runs. From 100, advance(50) runs a timer
      // due at 120; if that sets one for 20 ms later, it runs at 140, and the clock ends at 150.
      now_ = it->first.first;
      task = std::move(it->second);
      timers_.erase(it);
    }
    task();
  }
}

}  // namespace ostrel::platform
