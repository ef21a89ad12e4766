/*
 * Makes sessions over temporary data and checks where their entries live: in a database, in memory
 * when none can be opened, and in the day files of a mounted folder. makeSession reads the
 * environment's defaults and hands back a primary store, the shared stores and the journals; a
 * WindowSession then switches between stores. Folder reading and outside edits arrive after calls
 * return, so tests wait for a state before they check it, and write outside edits once the mount
 * has stopped taking them for its own.
 */
#include "Nuvra/tests/store_waits.h"
#include "Nuvra/App/nuvra_session.h"
#include "Nuvra/State/window_session.h"
#include "Nuvra/Store/nuvra_store.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/journal_rows.h"
#include "Nuvra/Store/journal_tables.h"

using namespace nuvra;
using ostrel::platform::MemoryDefaults;

namespace {

class Session : public testing::Test {
 protected:
  SessionEnvironment environment(const QString& dataLocation) {
    return {&defaults_, dataLocation, {"nuvra"}, QTimeZone::utc()};
  }

  QTemporaryDir data_;
  MemoryDefaults defaults_;
};

bool isUpperCaseUuid(const QString& text) {
  return QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$").match(text).hasMatch();
}

}  // namespace

TEST_F(Session, TheDeviceIdIsStoredOnceWhenTheDatabaseOpens) {
  const NuvraSession first = makeSession("default", environment(data_.path()));
  const QString id = defaults_.value("nuvra.deviceId").toString();
  EXPECT_TRUE(isUpperCaseUuid(id)) << id.toStdString();
  EXPECT_TRUE(QFile::exists(data_.filePath("Brackwheel/workspace.wheel")));
  // A second workspace in the same data folder gets its own database file but takes the device id
  // already stored.
  const NuvraSession notes = makeSession("notes", environment(data_.path()));
  EXPECT_EQ(defaults_.value("nuvra.deviceId").toString(), id);
  EXPECT_TRUE(QFile::exists(data_.filePath("Brackwheel/workspace.notes.wheel")));
  EXPECT_NE(first.primaryStore, notes.primaryStore);  // nothing shared between sessions
  EXPECT_NE(first.journals, notes.journals);
  ASSERT_EQ(first.journals->journals().size(), 1);  // the default journal, made at once
  EXPECT_EQ(first.journals->journals()[0].id, "root-journal");
  EXPECT_EQ(first.journals->deviceId(), id);
}

TEST_F(Session, AnUnwritableDataFolderFallsBackToTheStarterEntriesInMemory) {
  // A plain file stands where the data folder is expected. No folder can be made below it, so no
  // database opens, whatever rights the test runs with.
  const QString blocker = data_.filePath("file");
  QFile file(blocker);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const NuvraSession session = makeSession("default", environment(blocker));
  ASSERT_TRUE(session.primaryStore);
  EXPECT_EQ(session.primaryStore->entries().size(), 3);
  EXPECT_EQ(session.primaryStore->journalId(), "root-journal");
  EXPECT_FALSE(defaults_.value("nuvra.deviceId").isValid());  // no database, no device id
  EXPECT_EQ(session.stores->open("some-journal", "Work"), session.primaryStore);
  EXPECT_TRUE(session.journals->journals().isEmpty());
  EXPECT_FALSE(session.journals->create("Work"));
}

TEST_F(Session, ScreenshotModeUsesTheFixedSamplesAndTouchesNothing) {
  // The path does not exist yet, so anything the session wrote there would show up in the check
  // below.
  SessionEnvironment env = environment(data_.filePath("untouched"));
  env.arguments << "--screenshot-seed";
  const NuvraSession session = makeSession("default", env);
  EXPECT_EQ(session.primaryStore->entries().size(), 5);
  EXPECT_EQ(session.stores->open("x", "X"), session.primaryStore);
  EXPECT_TRUE(session.journals->journals().isEmpty());
  EXPECT_FALSE(QFile::exists(data_.filePath("untouched")));
  EXPECT_FALSE(defaults_.value("nuvra.deviceId").isValid());
}

