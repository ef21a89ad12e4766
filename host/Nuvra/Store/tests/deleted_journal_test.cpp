// A journal deleted while its day files are being read, and the default journal taking in the
// deleted journal's entries: over a real workspace database and a hand-driven mount queue.
#include <gtest/gtest.h>

#include "Nuvra/Model/journal_store.h"
#include "Nuvra/Store/journal_folders.h"
#include "Nuvra/Store/tests/store_fixture.h"

namespace nuvra::testing {
namespace {

class DeletedJournalTest : public DatabaseFixture {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    journals_ = std::make_unique<JournalStore>(
        ostrel::binding::records::JournalsFacade::open(dbPath_.toStdString(), "TEST-DEVICE"), "TEST-DEVICE",
        [this] { return now(); });
  }

  // A store of `journalId` over `prefix`, once it has read its folder.
  std::unique_ptr<NuvraStore> storeOf(const QString& journalId, const QString& prefix) {
    auto store = std::make_unique<NuvraStore>(spy_, conflicts_, mount_, kBerlin, journalId, prefix, services());
    settle();
    return store;
  }

  // One day file of one entry for each of `days` days under `prefix`, `apart` days apart, ending
  // today; their paths.
  QStringList writeDays(const QString& prefix, int days, int apart = 1) {
    QStringList paths;
    for (int d = 0; d < days; ++d) {
      const qint64 at = now() - d * apart * 24 * kHour - kHour;
      const QString path = NuvraArchive::dayFilePath(at, kBerlin, prefix);
      writeOutside(path, NuvraArchive::serializeDay({{newEntryId(), at, QString("day %1").arg(d)}}, at, kBerlin));
      paths << path;
    }
    return paths;
  }

