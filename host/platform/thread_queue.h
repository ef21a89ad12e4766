// SerialQueue on a worker thread of its own with a Qt event loop.
#pragma once

#include <QThread>
#include <unordered_map>

#include "platform/serial_queue.h"

class QTimer;

namespace ostrel::platform {

class ThreadQueue final : public SerialQueue {
 public:
  // `label` names the worker thread.
  explicit ThreadQueue(const QString& label);
  // Lets the running task finish and drops the rest. Must not run on the queue's own thread.
  ~ThreadQueue() override;

  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  void post(Task task) override;
  TimerId postAfter(qint64 delayMs, Task task) override;
  void cancel(TimerId id) override;

  QThread* thread() { return &thread_; }

 private:
  QThread thread_;
  QObject* context_;                              // lives on thread_
  std::unordered_map<TimerId, QTimer*> timers_;   // queue thread only
  TimerId nextTimer_ = 0;                         // queue thread only
};

}  // namespace ostrel::platform
