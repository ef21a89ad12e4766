#include "Nuvra/App/mount_fan_out.h"

#include "OstrelShell/Persistence/tests/mount_fixture.h"

using nuvra::MountFanOut;

namespace {

class FanOut : public ostrel::shell::testing::MountTest {
 protected:
  // Makes an outside change of `file` under the root and lets the mount deliver it.
  void outsideEdit(const QString& file) {
    makeFile(root_ + "/" + file);
    batch({"root/" + file});
    queue_->advance(ostrel::shell::FolderMount::kDebounceMs);
    drainMainThread();  // where the listeners the batch kept alive are let go
  }
};

}  // namespace

TEST_F(FanOut, EveryLiveListenerGetsEveryBatchEvenAfterAnotherTookTheHandler) {
  std::shared_ptr<ostrel::shell::FolderMount> mount = mountAt(root_);
  MountFanOut fanOut(mount);
  auto root = std::make_shared<int>(0);
  auto other = std::make_shared<int>(0);
  QStringList rootSaw, otherSaw, takenSaw;
  fanOut.add(root, [&](const QStringList& paths) { rootSaw += paths; });
  fanOut.add(other, [&](const QStringList& paths) { otherSaw += paths; });
  outsideEdit("Journal/a.md");
  EXPECT_EQ(rootSaw, QStringList{"Journal/a.md"});
  EXPECT_EQ(otherSaw, QStringList{"Journal/a.md"});

  // A store binding that starts later takes the handler; adding it to the fan-out takes it back.
  auto later = std::make_shared<int>(0);
  mount->setOnExternalChange([&](const QStringList& paths) { takenSaw += paths; });
  fanOut.add(later, [&](const QStringList& paths) { takenSaw += paths; });
  other.reset();  // the switched-away journal's store is released
  outsideEdit("Journals/x/b.md");
  EXPECT_EQ(rootSaw, (QStringList{"Journal/a.md", "Journals/x/b.md"}));
  EXPECT_EQ(otherSaw, QStringList{"Journal/a.md"});
  EXPECT_EQ(takenSaw, QStringList{"Journals/x/b.md"});
  EXPECT_EQ(fanOut.liveCount(), 2u);
}
