#include "platform/queue_timers.h"

#include <QTimer>
#include <algorithm>
#include <climits>

namespace ostrel::platform {

SerialQueue::TimerId QueueTimers::start(qint64 delayMs, SerialQueue::Task task) {
  const SerialQueue::TimerId id = ++next_;
  auto* timer = new QTimer(context_);
  timer->setSingleShot(true);
  // A coarse timer may fire up to 5% late: an hour-long wait could end minutes after an entry froze.
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, context_, [this, id, task = std::move(task)] {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->deleteLater();
    timers_.erase(it);
    task();
  });
  timers_.emplace(id, timer);
  timer->start(static_cast<int>(std::clamp<qint64>(delayMs, 0, INT_MAX)));
  return id;
}

void QueueTimers::cancel(SerialQueue::TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  it->second->deleteLater();
  timers_.erase(it);
}

}  // namespace ostrel::platform
