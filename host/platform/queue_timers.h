// The one-shot timers of a serial queue: made, fired and cancelled on the thread of the
// queue's context object, which owns them.
#pragma once

#include <QObject>
#include <unordered_map>

#include "platform/serial_queue.h"

class QTimer;

namespace ostrel::platform {

class QueueTimers {
 public:
  explicit QueueTimers(QObject* context) : context_(context) {}

  SerialQueue::TimerId start(qint64 delayMs, SerialQueue::Task task);
  void cancel(SerialQueue::TimerId id);

 private:
  QObject* context_;
  std::unordered_map<SerialQueue::TimerId, QTimer*> timers_;
  SerialQueue::TimerId next_ = 0;
};

}  // namespace ostrel::platform
