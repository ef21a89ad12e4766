// One folder per journal, with the real core, database and mounted folder: a rename moves the day
// files, a delete hands them to the default journal, and every window follows.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Nuvra/App/nuvra_session.h"
#include "Nuvra/App/window_root.h"
#include "Nuvra/App/window_session.h"
#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/nuvra_archive.h"

using namespace nuvra;
using ostrel::platform::MemoryDefaults;

namespace {

constexpr qint64 kFoldersAt = 1'772'700'000'000;

class JournalFolders : public testing::Test {
 protected:
  void SetUp() override {
    defaults_.setValue("nuvra.folderMount", folder_.path());
    session_ = makeSession("default", {&defaults_, data_.path(), {"nuvra"}, QTimeZone::utc()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session_.primaryStore->readingFolder(); }, 10'000));
  }

  // A window's journal selection that follows the journal list, as every window's does.
  std::unique_ptr<WindowSession> window() {
    auto selection = std::make_unique<WindowSession>(
        session_.primaryStore, session_.makeScoped,
        [journals = session_.journals](const QString& id) { return journals->archiveName(id); });
    followJournals(*selection, session_);
    return selection;
  }

  // Relative paths of the files under a folder of the mount, sorted.
  QStringList filesUnder(const QString& prefix) const {
    QStringList files;
    QDirIterator it(folder_.filePath(prefix), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder_.path()).relativeFilePath(it.next());
    files.sort();
    return files;
  }
  bool exists(const QString& relative) const { return QFileInfo::exists(folder_.filePath(relative)); }
  QString dayFile(const QString& prefix) const { return NuvraArchive::dayFilePath(kFoldersAt, QTimeZone::utc(), prefix); }

  void waitUntilRead(const WindowSession& selection) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !selection.store().readingFolder(); }, 10'000));
  }

  QTemporaryDir data_, folder_;
  MemoryDefaults defaults_;
  NuvraSession session_;
};

QStringList folderBodies(const NuvraStore& store) {
  QStringList out;
  for (const JournalEntry& entry : store.entries()) out << entry.body;
  return out;
}

