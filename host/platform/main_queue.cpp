#include "platform/main_queue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace ostrel::platform {

MainQueue::MainQueue() : context_(new QObject) {
  Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
}

MainQueue::~MainQueue() { delete context_; }

void MainQueue::post(Task task) { QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection); }

SerialQueue::TimerId MainQueue::postAfter(qint64 delayMs, Task task) {
  const TimerId id = ++nextTimer_;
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

void MainQueue::cancel(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  it->second->deleteLater();
  timers_.erase(it);
}

}  // namespace ostrel::platform
