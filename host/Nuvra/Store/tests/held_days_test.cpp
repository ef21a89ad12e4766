// Day files that could not be written when their entries were saved: a write that failed, and a
// folder that was away (its drive unmounted, or another, empty folder in its place). The entries
// stay in the database and in the window, the window hears why, nothing goes into whatever stands
// in the folder's place, and each held day is written once that is possible, without another save.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "Nuvra/Store/tests/store_fixture.h"

namespace nuvra::testing {
namespace {

class HeldDaysTest : public DatabaseFixture {
 protected:
  void TearDown() override {
    for (const QString& path : mounted_) ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    DatabaseFixture::TearDown();
  }

  // Whether the day file at `path` holds an entry with `body`.
  bool dayHolds(const QString& path, const QString& body) const {
    const std::optional<QString> text = fileText(path);
    return text && bodies(NuvraArchive::parseDay(*text)).contains(body);
  }

  bool storedHas(const QString& body) { return bodies(stored()).contains(body); }

  // Lets the engine's waits run out, then the mount's: a folder found back is watched and read again.
  void waitOut() {
    events_->advance(JournalEngine::kLastRetryMs);
    settle();
    events_->advance(ostrel::shell::FolderMount::kDebounceMs + 1);
    settle();
  }

  bool bindMount(const QString& drive, const QString& at) {
    if (::mount(QFile::encodeName(drive).constData(), QFile::encodeName(at).constData(), nullptr, MS_BIND, nullptr) != 0)
      return false;
    mounted_.append(at);
    return true;
  }

  bool unmount(const QString& at) {
    if (::umount2(QFile::encodeName(at).constData(), MNT_DETACH) != 0) return false;
    mounted_.removeOne(at);
    return true;
  }

  QTemporaryDir scratch_;
  QStringList mounted_;
};

}  // namespace

TEST_F(HeldDaysTest, ADayWhoseWriteFailedIsWrittenWithoutAnotherSaveOnceTheFaultIsGone) {
  auto store = makeStore();
  const struct {
    const char* name;
    std::function<void()> chance;  // a moment the fault may be gone
  } cases[] = {
      {"a short wait", [this] {
         events_->advance(JournalEngine::kLastRetryMs);
         settle();
       }},
      {"the window activated", [&] {
         store->writeHeldDays();
         settle();
       }},
      {"a change in the folder", [this] {
         // Sooner than the first wait ends.
         const QString path = root_ + "/Journal/2025/01/20250101_log.md";
         events_->post([this, path] { onBatch_({path}); });
         events_->advance(ostrel::shell::FolderMount::kDebounceMs + 1);
         settle();
       }},
  };
  bool full = false;
  fileFault_ = [&](const char* call, const QString&) { return full && std::string_view(call) == "write" ? ENOSPC : 0; };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qint64 at = now() - ++n * 24 * kHour;
    const QString path = NuvraArchive::dayFilePath(at, kBerlin, "Journal/");
    const QString body = QStringLiteral("words %1").arg(n);
    full = true;
    ASSERT_TRUE(store->save(body, at));
    settle();
    EXPECT_TRUE(store->problem().contains("No space left on device")) << store->problem().toStdString();
    EXPECT_TRUE(storedHas(body));
    EXPECT_TRUE(bodies(store->entries()).contains(body));

    c.chance();
    EXPECT_FALSE(dayHolds(path, body)) << "the disk is still full";
    EXPECT_TRUE(store->problem().contains("No space left on device")) << store->problem().toStdString();

    full = false;
    c.chance();
    EXPECT_TRUE(dayHolds(path, body));
    EXPECT_EQ(store->problem(), QString());
  }
}