TEST_F(Session, JournalSelectionSwitchesStores) {
  const NuvraSession session = makeSession("default", environment(data_.path()));
  int made = 0;
  QStringList names;
  // Counts and names each store it makes, so the test sees when SharedStores asks for a new one
  // and when it reuses a live one.
  const SharedStores::Make factory = [&](const QString&, const QString& name) {
    ++made;
    names << name;
    return std::make_shared<NuvraStore>(QList<JournalEntry>{}, nullptr, QTimeZone::utc());
  };
  // The primary store is handed over ready made and serves root-journal without the factory. The
  // second argument turns a journal id into the name passed to the factory: work becomes WORK.
  WindowSession selection(std::make_shared<SharedStores>(session.primaryStore, factory),
                          [](const QString& id) { return id.toUpper(); });
  EXPECT_EQ(selection.activeJournalId(), "root-journal");
  EXPECT_EQ(&selection.store(), session.primaryStore.get());

  selection.switchTo("root-journal");  // already shown
  EXPECT_EQ(made, 0);
  selection.switchTo("work");
  JournalFace* work = &selection.store();
  EXPECT_EQ(selection.activeJournalId(), "work");
  EXPECT_NE(work, session.primaryStore.get());
  // The window was the last holder of the work store, so it goes here and the work pointer must
  // not be used again.
  selection.switchTo("root-journal");
  EXPECT_EQ(&selection.store(), session.primaryStore.get());
  selection.switchTo("work");
  // Two stores made: work at the first switch, and work again after its store had gone. The
  // switches to root-journal add none.
  EXPECT_EQ(made, 2);
  EXPECT_EQ(names, (QStringList{"WORK", "WORK"}));
}

TEST_F(Session, TheStoreShownBeforeGoesOnlyOnceTheWindowTookTheNextOne) {
  // Its lists are freed when its store goes: not while the views still hold them.
  const NuvraSession session = makeSession("default", environment(data_.path()));
  const SharedStores::Make factory = [](const QString&, const QString&) {
    return std::make_shared<NuvraStore>(QList<JournalEntry>{}, nullptr, QTimeZone::utc());
  };
  WindowSession selection(std::make_shared<SharedStores>(session.primaryStore, factory),
                          [](const QString& id) { return id; });
  selection.switchTo("work");
  // QPointer turns null when its object is destroyed and holds no share in it, so it can watch the
  // store without keeping it alive.
  const QPointer<JournalFace> work = &selection.store();
  bool aliveWhenTold = false;
  // Connected after the switch to work, so the slot runs for the switch back alone and records
  // whether the old store still lives while listeners are told.
  QObject::connect(&selection, &WindowSession::storeChanged, [&] { aliveWhenTold = !work.isNull(); });
  selection.switchTo("root-journal");
  EXPECT_TRUE(aliveWhenTold);
  EXPECT_TRUE(work.isNull());
}

