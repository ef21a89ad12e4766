// SerialQueue on a worker thread of its own with a Qt event loop.
#pragma once

#include <QThread>

#include "platform/queue_timers.h"
#include "platform/thread_end.h"
#include "platform/serial_queue.h"

namespace ostrel::platform {

class ThreadQueue final : public SerialQueue {
 public:
  // `label` names the worker thread.
  explicit ThreadQueue(const QString& label);
  // Lets the running task finish and drops the rest. When the last owner lets go inside one of the
  // queue's own tasks, that task is the last: the thread ends after it.
  ~ThreadQueue() override;

  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  void post(Task task) override;
  TimerId postAfter(qint64 delayMs, Task task) override;
  void cancel(TimerId id) override;
  void runWaiting() override;

  QThread* thread() { return thread_; }

 private:
  QThread* thread_;                               // owned; see the destructor
  QObject* context_;                              // lives on thread_
  QueueTimers timers_{context_};                  // queue thread only
  ThreadEnd end_;
};

}  // namespace ostrel::platform
