#include "platform/thread_queue.h"

#include <QTimer>
#include <algorithm>
#include <climits>

namespace ostrel::platform {

ThreadQueue::ThreadQueue(const QString& label) : context_(new QObject) {
  thread_.setObjectName(label);
  context_->moveToThread(&thread_);
  thread_.start(QThread::LowPriority);
}

ThreadQueue::~ThreadQueue() {
  Q_ASSERT(QThread::currentThread() != &thread_);
  thread_.quit();
  thread_.wait();
  delete context_;  // takes its timers and undelivered tasks with it
}

void ThreadQueue::post(Task task) {
  QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
}

SerialQueue::TimerId ThreadQueue::postAfter(qint64 delayMs, Task task) {
  Q_ASSERT(QThread::currentThread() == &thread_);
  const TimerId id = ++nextTimer_;
  auto* timer = new QTimer(context_);
  timer->setSingleShot(true);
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

void ThreadQueue::cancel(TimerId id) {
  Q_ASSERT(QThread::currentThread() == &thread_);
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  it->second->deleteLater();
  timers_.erase(it);
}

}  // namespace ostrel::platform
