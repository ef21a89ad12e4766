/*
 * Checks how a binding carries values between a mounted folder and a model. A change in the folder
 * is read on the queue, which the tests run by hand, and the value reaches the model once the main
 * thread's events are drained; a change of the model goes back through the sync callback. The
 * fixture's three callbacks record what was asked of them, so each test compares those records
 * before and after each step. A binding is built first and started separately.
 */
#include "OstrelShell/Persistence/folder_mount_binding.h"

#include "OstrelShell/Persistence/tests/mount_fixture.h"

namespace ostrel::shell::testing {
namespace {

using Binding = FolderMountBinding<QStringList>;

// A model whose value is a list of texts, bound to a mount; it records what the binding asked of it.
class BindingTest : public MountTest {
 protected:
  std::unique_ptr<Binding> bind(std::shared_ptr<FolderMount> mount, const QString& tag = "model",
                                const QString& folder = {}) {
    // The number in the value is the count of reads so far, so the model shows which read it
    // holds: after "model:all" and "model:a.md" it is "model value 2". Clearing reads_ starts the
    // numbers again.
    return std::make_unique<Binding>(
        std::move(mount),
        [this, tag](FolderMount&, const std::optional<QStringList>& paths) {
          reads_.append(paths ? tag + ":" + paths->join(',') : tag + ":all");
          return QStringList{tag + " value " + QString::number(reads_.size())};
        },
        [this](QStringList value) {
          // The setter reports to binding_, whichever binding loaded the value. So binding_ must
          // be set before a load, and syncs_ is checked only where a single binding has loaded.
          // The report is made during a load too, which is why an empty syncs_ proves that the
          // binding tells its own loads from changes of the model.
          const QStringList previous = model_;
          model_ = value;
          binding_->didMutate(previous);  // the model's setter, as the store has it
        },
        [this](FolderMount&, const QStringList& previous) { syncs_.append(previous); }, folder);
  }

  // Advancing by the full debounce time delivers the batch and runs the read, but applies nothing:
  // the caller drains the main thread for that.
  void outsideChange(const QStringList& relativePaths) {
    QStringList absolute;
    for (const QString& p : relativePaths) absolute.append("root/" + p);
    batch(absolute);
    queue_->advance(FolderMount::kDebounceMs);
  }

  std::shared_ptr<FolderMount> shared(std::unique_ptr<FolderMount> mount) { return std::shared_ptr<FolderMount>(std::move(mount)); }

