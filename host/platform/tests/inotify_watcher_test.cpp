/*
 * Starts a watcher on a temporary folder and checks the paths it tells of: files in folders made
 * later, a rename and a removal, and silence once it is destroyed. The callback appends each batch
 * to a list under a mutex, and the tests poll the union of all batches until a path turns up. A
 * path therefore counts as seen whichever batch brought it, until a test clears the list.
 */
#include "platform/inotify_watcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QTemporaryDir>

#include "platform/tests/qt_app.h"
#include "platform/thread_queue.h"

namespace ostrel::platform {
namespace {

void writeFile(const QString& path, const QByteArray& data) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(data);
}

class InotifyWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.path();
    watcher_ = startInotifyWatcher(root_, queue_, [this](const QStringList& paths) {
      QMutexLocker lock(&mutex_);
      batches_.append(paths);
    }, 50);
    ASSERT_TRUE(watcher_);
  }

  bool waitForPath(const QString& relative) {
    return testing::waitFor([&] { return seen().contains(root_ + '/' + relative); });
  }

  QSet<QString> seen() {
    QMutexLocker lock(&mutex_);
    QSet<QString> all;
    for (const auto& batch : batches_) all.unite(QSet<QString>(batch.begin(), batch.end()));
    return all;
  }

  QTemporaryDir tmp_;
  QString root_;
  ThreadQueue queue_{"watch"};
  std::unique_ptr<FileWatcher> watcher_;
  QMutex mutex_;
  QList<QStringList> batches_;
};

TEST_F(InotifyWatcherTest, ReportsFilesInFoldersMadeAfterTheStart) {
  // A watch on a/b can only be set once that folder exists, and by then x.md may already be
  // written. The file must be told of all the same.
  ASSERT_TRUE(QDir(root_).mkpath("a/b"));
  writeFile(root_ + "/a/b/x.md", "x");
  ASSERT_TRUE(waitForPath("a/b/x.md"));
  EXPECT_TRUE(seen().contains(root_ + "/a"));
  EXPECT_TRUE(seen().contains(root_ + "/a/b"));

  writeFile(root_ + "/a/b/y.md", "y");  // the new folder is watched from now on
  EXPECT_TRUE(waitForPath("a/b/y.md"));
}

TEST_F(InotifyWatcherTest, ReportsRenameOverAndRemovalByName) {
  writeFile(root_ + "/.tmp", "new");
  ASSERT_TRUE(waitForPath(".tmp"));
  ASSERT_EQ(::rename(QFile::encodeName(root_ + "/.tmp").constData(),
                     QFile::encodeName(root_ + "/day.md").constData()), 0);
  ASSERT_TRUE(waitForPath("day.md"));
  {
    // The rename has already told of day.md. With that batch left in, the wait after the removal
    // would end at once and prove nothing.
    QMutexLocker lock(&mutex_);
    batches_.clear();
  }
  ASSERT_TRUE(QFile::remove(root_ + "/day.md"));
  EXPECT_TRUE(waitForPath("day.md"));
}

TEST_F(InotifyWatcherTest, StopsWhenDestroyed) {
  watcher_.reset();
  writeFile(root_ + "/late.md", "x");
  // Three times the 50 given to startInotifyWatcher, so a batch still held back would show.
  QTest::qWait(150);
  EXPECT_TRUE(seen().isEmpty());
}

}  // namespace
}  // namespace ostrel::platform