TEST_F(HeldDaysTest, WhileTheFaultLastsTheDayIsTriedAgainAtGrowingIntervalsOfAtMostHalfAMinute) {
  auto store = makeStore();
  QList<qint64> tries;
  fileFault_ = [&](const char* call, const QString&) {
    if (std::string_view(call) != "write") return 0;
    tries.append(events_->nowMs());
    return EIO;
  };
  ASSERT_TRUE(store->save("words", now()));
  settle();
  for (int second = 0; second < 300; ++second) {
    events_->advance(1000);
    settle();
  }
  ASSERT_GE(tries.size(), 8);
  EXPECT_EQ(tries[1] - tries[0], JournalEngine::kFirstRetryMs);
  for (qsizetype i = 2; i < tries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(tries[i] - tries[i - 1], tries[i - 1] - tries[i - 2]);
    EXPECT_LE(tries[i] - tries[i - 1], JournalEngine::kLastRetryMs);
  }
  fileFault_ = nullptr;
  events_->advance(JournalEngine::kLastRetryMs);
  settle();
  EXPECT_TRUE(dayHolds(kTodayFile, "words"));
}

// The folder is away while the store runs, or when the app starts: a drive unmounted from its
// mount point, or the folder moved and an empty one made in its place.
TEST_F(HeldDaysTest, NothingIsWrittenWhereTheFolderWasAndItsHeldDaysFollowItBack) {
  ASSERT_TRUE(scratch_.isValid());
  const QString base = QDir(scratch_.path()).canonicalPath();
  const struct {
    const char* name;
    bool drive;
  } ways[] = {{"another, empty folder in its place", false}, {"a drive unmounted", true}};
  int n = 0;
  for (const auto& way : ways) {
    for (const bool atStart : {false, true}) {
      SCOPED_TRACE(std::string(way.name) + (atStart ? ", the app started meanwhile" : ", while the app runs"));
      const QString drive = base + "/drive" + QString::number(++n);
      root_ = base + "/folder" + QString::number(n);
      ASSERT_TRUE(QDir().mkpath(drive) && QDir().mkpath(root_));
      if (way.drive && !bindMount(drive, root_)) GTEST_SKIP() << "no mount here: " << std::strerror(errno);
      const std::function<bool()> away = [&] {
        if (way.drive) return unmount(root_);
        return QDir().rename(root_, drive + "/moved") && QDir().mkpath(root_);
      };
      const std::function<bool()> back = [&] {
        if (way.drive) return bindMount(drive, root_);
        return QDir().rmdir(root_) && QDir().rename(drive + "/moved", root_);
      };

      const QString before = QStringLiteral("before %1").arg(n), meanwhile = QStringLiteral("while away %1").arg(n);
      const qint64 at = now() - 2 * n * 24 * kHour, earlier = at - 24 * kHour;
      const QString day = NuvraArchive::dayFilePath(at, kBerlin, "Journal/");
      const QString dayBefore = NuvraArchive::dayFilePath(earlier, kBerlin, "Journal/");
      mount_ = makeMount();
      auto store = makeStore();
      ASSERT_TRUE(store->save(before, earlier));
      settle();
      ASSERT_TRUE(dayHolds(dayBefore, before));
      if (atStart) {
        store.reset();
        settle();
      }
      ASSERT_TRUE(away());
      if (atStart) {
        mount_ = restoredMount();
        store = makeStore();
        EXPECT_TRUE(store->problem().contains("is not available")) << store->problem().toStdString();
      }

      ASSERT_TRUE(store->save(meanwhile, at));
      settle();
      waitOut();
      EXPECT_TRUE(QDir(root_).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
          << "written into the empty folder standing in";
      EXPECT_TRUE(store->problem().contains("\"" + root_ + "\" is not available")) << store->problem().toStdString();
      EXPECT_TRUE(storedHas(meanwhile));
      EXPECT_TRUE(bodies(store->entries()).contains(meanwhile) && bodies(store->entries()).contains(before));

      ASSERT_TRUE(back());
      waitOut();
      EXPECT_TRUE(dayHolds(day, meanwhile));
      EXPECT_TRUE(dayHolds(dayBefore, before));
      EXPECT_EQ(store->problem(), QString());
      EXPECT_TRUE(bodies(store->entries()).contains(meanwhile) && bodies(store->entries()).contains(before));
      store.reset();
      settle();
    }
  }
}

}  // namespace nuvra::testing
