// One folder per journal, with the real core, database and mounted folder: a rename moves the day
// files, a delete hands them to the default journal, and every window follows.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Nuvra/tests/store_waits.h"
#include "Nuvra/App/nuvra_session.h"
#include "Nuvra/App/window_root.h"
#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/State/window_session.h"
#include "Nuvra/Store/journal_folders.h"
#include "Nuvra/Store/journal_tables.h"
#include "Nuvra/Store/tests/spy_records.h"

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
        session_.stores,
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

  // `selection` shows the journal, read whole, and `words` saved into it are in its day file and the
  // database.
  void saveInto(WindowSession& selection, const QString& journalId, const QString& words) {
    selection.switchTo(journalId);
    waitUntilRead(selection);
    ASSERT_TRUE(selection.store().save(words, kFoldersAt));
    ASSERT_TRUE(nuvra::waitUntilTaken(selection.store()));
  }

  QTemporaryDir data_, folder_;
  MemoryDefaults defaults_;
  NuvraSession session_;
};

QStringList folderBodies(const JournalFace& store) {
  QStringList out;
  for (const JournalEntry& entry : store.entries()) out << entry.body;
  return out;
}

TEST_F(JournalFolders, ARenameMovesTheDayFilesAndTheWindowsFollowToTheNewFolder) {
  const CoreResult<Journal> trip = session_.journals->create("Trip");
  ASSERT_TRUE(trip);
  auto shown = window();
  auto other = window();
  auto alsoShown = window();
  ASSERT_NO_FATAL_FAILURE(saveInto(*shown, trip->id, "on the road"));
  alsoShown->switchTo(trip->id);
  ASSERT_TRUE(exists(dayFile("Journals/trip/")));

  QSignalSpy moved(session_.folderWork.get(), &JournalFolderWork::folderMoved);
  ASSERT_TRUE(session_.journals->rename(trip->id, "Travel"));
  // Let go at once: what is shown meanwhile keeps no new entry and writes nowhere.
  EXPECT_EQ(shown->store().archivePrefix(), "Journal/");
  EXPECT_EQ(folderBodies(shown->store()), QStringList{"on the road"});
  // Until the move is queued, refused at once with why, its words still with the writer: the
  // stand-in may be gone before a queue answers.
  EXPECT_FALSE(shown->store().save("meanwhile", kFoldersAt + 1000));
  EXPECT_TRUE(shown->store().problem().contains("being moved to its new folder, Journals/travel/"))
      << shown->store().problem().toStdString();
  EXPECT_EQ(&other->store(), session_.primaryStore.get());
  EXPECT_EQ(&alsoShown->store(), &shown->store()) << "one stand-in for every window of the journal";

  ASSERT_TRUE(!moved.isEmpty() || moved.wait(10'000));  // it may have come while the save was answered
  EXPECT_EQ(moved[0][0].toString(), trip->id);
  EXPECT_EQ(filesUnder("Journals/"), QStringList{dayFile("Journals/travel/")});
  EXPECT_FALSE(exists("Journals/trip")) << "its emptied folders went with it";
  EXPECT_EQ(shown->store().archivePrefix(), "Journals/travel/");
  EXPECT_EQ(&alsoShown->store(), &shown->store());
  waitUntilRead(*shown);
  EXPECT_EQ(folderBodies(shown->store()), QStringList{"on the road"});
  EXPECT_TRUE(session_.primaryStore->entries().isEmpty());

  // A new journal of the old name starts empty: nothing was left behind for it.
  const CoreResult<Journal> again = session_.journals->create("Trip");
  ASSERT_TRUE(again);
  const auto fresh = session_.stores->open(again->id, "Trip");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !fresh->readingFolder(); }, 10'000));
  EXPECT_TRUE(fresh->entries().isEmpty());
}

// A save made while the day files move waits for them, pending meanwhile, and lands in the new
// folder beside the words moved there.
TEST_F(JournalFolders, ASaveWhileTheDayFilesMoveLandsInTheNewFolderOnceTheyAreThere) {
  const CoreResult<Journal> trip = session_.journals->create("Trip");
  ASSERT_TRUE(trip);
  auto shown = window();
  ASSERT_NO_FATAL_FAILURE(saveInto(*shown, trip->id, "on the road"));
  ASSERT_TRUE(shown->store().save("the day before", kFoldersAt - 86'400'000));
  ASSERT_TRUE(nuvra::waitUntilTaken(shown->store()));

  // The move cannot begin until the gate opens: the save is surely made while it is to come.
  const auto gate = std::make_shared<QSemaphore>();
  const auto open = qScopeGuard([gate] { gate->release(); });
  session_.mount->post([gate] { gate->acquire(); });
  QSignalSpy moved(session_.folderWork.get(), &JournalFolderWork::folderMoved);
  ASSERT_TRUE(session_.journals->rename(trip->id, "Travel"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown->store().archivePrefix() == "Journals/travel/"; }, 2'000))
      << "shown on its new folder while the files are still to move";
  const std::optional<JournalEntry> meanwhile = shown->store().save("written meanwhile", kFoldersAt + 1000);
  ASSERT_TRUE(meanwhile) << shown->store().problem().toStdString();
  EXPECT_TRUE(shown->store().pendingIds().contains(meanwhile->id)) << "shown pending while it waits";
  EXPECT_TRUE(moved.isEmpty());

  gate->release();
  ASSERT_TRUE(!moved.isEmpty() || moved.wait(10'000));
  ASSERT_TRUE(nuvra::waitUntilTaken(shown->store()));
  waitUntilRead(*shown);
  EXPECT_TRUE(shown->store().problem().isEmpty()) << shown->store().problem().toStdString();
  EXPECT_EQ(filesUnder("Journals/"),
            (QStringList{NuvraArchive::dayFilePath(kFoldersAt - 86'400'000, QTimeZone::utc(), "Journals/travel/"),
                         dayFile("Journals/travel/")}));
  QFile file(folder_.filePath(dayFile("Journals/travel/")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString today = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(today.contains("on the road") && today.contains("written meanwhile")) << today.toStdString();
  EXPECT_EQ(shown->store().storedBody(meanwhile->id).value_or(std::nullopt), "written meanwhile");
  EXPECT_EQ(folderBodies(shown->store()), (QStringList{"written meanwhile", "on the road", "the day before"}));
}

TEST_F(JournalFolders, ADeleteShowsTheDefaultJournalInEveryWindowAndMovesTheDayFilesThere) {
  const CoreResult<Journal> travel = session_.journals->create("Travel");
  ASSERT_TRUE(travel);
  auto first = window();
  auto second = window();
  auto rootWindow = window();
  first->switchTo(travel->id);
  second->switchTo(travel->id);
  waitUntilRead(*first);
  waitUntilRead(*second);
  ASSERT_TRUE(first->store().save("kept through the delete", kFoldersAt));
  ASSERT_TRUE(nuvra::waitUntilTaken(first->store()));
  ASSERT_TRUE(exists(dayFile("Journals/travel/")));

  QSignalSpy cleared(session_.folderWork.get(), &JournalFolderWork::folderCleared);
  ASSERT_EQ(session_.journals->deleteJournal(travel->id).value_or(-1), 1);
  for (const WindowSession* w : {first.get(), second.get(), rootWindow.get()}) {
    EXPECT_EQ(w->activeJournalId(), "root-journal");
    EXPECT_EQ(&w->store(), session_.primaryStore.get());
  }
  ASSERT_TRUE(cleared.wait(10'000));
  EXPECT_EQ(folderBodies(*session_.primaryStore), QStringList{"kept through the delete"});
  EXPECT_TRUE(exists(dayFile("Journal/")));
  EXPECT_FALSE(exists("Journals/travel"));
  EXPECT_EQ(cleared[0][1].value<nuvra::JournalFolders::Outcome>(), (nuvra::JournalFolders::Outcome{1, 0}));

  const CoreResult<Journal> again = session_.journals->create("Travel");
  ASSERT_TRUE(again);
  first->switchTo(again->id);
  waitUntilRead(*first);
  EXPECT_TRUE(first->store().entries().isEmpty());
  EXPECT_EQ(folderBodies(*session_.primaryStore), QStringList{"kept through the delete"});
}

// Only what the default journal now holds word for word goes; a folder holding anything else stays.
TEST_F(JournalFolders, ADeletedJournalsDayFileWithTextTheDefaultJournalLacksStays) {
  const CoreResult<Journal> trip = session_.journals->create("Trip");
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
            "\u201CTrip\u201D would use the folder Journals/trip/, which already holds day files that belong to no "
            "journal.");
}

// A day file already standing in the new folder is never written over: the rename is refused.
TEST_F(JournalFolders, ARenameToAFolderHoldingDayFilesIsRefusedAndMovesNothing) {
  const CoreResult<Journal> trip = session_.journals->create("Trip");
  ASSERT_TRUE(trip);
  auto shown = window();
  ASSERT_NO_FATAL_FAILURE(saveInto(*shown, trip->id, "trip words"));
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

void writeFolderFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray folderFileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// Only a day file that can be written at its new place moves; one whose place is taken, one that is
// not text and anything that is not a day file stay where they were, with their folder.
TEST_F(JournalFolders, AMoveLeavesWhatItCannotCarryWhereItWas) {
  const struct {
    const char* name;
    QByteArray bytes;
    std::optional<QByteArray> atTarget;  // already standing in the new folder
    bool moves;
  } cases[] = {
      {"2026/03/20260301_log.md", "# Sunday\n\nmoved\n", std::nullopt, true},
      {"2026/03/20260302_log.md", "# Monday\n\nmine\n", QByteArray("# Monday\n\ntheirs\n"), false},
      {"2026/03/20260303_log.md", QByteArray("not text \xff\xfe\n"), std::nullopt, false},
      {"notes.txt", "not a day file\n", std::nullopt, false},
  };
  for (const auto& c : cases) {
    ASSERT_NO_FATAL_FAILURE(writeFolderFile(folder_.filePath(QString("Journals/trip/") + c.name), c.bytes));
    if (c.atTarget) {
      ASSERT_NO_FATAL_FAILURE(writeFolderFile(folder_.filePath(QString("Journals/travel/") + c.name), *c.atTarget));
    }
  }
  const nuvra::JournalFolders::Outcome outcome =
      nuvra::JournalFolders::moveDayFiles(*session_.mount, "Journals/trip/", "Journals/travel/");
  EXPECT_EQ(outcome.done, 1);
  EXPECT_EQ(outcome.left, 2);
  EXPECT_TRUE(outcome.complete) << "what stays, stays for good";
  EXPECT_EQ(outcome.problem,
            "2 day files stayed in Journals/trip/ as the journal's folder became Journals/travel/: "
            "Journals/trip/2026/03/20260302_log.md: Its place, Journals/travel/2026/03/20260302_log.md, holds another "
            "text; both are kept. Journals/trip/2026/03/20260303_log.md: It is not UTF-8 text.");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString from = folder_.filePath(QString("Journals/trip/") + c.name);
    const QString to = folder_.filePath(QString("Journals/travel/") + c.name);
    EXPECT_EQ(folderFileBytes(from), c.moves ? QByteArray("(none)") : c.bytes);
    EXPECT_EQ(folderFileBytes(to), c.moves ? c.bytes : c.atTarget.value_or("(none)"));
  }
  // Moved again with one of them gone, the one left is named alone.
  ASSERT_TRUE(QFile::remove(folder_.filePath("Journals/trip/2026/03/20260303_log.md")));
  EXPECT_EQ(nuvra::JournalFolders::moveDayFiles(*session_.mount, "Journals/trip/", "Journals/travel/").problem,
            "1 day file stayed in Journals/trip/ as the journal's folder became Journals/travel/: "
            "Journals/trip/2026/03/20260302_log.md: Its place, Journals/travel/2026/03/20260302_log.md, holds another "
            "text; both are kept.");
}

// A deleted journal's day file goes only when the default journal holds each of its entries with
// the same words: the same entry with other words keeps the file.
TEST_F(JournalFolders, ADayFileGoesOnlyWhenTheDefaultJournalHoldsItsWordsExactly) {
  ASSERT_TRUE(session_.primaryStore->save("the words kept", kFoldersAt));
  ASSERT_TRUE(nuvra::waitUntilTaken(*session_.primaryStore));  // the database holds it before the removal reads it
  const JournalEntry kept = session_.primaryStore->entries().value(0);
  const QString same = dayFile("Journals/trip/");
  const QString other = dayFile("Journals/trip/elsewhere/");
  const auto day = [&](const QString& body) {
    return NuvraArchive::serializeDay({{kept.id, kept.createdAt, body}}, kept.createdAt, QTimeZone::utc()).toUtf8();
  };
  ASSERT_NO_FATAL_FAILURE(writeFolderFile(folder_.filePath(same), day("the words kept")));
  ASSERT_NO_FATAL_FAILURE(writeFolderFile(folder_.filePath(other), day("the words changed")));
  const PreparedDatabase database = prepareSessionDatabase("default", {&defaults_, data_.path(), {"nuvra"}, QTimeZone::utc()});
  ASSERT_TRUE(database);
  const auto records = ostrel::binding::records::RecordsFacade::open(database->toStdString(), "TEST-DEVICE",
                                                                    journalRecordTable());
  EXPECT_EQ(nuvra::JournalFolders::removeTakenOver(*session_.mount, *records, "Journals/trip/"),
            (nuvra::JournalFolders::Outcome{1, 1}));
  EXPECT_FALSE(exists(same));
  EXPECT_EQ(folderFileBytes(folder_.filePath(other)), day("the words changed"));
}

// When the default journal cannot be read, a deleted journal's day files stay, and its windows say why.
TEST_F(JournalFolders, DayFilesLeftSinceTheDatabaseCouldNotBeReadSayWhyInTheDefaultJournal) {
  SessionDatabase database = openSessionDatabase(
      prepareSessionDatabase("default", {&defaults_, data_.path(), {"nuvra"}, QTimeZone::utc()}), "TEST-DEVICE");
  ASSERT_TRUE(database.records);
  const auto spy = std::make_shared<nuvra::spies::SpyRecords>(database.records);
  database.records = spy;
  session_ = makeSession("default", {&defaults_, data_.path(), {"nuvra"}, QTimeZone::utc()}, database);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !session_.primaryStore->readingFolder(); }, 10'000));
  const CoreResult<Journal> trip = session_.journals->create("Trip");
  ASSERT_TRUE(trip);
  auto shown = window();
  ASSERT_NO_FATAL_FAILURE(saveInto(*shown, trip->id, "trip words"));
  ASSERT_TRUE(exists(dayFile("Journals/trip/")));

  // The default journal's reload goes through; the listing the removal needs does not.
  spy->failOnce = "list";
  spy->passFirst = 1;
  QSignalSpy cleared(session_.folderWork.get(), &JournalFolderWork::folderCleared);
  ASSERT_TRUE(session_.journals->deleteJournal(trip->id));
  ASSERT_TRUE(cleared.wait(10'000));
  EXPECT_TRUE(exists(dayFile("Journals/trip/")));
  EXPECT_EQ(cleared[0][1].value<nuvra::JournalFolders::Outcome>().left, 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !session_.primaryStore->problem().isEmpty(); }, 10'000));
  EXPECT_TRUE(session_.primaryStore->problem().contains("disk I/O error in list"))
      << session_.primaryStore->problem().toStdString();
}

// A journal named "Travel" whose day files were moving from Journals/trip/ when the app was ended:
// its days saved into the new folder, then laid out by `layOut` as the cut-short move left them,
// with the move recorded. `days` entries, one a day from kFoldersAt.
class CutShortMove : public JournalFolders {
 protected:
  void SetUp() override {
    JournalFolders::SetUp();
    const CoreResult<Journal> travel = session_.journals->create("Travel");
    ASSERT_TRUE(travel);
    id_ = travel->id;
  }

  QString day(const QString& prefix, int d) const {
    return NuvraArchive::dayFilePath(kFoldersAt + d * 86'400'000LL, QTimeZone::utc(), prefix);
  }

  // Saves the days' entries, ends the session and records the move, as an app ended mid-move leaves it.
  void saveDaysThenEnd(int days) {
    auto shown = window();
    shown->switchTo(id_);
    waitUntilRead(*shown);
    for (int d = 0; d < days; ++d) {
      ASSERT_TRUE(shown->store().save(QString("day %1").arg(d), kFoldersAt + d * 86'400'000LL));
    }
    ASSERT_TRUE(nuvra::waitUntilTaken(shown->store()));
    shown.reset();
    session_ = {};
    defaults_.setValue("nuvra.journalMoves",
                       QString(R"([{"journalId":"%1","from":"Journals/trip/","to":"Journals/travel/"}])").arg(id_));
  }

  // Moves a day file of the new folder back to the old one, or copies it there.
  void backToTrip(int d, bool copy = false) {
    const QString to = folder_.filePath(day("Journals/trip/", d));
    QDir().mkpath(QFileInfo(to).path());
    const QString from = folder_.filePath(day("Journals/travel/", d));
    ASSERT_TRUE(copy ? QFile::copy(from, to) : QFile::rename(from, to));
  }

  void start() {
    session_ = makeSession("default", {&defaults_, data_.path(), {"nuvra"}, QTimeZone::utc()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session_.primaryStore->readingFolder(); }, 10'000));
  }

  QString id_;
};

TEST_F(CutShortMove, IsFinishedAtTheNextStartBeforeTheJournalWritesItsDays) {
  ASSERT_NO_FATAL_FAILURE(saveDaysThenEnd(4));
  // Day 0 moved; day 1 written at its new place and not yet removed from the old; days 2 and 3 not moved.
  ASSERT_NO_FATAL_FAILURE(backToTrip(1, true));
  ASSERT_NO_FATAL_FAILURE(backToTrip(2));
  ASSERT_NO_FATAL_FAILURE(backToTrip(3));

  ASSERT_NO_FATAL_FAILURE(start());
  auto shown = window();
  shown->switchTo(id_);
  waitUntilRead(*shown);
  EXPECT_EQ(filesUnder("Journals/"), (QStringList{day("Journals/travel/", 0), day("Journals/travel/", 1),
                                                  day("Journals/travel/", 2), day("Journals/travel/", 3)}));
  EXPECT_FALSE(exists("Journals/trip"));
  EXPECT_EQ(folderBodies(shown->store()), (QStringList{"day 3", "day 2", "day 1", "day 0"}));
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(QString::fromUtf8(folderFileBytes(folder_.filePath(day("Journals/travel/", d)))).count("day "), 1);
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return !defaults_.value("nuvra.journalMoves").isValid(); }, 10'000))
      << "the move is forgotten once done";
  EXPECT_TRUE(session_.primaryStore->problem().isEmpty()) << session_.primaryStore->problem().toStdString();
  EXPECT_TRUE(shown->store().problem().isEmpty()) << shown->store().problem().toStdString();
}

// Another program's text where a day file would go is never written over: both stay, and the
// window says which and why.
TEST_F(CutShortMove, AFileWhosePlaceHoldsAnotherTextStaysInBothFoldersAndIsReported) {
  ASSERT_NO_FATAL_FAILURE(saveDaysThenEnd(2));
  ASSERT_NO_FATAL_FAILURE(backToTrip(0));
  const QByteArray mine = folderFileBytes(folder_.filePath(day("Journals/trip/", 0)));
  ASSERT_NO_FATAL_FAILURE(writeFolderFile(folder_.filePath(day("Journals/travel/", 0)), "someone else's words\n"));

  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !session_.primaryStore->problem().isEmpty(); }, 10'000));
  EXPECT_EQ(folderFileBytes(folder_.filePath(day("Journals/trip/", 0))), mine);
  EXPECT_EQ(folderFileBytes(folder_.filePath(day("Journals/travel/", 0))), "someone else's words\n");
  EXPECT_EQ(filesUnder("Journals/"), (QStringList{day("Journals/travel/", 0), day("Journals/travel/", 1),
                                                  day("Journals/trip/", 0)}));
  const QString problem = session_.primaryStore->problem();
  EXPECT_TRUE(problem.contains(day("Journals/trip/", 0) + ": Its place, " + day("Journals/travel/", 0) +
                               ", holds another text; both are kept."))
      << problem.toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !defaults_.value("nuvra.journalMoves").isValid(); }, 10'000))
      << "what stays, stays for good: the move is done";
}

}  // namespace