  std::unique_ptr<JournalStore> journals_;
};

// A deleted journal is told by the kind of the core's error: a failure whose words happen to be
// those of a delete is shown as the failure it is, and the journal's files are still written.
TEST_F(DeletedJournalTest, AFailureInTheWordsOfADeleteIsNotTakenForOne) {
  auto store = storeOf(QString::fromLatin1(kRootJournalId), QStringLiteral("Journal/"));
  ASSERT_TRUE(store->save("first words", now() - kHour));
  settle();
  QString text = *fileText(kTodayFile);
  writeOutside(kTodayFile, text.replace("first words", "outside words"));
  spy_->beforeDayListing = [this] {
    spy_->beforeDayListing = nullptr;
    throw ostrel::binding::records::RecordsError::store(journalDeleted().toStdString());
  };
  reportOutsideChange({kTodayFile});
  EXPECT_TRUE(store->problem().contains(kTodayFile)) << store->problem().toStdString();
  EXPECT_TRUE(store->problem().contains(journalDeleted())) << store->problem().toStdString();

  ASSERT_TRUE(store->save("later words", now() - 24 * kHour));
  settle();
  EXPECT_TRUE(fileText(kYesterdayFile).value_or(QString()).contains("later words")) << "the journal still writes";
}

TEST_F(DeletedJournalTest, AReadRunningWhenItsJournalIsDeletedGivesItNoEntryBack) {
  // The journal goes while that read is between its first file and the database, or between the
  // listing of the file's day and its plan applied (told by the apply's refusal alone).
  for (const bool atApply : {false, true}) {
    SCOPED_TRACE(atApply ? "at the apply" : "at the listing");
    const CoreResult<Journal> trip = journals_->create(QString("Trip %1").arg(atApply));
    ASSERT_TRUE(trip);
    const QString prefix = Journals::archivePrefix(trip->id, trip->name);
    const QStringList paths = writeDays(prefix, 3);
    auto store = storeOf(trip->id, prefix);
    ASSERT_EQ(stored(trip->id).size(), 3);
    // The files are reported once more, as freshly written ones are; the last one edited.
    QString text = *fileText(paths.last());
    writeOutside(paths.last(), text.replace("day 2", "day 2 edited"));
    const qsizetype rootBefore = stored().size();
    bool deleted = false;
    const auto remove = [&] {
      if (std::exchange(deleted, true)) return;
      EXPECT_EQ(journals_->deleteJournal(trip->id).value_or(-1), 3);
    };
    if (atApply) spy_->beforeApply = [&](size_t) { remove(); };
    else spy_->beforeDayListing = remove;
    reportOutsideChange(paths);
    spy_->beforeApply = nullptr;
    spy_->beforeDayListing = nullptr;
    ASSERT_TRUE(deleted);

    EXPECT_TRUE(stored(trip->id).isEmpty());
    EXPECT_EQ(stored().size(), rootBefore + 3);
    // Left for the delete, which removes each once the default journal's day files hold its entries.
    for (const QString& path : paths) EXPECT_TRUE(fileText(path)) << path.toStdString();
    EXPECT_TRUE(fileText(paths.last()).value_or("").contains("day 2 edited"));
  }
}

// The journal goes as its first read asks the database whether it holds more than the files: the
// read gives it nothing back and writes nothing into its folder, and that is no failure to show.
TEST_F(DeletedJournalTest, AJournalDeletedAsItsFirstReadEndsGetsNothingBack) {
  const CoreResult<Journal> trip = journals_->create("Trip");
  ASSERT_TRUE(trip);
  const QString prefix = Journals::archivePrefix(trip->id, trip->name);
  writeDays(prefix, 2);
  const qint64 at = now() - 5 * 24 * kHour;  // a day the folder lacks, which the read would write
  records_->createInJournal("only in the database", newEntryId().toStdString(), at, now(), trip->id.toStdString(), std::nullopt);
  bool deleted = false;
  spy_->beforeCount = [&] {
    if (!std::exchange(deleted, true)) {
      EXPECT_EQ(journals_->deleteJournal(trip->id).value_or(-1), 3);
    }
  };
  const auto store = storeOf(trip->id, prefix);
  spy_->beforeCount = nullptr;
  ASSERT_TRUE(deleted);
  EXPECT_EQ(store->problem(), QString());
  EXPECT_FALSE(fileText(NuvraArchive::dayFilePath(at, kBerlin, prefix)));
  EXPECT_TRUE(stored(trip->id).isEmpty());
}

// The folder's first read runs behind the window, on the mount's queue held by the test, with a save
// waiting for it. The journal is deleted, and its store let go as a window does, at each step in
// turn: before the queue runs, at each listing of a day's entries (the newest days listed ahead of
// the journal, then the read's own), and once the read ran but before the window applied it. The
// delete's clean-up of the journal's folder follows on the queue, as the session's folder work does.
TEST_F(DeletedJournalTest, AJournalDeletedDuringItsFirstReadBehindTheWindowGetsNothingBack) {
  NuvraStoreServices behind = services();
  for (int step = 0;; ++step) {
    SCOPED_TRACE(step);
    const CoreResult<Journal> trip = journals_->create(QString("Trip %1").arg(step));
    ASSERT_TRUE(trip);
    const QString prefix = Journals::archivePrefix(trip->id, trip->name);
    // Three days taken in before, and a fourth new on disk.
    writeDays(prefix, 3, 2);
    storeOf(trip->id, prefix).reset();
    const qint64 at = now() - 24 * kHour - kHour;
    writeOutside(NuvraArchive::dayFilePath(at, kBerlin, prefix),
                 NuvraArchive::serializeDay({{newEntryId(), at, "new on disk"}}, at, kBerlin));
    const qsizetype rootBefore = stored().size();

    NuvraStore store(spy_, conflicts_, mount_, kBerlin, trip->id, prefix, behind);
    ASSERT_TRUE(store.save("late words", now()));
    int listings = 0;
    bool deleted = false;
    const auto remove = [&] {
      if (std::exchange(deleted, true)) return;
      store.retire();
      EXPECT_TRUE(journals_->deleteJournal(trip->id));
      events_->post([&] { JournalFolders::removeTakenOver(*mount_, *records_, prefix); });
    };
    spy_->beforeDayListing = [&] {
      if (++listings == step) remove();
    };
    if (step == 0) remove();
    events_->runPending();
    const bool last = !deleted;  // the read ran whole: the journal goes before the window applies it
    remove();
    events_->runPending();
    QCoreApplication::processEvents();
    events_->runPending();
    QCoreApplication::processEvents();
    spy_->beforeDayListing = nullptr;

    EXPECT_TRUE(stored(trip->id).isEmpty());
    // Nothing read shows once the store is let go; the save, refused, is taken back out.
    EXPECT_TRUE(store.entries().isEmpty()) << bodies(store.entries()).join(", ").toStdString();
    // Nothing is lost, and nothing the default journal holds nor the refused save is written back
    // into the deleted journal's folder.
    EXPECT_GE(stored().size(), rootBefore + 3);
    const QStringList paths = JournalFolders::dayFiles(*mount_, prefix).value();
    for (const QString& path : paths) {
      const QStringList left = bodies(NuvraArchive::parseDay(fileText(path).value_or("")));
      EXPECT_EQ(left, QStringList{"new on disk"}) << path.toStdString();
    }
    if (last) break;
  }
}

// A save made while the folder is first read is recorded behind the window; the journal goes before
// the record queue gets to it.
TEST_F(DeletedJournalTest, ASaveRecordedBehindAfterItsJournalIsDeletedIsNotStoredThereAndComesBack) {
  const CoreResult<Journal> trip = journals_->create("Trip");
  ASSERT_TRUE(trip);
  NuvraStoreServices behind = services();
  NuvraStore store(spy_, conflicts_, mount_, kBerlin, trip->id, Journals::archivePrefix(trip->id, trip->name), behind);
  ASSERT_TRUE(store.readingFolder());
  QStringList unsaved;
  QObject::connect(&store, &NuvraStore::unsaved, [&](const JournalEntry& entry) { unsaved << entry.body; });
  ASSERT_TRUE(store.save("late words", now()));
  EXPECT_EQ(journals_->deleteJournal(trip->id).value_or(-1), 0);

  events_->runPending();
  QCoreApplication::processEvents();
  EXPECT_TRUE(stored(trip->id).isEmpty());
  EXPECT_TRUE(stored().isEmpty());
  EXPECT_EQ(unsaved, QStringList{"late words"});
  EXPECT_TRUE(store.problem().contains("its journal was deleted")) << store.problem().toStdString();
}

TEST_F(DeletedJournalTest, TheDefaultJournalWritesTheTakenDaysOnTheMountQueueAndReportsAFailedOne) {
  const CoreResult<Journal> trip = journals_->create("Trip");
  ASSERT_TRUE(trip);
  writeDays(Journals::archivePrefix(trip->id, trip->name), 2, 7);
  storeOf(trip->id, Journals::archivePrefix(trip->id, trip->name)).reset();
  auto root = storeOf(kRootJournalId, "Journal/");
  events_->runPending();
  QCoreApplication::processEvents();
  ASSERT_EQ(journals_->deleteJournal(trip->id).value_or(-1), 2);
  // A file stands where the folder of last month's day file goes.
  const QString today = NuvraArchive::dayFilePath(now() - kHour, kBerlin, "Journal/");
  const QString lastWeek = NuvraArchive::dayFilePath(now() - 7 * 24 * kHour - kHour, kBerlin, "Journal/");
  writeOutside("Journal/2026/02", "in the way");

  center_.post(QString::fromLatin1(NuvraStore::kJournalDidChange), {{"journalId", QString(kRootJournalId)}, {"behind", true}});
  EXPECT_FALSE(fileText(today));  // nothing written on this thread
  EXPECT_TRUE(root->entries().isEmpty());
  events_->runPending();
  EXPECT_TRUE(fileText(today));
  QCoreApplication::processEvents();  // the mount's report of the failed write goes to the queue
  events_->runPending();
  QCoreApplication::processEvents();
  EXPECT_EQ(bodies(root->entries()), QStringList({"day 0", "day 1"}));
  EXPECT_TRUE(root->problem().contains(lastWeek)) << root->problem().toStdString();
}

}  // namespace
}  // namespace nuvra::testing
