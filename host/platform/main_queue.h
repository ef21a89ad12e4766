// SerialQueue on the main thread's event loop: the freeze timers and other delayed main-thread work.
#pragma once

#include <QObject>

#include "platform/queue_timers.h"
#include "platform/serial_queue.h"

namespace ostrel::platform {

class MainQueue final : public SerialQueue {
 public:
  // Must be made on the main thread, after the application object.
  MainQueue();
  // Drops the tasks and timers that have not run yet.
  ~MainQueue() override;

  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  void post(Task task) override;
  TimerId postAfter(qint64 delayMs, Task task) override;
  void cancel(TimerId id) override;

 private:
  QObject* context_;                              // main thread
  QueueTimers timers_{context_};
};

}  // namespace ostrel::platform