TEST_F(JournalFolders, ARenameMovesTheDayFilesAndTheWindowsFollowToTheNewFolder) {
  const std::optional<Journal> trip = session_.journals->create("Trip");
  ASSERT_TRUE(trip);
  auto shown = window();
  auto other = window();
  shown->switchTo(trip->id);
  waitUntilRead(*shown);
  ASSERT_TRUE(shown->store().save("on the road", kFoldersAt));
  ASSERT_TRUE(exists(dayFile("Journals/trip/")));

  QSignalSpy moved(session_.folderWork.get(), &JournalFolderWork::folderMoved);
  ASSERT_TRUE(session_.journals->rename(trip->id, "Travel"));
  // Let go at once: what is shown meanwhile keeps no new entry and writes nowhere.
  EXPECT_EQ(shown->store().archivePrefix(), "Journal/");
  EXPECT_EQ(folderBodies(shown->store()), QStringList{"on the road"});
  EXPECT_FALSE(shown->store().save("meanwhile", kFoldersAt + 1000));
  EXPECT_EQ(&other->store(), session_.primaryStore.get());

  ASSERT_TRUE(moved.wait(10'000));
  EXPECT_EQ(moved[0][0].toString(), trip->id);
  EXPECT_EQ(filesUnder("Journals/"), QStringList{dayFile("Journals/travel/")});
  EXPECT_FALSE(exists("Journals/trip")) << "its emptied folders went with it";
  EXPECT_EQ(shown->store().archivePrefix(), "Journals/travel/");
  waitUntilRead(*shown);
  EXPECT_EQ(folderBodies(shown->store()), QStringList{"on the road"});
  EXPECT_TRUE(session_.primaryStore->entries().isEmpty());

  // A new journal of the old name starts empty: nothing was left behind for it.
  const std::optional<Journal> again = session_.journals->create("Trip");
  ASSERT_TRUE(again);
  const auto fresh = session_.makeScoped(again->id, "Trip");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fresh->readingFolder(); }, 10'000));
  EXPECT_TRUE(fresh->entries().isEmpty());
}

TEST_F(JournalFolders, ADeleteShowsTheDefaultJournalInEveryWindowAndMovesTheDayFilesThere) {
  const std::optional<Journal> travel = session_.journals->create("Travel");
  ASSERT_TRUE(travel);
  auto first = window();
  auto second = window();
  auto rootWindow = window();
  first->switchTo(travel->id);
  second->switchTo(travel->id);
  waitUntilRead(*first);
  waitUntilRead(*second);
  ASSERT_TRUE(first->store().save("kept through the delete", kFoldersAt));
  ASSERT_TRUE(exists(dayFile("Journals/travel/")));

  QSignalSpy cleared(session_.folderWork.get(), &JournalFolderWork::folderCleared);
  ASSERT_EQ(session_.journals->deleteJournal(travel->id), 1);
  for (const WindowSession* w : {first.get(), second.get(), rootWindow.get()}) {
    EXPECT_EQ(w->activeJournalId(), "root-journal");
    EXPECT_EQ(&w->store(), session_.primaryStore.get());
  }
  ASSERT_TRUE(cleared.wait(10'000));
  EXPECT_EQ(folderBodies(*session_.primaryStore), QStringList{"kept through the delete"});
  EXPECT_TRUE(exists(dayFile("Journal/")));
  EXPECT_FALSE(exists("Journals/travel"));
  EXPECT_EQ(cleared[0][1].value<nuvra::JournalFolders::Outcome>(), (nuvra::JournalFolders::Outcome{1, 0}));

  const std::optional<Journal> again = session_.journals->create("Travel");
  ASSERT_TRUE(again);
  first->switchTo(again->id);
  waitUntilRead(*first);
  EXPECT_TRUE(first->store().entries().isEmpty());
  EXPECT_EQ(folderBodies(*session_.primaryStore), QStringList{"kept through the delete"});
}

// Only what the default journal now holds word for word goes; a folder holding anything else stays.
TEST_F(JournalFolders, ADeletedJournalsDayFileWithTextTheDefaultJournalLacksStays) {
  const std::optional<Journal> trip = session_.journals->create("Trip");
  ASSERT_TRUE(trip);
  const QString stranger = dayFile("Journals/trip/");
  QDir().mkpath(QFileInfo(folder_.filePath(stranger)).path());
  QFile file(folder_.filePath(stranger));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(NuvraArchive::serializeDay({{newEntryId(), kFoldersAt, "never taken in"}}, kFoldersAt, QTimeZone::utc()).toUtf8());
  file.close();
  const QString note = folder_.filePath("Journals/trip/notes.txt");
  QFile(note).open(QIODevice::WriteOnly);

  QSignalSpy cleared(session_.folderWork.get(), &JournalFolderWork::folderCleared);
  ASSERT_TRUE(session_.journals->deleteJournal(trip->id));
  ASSERT_TRUE(cleared.wait(10'000));
  EXPECT_TRUE(exists(stranger));
  EXPECT_TRUE(QFileInfo::exists(note));
  EXPECT_EQ(session_.journals->folderConflict("Trip"),
            "\u201CTrip\u201D would share the folder Journals/trip/ with another journal.");
}

// A day file already standing in the new folder is never written over: the rename is refused.
TEST_F(JournalFolders, ARenameToAFolderHoldingDayFilesIsRefusedAndMovesNothing) {
  const std::optional<Journal> trip = session_.journals->create("Trip");
  ASSERT_TRUE(trip);
  auto shown = window();
  shown->switchTo(trip->id);
  waitUntilRead(*shown);
  ASSERT_TRUE(shown->store().save("trip words", kFoldersAt));
  shown->switchTo("root-journal");
  const QString target = folder_.filePath(dayFile("Journals/travel/"));
  QDir().mkpath(QFileInfo(target).path());
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("someone else's\n");
  file.close();

  EXPECT_FALSE(session_.journals->rename(trip->id, "Travel")) << "its folder holds day files";
  QFile::remove(target);
  QSignalSpy moved(session_.folderWork.get(), &JournalFolderWork::folderMoved);
  ASSERT_TRUE(session_.journals->rename(trip->id, "Travel"));
  ASSERT_TRUE(moved.wait(10'000));
  EXPECT_EQ(moved[0][1].value<nuvra::JournalFolders::Outcome>(), (nuvra::JournalFolders::Outcome{1, 0}));
  EXPECT_FALSE(exists(dayFile("Journals/trip/")));
}

}  // namespace