TEST_F(Session, ASaveInOneWorkspaceLeavesAnotherWorkspaceAlone) {
  QTemporaryDir folderA, folderB;
  // The mount is taken from the defaults when a session is made, so changing the key between the
  // two calls gives each session its own folder.
  defaults_.setValue("nuvra.folderMount", folderA.path());
  const NuvraSession a = makeSession("default", environment(data_.path()));
  defaults_.setValue("nuvra.folderMount", folderB.path());
  const NuvraSession b = makeSession("notes", environment(data_.path()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !a.primaryStore->readingFolder() && !b.primaryStore->readingFolder(); },
                              10'000));
  // What was queued on B's journal before this answers has been shown.
  const auto settled = [&] {
    // The id needs no matching entry: the answer comes back in the order of the queue, and its
    // arrival shows that earlier work is done.
    bool answered = false;
    b.primaryStore->readRevisions("none", [&](auto) { answered = true; });
    return QTest::qWaitFor([&] { return answered; }, 10'000);
  };
  ASSERT_TRUE(settled());
  // Counted from here, after the first settled, so notices from B's own start are left out.
  int shown = 0;
  QObject::connect(b.primaryStore.get(), &JournalFace::changed, [&] { ++shown; });

  ASSERT_TRUE(a.primaryStore->save("only here", 1'772'700'000'000));
  ASSERT_TRUE(nuvra::waitUntilTaken(*a.primaryStore));
  // A's save is written and B's queue is worked off before the count is read; a zero checked
  // sooner could just mean that a notice was still on its way.
  ASSERT_TRUE(settled());
  EXPECT_EQ(shown, 0);
}

// Rewrites an entry body of a day file as another program would.
void rewrite(const QString& path, const QString& before, const QString& after) {
  // The file is closed between reading and writing, as an open QFile cannot be opened again in
  // another mode.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QString text = QString::fromUtf8(file.readAll());
  file.close();
  // Fails here if the old words are not in the file: otherwise nothing would change and the
  // caller's wait would run out without saying why.
  ASSERT_TRUE(text.contains(before));
  text.replace(before, after);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.toUtf8());
}

// The same, once the mount no longer takes the change for its own write.
void editOutside(const QString& path, const QString& before, const QString& after) {
  QTest::qWait(2100);
  rewrite(path, before, after);
}

TEST_F(Session, ADatabaseSessionSharesOneStorePerJournalOverItsFacades) {
  const NuvraSession session = makeSession("default", environment(data_.path()));
  EXPECT_EQ(session.primaryStore->journalId(), "root-journal");
  EXPECT_TRUE(session.primaryStore->entries().isEmpty());  // a new database holds no entries
  const auto work = session.stores->open("3f1c0c8e-0000-4000-8000-000000000001", "Work Notes");
  const auto again = session.stores->open("3f1c0c8e-0000-4000-8000-000000000001", "Work Notes");
  EXPECT_EQ(work, again);  // one store a journal while any holds it
  EXPECT_EQ(work->journalId(), "3f1c0c8e-0000-4000-8000-000000000001");
  // The archive folder comes from the name: Work Notes is lower-cased and its space becomes a
  // hyphen.
  EXPECT_EQ(work->archivePrefix(), "Journals/work-notes/");
  ASSERT_TRUE(session.primaryStore->save("kept", 1'772'700'000'000));
  ASSERT_TRUE(nuvra::waitUntilTaken(*session.primaryStore));
  const NuvraSession next = makeSession("default", environment(data_.path()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return next.primaryStore->entries().size() == 1; }, 10'000));
}

TEST_F(Session, AnOutsideEditReachesTheInMemoryStoreOverTheMountedFolder) {
  QTemporaryDir folder;
  defaults_.setValue("nuvra.folderMount", folder.path());
  const QString blocker = data_.filePath("file");
  QFile(blocker).open(QIODevice::WriteOnly);
  const NuvraSession session = makeSession("default", environment(blocker));
  EXPECT_TRUE(session.primaryStore->entries().isEmpty());  // the mounted folder replaced the starters
  ASSERT_TRUE(session.primaryStore->save("first", 1'772'700'000'000));
  editOutside(folder.filePath(NuvraArchive::dayFilePath(1'772'700'000'000, QTimeZone::utc(), "Journal/")), "first",
              "first, edited outside");
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return session.primaryStore->entries().value(0).body == "first, edited outside"; }, 5000));
}

TEST_F(Session, ADatabaseSessionTakesItsFolderInAfterReturning) {
  QTemporaryDir folder;
  defaults_.setValue("nuvra.folderMount", folder.path());
  const qint64 at = 1'772'700'000'000;
  const QString path = folder.filePath(NuvraArchive::dayFilePath(at, QTimeZone::utc(), "Journal/"));
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(NuvraArchive::serializeDay({{newEntryId(), at, "from the folder"}}, at, QTimeZone::utc()).toUtf8());
  file.close();

  const NuvraSession session = makeSession("default", environment(data_.path()));
  // Checked without a wait: makeSession must return while the reading still goes on.
  EXPECT_TRUE(session.primaryStore->readingFolder());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !session.primaryStore->readingFolder(); }, 10'000));
  // value(0) gives a default entry when the list is empty, so a missing entry fails the comparison
  // without an out-of-range read.
  EXPECT_EQ(session.primaryStore->entries().value(0).body, "from the folder");
}

