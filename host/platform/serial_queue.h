// A serial queue: tasks run one at a time, in the order they were posted.
#pragma once

#include <QtGlobal>
#include <functional>

namespace ostrel::platform {

class SerialQueue {
 public:
  using Task = std::function<void()>;
  using TimerId = quint64;

  virtual ~SerialQueue() = default;

  // Runs `task` on the queue after everything posted before it. Callable from any thread.
  virtual void post(Task task) = 0;

  // Runs `task` on the queue `delayMs` from now unless cancelled first. Queue thread only.
  virtual TimerId postAfter(qint64 delayMs, Task task) = 0;

  // Forgets a delayed task that has not run yet; an unknown id is ignored. Queue thread only.
  virtual void cancel(TimerId id) = 0;

  // From inside one of the queue's own tasks: runs the tasks posted before this call, and the
  // delayed ones due by now, before the caller goes on. Long work calls it between two slices, so
  // that what is queued behind it does not wait for its end. Queue thread only.
  virtual void runWaiting() {}
};

}  // namespace ostrel::platform
