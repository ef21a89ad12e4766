#include "platform/thread_queue.h"

#include <QCoreApplication>

namespace ostrel::platform {

ThreadQueue::ThreadQueue(const QString& label) : thread_(new QThread), context_(new QObject) {
  thread_->setObjectName(label);
  end_.watch(thread_);
  context_->moveToThread(thread_);
  thread_->start(QThread::LowPriority);
}

ThreadQueue::~ThreadQueue() {
  if (QThread::currentThread() == thread_) {
    thread_->quit();
    delete context_;  // takes its timers and undelivered tasks with it
    // A thread cannot wait for itself: it ends when this task returns, and its object goes then.
    QObject::connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
    return;
  }
  // A timer is stopped only on its own thread: the context, with its timers and undelivered tasks,
  // is deleted there as the thread ends, whether or not its loop ever ran (a deleteLater posted
  // before the loop starts would never run).
  QObject::connect(thread_, &QThread::finished, thread_, [context = context_] { delete context; },
                   Qt::DirectConnection);
  thread_->quit();
  thread_->wait();
  delete thread_;
  end_.wait();
}

void ThreadQueue::post(Task task) {
  QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
}

SerialQueue::TimerId ThreadQueue::postAfter(qint64 delayMs, Task task) {
  Q_ASSERT(QThread::currentThread() == thread_);
  return timers_.start(delayMs, std::move(task));
}

void ThreadQueue::runWaiting() {
  Q_ASSERT(QThread::currentThread() == thread_);
  QCoreApplication::processEvents();
}

void ThreadQueue::cancel(TimerId id) {
  Q_ASSERT(QThread::currentThread() == thread_);
  timers_.cancel(id);
}

}  // namespace ostrel::platform
