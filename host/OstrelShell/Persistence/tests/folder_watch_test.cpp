/*
 * Feeds batches of changed paths to a folder mount by hand and checks which of them reach its
 * listeners, and when. A batch waits out a debounce on a queue whose clock moves when the test
 * advances it, then arrives as one list of paths relative to the mounted folder. Paths the mount
 * wrote itself are held back for a limited window, so order matters: write, batch, advance, then
 * look at the collected deliveries. The last test swaps the hand-driven queue for a real thread,
 * to release a mount while a batch is running in it.
 */
#include "OstrelShell/Persistence/tests/mount_fixture.h"

#include <QSemaphore>
#include <QThread>
#include <atomic>

#include "platform/thread_queue.h"

namespace ostrel::shell::testing {
namespace {

class WatchTest : public MountTest {
 protected:
  void SetUp() override {
    MountTest::SetUp();
    mount_ = mountAt(root_);
    // The empty folder name subscribes to the whole mount. Paths are sorted on arrival so that
    // expectations don't depend on the order within a delivery.
    mount_->addChangeListener({}, [this](const QStringList& paths) { deliveries_.append(sorted(paths)); });
  }

  static QStringList sorted(QStringList paths) {
    paths.sort();
    return paths;
  }

  std::unique_ptr<FolderMount> mount_;
  QList<QStringList> deliveries_;
};

TEST_F(WatchTest, BatchesSettleIntoOneDeliveryOfRelativePaths) {
  batch({"root/x.md"});
  queue_->advance(100);
  batch({"root/sub/y.md", "root/x.md"});
  queue_->advance(100);
  batch({"root/x.md"});
  // Each batch restarts the wait. Counted from the first batch, 199 ms more than the debounce has
  // passed here, so a timer that was not restarted would already have fired.
  queue_->advance(FolderMount::kDebounceMs - 1);
  EXPECT_TRUE(deliveries_.isEmpty());
  queue_->advance(1);
  EXPECT_EQ(deliveries_, QList<QStringList>({{"sub/y.md", "x.md"}}));
  queue_->advance(10'000);
  EXPECT_EQ(deliveries_.size(), 1);
}

TEST_F(WatchTest, RootOrOutsidePathsStillDeliverAnEmptyList) {
  batch({"root", "elsewhere/a.md"});
  queue_->advance(FolderMount::kDebounceMs);
  // One delivery holding no paths, which differs from no delivery: something changed, but no path
  // inside the folder can be named for it.
  EXPECT_EQ(deliveries_, QList<QStringList>{QStringList{}});
}

TEST_F(WatchTest, OwnWritesAreDroppedForTwoSeconds) {
  mount_->write("a.md", "mine");
  mount_->remove("gone.md");
  batch({"root/a.md", "root/gone.md"});
  queue_->advance(FolderMount::kDebounceMs);
  EXPECT_TRUE(deliveries_.isEmpty());

  batch({"root/a.md", "root/b.md"});  // mixed: our own path is dropped, the other passed on
  queue_->advance(FolderMount::kDebounceMs);
  EXPECT_EQ(deliveries_, QList<QStringList>({{"b.md"}}));

  // An entry expiring exactly when a batch arrives no longer counts.
  queue_->advance(FolderMount::kSelfWriteWindowMs - 2 * FolderMount::kDebounceMs);
  // The clock has moved two debounces and then the window less two debounces, so it stands exactly
  // one window after the write. The batches in between did not renew the entry.
  batch({"root/a.md"});
  queue_->advance(FolderMount::kDebounceMs);
  EXPECT_EQ(deliveries_.size(), 2);
  EXPECT_EQ(deliveries_.last(), QStringList{"a.md"});
}

TEST_F(WatchTest, AMixedBatchPassesOurOwnFilesOnlyWhereAnotherProgramChangedThemSince) {
  mount_->write("a.md", "mine");
  mount_->write("c.md", "mine too");
  // Written past the mount, so c.md no longer holds what the mount put there, while a.md still
  // does. That difference decides which of the two is passed on, although both are inside the
  // window.
  makeFile(root_ + "/c.md", "theirs, written over ours");
  batch({"root/a.md", "root/b.md", "root/c.md"});
  queue_->advance(FolderMount::kDebounceMs);
  EXPECT_EQ(deliveries_, QList<QStringList>({{"b.md", "c.md"}}));
}

TEST_F(WatchTest, TheWindowOfASlowWriteCountsFromItsEnd) {
  // The write of a large day file on a busy disk takes seconds: the clock moves on by that much
  // after its first look at it.
  constexpr qint64 kWriteMs = 1500;
  qint64 lag = 0;
  std::optional<qint64> writeTakes;
  const platform::NowMs clock = [&] {
    const qint64 t = queue_->nowMs() + lag;
    // The time is taken before the jump: with the queue at 0 the first look returns 0 and the next
    // one 1500. The exchange disarms the jump, so it happens once per case.
    if (writeTakes) lag += *std::exchange(writeTakes, std::nullopt);
    return t;
  };
  const struct {
    const char* name;
    std::function<void(FolderMount&)> write;
  } cases[] = {
      {"write", [](FolderMount& m) { m.write("Journal/a.md", "mine"); }},
      {"checked write", [](FolderMount& m) { ASSERT_TRUE(m.writeIfUnchanged("Journal/a.md", "mine", std::nullopt)); }},
      {"remove", [](FolderMount& m) { m.remove("Journal/a.md"); }},
      {"checked remove", [](FolderMount& m) { ASSERT_TRUE(m.removeIfUnchanged("Journal/a.md", "before")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a known file: absent for the writes, as the checked write is given no
    // earlier content, and holding "before" for the removals, which the checked one compares.
    QFile::remove(root_ + "/Journal/a.md");
    if (QString(c.name).contains("remove")) makeFile(root_ + "/Journal/a.md", "before");
    lag = 0;
    auto mount = makeMount("nuvra.folderMount", clock);
    ASSERT_TRUE(mount->set(root_));
    queue_->runPending();
    mount->addChangeListener({}, [this](const QStringList& paths) { deliveries_.append(sorted(paths)); });
    deliveries_.clear();
    // Armed only after the mount is set up, so that a look at the clock during set() cannot use up
    // the jump.
    writeTakes = kWriteMs;
    c.write(*mount);
    // Still armed would mean that the operation never looked at the clock, and the case would
    // prove nothing.
    ASSERT_FALSE(writeTakes);

    // Its events reach the queue once it has ended: two seconds after its start, not after its end.
    queue_->advance(FolderMount::kSelfWriteWindowMs - 1);
    // The clock reads 1500 plus the window less 1 ms after the start: past a window counted from
    // the start, 1 ms short of one counted from the end. The debounce then runs beyond the window,
    // so what counts is when the batch arrives, not when it would be delivered.
    batch({"root/Journal/a.md"});
    queue_->advance(FolderMount::kDebounceMs);
    EXPECT_TRUE(deliveries_.isEmpty());
    batch({"root/Journal/a.md"});
    queue_->advance(FolderMount::kDebounceMs);
    EXPECT_EQ(deliveries_, QList<QStringList>{{"Journal/a.md"}}) << "the window ends two seconds after the write";
  }
}

TEST_F(WatchTest, TheWindowOfAWriteInALongTaskCountsFromTheTasksEnd) {
  // The first read of a large folder writes its day files in one task that lasts many seconds;
  // the events of its first write wait behind it.
  qint64 lag = 0;
  auto mount = makeMount("nuvra.folderMount", [&] { return queue_->nowMs() + lag; });
  ASSERT_TRUE(mount->set(root_));
  queue_->runPending();
  mount->addChangeListener({}, [this](const QStringList& paths) { deliveries_.append(sorted(paths)); });
  const QStringList events{base_ + "/root/Journal/a.md"};
  queue_->post([&] {
    ASSERT_TRUE(mount->writeIfUnchanged("Journal/a.md", "mine", std::nullopt));
    // Posted, not called, so the events run after this task. By then the clock reads ten windows
    // past the write, and they must still be taken as the mount's own.
    watch_.queue->post([handler = watch_.onBatch, events] { handler(events); });
    lag += 10 * FolderMount::kSelfWriteWindowMs;  // the rest of the task
  });
  queue_->advance(FolderMount::kDebounceMs);
  EXPECT_TRUE(deliveries_.isEmpty());

  queue_->advance(FolderMount::kSelfWriteWindowMs);
  batch({"root/Journal/a.md"});
  queue_->advance(FolderMount::kDebounceMs);
  EXPECT_EQ(deliveries_, QList<QStringList>{{"Journal/a.md"}}) << "the window still ends";
}

TEST_F(WatchTest, OwnWritesIncludeTheirFoldersAndTemporaryFile) {
  mount_->write("Journal/2026/03/20260305_log.md", "mine");
  QStringList touched = {"root/Journal", "root/Journal/2026", "root/Journal/2026/03",
                         "root/Journal/2026/03/20260305_log.md"};
  // The temporary file is gone by now; its name is whatever hidden file the write used.
  batch(touched);
  queue_->advance(FolderMount::kDebounceMs);
  EXPECT_TRUE(deliveries_.isEmpty());
  // Only one debounce has passed since the write, so the window is still open; being hidden is not
  // enough to have a path dropped.
  batch({"root/Journal/2026/03/.nuvra-unrelated.tmp"});
  queue_->advance(FolderMount::kDebounceMs);
  EXPECT_EQ(deliveries_.size(), 1) << "a hidden file the mount did not write is an outside change";
}

TEST_F(WatchTest, ChangingTheMountBetweenBatchAndDeliveryDropsTheBatch) {
  const QString other = base_ + "/other";
  ASSERT_TRUE(QDir().mkpath(other));
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"set another folder", [&] { mount_->set(other); }},
      {"set the same folder", [&] { mount_->set(root_); }},
      {"clear", [&] { mount_->clear(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have left the mount on another folder or on none, so each one starts
    // again from root_.
    mount_->set(root_);
    queue_->runPending();
    // Kept from the watch that the change is about to end, to play a batch that was already on its
    // way. Setting the same folder again counts as a change too, so comparing paths would not tell
    // old from new.
    auto staleHandler = watch_.onBatch;
    batch({"root/x.md"});
    c.change();
    queue_->advance(FolderMount::kDebounceMs);
    // A batch the old watch had already posted is dropped too.
    watch_.queue->post([staleHandler, path = root_ + "/late.md"] { staleHandler({path}); });
    queue_->advance(FolderMount::kDebounceMs);
    EXPECT_TRUE(deliveries_.isEmpty());
  }
}

TEST_F(WatchTest, EveryListenerHearsThePathsOfItsFolderUntilRemoved) {
  QList<QStringList> journal, all;
  const auto journalId =
      mount_->addChangeListener("Journal/", [&](const QStringList& paths) { journal.append(sorted(paths)); });
  const auto allId = mount_->addChangeListener({}, [&](const QStringList& paths) { all.append(sorted(paths)); });
  // "Journals/b.md" begins with the same letters but lacks the slash after "Journal", so the
  // folder listener must not hear it.
  batch({"root/Journal/a.md", "root/Journals/b.md"});
  queue_->advance(FolderMount::kDebounceMs);
  batch({"root/c.md"});
  queue_->advance(FolderMount::kDebounceMs);
  batch({"root"});  // only the root: every listener hears it
  queue_->advance(FolderMount::kDebounceMs);
  // Two entries for three batches: c.md lies outside the folder and causes no call at all, while
  // the bare root causes one with an empty list.
  EXPECT_EQ(journal, QList<QStringList>({{"Journal/a.md"}, {}}));
  EXPECT_EQ(all, QList<QStringList>({{"Journal/a.md", "Journals/b.md"}, {"c.md"}, {}}));
  EXPECT_EQ(deliveries_, all);

  mount_->removeChangeListener(journalId);
  mount_->removeChangeListener(allId);
  // The one left is the listener added in SetUp.
  EXPECT_EQ(mount_->changeListenerCount(), 1u);
  batch({"root/Journal/d.md"});
  queue_->advance(FolderMount::kDebounceMs);
  EXPECT_EQ(journal.size(), 2);
  EXPECT_EQ(all.size(), 3);
  EXPECT_EQ(deliveries_.last(), QStringList{"Journal/d.md"});
}

TEST_F(WatchTest, AMountReleasedWhileItHandlesABatchLetsTheBatchFinish) {
  std::atomic<bool> slowClock{false};
  QSemaphore inBatch;
  platform::SerialQueue* queue = nullptr;
  platform::FileBatchHandler onBatch;
  FolderMountServices services;
  services.eventQueue = std::make_unique<platform::ThreadQueue>("watch.test");
  services.nowMs = [&] {
    // Only the first look after arming is slow. It signals that the batch is inside the mount,
    // then holds it there while the test thread starts the release.
    if (slowClock.exchange(false)) {
      inBatch.release();
      QThread::msleep(200);  // the mount is being released meanwhile
    }
    return kStartMs;
  };
  services.startWatcher = [&](const QString&, platform::SerialQueue& q, platform::FileBatchHandler handler) {
    queue = &q;
    onBatch = std::move(handler);
    return std::make_unique<FakeWatcher>(watch_);
  };
  // Declared after the locals that its services capture by reference, so the mount goes first even
  // when an assertion leaves the test early.
  auto mount = std::make_unique<FolderMount>("nuvra.folderMount", defaults_, std::move(services));
  ASSERT_TRUE(mount->set(root_));
  ASSERT_TRUE(queue);
  const int watching = watch_.live;
  slowClock = true;
  queue->post([onBatch, path = root_ + "/a.md"] { onBatch({path}); });
  // Without this wait the release could come before the batch had begun, and the overlap would go
  // untested.
  inBatch.acquire();
  mount.reset();
  // Compared with the earlier count because the fixture's own mount has a watcher as well.
  EXPECT_EQ(watch_.live, watching - 1);
}

}  // namespace
}  // namespace ostrel::shell::testing
