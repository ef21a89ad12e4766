// The mount over the real file watcher and its own worker thread: changes made by another program
// reach the handler once each, as relative paths; the mount's own atomic writes never do.
#include <QMutex>
#include <QProcess>
#include <QThread>

#include "OstrelShell/Persistence/tests/mount_fixture.h"

namespace ostrel::shell::testing {
namespace {

// Collects deliveries on the mount's thread while the test reads them from its own, so every
// access takes the mutex.
class Deliveries {
 public:
  FolderMount::ExternalChangeHandler handler() {
    return [this](const QStringList& paths) {
      QMutexLocker lock(&mutex_);
      threads_.insert(QThread::currentThread()->objectName());
      list_.append(paths);
    };
  }
  QList<QStringList> take() {
    QMutexLocker lock(&mutex_);
    // Empties the list in the same locked step, so each phase of a test sees just its own
    // deliveries. The thread names stay and add up over the whole test.
    return std::exchange(list_, {});
  }
  qsizetype size() {
    QMutexLocker lock(&mutex_);
    return list_.size();
  }
  QSet<QString> threads() {
    QMutexLocker lock(&mutex_);
    return threads_;
  }

 private:
  QMutex mutex_;
  QList<QStringList> list_;
  QSet<QString> threads_;
};

// Counts deliveries that hold the path, not mentions: a path listed twice within one delivery
// still counts as 1.
int containing(const QList<QStringList>& deliveries, const QString& path) {
  int n = 0;
  for (const auto& d : deliveries) n += d.contains(path) ? 1 : 0;
  return n;
}

class InotifyMountTest : public MountTest {
 protected:
  void outside(const QString& script) {
    // Runs to its end before returning. The folder is put in single quotes, so its path must not
    // contain one. A failed assertion leaves this helper, not the calling test.
    ASSERT_EQ(QProcess::execute("/bin/sh", {"-c", "cd '" + root_ + "' && " + script}), 0);
  }

  // Waits for a first delivery, then for the folder to stay quiet long enough to see any repeat.
  QList<QStringList> settle(Deliveries& deliveries) {
    // The result is not checked: if nothing comes within 3 seconds, the list returned is empty and
    // the caller's expectation fails.
    ostrel::testing::waitFor([&] { return deliveries.size() > 0; }, 3000);
    QTest::qWait(FolderMount::kStreamLatencyMs + FolderMount::kDebounceMs + 200);
    return deliveries.take();
  }
};

TEST_F(InotifyMountTest, OutsideChangesArriveOnceAndOwnWritesNever) {
  platform::MemoryDefaults defaults;
  // The mount takes its folder from the value stored under its key when it is constructed, so this
  // must come first.
  defaults.setValue("k", root_);
  FolderMount mount("k", defaults);
  ASSERT_TRUE(mount.isMounted());
  Deliveries deliveries;
  mount.addChangeListener({}, deliveries.handler());

  const QString day = "Journal/2026/03/20260305_log.md";
  outside("mkdir -p Journal/2026/03 && printf one > " + day);
  auto seen = settle(deliveries);
  EXPECT_EQ(containing(seen, day), 1);
  EXPECT_EQ(containing(seen, "Journal/2026"), 1);

  // Saves by renaming a finished hidden file over the old one, so the day file itself is never
  // opened for writing.
  outside("printf two > Journal/2026/03/.edit && mv Journal/2026/03/.edit " + day);
  seen = settle(deliveries);
  EXPECT_EQ(containing(seen, day), 1);

  outside("rm " + day);
  seen = settle(deliveries);
  EXPECT_EQ(containing(seen, day), 1);

  mount.write(day, "app");
  mount.write("Journals/work/2027/01/20270101_log.md", "app, in folders it makes");
  mount.write(day, "app again");
  mount.remove("Journals/work/2027/01/20270101_log.md");
  // A fixed wait, because settle() would first spend its 3 seconds waiting for a delivery that
  // must not come.
  QTest::qWait(FolderMount::kStreamLatencyMs + FolderMount::kDebounceMs + 300);
  EXPECT_EQ(deliveries.take(), QList<QStringList>{});

  outside("printf x > other.md");
  seen = settle(deliveries);
  // Compares the whole list, so a late report of the mount's own writes would show up here too.
  EXPECT_EQ(seen, QList<QStringList>{{"other.md"}});
  EXPECT_EQ(deliveries.threads(), QSet<QString>{FolderMount::kEventQueueLabel});
}

TEST_F(InotifyMountTest, AFileWrittenSlowlyInPlaceArrivesOnlyOnceItsWriterClosedIt) {
  platform::MemoryDefaults defaults;
  defaults.setValue("k", root_);
  FolderMount mount("k", defaults);
  Deliveries deliveries;
  mount.addChangeListener({}, deliveries.handler());
  outside("printf old > day.md");
  // Uses up the report of the file's creation, so that the count below starts at 0.
  settle(deliveries);

  // Truncated, half written, a pause, the rest: as some editors and sync tools save.
  QProcess writer;
  // The redirection covers the whole group, so the file stays open through the pause, holding
  // "half" in the meantime.
  writer.start("/bin/sh", {"-c", "cd '" + root_ + "' && { printf half; sleep 1; printf ' and the rest'; } > day.md"});
  ASSERT_TRUE(writer.waitForStarted());
  // The limit of 900 ms is below the writer's pause of one second. No answer counts as not yet
  // being written here, and as still being written in the check at the end, so a missing answer
  // passes neither.
  ASSERT_TRUE(ostrel::testing::waitFor([&] { return mount.isBeingWritten("day.md").value_or(false); }, 900));
  QTest::qWait(FolderMount::kStreamLatencyMs + FolderMount::kDebounceMs + 100);
  EXPECT_EQ(deliveries.size(), 0) << "nothing is reported while the writer is at work";
  ASSERT_TRUE(writer.waitForFinished());
  const auto seen = settle(deliveries);
  EXPECT_EQ(seen, QList<QStringList>{{"day.md"}});
  EXPECT_FALSE(mount.isBeingWritten("day.md").value_or(true));
  EXPECT_EQ(mount.read("day.md"), "half and the rest");
}

TEST_F(InotifyMountTest, AnOutsideSaveRightAfterTheAppsOwnWriteIsStillReported) {
  platform::MemoryDefaults defaults;
  defaults.setValue("k", root_);
  FolderMount mount("k", defaults);
  Deliveries deliveries;
  mount.addChangeListener({}, deliveries.handler());
  mount.write("day.md", "app");
  outside("printf theirs > day.md");  // well within the mount's own-write window
  // At least one, not exactly one: the two writes follow closely, and this test is about the
  // outside save not being lost.
  EXPECT_GE(containing(settle(deliveries), "day.md"), 1);
}

TEST_F(InotifyMountTest, AWriteThroughOneMountIsAnOutsideChangeForAnother) {
  platform::MemoryDefaults defaults;
  defaults.setValue("a", root_);
  defaults.setValue("b", root_);
  FolderMount first("a", defaults), second("b", defaults);
  Deliveries firstSeen, secondSeen;
  first.addChangeListener({}, firstSeen.handler());
  second.addChangeListener({}, secondSeen.handler());

  first.write("a.md", "from the first mount");
  EXPECT_EQ(containing(settle(secondSeen), "a.md"), 1);
  // settle() has already waited a further latency and debounce after the second mount's delivery,
  // so an empty list here is not just an early look. What counts as an own write is known per
  // mount, not per process.
  EXPECT_EQ(firstSeen.take(), QList<QStringList>{});
}

}  // namespace
}  // namespace ostrel::shell::testing