// Every live store listens to the mount itself: a store started later takes nothing from the others.
TEST_F(Session, AnOutsideEditReachesThePrimaryStoreAfterSwitchingAwayAndBack) {
  QTemporaryDir folder;
  defaults_.setValue("nuvra.folderMount", folder.path());
  const NuvraSession session = makeSession("default", environment(data_.path()));
  // The store reads its folder behind the window; its own writes of that read come first.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !session.primaryStore->readingFolder(); }, 10'000));
  ASSERT_TRUE(session.primaryStore->save("first", 1'772'700'000'000));

  WindowSession selection(session.stores, {});
  // Starts a second store on the same mount; switching back lets it go. The primary store must
  // still hear the mount after both.
  selection.switchTo("3f1c0c8e-0000-4000-8000-000000000001");
  selection.switchTo("root-journal");
  editOutside(folder.filePath(NuvraArchive::dayFilePath(1'772'700'000'000, QTimeZone::utc(), "Journal/")), "first",
              "first, edited outside");
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return session.primaryStore->entries().value(0).body == "first, edited outside"; }, 10'000));
}

TEST_F(Session, EachLiveStoreTakesInTheOutsideEditsOfItsOwnJournal) {
  QTemporaryDir folder;
  defaults_.setValue("nuvra.folderMount", folder.path());
  const NuvraSession session = makeSession("default", environment(data_.path()));
  const CoreResult<Journal> work = session.journals->create("Work");
  ASSERT_TRUE(work);
  const auto workStore = session.stores->open(work->id, session.journals->archiveName(work->id));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !session.primaryStore->readingFolder() && !workStore->readingFolder(); }, 10'000));
  // Both entries have the same time, so their files share a name and differ just in the journal's
  // folder.
  const qint64 at = 1'772'700'000'000;
  ASSERT_TRUE(session.primaryStore->save("root words", at));
  ASSERT_TRUE(workStore->save("work words", at));

  // One wait of 2.1 seconds covers both files; editOutside for each would wait twice.
  QTest::qWait(2100);
  rewrite(folder.filePath(NuvraArchive::dayFilePath(at, QTimeZone::utc(), "Journal/")), "root words", "root, edited");
  rewrite(folder.filePath(NuvraArchive::dayFilePath(at, QTimeZone::utc(), "Journals/work/")), "work words",
          "work, edited");
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return session.primaryStore->entries().value(0).body == "root, edited" &&
               workStore->entries().value(0).body == "work, edited";
      },
      10'000));
  EXPECT_EQ(session.primaryStore->entries().size(), 1);  // neither took in the other's file
  EXPECT_EQ(workStore->entries().size(), 1);
}

TEST_F(Session, ARememberedFolderThatIsGoneOrAFileIsShownInTheWindow) {
  QTemporaryDir parent;
  // Two ways to be unreachable: a path that does not exist and a path that is a plain file.
  const QString gone = parent.filePath("gone"), file = parent.filePath("file");
  QFile(file).open(QIODevice::WriteOnly);
  for (const QString& folder : {gone, file}) {
    SCOPED_TRACE(folder.toStdString());
    defaults_.setValue("nuvra.folderMount", folder);
    const NuvraSession session = makeSession("default", environment(data_.path()));
    // The mount's report, through the journal's queue.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !session.primaryStore->problem().isEmpty(); }, 10'000));
    EXPECT_TRUE(session.primaryStore->problem().contains("cannot be reached"))
        << session.primaryStore->problem().toStdString();
    EXPECT_TRUE(session.primaryStore->problem().contains(folder)) << session.primaryStore->problem().toStdString();
    EXPECT_TRUE(session.primaryStore->save("still kept in the database", 1'772'700'000'000));
  }
}

namespace {

// A file another program wrote, with its folders.
void put(const QString& path, const QString& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.toUtf8());
}

