/*
 * Runs tasks on the main thread by queuing calls to a context object that lives there.
 */
#include "platform/main_queue.h"

#include <QCoreApplication>
#include <QThread>

namespace ostrel::platform {

MainQueue::MainQueue() : context_(new QObject) {
  Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
}

// Qt discards calls still queued for a deleted object.
MainQueue::~MainQueue() { delete context_; }

// Queued even from the main thread, so a task never runs inside post.
void MainQueue::post(Task task) { QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection); }

SerialQueue::TimerId MainQueue::postAfter(qint64 delayMs, Task task) {
  return timers_.start(delayMs, std::move(task));
}

void MainQueue::cancel(TimerId id) {
  timers_.cancel(id);
}

}  // namespace ostrel::platform