  std::unique_ptr<Binding> binding_;
  QStringList model_;
  QStringList reads_;
  QList<QStringList> syncs_;
};

TEST_F(BindingTest, StartUnmountedLoadsNothingUntilAFolderOpens) {
  auto mount = shared(makeMount());
  binding_ = bind(mount);
  binding_->start();
  EXPECT_TRUE(reads_.isEmpty());

  binding_->openFolder(base_ + "/missing");
  EXPECT_TRUE(reads_.isEmpty());
  EXPECT_TRUE(model_.isEmpty());

  // Opened this way, the folder is read and applied before the call returns, with no queue run or
  // events drained.
  binding_->openFolder(root_);
  EXPECT_EQ(reads_, QStringList{"model:all"});
  EXPECT_EQ(model_, QStringList{"model value 1"});
  EXPECT_TRUE(syncs_.isEmpty()) << "a load never writes itself back";
  EXPECT_FALSE(binding_->loading());
}

TEST_F(BindingTest, OutsideChangesAreReadOnTheQueueAndAppliedOnTheMainThread) {
  auto mount = shared(mountAt(root_));
  binding_ = bind(mount);
  binding_->start();
  ASSERT_EQ(model_, QStringList{"model value 1"});

  outsideChange({"a.md"});
  EXPECT_EQ(reads_, QStringList({"model:all", "model:a.md"}));
  EXPECT_EQ(model_, QStringList{"model value 1"}) << "applied only through the main thread's events";
  drainMainThread();
  EXPECT_EQ(model_, QStringList{"model value 2"});

  outsideChange({""});  // only the root: an empty list, read as a full rescan
  drainMainThread();
  EXPECT_EQ(reads_.last(), "model:all");
  EXPECT_EQ(model_, QStringList{"model value 3"});
  EXPECT_TRUE(syncs_.isEmpty());
}

TEST_F(BindingTest, AStartInTheBackgroundReadsOnTheQueueAndAppliesLater) {
  auto unmounted = shared(makeMount("other.key"));
  binding_ = bind(unmounted);
  EXPECT_FALSE(binding_->startInBackground());
  queue_->runPending();
  EXPECT_TRUE(reads_.isEmpty());

  auto mount = shared(mountAt(root_));
  binding_ = bind(mount);
  EXPECT_TRUE(binding_->startInBackground());
  EXPECT_TRUE(reads_.isEmpty()) << "nothing is read on the main thread";
  queue_->runPending();
  EXPECT_EQ(reads_, QStringList{"model:all"});
  EXPECT_TRUE(model_.isEmpty());
  drainMainThread();
  EXPECT_EQ(model_, QStringList{"model value 1"});
  EXPECT_TRUE(syncs_.isEmpty()) << "a load never writes itself back";

  outsideChange({"a.md"});  // the binding holds the change handler as after start()
  EXPECT_EQ(reads_.last(), "model:a.md");

  // Released before its queued read runs: nothing is read.
  reads_.clear();
  // Two things wait by now: the applying of a.md and this binding's read. Draining may change the
  // model, but an entry in reads_ could come only from the released binding.
  auto gone = bind(mount, "gone");
  gone->startInBackground();
  gone.reset();
  queue_->runPending();
  drainMainThread();
  EXPECT_TRUE(reads_.isEmpty());
}

TEST_F(BindingTest, AFolderOpenedInTheBackgroundIsReadOnTheQueueAndAppliedLater) {
  auto mount = shared(makeMount());
  binding_ = bind(mount);
  binding_->start();
  EXPECT_FALSE(binding_->openFolderInBackground(base_ + "/missing"));
  queue_->runPending();
  EXPECT_TRUE(reads_.isEmpty());

  EXPECT_TRUE(binding_->openFolderInBackground(root_));
  EXPECT_TRUE(mount->isMounted());
  EXPECT_TRUE(reads_.isEmpty()) << "nothing is read on the main thread";
  queue_->runPending();
  EXPECT_EQ(reads_, QStringList{"model:all"});
  EXPECT_TRUE(model_.isEmpty());
  drainMainThread();
  EXPECT_EQ(model_, QStringList{"model value 1"});
  EXPECT_TRUE(syncs_.isEmpty()) << "a load never writes itself back";
}

TEST_F(BindingTest, ModelChangesWriteBackOnlyWhileMounted) {
  auto mount = shared(mountAt(root_));
  binding_ = bind(mount);
  // The binding was not started: writing back needs only a mounted folder, and the callback gets
  // the value from before the change.
  binding_->didMutate({"before"});
  EXPECT_EQ(syncs_, QList<QStringList>{{"before"}});
  mount->clear();
  binding_->didMutate({"again"});
  EXPECT_EQ(syncs_.size(), 1);
}

TEST_F(BindingTest, AReadThatFinishesAfterClearIsNotApplied) {
  auto mount = shared(mountAt(root_));
  binding_ = bind(mount);
  binding_->start();
  // Emptied past the setter, so nothing is synced and a late value would show in the model.
  model_.clear();
  outsideChange({"a.md"});
  mount->clear();
  drainMainThread();
  EXPECT_TRUE(model_.isEmpty());
}

// The trailing slash is what separates folders with like names: "Journal/" does not cover
// Journals/c.md, and "Journals/work/" does not cover Journals/workshop/d.md.
TEST_F(BindingTest, EachBindingHearsTheOutsideChangesOfItsOwnFolderUntilReleased) {
  auto mount = shared(mountAt(root_));
  binding_ = bind(mount, "first", "Journal/");
  binding_->start();
  auto second = bind(mount, "second", "Journals/work/");
  second->start();
  EXPECT_EQ(mount->changeListenerCount(), 2u);
  reads_.clear();

  outsideChange({"Journal/a.md"});
  // Journals/c.md belongs to neither binding: the second hears of b.md alone, and the first is not
  // asked to read at all.
  outsideChange({"Journals/work/b.md", "Journals/c.md"});
  outsideChange({"Journals/workshop/d.md"});
  EXPECT_EQ(reads_, (QStringList{"first:Journal/a.md", "second:Journals/work/b.md"}));

  second.reset();
  EXPECT_EQ(mount->changeListenerCount(), 1u);
  outsideChange({"Journals/work/e.md", "Journal/f.md"});
  drainMainThread();
  EXPECT_EQ(reads_.last(), "first:Journal/f.md");
  EXPECT_EQ(reads_.size(), 3);
}

}  // namespace
}  // namespace ostrel::shell::testing