// How many times each entry's id stands in a block of the day files under `folder`.
QHash<QString, int> idsInDayFiles(const QString& folder) {
  QHash<QString, int> ids;
  // Subdirectories are needed, as day files lie in year and month folders such as Journal/2025/12.
  QDirIterator files(folder, {"*_log.md"}, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    // A file that cannot be opened at this moment is skipped; the waits call this again until the
    // counts fit.
    if (!file.open(QIODevice::ReadOnly)) continue;
    // A new id starts at 0 in the hash, so one block gives 1 and the same id in a second block or
    // file gives 2.
    for (const JournalEntry& e : NuvraArchive::parseDay(QString::fromUtf8(file.readAll()))) ++ids[e.id];
  }
  return ids;
}

}  // namespace

// Another folder's day files are entries of their own: its hand-kept prose of a day is not an edit
// of the entry the folder before gave that day, whether the folder is opened in the window or chosen
// before a start. Each entry the database holds stands once in the new folder's day files and once
// in the database, and so after the next start too.
TEST_F(Session, AnotherFoldersProseOfTheSameDayIsAnEntryOfItsOwn) {
  const QString day = "Journal/2025/12/20251214_log.md";
  const QString alpha = "alpha: the first folder's words.", beta = "beta: the second folder's words.";
  for (const bool opened : {true, false}) {
    SCOPED_TRACE(opened ? "opened in the window" : "chosen before a start");
    // Fresh folders, data and defaults in each round, in place of the fixture's, so the first
    // round leaves nothing for the second.
    QTemporaryDir data, first, second;
    MemoryDefaults defaults;
    const SessionEnvironment environment{&defaults, data.path(), {"nuvra"}, QTimeZone::utc()};
    // Plain prose under the same day path in both folders: the same day, but different words and
    // no entry written by the app.
    put(first.filePath(day), alpha + "\n");
    put(second.filePath(day), beta + "\n");
    // Both entries shown, written once each into the second folder's day file, and held once each.
    const auto bothStand = [&](const NuvraSession& session) {
      const auto both = [&] {
        QStringList shown;
        for (const JournalEntry& e : session.primaryStore->entries()) shown << e.body;
        shown.sort();
        const QHash<QString, int> ids = idsInDayFiles(second.path());
        // Two ids with a count of 1 each: alpha was written into the second folder, beta has an id
        // of its own, and neither stands twice.
        return !session.primaryStore->readingFolder() && shown == QStringList({alpha, beta}) && ids.size() == 2 &&
               ids.values() == QList<int>({1, 1});
      };
      if (!QTest::qWaitFor(both, 20'000)) return false;
      // Reads the database over a facade of its own, so the result does not come from the
      // session's store in memory.
      const auto records = ostrel::binding::records::RecordsFacade::open(session.database.toStdString(), "TEST",
                                                                        journalRecordTable());
      // A failed read becomes an empty list; the size check below then gives false before held[0]
      // or held[1] is touched.
      const QList<JournalEntry> held = JournalRows::loadAll(*records, "root-journal").value_or(QList<JournalEntry>());
      return held.size() == 2 && idsInDayFiles(second.path()).contains(held[0].id) &&
             idsInDayFiles(second.path()).contains(held[1].id);
    };
    defaults.setValue("nuvra.folderMount", first.path());
    {
      const NuvraSession session = makeSession("default", environment);
      // The first folder must be taken in before the second comes, or there would be no alpha in
      // the database to keep apart from beta.
      ASSERT_TRUE(QTest::qWaitFor(
          [&] { return !session.primaryStore->readingFolder() && idsInDayFiles(first.path()).size() == 1; }, 20'000));
      if (opened) {
        session.primaryStore->openFolder(second.path());
        EXPECT_TRUE(bothStand(session));
      }
    }
    // In the opened round the key is not set here: the next session finds the second folder only
    // if openFolder stored it in the defaults.
    if (!opened) defaults.setValue("nuvra.folderMount", second.path());
    const NuvraSession again = makeSession("default", environment);
    EXPECT_TRUE(bothStand(again));
  }
}
