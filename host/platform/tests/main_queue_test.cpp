/*
 * Checks on the running event loop that tasks run on the main thread in the order they fall due,
 * and that cancelled tasks and those of a destroyed queue do not run.
 */
#include "platform/main_queue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/tests/qt_app.h"

namespace ostrel::platform {
namespace {

TEST(MainQueue, RunsPostedAndDelayedTasksOnTheMainThreadAndForgetsCancelledOnes) {
  MainQueue queue;
  QStringList seen;
  const auto cancelled = queue.postAfter(5, [&] { seen << "cancelled"; });
  queue.postAfter(20, [&] { seen << "late"; });
  queue.postAfter(10, [&] { seen << "early"; });
  queue.post([&] { seen << (QThread::currentThread() == QCoreApplication::instance()->thread() ? "main" : "other"); });
  queue.cancel(cancelled);
  queue.cancel(12345);  // unknown ids are ignored
  ASSERT_TRUE(testing::waitFor([&] { return seen.size() == 3; }));
  // Three entries end the wait above; the extra time lets a cancelled task that fires after all
  // show up in the list.
  QTest::qWait(20);
  EXPECT_EQ(seen, QStringList({"main", "early", "late"}));
}

TEST(MainQueue, ReleaseDropsPendingTimers) {
  int ran = 0;
  {
    MainQueue queue;
    queue.postAfter(5, [&] { ++ran; });
  }
  QTest::qWait(20);
  EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace ostrel::platform
