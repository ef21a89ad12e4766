#include "platform/thread_queue.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

#include <memory>

#include "platform/tests/qt_app.h"

namespace ostrel::platform {
namespace {

TEST(ThreadQueue, RunsTasksInOrderOnItsNamedThread) {
  ThreadQueue queue("com.example.queue");
  QMutex mutex;
  QStringList seen;
  for (int i = 0; i < 3; ++i) {
    queue.post([&, i] {
      QMutexLocker lock(&mutex);
      seen << QThread::currentThread()->objectName() + ':' + QString::number(i);
    });
  }
  ASSERT_TRUE(testing::waitFor([&] { QMutexLocker lock(&mutex); return seen.size() == 3; }));
  EXPECT_EQ(seen, QStringList({"com.example.queue:0", "com.example.queue:1", "com.example.queue:2"}));
}

TEST(ThreadQueue, CancelledDelayedTaskNeverRuns) {
  ThreadQueue queue("q");
  std::atomic<int> ran{0};
  queue.post([&] {
    const auto cancelled = queue.postAfter(10, [&] { ran += 100; });
    queue.postAfter(20, [&] { ran += 1; });
    queue.cancel(cancelled);
  });
  ASSERT_TRUE(testing::waitFor([&] { return ran.load() != 0; }));
  QTest::qWait(30);
  EXPECT_EQ(ran.load(), 1);
}

QStringList& queueWarnings() {
  static QStringList warnings;
  return warnings;
}

// A delayed task still waiting when the queue goes from another thread is dropped on the queue's own
// thread, where its timer can be stopped.
TEST(ThreadQueue, ReleasedWithADelayedTaskWaitingStopsItsTimerQuietly) {
  static QMutex mutex;
  queueWarnings().clear();
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
    QMutexLocker lock(&mutex);
    queueWarnings() << m;
  });
  std::atomic<bool> armed{false}, ran{false};
  {
    ThreadQueue queue("q");
    queue.post([&] {
      queue.postAfter(60'000, [&] { ran = true; });
      armed = true;
    });
    EXPECT_TRUE(testing::waitFor([&] { return armed.load(); }));
  }
  qInstallMessageHandler(previous);
  QMutexLocker lock(&mutex);
  EXPECT_EQ(queueWarnings(), QStringList{});
  EXPECT_FALSE(ran.load());
}

// The last owner may let go inside one of the queue's own tasks (a task held the owner of the queue):
// that task ends the thread, and what was queued after it never runs.
TEST(ThreadQueue, ReleasedByItsOwnTaskEndsAfterItWithoutRunningTheRest) {
  auto queue = std::make_shared<ThreadQueue>("q");
  QThread* thread = queue->thread();
  std::atomic<bool> released{false};
  std::atomic<int> later{0};
  QMutex gate;
  gate.lock();  // holds the first task until the rest are queued and the test has let go
  queue->post([&gate, &released, owner = queue]() mutable {
    QMutexLocker wait(&gate);
    owner.reset();
    released = true;
  });
  for (int i = 0; i < 3; ++i) queue->post([&later] { ++later; });
  QPointer<QThread> watched(thread);
  queue.reset();
  gate.unlock();
  ASSERT_TRUE(testing::waitFor([&] { return released.load() && (watched.isNull() || watched->isFinished()); }));
  QTest::qWait(20);
  EXPECT_EQ(later.load(), 0);
}

}  // namespace

}  // namespace ostrel::platform
