// The store over a real workspace database: saving, loading, outside edits and other windows.
#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <cerrno>
#include <string_view>

#include "Nuvra/Model/journal_moves.h"
#include "Nuvra/Model/wire_json.h"
#include "Nuvra/Store/bulk_run.h"
#include "Nuvra/Store/kept_saves.h"
#include "OstrelBinding/ostrel_store.h"
#include "Nuvra/Store/tests/store_fixture.h"

namespace nuvra::testing {
namespace {

class DatabaseStoreTest : public DatabaseFixture {
 protected:
  // A day file as another program would leave it: the entries' blocks as the app writes them.
  void writeDay(const QString& path, const QList<JournalEntry>& entries) {
    writeOutside(path, NuvraArchive::serializeDay(entries, entries.first().createdAt, kBerlin));
  }
  QString onDisk(const QString& path) { return bodies(NuvraArchive::parseDay(fileText(path).value_or(""))).join('|'); }
  // How many times each entry's id stands in a block of the root journal's day files.
  QHash<QString, int> idsInFiles() const {
    QHash<QString, int> ids;
    QDirIterator files(root_ + "/Journal", {"*_log.md"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile file(files.next());
      if (!file.open(QIODevice::ReadOnly)) continue;
      for (const JournalEntry& e : NuvraArchive::parseDay(QString::fromUtf8(file.readAll()))) ++ids[e.id];
    }
    return ids;
  }
  // Another program's edit of each of the days writeDaysOutside wrote: "day <n>" becomes "edited <n>".
  void editDaysOutside(const QStringList& paths) {
    for (qsizetype i = 0; i < paths.size(); ++i) {
      writeOutside(paths[i], fileText(paths[i])->replace(QString("day %1").arg(i), QString("edited %1").arg(i)));
    }
  }
  // A store behind the window that has read `count` days written outside, each then edited outside.
  std::unique_ptr<NuvraStore> readThenEditedOutside(int count, QStringList& paths) {
    paths = writeDaysOutside(count);
    auto store = spiedStore();
    events_->runPending();
    QCoreApplication::processEvents();
    EXPECT_FALSE(store->readingFolder());
    editDaysOutside(paths);
    return store;
  }
};

TEST_F(DatabaseStoreTest, SavingWritesTheDayFileFirstThenRecordsAndTellsTheJournal) {
  const std::pair<QString, std::optional<std::string>> journals[] = {{kRootJournalId, std::nullopt},
                                                                     {"journal-2", "journal-2"}};
  for (const auto& [journalId, argument] : journals) {
    spy_->createdIn.clear();
    auto store = makeStore(journalId, spy_);
    const QString day = store->archivePrefix() + "2026/03/20260305_log.md";
    QStringList inFileWhenRecorded;
    spy_->beforeCreate = [&](std::string_view) { inFileWhenRecorded << onDisk(day); };
    QList<QVariantMap> posts;
    QObject::connect(&center_, &ostrel::platform::NotificationCenter::posted,
                     [&](const QString& name, const QVariantMap& info) {
                       if (name == NuvraStore::kJournalDidChange) posts << info;
                     });

    EXPECT_EQ(store->save(" \n ", now()), std::nullopt);
    settle();
    EXPECT_TRUE(spy_->createdIn.empty());
    const auto saved = store->save(" hello ", now());
    settle();
    ASSERT_TRUE(saved);
    EXPECT_EQ(inFileWhenRecorded, QStringList({"hello"}));
    EXPECT_EQ(spy_->createdIn, std::vector<std::optional<std::string>>{argument});
    EXPECT_EQ(stored(journalId), QList<JournalEntry>{*saved});
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].value("journalId"), journalId);
    EXPECT_EQ(posts[0].value("sender").value<QObject*>(), store.get());
    center_.disconnect();
  }
}

// Its day files stand in two folders until the move ends: none is read or written meanwhile, and
// the window says why.
TEST_F(DatabaseStoreTest, AJournalWhoseDayFilesAreStillMovingKeepsItsSavesInTheDatabaseOnly) {
  writeDaysOutside(1);
  ostrel::platform::MemoryDefaults defaults;
  auto moves = std::make_shared<JournalMoves>(defaults, JournalMoves::keyOf("default"));
  ASSERT_TRUE(moves->record({kRootJournalId, "Journals/old/", "Journal/"}));
  NuvraStoreServices moving = services();
  moving.moves = moves;
  NuvraStore store(records_, conflicts_, mount_, kBerlin, kRootJournalId, std::nullopt, moving);
  settle();
  const auto saved = store.save("kept meanwhile", now());
  settle();
  ASSERT_TRUE(saved);
  EXPECT_EQ(stored(), QList<JournalEntry>{*saved});
  EXPECT_EQ(bodies(store.entries()), QStringList{"kept meanwhile"}) << "the folder is not read";
  EXPECT_FALSE(fileText(kTodayFile)) << "nor written";
  EXPECT_FALSE(store.readingFolder());
  EXPECT_TRUE(store.problem().contains("The journal's day files are still moving to Journal/"))
      << store.problem().toStdString();
}

TEST_F(DatabaseStoreTest, AnEntryTheDatabaseRefusesStaysListedAndOnDisk) {
  spy_->beforeCreate = [](std::string_view) {
    throw ostrel::binding::records::RecordsError::store("database or disk is full");
  };
  auto store = makeStore(kRootJournalId, spy_);
  auto other = makeStore();
  int posts = 0;
  QObject::connect(&center_, &ostrel::platform::NotificationCenter::posted, [&] { ++posts; });
  const QString refused = "refused by the database";
  ASSERT_TRUE(store->save(refused, now()));
  settle();
  EXPECT_EQ(posts, 0);
  EXPECT_TRUE(stored().isEmpty());
  EXPECT_EQ(onDisk(kTodayFile), refused);

  other->save("from another window", now() + 1);  // reloads `store` from the database
  settle();
  EXPECT_EQ(bodies(store->entries()), QStringList({"from another window", refused}));
  EXPECT_EQ(onDisk(kTodayFile).split('|').size(), 2);
}

TEST_F(DatabaseStoreTest, OtherWindowsOfTheJournalReload) {
  auto a = makeStore(kRootJournalId, spy_);
  auto b = makeStore();
  auto c = makeStore("journal-2");
  const int listsBefore = spy_->lists;
  a->save("from a", now());
  settle();
  EXPECT_EQ(bodies(b->entries()), QStringList({"from a"}));
  EXPECT_TRUE(c->entries().isEmpty());
  EXPECT_EQ(spy_->lists, listsBefore);  // the poster does not reload itself
}

TEST_F(DatabaseStoreTest, AStoreThatCouldNotLoadWritesNoDayBack) {
  const JournalEntry yesterday{newEntryId(), berlin("2026-03-04T09:00:00"), "yesterday"};
  writeDay(kYesterdayFile, {yesterday});
  const QString yesterdayText = *fileText(kYesterdayFile);
  spy_->failList = true;
  // and every listing of the whole journal and count of days, the read's own too
  spy_->beforeJournalListing = [] { throw ostrel::binding::records::RecordsError::store("refused by the test"); };
  spy_->beforeCount = spy_->beforeJournalListing;
  auto store = makeStore(kRootJournalId, spy_);
  // Only what the read saw in the folder shows, as it came.
  EXPECT_EQ(bodies(store->entries()), QStringList{"yesterday"});
  ASSERT_TRUE(store->save("today", now()));
  settle();
  EXPECT_EQ(fileText(kTodayFile), std::nullopt);
  EXPECT_EQ(fileText(kYesterdayFile), yesterdayText);
  EXPECT_EQ(bodies(stored()), QStringList({"today", "yesterday"}));  // both reached the database
}

TEST_F(DatabaseStoreTest, AFailedFinalListingRemovesNoFile) {
  auto store = makeStore(kRootJournalId, spy_);
  store->save("kept", now());
  settle();
  const QString text = *fileText(kTodayFile);
  spy_->failList = true;
  reportOutsideChange({});  // a full scan
  EXPECT_EQ(fileText(kTodayFile), text);
  EXPECT_EQ(bodies(store->entries()), QStringList({"kept"}));
}

TEST_F(DatabaseStoreTest, OutsideEditsAreTakenIn) {
  auto store = makeStore();
  const auto mine = store->save("mine", now() - kHour);
  settle();
  ASSERT_TRUE(mine);

  // An edited body comes in as a revision of origin "ingest".
  QString text = *fileText(kTodayFile);
  writeOutside(kTodayFile, text.replace("mine", "mine, edited elsewhere"));
  reportOutsideChange({kTodayFile});
  EXPECT_EQ(bodies(store->entries()), QStringList({"mine, edited elsewhere"}));
  const QList<Revision> revisions = store->revisions(mine->id);
  ASSERT_FALSE(revisions.isEmpty());
  EXPECT_EQ(revisions.first().origin, "ingest");
  EXPECT_TRUE(store->revisions("no-such-entry").isEmpty());

  // A deleted day file comes back.
  QFile::remove(root_ + '/' + kTodayFile);
  reportOutsideChange({kTodayFile});
  EXPECT_EQ(onDisk(kTodayFile), "mine, edited elsewhere");

  // Another journal's day files are not this store's.
  const QString elsewhere = "Journals/work/2026/03/20260305_log.md";
  writeDay(elsewhere, {{newEntryId(), now(), "work"}});
  reportOutsideChange({elsewhere});
  EXPECT_EQ(stored().size(), 1);
  EXPECT_EQ(fileText(elsewhere).has_value(), true);
}

// The stores of two journals share the mount; each listens to its own folder while it lives.
TEST_F(DatabaseStoreTest, EachJournalsStoreTakesInItsOwnFolderUntilItGoes) {
  const QString workFile = "Journals/work/2026/03/20260305_log.md";
  auto root = makeStore();
  auto work = std::make_unique<NuvraStore>(records_, conflicts_, mount_, kBerlin, "journal-2", "Journals/work/",
                                           services());
  EXPECT_EQ(mount_->changeListenerCount(), 2u);
  writeDay(kTodayFile, {{newEntryId(), now() - kHour, "root words"}});
  reportOutsideChange({kTodayFile});
  writeDay(workFile, {{newEntryId(), now() - kHour, "work words"}});
  reportOutsideChange({workFile});
  EXPECT_EQ(bodies(root->entries()), QStringList{"root words"});
  EXPECT_EQ(bodies(work->entries()), QStringList{"work words"});
  EXPECT_EQ(bodies(stored("journal-2")), QStringList{"work words"});

  work.reset();
  EXPECT_EQ(mount_->changeListenerCount(), 1u);
  writeDay(workFile, {{newEntryId(), now() - kHour, "written after its store went"}});
  reportOutsideChange({workFile, kTodayFile});
  EXPECT_EQ(bodies(stored("journal-2")), QStringList{"work words"});
  EXPECT_EQ(bodies(root->entries()), QStringList{"root words"});
}

TEST_F(DatabaseStoreTest, AnOutsideEditReadsOnlyItsDayFromTheDatabase) {
  constexpr int kDays = 60, kPerDay = 50;
  QList<JournalEntry> edited;
  for (int d = 0; d < kDays; ++d) {
    QList<JournalEntry> day;
    const qint64 start = berlin("2026-01-01T08:00:00") + d * 24 * kHour;
    for (int i = 0; i < kPerDay; ++i) day.prepend({newEntryId(), start + i * 60'000, QString("d%1 e%2").arg(d).arg(i)});
    writeDay(NuvraArchive::dayFilePath(start, kBerlin, "Journal/"), day);
    if (d == kDays / 2) edited = day;
  }
  const auto conflicts = std::make_shared<SpyConflicts>(conflicts_);
  auto store = std::make_unique<NuvraStore>(spy_, conflicts, mount_, kBerlin, kRootJournalId, std::nullopt, services());
  settle();
  ASSERT_EQ(store->entries().size(), kDays * kPerDay);
  const QList<JournalEntry> before = store->entries();
  const QString path = NuvraArchive::dayFilePath(edited.first().createdAt, kBerlin, "Journal/");
  const QString otherDay = "Journal/2026/01/20260102_log.md";
  QFile::remove(root_ + '/' + otherDay);  // gone from the folder, not yet reported: not read here

  QString text = *fileText(path);
  writeOutside(path, text.replace(edited.first().body, "edited elsewhere"));
  edited.first().body = "edited elsewhere";
  spy_->lists = spy_->dayListings = spy_->gets = conflicts->openListings = 0;
  reportOutsideChange({path});

  EXPECT_EQ(spy_->lists, 0);
  EXPECT_EQ(spy_->dayListings, 1);  // for the plan; the day is then read by the ids it names
  EXPECT_EQ(conflicts->openListings, 1);
  EXPECT_EQ(spy_->gets, kPerDay);
  QList<JournalEntry> expected = before;
  expected.removeIf([&](const JournalEntry& e) { return localDate(e.createdAt, kBerlin) == localDate(edited.first().createdAt, kBerlin); });
  expected.append(edited);
  std::stable_sort(expected.begin(), expected.end(), [](const JournalEntry& a, const JournalEntry& b) {
    return a.createdAt > b.createdAt;
  });
  EXPECT_EQ(store->entries(), expected);
  EXPECT_EQ(fileText(otherDay), std::nullopt);
}

// An outside edit replaces its day where it lies; the days the views were given follow it, and a
// journal whose entries are out of order (a save timed before the newest entry) is merged whole.
TEST_F(DatabaseStoreTest, AnOutsideEditReplacesItsDayAndTheDaysFollow) {
  for (const char* day : {"2026-03-02", "2026-03-03", "2026-03-04"}) {
    const qint64 at = berlin(QString("%1T08:00:00").arg(day).toUtf8().constData());
    writeDay(NuvraArchive::dayFilePath(at, kBerlin, "Journal/"),
             {{newEntryId(), at + kHour, QString("late %1").arg(day)}, {newEntryId(), at, QString("early %1").arg(day)}});
  }
  auto store = makeStore();
  const qint64 edited = berlin("2026-03-03T12:00:00");
  const QString path = NuvraArchive::dayFilePath(edited, kBerlin, "Journal/");
  const struct {
    const char* name;
    bool outOfOrder;  // saved first with a time older than every entry
    bool added;       // an entry added beside the edit
  } cases[] = {{"in order, a body edited", false, false},
               {"in order, an entry added", false, true},
               {"out of order, a body edited", true, false},
               {"out of order, an entry added", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.outOfOrder) {
      ASSERT_TRUE(store->save(c.name, berlin("2026-03-01T10:00:00") + (c.added ? kHour : 0)));
      settle();
    }
    (void)store->days(kBerlin, now());  // as a window asks for them
    QList<JournalEntry> day = store->entriesOn(edited, kBerlin);
    if (c.added) day.prepend({newEntryId(), berlin("2026-03-03T20:00:00") + day.size(), "added elsewhere"});
    writeOutside(path, NuvraArchive::serializeDay(day, day.first().createdAt, kBerlin).replace(day.last().body, c.name));
    reportOutsideChange({path});

    QList<JournalEntry> shown = store->entries();
    EXPECT_EQ(shown.size(), stored().size());
    std::stable_sort(shown.begin(), shown.end(), [](const JournalEntry& a, const JournalEntry& b) {
      return a.createdAt > b.createdAt;
    });
    EXPECT_EQ(shown, stored());
    EXPECT_EQ(store->entriesOn(edited, kBerlin).last().body, c.name);
    QList<EntryDay> grouped = NuvraDay::group(store->entries(), kBerlin);
    grouped.prepend({berlin("2026-03-05T00:00:00"), {}});
    EXPECT_EQ(store->days(kBerlin, now()), grouped);
  }
}

TEST_F(DatabaseStoreTest, AFirstMountAppliesTheDaysTogetherAndAFailedBatchHoldsThemAll) {
  QStringList paths;
  for (int d = 0; d < 30; ++d) {
    const qint64 at = berlin("2026-02-01T08:00:00") + d * 24 * kHour;
    paths << NuvraArchive::dayFilePath(at, kBerlin, "Journal/");
    writeDay(paths.last(), {{newEntryId(), at + kHour, QString("b%1").arg(d)}, {newEntryId(), at, QString("a%1").arg(d)}});
  }
  QHash<QString, QString> before;
  for (const QString& path : paths) before.insert(path, *fileText(path));

  spy_->failApply = true;
  auto refused = makeStore(kRootJournalId, spy_);
  EXPECT_EQ(spy_->applies, 1);
  EXPECT_TRUE(stored().isEmpty());
  for (const QString& path : paths) EXPECT_EQ(fileText(path), before.value(path)) << path.toStdString();
  refused.reset();

  spy_->failApply = false;
  spy_->applies = 0;
  auto store = makeStore(kRootJournalId, spy_);
  EXPECT_EQ(spy_->applies, 1);  // 60 items: one transaction
  EXPECT_EQ(stored().size(), 60);
  EXPECT_EQ(store->entries().size(), 60);
}

// A first read holds what it applies open until it commits: a commit that fails takes none of its
// days as read. The window says why, and no day file is written over.
TEST_F(DatabaseStoreTest, AFirstReadWhoseCommitFailsHoldsTheDaysItApplied) {
  QStringList paths;
  for (int d = 0; d < 3; ++d) {
    const qint64 at = berlin("2026-02-01T08:00:00") + d * 24 * kHour;
    paths << NuvraArchive::dayFilePath(at, kBerlin, "Journal/");
    // Another form than the app's: a day taken in is written again in the app's.
    writeOutside(paths.last(), NuvraArchive::serializeDay({{newEntryId(), at, QString("d%1").arg(d)}}, at, kBerlin) +
                                   "\n\n\n");
  }
  QHash<QString, QString> before;
  for (const QString& path : paths) before.insert(path, *fileText(path));

  spy_->failOnce = "endBulk";
  const auto store = makeStore(kRootJournalId, spy_);
  EXPECT_TRUE(spy_->failOnce.empty()) << "no commit of a held transaction";
  for (const QString& path : paths) {
    EXPECT_EQ(fileText(path), before.value(path)) << path.toStdString();
    EXPECT_TRUE(store->problem().contains(path)) << store->problem().toStdString();
  }
  EXPECT_TRUE(store->problem().contains("disk I/O error in endBulk")) << store->problem().toStdString();
}

TEST_F(DatabaseStoreTest, ASaveIntoADayReadFromTheFolderHashesOnlyTheNewEntry) {
  // The read derived the blocks of the day's entries; a save reuses them.
  const struct {
    const char* name;
    bool editedOutside;  // the day was taken in again after an outside edit
  } cases[] = {{"after the first read", false}, {"after an outside edit of the day", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QList<JournalEntry> day;
    for (int i = 0; i < 10; ++i) day.prepend({newEntryId(), berlin("2026-03-05T08:00:00") + i * 60'000, QString("n%1 #tag").arg(i)});
    writeDay(kTodayFile, day);
    auto store = makeStore();
    ASSERT_EQ(store->entries().size(), 10);
    NuvraArchive::Bases bases;  // an edit taken in names the revision it was made from
    if (c.editedOutside) {
      for (const auto& block : ostrel::binding::markdown::parseDayFile(fileText(kTodayFile)->toStdString()).blocks) {
        if (!block.body.starts_with("n3 ")) continue;
        const std::string edited =
            ostrel::binding::markdown::computeRev(*block.id, *block.createdAt, "n3 edited elsewhere");
        bases.insert(QString::fromStdString(*block.id), {edited, *block.rev});
      }
      writeOutside(kTodayFile, fileText(kTodayFile)->replace("n3 #tag", "n3 edited elsewhere"));
      reportOutsideChange({kTodayFile});
      ASSERT_EQ(store->entriesOn(day.first().createdAt, kBerlin)[6].body, "n3 edited elsewhere");
    }
    const qsizetype before = store->blocksDerived();

    const std::optional<JournalEntry> saved = store->save("one more #tag", now());
    settle();
    ASSERT_TRUE(saved);
    EXPECT_EQ(store->blocksDerived(), before + 1);
    EXPECT_EQ(fileText(kTodayFile), NuvraArchive::serializeDay(store->entriesOn(now(), kBerlin), saved->createdAt,
                                                               kBerlin, nullptr, nullptr, &bases));
    store.reset();
    QFile::remove(root_ + '/' + kTodayFile);
    for (const JournalEntry& e : stored()) records_->softDelete(e.id.toStdString(), now(), now());
  }
}

TEST_F(DatabaseStoreTest, EachDayOfABatchTakesTheNextLamportValues) {
  auto store = makeStore();
  writeDay(kTodayFile, {{newEntryId(), berlin("2026-03-05T08:00:00"), "a"}, {newEntryId(), berlin("2026-03-05T09:00:00"), "b"}});
  writeDay(kYesterdayFile,
           {{newEntryId(), berlin("2026-03-04T08:00:00"), "c"}, {newEntryId(), berlin("2026-03-04T09:00:00"), "d"}});
  reportOutsideChange({kTodayFile, kYesterdayFile});
  const auto json = records_->list(R"({"journalId":"root-journal"})");
  const auto parsed = parseWireJson(json);
  ASSERT_TRUE(parsed && parsed->size() == 4);
  std::set<qint64> lamports;
  for (const auto& record : *parsed) lamports.insert(record.at("lamport").get<qint64>());
  const qint64 start = *lamports.begin();
  EXPECT_EQ(lamports, (std::set<qint64>{start, start + 1, start + 2, start + 3}));
  EXPECT_EQ(start, now());
}

TEST_F(DatabaseStoreTest, FilesWithoutARealDateAreLeftAlone) {
  const JournalEntry entry{newEntryId(), berlin("2026-03-02T08:00:00"), "in a file with a bad date"};
  QString badHeader = NuvraArchive::serializeDay({entry}, entry.createdAt, kBerlin);
  badHeader.replace("2026-03-02\n", "2026-02-30\n");
  ASSERT_TRUE(badHeader.contains("2026-02-30"));
  const QString badName = "Journal/2026/13/20261345_log.md";
  QString noHeader = badHeader.mid(badHeader.indexOf("<!--"));
  const std::pair<QString, QString> files[] = {{"Journal/2026/03/20260302_log.md", badHeader}, {badName, noHeader}};
  for (const auto& [path, text] : files) writeOutside(path, text);

  auto store = makeStore();  // a full scan at start
  store->save("today", now());
  settle();
  reportOutsideChange({});
  for (const auto& [path, text] : files) EXPECT_EQ(fileText(path), text) << path.toStdString();
  EXPECT_EQ(bodies(stored()), QStringList({"today"}));
}

// Words put in a day file by hand, with no entry marker before them, are a new entry of that day,
// created when the file last changed if that was on its day, else at the day's start, with every
// word; the file is written back with the entry in a block of its own. Read again as it was, the
// file gives the same entry, not another.
TEST_F(DatabaseStoreTest, ProseInADayFileIsTakenInAsANewEntryOfItsDayWithEveryWord) {
  const QString prose = "Walked by the river.\n\n  Home by six, tired. #walk";
  const JournalEntry kept{newEntryId(), berlin("2026-03-04T08:00:00"), "Written by the app."};
  const QString madeByTheApp = NuvraArchive::serializeDay({kept}, kept.createdAt, kBerlin);
  const qsizetype firstBlock = madeByTheApp.indexOf("<!--");
  const struct {
    const char* name;
    QString path;
    QString text;
    const char* modified;  // the file's last change, local time
    const char* created;   // the entry's creation time, local time
  } cases[] = {
      {"prose alone, changed that day", "Journal/2026/03/20260301_log.md", prose + "\n", "2026-03-01T18:30:00",
       "2026-03-01T18:30:00"},
      {"prose alone, changed on a later day", "Journal/2026/03/20260302_log.md", "\n" + prose + "\n\n",
       "2026-03-05T09:00:00", "2026-03-02T00:00:00"},
      {"prose under the day's front matter", "Journal/2026/03/20260303_log.md",
       "---\ndate: 2026-03-03\n---\n" + prose, "2026-03-03T07:15:00", "2026-03-03T07:15:00"},
      {"prose in CR LF lines under the day's front matter", "Journal/2026/02/20260228_log.md",
       QString("---\ndate: 2026-02-28\n---\n" + prose + "\n").replace("\n", "\r\n"), "2026-02-28T21:00:00",
       "2026-02-28T21:00:00"},
      {"prose before the first entry", kYesterdayFile,
       madeByTheApp.left(firstBlock) + prose + "\n\n" + madeByTheApp.mid(firstBlock), "2026-03-04T07:00:00",
       "2026-03-04T07:00:00"},
  };
  const auto put = [&] {
    for (const auto& c : cases) writeOutside(c.path, c.text, berlin(c.modified));
  };
  put();
  auto store = makeStore();  // a full read at start
  EXPECT_TRUE(store->notTakenIn().isEmpty());
  const QList<JournalEntry> taken = stored();
  ASSERT_EQ(taken.size(), 6);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qint64 created = berlin(c.created);
    QList<JournalEntry> day = taken;
    day.removeIf([&](const JournalEntry& e) { return localDate(e.createdAt, kBerlin) != localDate(created, kBerlin); });
    const auto entry = std::find_if(day.begin(), day.end(), [&](const JournalEntry& e) { return e.body == prose; });
    ASSERT_NE(entry, day.end());
    EXPECT_EQ(entry->createdAt, created);
    EXPECT_TRUE(parseUuid(entry->id));
    // Written back as the app writes a day: the same entries, each in its block.
    QList<JournalEntry> onDisk = NuvraArchive::parseDay(fileText(c.path).value_or(""));
    const auto byTime = [](const JournalEntry& a, const JournalEntry& b) { return a.createdAt > b.createdAt; };
    std::sort(onDisk.begin(), onDisk.end(), byTime);
    std::sort(day.begin(), day.end(), byTime);
    EXPECT_EQ(onDisk, day);
  }

  // The same files again, as another program might put them back: nothing more is made.
  put();
  reportOutsideChange({});
  EXPECT_EQ(stored(), taken);
}

// Words the reader would not keep whole in the new entry (a front matter of keys the app does not
// write, or one of the words' own) leave the file as it is, listed as not taken in.
TEST_F(DatabaseStoreTest, ProseTheEntryCouldNotKeepWholeIsLeftAsItIs) {
  const QString files[] = {"---\nmood: quiet\n---\nWords under a day front matter of my own.\n",
                           "---\ndate: 2026-03-02\n---\n---\nmood: quiet\n---\nWords under a front matter.\n",
                           "---\nDear diary,\n---\nthe words between the lines would be lost.\n"};
  for (int i = 0; i < 3; ++i) writeOutside(QString("Journal/2026/03/2026030%1_log.md").arg(i + 1), files[i]);
  auto store = makeStore();
  for (int i = 0; i < 3; ++i) {
    const QString path = QString("Journal/2026/03/2026030%1_log.md").arg(i + 1);
    EXPECT_EQ(fileText(path), files[i]);
    EXPECT_TRUE(store->notTakenIn().contains(NotTakenIn{path, "It holds text outside its entries."}))
        << path.toStdString();
  }
  EXPECT_TRUE(stored().isEmpty());
}

// An editor that loaded a day file of prose before the app wrote it back in its block saves its
// buffer again, each time with a line added: each save is an edit of the entry taken from the
// prose, not another entry of the same paragraphs, also when read at the next start. Where the
// database's text changed meanwhile, the save is a conflict.
TEST_F(DatabaseStoreTest, AnEditorsStaleBufferOfProseEditsTheEntryTakenFromIt) {
  QString buffer = "First paragraph.\n\nSecond paragraph. #walk\n";
  writeOutside(kYesterdayFile, buffer, berlin("2026-03-04T18:00:00"));
  auto store = makeStore();
  ASSERT_EQ(stored().size(), 1);
  const JournalEntry taken = stored().first();
  ASSERT_TRUE(fileText(kYesterdayFile)->startsWith("---\nnuvra_archive"));  // written back in its block
  const auto expectOneEntry = [&](const QString& body) {
    const QList<JournalEntry> now = stored();
    ASSERT_EQ(now.size(), 1);
    EXPECT_EQ(now.first().id, taken.id);
    EXPECT_EQ(now.first().createdAt, taken.createdAt);
    EXPECT_EQ(now.first().body, body);
  };
  for (const char* line : {"A third line.", "A fourth line."}) {
    SCOPED_TRACE(line);
    buffer += QString("\n") + line + "\n";
    writeOutside(kYesterdayFile, buffer);
    reportOutsideChange({kYesterdayFile});
    expectOneEntry(buffer.trimmed());
    EXPECT_EQ(onDisk(kYesterdayFile), buffer.trimmed());
    EXPECT_TRUE(store->openConflicts().isEmpty());
  }
  store.reset();
  buffer += "\nSaved while the app was closed.\n";
  writeOutside(kYesterdayFile, buffer);
  store = makeStore();
  expectOneEntry(buffer.trimmed());
  EXPECT_EQ(store->revisions(taken.id).size(), 4);

  ostrel::binding::store::SqliteDb::open(dbPath_.toStdString())
      ->allJson("UPDATE documents SET body = 'changed by a script' WHERE id = ?",
                "[\"" + taken.id.toStdString() + "\"]");
  buffer += "\nOne line more.\n";
  writeOutside(kYesterdayFile, buffer);
  reportOutsideChange({kYesterdayFile});
  expectOneEntry("changed by a script");
  ASSERT_EQ(store->openConflicts().size(), 1);
  EXPECT_EQ(store->openConflicts().first().documentId, taken.id);
}

// A day file outside the journal's folders by year and month (the flat layout other programs keep,
// or a folder of the user's own) is taken in and moved to its day's place: one file a day, so an
// outside edit of that file stands through a restart, and no stale copy brings old words back or
// opens a conflict.
TEST_F(DatabaseStoreTest, ADayFileOutsideTheLayoutIsMovedToItsDaysPlaceOnceTakenIn) {
  const JournalEntry kept{newEntryId(), berlin("2026-03-02T09:00:00"), "Written by another app."};
  const struct {
    const char* name;
    QString path;
    QString text;
    QString body;
    QString placed;
  } cases[] = {
      {"prose, in the flat layout", "Journal/20260301_log.md", "Walked by the river.\n", "Walked by the river.",
       "Journal/2026/03/20260301_log.md"},
      {"entries, in a folder of their own", "Journal/kept/20260302_log.md",
       NuvraArchive::serializeDay({kept}, kept.createdAt, kBerlin), kept.body, "Journal/2026/03/20260302_log.md"},
  };
  for (const auto& c : cases) writeOutside(c.path, c.text, berlin("2026-03-02T18:00:00"));
  auto store = makeStore();
  const auto expectEachOnce = [&](const QString& suffix) {
    const QList<JournalEntry> now = stored();
    ASSERT_EQ(now.size(), 2);
    EXPECT_EQ(idsInFiles(), (QHash<QString, int>{{now[0].id, 1}, {now[1].id, 1}}));
    EXPECT_TRUE(store->openConflicts().isEmpty());
    EXPECT_TRUE(store->notTakenIn().isEmpty());
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_FALSE(fileText(c.path).has_value());
      EXPECT_EQ(onDisk(c.placed), c.body + suffix);
      EXPECT_EQ(inDatabase(c.body + suffix), 1);
    }
  };
  expectEachOnce("");

  // Edited in its place from outside, as `sed -i` does, then read again at the next start.
  for (const auto& c : cases) writeOutside(c.placed, fileText(c.placed)->replace(c.body, c.body + " Edited."));
  reportOutsideChange({cases[0].placed, cases[1].placed});
  store.reset();
  store = makeStore();
  expectEachOnce(" Edited.");
}

// While the day's place holds a file, one of the same day outside the layout is a second version of
// the day (an older copy of its entries, or words kept by hand): it is left as it is and listed with
// why, never read, through an outside edit of the day's own file and a restart.
TEST_F(DatabaseStoreTest, ADayFileOutsideTheLayoutBesideTheDaysOwnIsLeftAloneAndListed) {
  const JournalEntry first{newEntryId(), berlin("2026-03-01T09:00:00"), "First words."};
  const JournalEntry second{newEntryId(), berlin("2026-03-02T09:00:00"), "Kept in its place."};
  JournalEntry edited = first;
  edited.body = "Second words.";
  const struct {
    const char* name;
    QString path;
    QString text;
    QString placed;
    JournalEntry inPlace;
  } cases[] = {
      {"an older copy of the day's entry", "Journal/20260301_log.md",
       NuvraArchive::serializeDay({first}, first.createdAt, kBerlin), "Journal/2026/03/20260301_log.md", edited},
      {"words kept by hand", "Journal/20260302_log.md", "Words kept by hand.\n", "Journal/2026/03/20260302_log.md",
       second},
  };
  for (const auto& c : cases) {
    writeOutside(c.path, c.text);
    writeDay(c.placed, {c.inPlace});
  }
  auto store = makeStore();
  const auto expectLeftAlone = [&](const QString& firstBody) {
    EXPECT_EQ(bodies(stored()), QStringList({"Kept in its place.", firstBody}));
    EXPECT_TRUE(store->openConflicts().isEmpty());
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(fileText(c.path), c.text);
      const auto listed = std::find_if(store->notTakenIn().begin(), store->notTakenIn().end(),
                                       [&](const NotTakenIn& file) { return file.path == c.path; });
      ASSERT_NE(listed, store->notTakenIn().end());
      EXPECT_TRUE(listed->reason.contains(c.placed)) << listed->reason.toStdString();
      EXPECT_EQ(NuvraArchive::parseDay(fileText(c.placed).value_or("")).size(), 1);
    }
  };
  expectLeftAlone("Second words.");

  writeOutside(cases[0].placed, fileText(cases[0].placed)->replace("Second words.", "Third words."));
  reportOutsideChange({cases[0].placed});
  store.reset();
  store = makeStore();
  expectLeftAlone("Third words.");
}

// A move into the layout stops where a step fails, and no word is lost. While the day's place
// cannot be looked at or written, the file outside stays as it is and is moved by a later read; once
// the day's own file stands, one outside that could not be removed stays beside it, listed, and its
// words are held once.
TEST_F(DatabaseStoreTest, AMoveIntoTheLayoutThatFailsLosesNoWord) {
  const struct {
    const char* name;
    const char* call;  // fails on `failsOn`
    QString path;
    QString failsOn;
    QString body;
    QString placed;
  } cases[] = {
      {"the day's place not looked at", "size", "Journal/20260301_log.md", "Journal/2026/03/20260301_log.md",
       "First day.", "Journal/2026/03/20260301_log.md"},
      {"the day's file not written", "write", "Journal/20260302_log.md", "Journal/2026/03/20260302_log.md",
       "Second day.", "Journal/2026/03/20260302_log.md"},
      {"the file outside not removed", "remove", "Journal/20260303_log.md", "Journal/20260303_log.md", "Third day.",
       "Journal/2026/03/20260303_log.md"},
  };
  for (const auto& c : cases) writeOutside(c.path, c.body + "\n");
  fileFault_ = [&](const char* call, const QString& path) {
    for (const auto& c : cases) {
      if (call == std::string_view(c.call) && path == c.failsOn) return EACCES;
    }
    return 0;
  };
  auto store = makeStore();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fileText(c.path), c.body + "\n");
    EXPECT_EQ(onDisk(c.placed), c.path == c.failsOn ? c.body : QString());
  }
  EXPECT_EQ(bodies(stored()), QStringList({"Third day.", "Second day."}));

  fileFault_ = nullptr;
  store.reset();
  store = makeStore();
  EXPECT_EQ(bodies(stored()), QStringList({"Third day.", "Second day.", "First day."}));
  const QList<JournalEntry> held = stored();
  EXPECT_EQ(idsInFiles(), (QHash<QString, int>{{held[0].id, 1}, {held[1].id, 1}, {held[2].id, 1}}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(onDisk(c.placed), c.body);
    EXPECT_EQ(fileText(c.path).has_value(), c.path == c.failsOn);
  }
  ASSERT_EQ(store->notTakenIn().size(), 1);
  EXPECT_EQ(store->notTakenIn().first().path, cases[2].path);
}

TEST_F(DatabaseStoreTest, AnEntrySavedWhileAnIngestRunsIsKept) {
  auto store = makeStore();
  store->save("first", now() - kHour);
  settle();
  writeDay(kYesterdayFile, {{newEntryId(), berlin("2026-03-04T08:00:00"), "outside"}});
  reportOutsideChange({kYesterdayFile}, false);  // read and reconciled, not yet applied
  store->save("during the ingest", now());
  settle();
  QCoreApplication::processEvents();
  EXPECT_EQ(bodies(store->entries()), QStringList({"during the ingest", "first", "outside"}));
  EXPECT_EQ(onDisk(kTodayFile).split('|').size(), 2);
}

TEST_F(DatabaseStoreTest, AStoreLoadingInTheBackgroundKeepsWhatIsSavedMeanwhile) {
  const JournalEntry known{newEntryId(), berlin("2026-03-04T08:00:00"), "known"};
  records_->createInJournal("known", known.id.toStdString(), known.createdAt, now(), std::nullopt, std::nullopt);
  writeDay(kTodayFile, {{newEntryId(), berlin("2026-03-05T08:00:00"), "outside today"}});
  const QString outsideText = *fileText(kTodayFile);
  NuvraStoreServices background = services();
  const auto makeBackgroundStore = [&] {
    return std::make_unique<NuvraStore>(records_, conflicts_, mount_, kBerlin, kRootJournalId, std::nullopt,
                                        background);
  };

  // Released before its queue ran: nothing is listed, read or written.
  makeBackgroundStore().reset();
  events_->runPending();
  QCoreApplication::processEvents();
  EXPECT_EQ(bodies(stored()), QStringList({"known"}));
  EXPECT_EQ(fileText(kTodayFile), outsideText);

  auto store = makeBackgroundStore();
  EXPECT_TRUE(store->entries().isEmpty()) << "nothing is listed on the main thread";
  EXPECT_TRUE(store->readingFolder());
  // Saved before anything was loaded: recorded behind the window, but no day file is written from
  // a partial list.
  store->save("mine", now());
  EXPECT_EQ(fileText(kTodayFile), outsideText);
  EXPECT_EQ(fileText(kYesterdayFile), std::nullopt);

  events_->runPending();
  events_->runPending();
  QCoreApplication::processEvents();
  EXPECT_FALSE(store->readingFolder());
  EXPECT_EQ(bodies(store->entries()), QStringList({"mine", "outside today", "known"}));
  EXPECT_EQ(bodies(stored()), QStringList({"mine", "outside today", "known"}));
  EXPECT_EQ(onDisk(kTodayFile), "outside today|mine");  // a day file runs oldest first
  EXPECT_EQ(onDisk(kYesterdayFile), "known");  // the full scan wrote the day the folder lacked
}

TEST_F(DatabaseStoreTest, TheEntriesAStoreBehindTheWindowStopsShowingAreFreedOnItsQueue) {
  // The engine's thread built them: freed on the main thread, a large journal's lists make the
  // window wait on the allocator, once an entry.
  writeDay(kTodayFile, {{newEntryId(), berlin("2026-03-05T08:00:00"), "outside today"}});
  NuvraStoreServices background = services();
  auto store = std::make_unique<NuvraStore>(records_, conflicts_, mount_, kBerlin, kRootJournalId, std::nullopt,
                                            background);
  events_->runPending();
  QCoreApplication::processEvents();
  ASSERT_FALSE(store->readingFolder());
  // A day's list, as the engine published it.
  const QList<JournalEntry> shown = store->entriesOn(now(), kBerlin);
  ASSERT_EQ(shown.size(), 1);

  store->save("next", now());
  events_->runPending();
  QCoreApplication::processEvents();
  ASSERT_EQ(bodies(store->entries()), QStringList({"next", "outside today"}));
  EXPECT_FALSE(shown.isDetached()) << "the list no longer shown waits for the queue";
  events_->runPending();
  EXPECT_TRUE(shown.isDetached());
}

TEST_F(DatabaseStoreTest, AFirstReadTellsHowFarItHasComeAndShowsTheEntriesReadSoFar) {
  // Five days of one entry each, read behind the window, its clock standing still. The window hears
  // of the read's start and of its end, not once a file (a window closed meanwhile would otherwise
  // work through every report before quitting).
  constexpr int kFiles = 5;
  for (int i = 0; i < kFiles; ++i) {
    const qint64 at = berlin("2026-03-01T09:00:00") + i * 24 * kHour;
    const QString path = NuvraArchive::dayFilePath(at, kBerlin, "Journal/");
    writeDay(path, {{newEntryId(), at, QString("day %1").arg(i)}});
  }
  writeOutside("Notes/elsewhere.md", "not a day file\n");
  NuvraStoreServices background = services();
  auto store = std::make_unique<NuvraStore>(records_, conflicts_, mount_, kBerlin, kRootJournalId, std::nullopt,
                                            background);
  EXPECT_TRUE(store->readingFolder());
  EXPECT_EQ(store->readProgress(), ReadProgress{});

  struct Step {
    bool reading;
    ReadProgress progress;
    qsizetype shown;
  };
  std::vector<Step> steps;
  std::optional<JournalEntry> meanwhile;
  QObject::connect(store.get(), &NuvraStore::readingChanged, [&] {
    steps.push_back({store->readingFolder(), store->readProgress(), store->entries().size()});
    if (store->readingFolder() && !meanwhile) {
      // A save while the read goes on shows at once, pending: it is recorded behind the window.
      meanwhile = store->save("meanwhile", now());
      ASSERT_TRUE(meanwhile);
      EXPECT_EQ(onDisk(kTodayFile), "day 4") << "the day files are left to the read until it is applied";
      EXPECT_EQ(store->entries().first(), *meanwhile);
      EXPECT_EQ(store->pendingIds(), QSet<QString>{meanwhile->id});
      EXPECT_FALSE(stored().contains(*meanwhile));
    }
  });
  events_->runPending();
  QCoreApplication::processEvents();
  events_->runPending();
  QCoreApplication::processEvents();
  EXPECT_TRUE(store->pendingIds().isEmpty());

  ASSERT_EQ(steps.size(), 3u);  // none of 5 read yet, all 5 with their entries, then done
  EXPECT_TRUE(steps[0].reading);
  EXPECT_EQ(steps[0].progress, (ReadProgress{0, kFiles}));
  EXPECT_EQ(steps[0].shown, 0);
  EXPECT_EQ(steps[1].progress, (ReadProgress{kFiles, kFiles}));
  EXPECT_EQ(steps[1].shown, kFiles + 1);  // and the save made meanwhile, pending
  EXPECT_FALSE(steps.back().reading);
  EXPECT_FALSE(store->readingFolder());
  EXPECT_EQ(store->entries().size(), kFiles + 1);
  EXPECT_EQ(stored().size(), kFiles + 1);
  EXPECT_EQ(onDisk(kTodayFile), "day 4|meanwhile");
}

// A first read commits the days read between two reports to the window together, not a file at a time:
// its first days soon, then, with no event of the window waiting, as seldom as once a second.
TEST_F(DatabaseStoreTest, AFirstReadCommitsTheDaysReadBetweenTwoReportsAtOnce) {
  constexpr int kFiles = 6;
  const struct {
    qint64 msPerFile;  // how far the clock goes on while a file is read
    int commits;
  } cases[] = {{0, 1}, {50, 2}, {1000, kFiles}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.msPerFile);
    ASSERT_TRUE(QDir(root_ + "/Journal").removeRecursively());
    for (const JournalEntry& e : stored()) records_->softDelete(e.id.toStdString(), now(), now());
    for (int i = 0; i < kFiles; ++i) {
      const qint64 at = berlin("2026-02-20T09:00:00") + i * 24 * kHour;
      writeDay(NuvraArchive::dayFilePath(at, kBerlin, "Journal/"), {{newEntryId(), at, QString("day %1").arg(i)}});
    }
    spy_->applies = 0;
    spy_->beforeDayListing = [&] { timers_.advance(c.msPerFile); };
    const auto store = spiedStore();
    events_->runPending();
    QCoreApplication::processEvents();
    ASSERT_FALSE(store->readingFolder());
    EXPECT_EQ(store->entries().size(), kFiles);
    EXPECT_EQ(spy_->applies, c.commits);
  }
}

// A first read sizes its commits by the time they took before: once it knows the pace, no slice
// (its files read and committed) holds what is queued meanwhile much longer than a file's read and
// a second, whatever a commit costs.
TEST_F(DatabaseStoreTest, AFirstReadSizesItsCommitsByTheirPace) {
  constexpr int kFiles = 24;
  constexpr qint64 kReadMs = 100;
  constexpr qint64 kItemsPerFile = 1;  // a day file of one new entry
  for (const qint64 commitMsPerItem : {5, 20, 60}) {
    SCOPED_TRACE(commitMsPerItem);
    ASSERT_TRUE(QDir(root_ + "/Journal").removeRecursively());
    for (const JournalEntry& e : stored()) records_->softDelete(e.id.toStdString(), now(), now());
    for (int i = 0; i < kFiles; ++i) {
      const qint64 at = berlin("2026-01-20T09:00:00") + i * 24 * kHour;
      writeDay(NuvraArchive::dayFilePath(at, kBerlin, "Journal/"), {{newEntryId(), at, QString("day %1").arg(i)}});
    }
    std::vector<qint64> slices;  // from the end of one commit to the end of the next
    std::vector<qint64> commits;
    qint64 lastEnd = now();
    spy_->beforeDayListing = [&] { timers_.advance(kReadMs); };
    spy_->beforeApply = [&](size_t items) {
      commits.push_back(static_cast<qint64>(items) * commitMsPerItem);
      timers_.advance(commits.back());
      slices.push_back(now() - std::exchange(lastEnd, now()));
    };
    const auto store = spiedStore();
    events_->runPending();
    QCoreApplication::processEvents();
    spy_->beforeApply = nullptr;
    spy_->beforeDayListing = nullptr;
    ASSERT_FALSE(store->readingFolder());
    EXPECT_EQ(store->entries().size(), kFiles);
    ASSERT_GE(slices.size(), 3u);
    // The first commit sets the pace, the last may be cut short by the end of the folder.
    for (size_t i = 1; i + 1 < slices.size(); ++i) EXPECT_LE(slices[i], 1000 + kReadMs + commitMsPerItem) << i;
    // A save that comes as a slice ends waits for its commit: never much more than 80 ms of it.
    for (size_t i = 1; i < commits.size(); ++i) EXPECT_LE(commits[i], 80 + kItemsPerFile * commitMsPerItem) << i;
  }
}

// Before its first commit a first read knows neither pace: a save coming then waits for a part of
// a few hundred items and its commit, not for every file read ahead in the first slice.
TEST_F(DatabaseStoreTest, AFirstReadCommitsASmallPartBeforeItKnowsItsPace) {
  constexpr int kFiles = 40;
  constexpr int kPerFile = 20;
  for (int i = 0; i < kFiles; ++i) {
    const qint64 at = berlin("2026-01-01T09:00:00") + i * 24 * kHour;
    QList<JournalEntry> day;
    for (int j = 0; j < kPerFile; ++j) day.append({newEntryId(), at + j * 60'000, QString("day %1 #%2").arg(i).arg(j)});
    writeDay(NuvraArchive::dayFilePath(at, kBerlin, "Journal/"), day);
  }
  size_t beforeFirstCommit = 0;  // items applied before the first commit; the clock stands still
  spy_->beforeApply = [&](size_t items) {
    if (spy_->bulkEnds == 0) beforeFirstCommit += items;
  };
  const auto store = spiedStore();
  events_->runPending();
  QCoreApplication::processEvents();
  spy_->beforeApply = nullptr;
  ASSERT_FALSE(store->readingFolder());
  EXPECT_EQ(store->entries().size(), kFiles * kPerFile);
  EXPECT_GT(beforeFirstCommit, 0u);
  EXPECT_LE(beforeFirstCommit, Pacing::kPlanPart + kPerFile);
}

// An ingest of many changed day files (a checkout of an older folder) takes turns with the window:
// a save made while it runs is written between two of its slices, not once every file is taken in.
TEST_F(DatabaseStoreTest, ASaveDuringALargeIngestIsWrittenBetweenTwoOfItsSlices) {
  constexpr int kFiles = 40;
  QStringList paths;
  const auto store = readThenEditedOutside(kFiles, paths);
  int listed = 0;
  std::optional<int> writtenAt;  // how many files were listed when the save's day file held it
  std::optional<JournalEntry> saved;
  spy_->beforeDayListing = [&] {
    ++listed;
    timers_.advance(10);  // each file takes a while: a slice holds a few
    if (listed == 1) saved = store->save("meanwhile", now());
    if (!writtenAt && onDisk(kTodayFile) == "meanwhile") writtenAt = listed;
  };
  reportOutsideChange(paths);
  events_->runPending();
  QCoreApplication::processEvents();
  spy_->beforeDayListing = nullptr;
  ASSERT_TRUE(saved);
  ASSERT_TRUE(writtenAt) << "written only once the ingest was done";
  EXPECT_LE(*writtenAt, 8);
  EXPECT_EQ(onDisk(kTodayFile), "meanwhile");
  EXPECT_TRUE(stored().contains(*saved));
  QStringList edited;
  for (const JournalEntry& e : stored()) {
    if (e.body.startsWith("edited")) edited.append(e.body);
  }
  EXPECT_EQ(edited.size(), kFiles);
  EXPECT_TRUE(store->openConflicts().isEmpty());
}

// A save made during bulk work ends the slice under way: it waits for the file at hand, not for the
// slice's budget, and a save made as the last file is read is written before the journal is listed.
TEST_F(DatabaseStoreTest, ASaveDuringBulkWorkWaitsForTheFileAtHandOnly) {
  constexpr int kFiles = 40;
  const struct {
    const char* name;
    bool firstRead;  // else an ingest of every file, changed outside
    int saveAt;      // the listing of one day's documents during which the save is made
    int writtenBy;   // the listing by which its day file holds it, at the latest
  } cases[] = {
      {"first read, first file", true, 1, 3},
      {"first read, last file", true, kFiles, kFiles + 2},  // its own day's listing, then the journal's
      {"large ingest, first file", false, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(QDir(root_ + "/Journal").removeRecursively());
    for (const JournalEntry& e : stored()) records_->softDelete(e.id.toStdString(), now(), now());
    const QStringList paths = writeDaysOutside(kFiles);
    std::unique_ptr<NuvraStore> store;
    if (!c.firstRead) {
      store = spiedStore();
      events_->runPending();
      QCoreApplication::processEvents();
      editDaysOutside(paths);
    }
    const QString words = QString("meanwhile %1").arg(c.name);
    int listed = 0;
    std::optional<int> writtenAt;
    spy_->beforeDayListing = [&] {
      if (spy_->lists == 0) return;  // the newest days listed ahead of the read
      ++listed;
      timers_.advance(5);  // each file takes a while: a slice's budget holds many
      if (listed == c.saveAt) store->save(words, now());
      if (!writtenAt && onDisk(kTodayFile).contains(words)) writtenAt = listed;
    };
    if (c.firstRead) {
      store = spiedStore();
    } else {
      reportOutsideChange(paths);
    }
    events_->runPending();
    QCoreApplication::processEvents();
    spy_->beforeDayListing = nullptr;
    ASSERT_TRUE(writtenAt) << "written only once the bulk work was done";
    EXPECT_LE(*writtenAt, c.writtenBy);
    EXPECT_FALSE(store->readingFolder());
    EXPECT_TRUE(bodies(stored()).contains(words));
    EXPECT_EQ(stored().size(), kFiles + 1);
  }
}

// A save made while a first read lists the folder's files is taken as the listing ends: it waits
// for no file of the read, and a first read ends with its commits copied back into the database file.
TEST_F(DatabaseStoreTest, ASaveDuringTheFirstReadsListingWaitsForNoFile) {
  constexpr int kFiles = 20;
  writeDaysOutside(kFiles);
  std::unique_ptr<NuvraStore> store;
  std::optional<JournalEntry> saved;
  fileFault_ = [&](const char* call, const QString&) {
    if (std::string_view(call) == "list" && !saved) saved = store->save("meanwhile", now());
    return 0;
  };
  int listed = 0;
  std::optional<int> writtenAt;  // the day listing by which the save's day file held it
  spy_->beforeDayListing = [&] {
    if (spy_->lists == 0) return;  // the newest days listed ahead of the read
    ++listed;
    if (!writtenAt && onDisk(kTodayFile) == "meanwhile") writtenAt = listed;
  };
  store = spiedStore();
  settle();
  fileFault_ = nullptr;
  spy_->beforeDayListing = nullptr;
  ASSERT_TRUE(saved);
  ASSERT_TRUE(writtenAt) << "written only once the read was done";
  EXPECT_EQ(*writtenAt, 2);  // its own day's listing, then the read's first file
  EXPECT_EQ(stored().size(), kFiles + 1);
  QThreadPool::globalInstance()->waitForDone();  // the copy runs beside the queue
  EXPECT_GE(spy_->checkpoints, 1);
}

// The first read's commits are copied back into the database file beside the journal's queue: a
// save made while a copy is under way is in its day file before the copy ends.
TEST_F(DatabaseStoreTest, ASaveWaitsForNoCopyOfTheLog) {
  writeDaysOutside(3);
  std::atomic<bool> copying = false, released = false, heldMeanwhile = false;
  spy_->beforeCheckpoint = [&] {
    copying = true;
    for (int i = 0; i < 300 && !released; ++i) QThread::msleep(10);
    heldMeanwhile = heldMeanwhile || onDisk(kTodayFile) == "meanwhile";
  };
  const auto store = spiedStore();
  for (int i = 0; i < 3000 && !copying; ++i) {
    QCoreApplication::processEvents();
    if (!events_->runPending()) QThread::msleep(1);
  }
  ASSERT_TRUE(copying) << "no copy of the log after the first read";
  ASSERT_TRUE(store->save("meanwhile", now()));
  settle();
  released = true;
  QThreadPool::globalInstance()->waitForDone();
  spy_->beforeCheckpoint = nullptr;
  EXPECT_TRUE(heldMeanwhile) << "the save waited for the copy";
  EXPECT_EQ(onDisk(kTodayFile), "meanwhile");
}

// The end of a first read (the listing of what the database then holds, the rewrites) runs in
// slices too: a save or an outside edit made as it begins waits for a slice, not for the listing
// of the whole journal, and the day it changed is shown as the database holds it once the read is
// applied: nothing lost, doubled or turned into a conflict.
TEST_F(DatabaseStoreTest, AnEventAtTheEndOfAFirstReadWaitsForASliceOnly) {
  constexpr int kFiles = 200;
  constexpr qint64 kJournalListingMs = 400;  // the whole journal's documents, listed at once
  const struct {
    const char* name;
    bool save;  // else an outside edit of the newest day
  } cases[] = {{"save", true}, {"outside edit", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(QDir(root_ + "/Journal").removeRecursively());
    for (const JournalEntry& e : stored()) records_->softDelete(e.id.toStdString(), now(), now());
    const QStringList paths = writeDaysOutside(kFiles);
    const QString path = c.save ? kTodayFile : paths.last();
    const QString words = QString("meanwhile %1").arg(c.name);
    const auto store = spiedStore();
    int listed = 0;
    std::optional<qint64> since, waited;
    const auto holds = [&] {
      return onDisk(path).contains(words) && bodies(stored()).count(words) == 1;
    };
    spy_->beforeDayListing = [&] {
      if (spy_->lists == 0) return;  // the newest days listed ahead of the read
      timers_.advance(10);
      if (++listed == kFiles + 1) {  // the first listing after the files': the end's
        since = now();
        if (c.save) {
          store->save(words, now());
        } else {
          writeOutside(path, fileText(path)->replace(QString("day %1").arg(kFiles - 1), words));
          store->takeOutsideChanges({path});
        }
      }
      if (since && !waited && holds()) waited = now() - *since;
    };
    spy_->beforeJournalListing = [&] { timers_.advance(kJournalListingMs); };
    events_->runPending();
    QCoreApplication::processEvents();
    spy_->beforeDayListing = nullptr;
    spy_->beforeJournalListing = nullptr;
    ASSERT_TRUE(since);
    ASSERT_TRUE(waited) << "taken only once the read was done";
    EXPECT_LT(*waited, 150);
    EXPECT_FALSE(store->readingFolder());
    EXPECT_TRUE(holds());
    EXPECT_EQ(bodies(store->entries()).count(words), 1);
    EXPECT_EQ(store->entries().size(), kFiles + (c.save ? 1 : 0));
    EXPECT_EQ(stored().size(), kFiles + (c.save ? 1 : 0));
    EXPECT_TRUE(store->openConflicts().isEmpty());
  }
}

// Likewise the end of a large ingest (the days read listed again, entry by entry, and written).
TEST_F(DatabaseStoreTest, ASaveAtTheEndOfALargeIngestWaitsForASliceOnly) {
  constexpr int kFiles = 200;
  QStringList paths;
  const auto store = readThenEditedOutside(kFiles, paths);
  const int listedBefore = spy_->dayListings;
  std::optional<qint64> since, waited;
  spy_->beforeGet = [&] {
    if (spy_->dayListings - listedBefore < kFiles) return;  // the files' own listings first
    timers_.advance(2);  // each entry read by its id takes a while
    if (!since) {
      since = now();
      store->save("meanwhile", now());
    }
    if (!waited && onDisk(kTodayFile).contains("meanwhile")) waited = now() - *since;
  };
  reportOutsideChange(paths);
  events_->runPending();
  QCoreApplication::processEvents();
  spy_->beforeGet = nullptr;
  ASSERT_TRUE(since);
  ASSERT_TRUE(waited) << "written only once the ingest was done";
  EXPECT_LT(*waited, 150);
  EXPECT_EQ(bodies(store->entries()).count("meanwhile"), 1);
  EXPECT_EQ(bodies(stored()).count("meanwhile"), 1);
  EXPECT_EQ(stored().size(), kFiles + 1);
  EXPECT_TRUE(store->openConflicts().isEmpty());
}

// A switch to another journal while a large folder is first read: the other journal's store starts
// and takes in its folder between two slices of the read, not once it is done.
TEST_F(DatabaseStoreTest, AJournalSwitchDuringAFirstReadIsTakenBetweenTwoOfItsSlices) {
  writeDaysOutside(40);
  writeDay("Journals/work/2026/03/20260305_log.md", {{newEntryId(), now() - kHour, "work words"}});
  const auto root = spiedStore();
  std::unique_ptr<NuvraStore> work;
  int listed = 0;
  std::optional<int> switchedAt;  // how many files of the root journal were listed when the work folder was in
  constexpr int kSwitchAt = 10;   // past the read's first, short slice
  spy_->beforeDayListing = [&] {
    if (spy_->lists == 0) return;  // the newest days listed ahead of the read
    ++listed;
    timers_.advance(10);  // each file takes a while: a slice holds a few
    if (listed == kSwitchAt) {
      root->retire();
      NuvraStoreServices background = services();
      work = std::make_unique<NuvraStore>(records_, conflicts_, mount_, kBerlin, "journal-2", "Journals/work/",
                                          background);
    }
    if (!switchedAt && bodies(stored("journal-2")) == QStringList{"work words"}) switchedAt = listed;
  };
  events_->runPending();
  QCoreApplication::processEvents();
  spy_->beforeDayListing = nullptr;
  ASSERT_TRUE(work);
  ASSERT_TRUE(switchedAt) << "taken only once the read was done";
  EXPECT_LE(*switchedAt, kSwitchAt + 2);
  EXPECT_FALSE(work->readingFolder());
  EXPECT_EQ(bodies(work->entries()), QStringList{"work words"});
  EXPECT_TRUE(root->entries().isEmpty());
}

// The day files a first read finds holding their entries in another form are rewritten once the
// window shows the read, each only while it holds what the read found: another program's save made
// meanwhile stands. A day the folder lacks is written before the read shows.
TEST_F(DatabaseStoreTest, AFirstReadRewritesItsDaysBehindTheWindowAndNeverOverAnEditMadeMeanwhile) {
  for (const bool editedMeanwhile : {false, true}) {
    SCOPED_TRACE(editedMeanwhile);
    QFile::remove(root_ + '/' + kTodayFile);
    const JournalEntry dbOnly{newEntryId(), berlin("2026-03-05T08:00:00"), "only in the database"};
    records_->createInJournal(dbOnly.body.toStdString(), dbOnly.id.toStdString(), dbOnly.createdAt, now(), std::nullopt, std::nullopt);
    QString todayWhenShown;
    const JournalEntry entry{newEntryId(), berlin("2026-03-04T08:00:00"), "read"};
    const QString normal = NuvraArchive::serializeDay({entry}, entry.createdAt, kBerlin);
    const QString outside = normal + "\n\n";  // the same entry, spaced by hand
    const QString edited = NuvraArchive::serializeDay({entry, {newEntryId(), entry.createdAt - kHour, "theirs"}},
                                                      entry.createdAt, kBerlin);
    writeOutside(kYesterdayFile, outside);
    std::optional<QString> whenShown;
    bool posted = false;
    spy_->beforeJournalListing = spy_->beforeCount = [&] {
      // The read's last step: this runs on the journal's queue once the read is shown, before what
      // the read leaves behind it; the file is read again after the edit.
      if (std::exchange(posted, true)) return;
      events_->post([&] {
        whenShown = fileText(kYesterdayFile);
        todayWhenShown = onDisk(kTodayFile);
        if (editedMeanwhile) writeOutside(kYesterdayFile, edited);
      });
    };
    const auto store = spiedStore();
    events_->runPending();
    QCoreApplication::processEvents();
    ASSERT_FALSE(store->readingFolder());
    EXPECT_EQ(whenShown, outside) << "not rewritten before the read is shown";
    EXPECT_EQ(todayWhenShown, "only in the database");
    EXPECT_EQ(fileText(kYesterdayFile), editedMeanwhile ? edited : normal);
    spy_->beforeJournalListing = spy_->beforeCount = nullptr;
    for (const JournalEntry& e : {entry, dbOnly}) records_->softDelete(e.id.toStdString(), now(), now());
  }
}

// The saves an earlier run kept and never reported stored (it was killed) are saved once at the next
// start: one the database holds, or its day file, is not doubled; one of another journal waits for
// that journal's store.
TEST_F(DatabaseStoreTest, SavesKeptByAKilledRunAreSavedOnceAtTheNextStart) {
  const QString key = KeptSaves::keyOf("default");
  KeptSaves kept(defaults_, key);
  const JournalEntry inDatabase{newEntryId(), now() - kHour, "recorded before the kill"};
  const JournalEntry inDayFile{newEntryId(), now() - 2 * kHour, "written before the kill"};
  const JournalEntry nowhere{newEntryId(), now() - 3 * kHour, "lost by the kill"};
  const JournalEntry otherJournal{newEntryId(), now() - 4 * kHour, "for another journal"};
  records_->createInJournal(inDatabase.body.toStdString(), inDatabase.id.toStdString(), inDatabase.createdAt, now(),
                            std::nullopt, std::nullopt);
  writeDay(kTodayFile, {inDatabase, inDayFile});
  for (const JournalEntry& e : {inDatabase, inDayFile, nowhere}) kept.keep(kRootJournalId, e);
  kept.keep("journal-2", otherJournal);

  NuvraStoreServices background = services();
  background.keptSaves = std::make_shared<KeptSaves>(defaults_, key);
  const auto store = std::make_unique<NuvraStore>(records_, conflicts_, mount_, kBerlin, kRootJournalId, std::nullopt,
                                                  background);
  events_->runPending();
  QCoreApplication::processEvents();
  ASSERT_FALSE(store->readingFolder());
  EXPECT_EQ(bodies(stored()), QStringList({inDatabase.body, inDayFile.body, nowhere.body}));
  QStringList inFile = onDisk(kTodayFile).split('|');
  inFile.sort();
  EXPECT_EQ(inFile, QStringList({"lost by the kill", "recorded before the kill", "written before the kill"}));
  EXPECT_EQ(KeptSaves(defaults_, key).claim(kRootJournalId), QList<JournalEntry>());
  EXPECT_EQ(KeptSaves(defaults_, key).claim("journal-2"), QList<JournalEntry>{otherJournal});
}

// An entry edited outside as the first read starts is taken in; its file, changed again before the
// rewrite behind the window got to it, is still brought to the database's revision once it is quiet,
// so the next outside edit of that entry is an edit, not a conflict.
TEST_F(DatabaseStoreTest, AnEditDuringTheFirstReadLeavesTheNextEditAnEdit) {
  for (const bool watchHeardIt : {false, true}) {
    SCOPED_TRACE(watchHeardIt);
    const JournalEntry entry{newEntryId(), berlin("2026-03-04T08:00:00"), "as it was"};
    records_->createInJournal(entry.body.toStdString(), entry.id.toStdString(), entry.createdAt, now(), std::nullopt, std::nullopt);
    const QString was = NuvraArchive::serializeDay({entry}, entry.createdAt, kBerlin);
    // Edited in place by an editor, which keeps the revision line as it was.
    const auto editedTo = [&](const QString& from, const QString& to) { return QString(*fileText(kYesterdayFile)).replace(from, to); };
    writeOutside(kYesterdayFile, QString(was).replace("as it was", "edited once"));
    bool meanwhile = false;
    spy_->beforeDayListing = [&] {
      if (!std::exchange(meanwhile, true)) events_->post([&] { writeOutside(kYesterdayFile, editedTo("edited once", "edited once\n")); });
    };
    const auto store = spiedStore();
    events_->runPending();
    QCoreApplication::processEvents();
    ASSERT_FALSE(store->readingFolder());
    spy_->beforeDayListing = nullptr;
    if (watchHeardIt) reportOutsideChange({kYesterdayFile});
    events_->advance(10'000);  // quiet
    QCoreApplication::processEvents();
    writeOutside(kYesterdayFile, editedTo("edited once", "edited twice"));
    reportOutsideChange({kYesterdayFile});
    events_->advance(10'000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(store->openConflicts().isEmpty());
    const auto live = JournalRows::loadEntry(*records_, entry.id);
    ASSERT_TRUE(live && *live);
    EXPECT_EQ((*live)->body, "edited twice");
    records_->softDelete(entry.id.toStdString(), now(), now());
    for (const OpenConflict& c : store->openConflicts()) records_->resolveConflict(c.documentId.toStdString(), std::nullopt, now(), now());
    QFile::remove(root_ + '/' + kYesterdayFile);
  }
}

// A large journal shows its newest days before the whole of it is listed; then all of it, as listed.
TEST_F(DatabaseStoreTest, AStoreLoadingInTheBackgroundShowsTheNewestDaysFirst) {
  constexpr int kDays = 40;
  for (int d = 0; d < kDays; ++d) {
    for (const qint64 hour : {8, 9}) {
      const qint64 at = berlin("2026-03-05T00:00:00") - d * 24 * kHour + hour * kHour;
      records_->createInJournal(QString("day %1 at %2").arg(d).arg(hour).toStdString(), newEntryId().toStdString(),
                                at, now(), std::nullopt, std::nullopt);
    }
  }
  NuvraStoreServices background = services();
  NuvraStore store(spy_, conflicts_, mount_, kBerlin, kRootJournalId, std::nullopt, background);
  std::vector<QList<JournalEntry>> shown;
  QObject::connect(&store, &NuvraStore::changed, [&] {
    if (shown.empty() || shown.back() != store.entries()) shown.push_back(store.entries());
    EXPECT_EQ(store.days(kBerlin, now()), NuvraDay::group(store.entries(), kBerlin));
  });
  events_->runPending();
  QCoreApplication::processEvents();
  ASSERT_FALSE(store.readingFolder());
  const QList<JournalEntry> all = stored();
  ASSERT_EQ(all.size(), 2 * kDays);
  ASSERT_EQ(shown.size(), 2u);
  // The fewest days back from today holding enough entries (50): 25 days, whole.
  EXPECT_EQ(shown[0], all.first(50));
  EXPECT_EQ(shown[1], all);
  EXPECT_EQ(spy_->lists, 2);  // the whole journal, then once more as the read of the folder ends: no file holds it
}

// A first read shows what the database holds once it is done, without listing the whole journal
// again: where a file and the database differ, the database's side is read.
TEST_F(DatabaseStoreTest, AFirstReadShowsWhatTheDatabaseHoldsWithoutListingItAgain) {
  const qint64 at = berlin("2026-03-02T09:00:00");
  const struct {
    const char* name;
    std::optional<QString> inDatabase;  // the entry's body as the database holds it (none: no row)
    QString inFile;                     // the file's body, written from the revision of `declared`
    QString declared;
    qint64 fileTimeShift = 0;  // how far the file moved the entry's creation time
  } cases[] = {
      {"new in the file", std::nullopt, "new words", "new words"},
      {"the same on both sides", "same", "same", "same"},
      {"the file edited", "before", "after", "before"},
      {"the file behind the database", "database words", "older words", "older words"},
      {"both changed", "database words", "file words", "base words"},
      {"the time changed in the file", "same", "same", "same", kHour},
      {"only in the database", "database only", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(QDir(root_ + "/Journal").removeRecursively());
    for (const JournalEntry& e : stored()) records_->softDelete(e.id.toStdString(), now(), now());
    const JournalEntry other{newEntryId(), at + 24 * kHour, "another day"};
    writeDay(NuvraArchive::dayFilePath(other.createdAt, kBerlin, "Journal/"), {other});
    const QString id = newEntryId();
    if (c.inDatabase) records_->createInJournal(c.inDatabase->toStdString(), id.toStdString(), at, now(), std::nullopt, std::nullopt);
    if (!c.inFile.isEmpty()) {
      QString text = NuvraArchive::serializeDay({{id, at + c.fileTimeShift, c.declared}}, at, kBerlin);
      text.replace(c.declared + '\n', c.inFile + '\n');
      writeOutside(NuvraArchive::dayFilePath(at, kBerlin, "Journal/"), text);
    }
    const auto store = spiedStore();
    const int listed = spy_->lists;
    events_->runPending();
    QCoreApplication::processEvents();
    ASSERT_FALSE(store->readingFolder());
    EXPECT_EQ(store->entries(), stored());
    EXPECT_EQ(spy_->lists, listed + 1);  // as the store starts, not again once the read is done
  }
}

// A file's entry under an id the database holds for another day keeps that day, as the database
// keeps the row's creation time: a first read shows it there, not where the file has it.
TEST_F(DatabaseStoreTest, AnEntryAFileTakesFromAnotherDayShowsOnTheDayTheDatabaseKeeps) {
  const qint64 kept = berlin("2026-03-01T09:00:00"), inFile = kept + 2 * 24 * kHour;
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "its row deleted" : "its row live");
    const QString id = newEntryId();
    records_->createInJournal("database words", id.toStdString(), kept, now(), std::nullopt, std::nullopt);
    if (deleted) records_->softDelete(id.toStdString(), now(), now());
    writeOutside(NuvraArchive::dayFilePath(inFile, kBerlin, "Journal/"),
                 NuvraArchive::serializeDay({{id, inFile, "file words"}}, inFile, kBerlin));
    const auto store = spiedStore();
    events_->runPending();
    QCoreApplication::processEvents();
    ASSERT_FALSE(store->readingFolder());
    EXPECT_EQ(store->entries(), (QList<JournalEntry>{{id, kept, "file words"}}));
    EXPECT_EQ(store->entries(), stored());
    ASSERT_TRUE(QDir(root_ + "/Journal").removeRecursively());
    for (const JournalEntry& e : stored()) records_->softDelete(e.id.toStdString(), now(), now());
  }
}

// Another window deletes or edits an entry of a day the first read took in, as the read ends: the
// read's end lists that day again rather than show the entry as its file had it.
TEST_F(DatabaseStoreTest, AnotherWindowsWriteDuringTheFirstReadIsShownOnceTheReadIsDone) {
  const qint64 at = berlin("2026-03-02T09:00:00");
  const struct {
    const char* name;
    bool deleted;
    bool byIds;  // the window names the entries it wrote; otherwise the whole journal is read again
  } cases[] = {{"deleted", true, true}, {"edited", false, true}, {"deleted, the journal named", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(QDir(root_ + "/Journal").removeRecursively());
    for (const JournalEntry& e : stored()) records_->softDelete(e.id.toStdString(), now(), now());
    const JournalEntry changed{newEntryId(), at, "as the file has it"};
    const JournalEntry other{newEntryId(), at + 2 * 24 * kHour, "another day"};
    records_->createInJournal(changed.body.toStdString(), changed.id.toStdString(), at, now(), std::nullopt, std::nullopt);
    writeDay(NuvraArchive::dayFilePath(changed.createdAt, kBerlin, "Journal/"), {changed});
    writeDay(NuvraArchive::dayFilePath(other.createdAt, kBerlin, "Journal/"), {other});
    QObject otherWindow;
    bool written = false;
    spy_->beforeCount = [&] {
      if (std::exchange(written, true)) return;
      if (c.deleted) records_->softDelete(changed.id.toStdString(), now(), now());
      if (!c.deleted) records_->update(changed.id.toStdString(), "edited in another window", now(), now());
      QVariantMap notice{{"journalId", kRootJournalId}, {"sender", QVariant::fromValue(&otherWindow)}};
      if (c.byIds) notice.insert({{"documentIds", QStringList{changed.id}}, {"createdIds", QStringList{}}});
      center_.post(QString::fromLatin1(NuvraStore::kJournalDidChange), notice);
    };
    const auto store = spiedStore();
    settle();
    spy_->beforeCount = nullptr;
    ASSERT_TRUE(written);
    ASSERT_FALSE(store->readingFolder());
    EXPECT_EQ(store->entries(), stored());
  }
}

// The read of the folder reports the entries of the files read so far; each report is merged into
// what is shown, which is then what a grouping of it from scratch would be.
TEST_F(DatabaseStoreTest, FilesReadSoFarAreMergedInAsAGroupingFromScratchWouldShowThem) {
  const qint64 day = 24 * kHour;
  records_->createInJournal("listed today", newEntryId().toStdString(), now() - kHour, now(), std::nullopt, std::nullopt);
  for (int d = 1; d <= 6; ++d) {
    const qint64 at = now() - d * 2 * day;
    // Two entries of one instant, and one an hour later, in each of six day files.
    writeDay(NuvraArchive::dayFilePath(at, kBerlin, "Journal/"),
             {{newEntryId(), at + kHour, QString("file %1 later").arg(d)},
              {newEntryId(), at, QString("file %1 a").arg(d)},
              {newEntryId(), at, QString("file %1 b").arg(d)}});
  }
  NuvraStoreServices background = services();
  NuvraStore store(spy_, conflicts_, mount_, kBerlin, kRootJournalId, std::nullopt, background);
  // The main thread gets to the reports between two files.
  bool savedAhead = false;
  spy_->beforeDayListing = [&] {
    timers_.advance(1000);  // the window hears of the read now and then, by the clock
    QCoreApplication::processEvents();
    if (store.readProgress().done == 2 && !std::exchange(savedAhead, true)) {
      store.save("saved ahead of newer entries", now() - 5 * day);
    }
  };
  int reports = 0;
  QObject::connect(&store, &NuvraStore::readingChanged, [&] {
    if (!store.readingFolder()) return;
    ++reports;
    const QList<JournalEntry> entries = store.entries();
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](const JournalEntry& a, const JournalEntry& b) { return a.createdAt > b.createdAt; }));
    QSet<QString> ids;
    for (const JournalEntry& e : entries) ids.insert(e.id);
    EXPECT_EQ(ids.size(), entries.size());
    EXPECT_EQ(store.days(kBerlin, now()), NuvraDay::group(entries, kBerlin));
  });
  events_->runPending();
  QCoreApplication::processEvents();
  events_->runPending();
  QCoreApplication::processEvents();
  EXPECT_GE(reports, 3);
  EXPECT_TRUE(savedAhead);
  ASSERT_FALSE(store.readingFolder());
  EXPECT_EQ(store.entries().size(), 1 + 6 * 3 + 1);
  EXPECT_EQ(store.entries(), makeStore()->entries());
  EXPECT_EQ(store.days(kBerlin, now()), NuvraDay::group(store.entries(), kBerlin));
}

TEST_F(DatabaseStoreTest, ASaveDuringTheFirstReadIsPendingUntilItsJournalTakesIt) {
  writeDay(kYesterdayFile, {{newEntryId(), berlin("2026-03-04T08:00:00"), "read"}});
  const struct {
    const char* what;
    bool refused;       // by the database
    bool fileFails;     // today's day file cannot be written
    bool kept;
  } cases[] = {{"stored", false, false, true},
               {"refused, kept in its day file", true, false, true},
               {"refused, and its day file not written", true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(root_ + '/' + kTodayFile);
    spy_->createdIn.clear();
    spy_->heldCreates = 0;
    spy_->beforeCreate = [&](std::string_view) {
      if (c.refused) throw ostrel::binding::records::RecordsError::store("refused by the test");
    };
    fileFault_ = [&](const char* call, const QString& path) {
      return c.fileFails && QLatin1StringView(call) == QLatin1StringView("write") && path == kTodayFile ? EACCES : 0;
    };
    NuvraStoreServices background = services();
    NuvraStore store(spy_, conflicts_, mount_, kBerlin, kRootJournalId, std::nullopt, background);
    QList<JournalEntry> givenBack;
    QObject::connect(&store, &NuvraStore::unsaved, [&](const JournalEntry& e) { givenBack << e; });

    const auto saved = store.save("meanwhile", now());
    ASSERT_TRUE(saved);
    EXPECT_EQ(store.entries().first(), *saved);
    EXPECT_EQ(store.pendingIds(), QSet<QString>{saved->id});
    EXPECT_TRUE(spy_->createdIn.empty()) << "the main thread does not wait on the database";

    int changes = 0;
    QObject::connect(&store, &NuvraStore::changed, [&] { ++changes; });
    events_->runPending();  // the listing, the read, then the save
    QCoreApplication::processEvents();
    EXPECT_EQ(spy_->createdIn.size(), 1u);
    // Its commit waits for the disk only when the database is the one place to hold it.
    EXPECT_EQ(spy_->heldCreates, c.fileFails ? 0 : 1);
    EXPECT_TRUE(store.pendingIds().isEmpty());
    EXPECT_GE(changes, 1);
    EXPECT_FALSE(store.readingFolder());
    EXPECT_EQ(stored().contains(*saved), !c.refused);
    EXPECT_EQ(store.problem().isEmpty(), !c.refused) << store.problem().toStdString();
    EXPECT_EQ(givenBack, c.kept ? QList<JournalEntry>{} : QList<JournalEntry>{*saved});
    EXPECT_EQ(store.entries().contains(*saved), c.kept);
    EXPECT_TRUE(bodies(store.entries()).contains("read"));
    EXPECT_EQ(onDisk(kTodayFile), c.kept ? "meanwhile" : "");
    fileFault_ = nullptr;
    QFile::remove(root_ + '/' + kTodayFile);
    const QList<JournalEntry> all = stored();
    for (const JournalEntry& e : all) {
      if (e.body == "meanwhile") records_->softDelete(e.id.toStdString(), now(), now());
    }
  }
}

TEST_F(DatabaseStoreTest, ASaveStillWaitingToBeRecordedWhenItsStoreGoesIsRecordedThen) {
  NuvraStoreServices background = services();
  auto store = std::make_unique<NuvraStore>(spy_, conflicts_, mount_, kBerlin, kRootJournalId, std::nullopt,
                                            background);
  const auto saved = store->save("last words", now());
  ASSERT_TRUE(saved);
  EXPECT_TRUE(spy_->createdIn.empty());
  store.reset();  // before its queue ran, and before any day file was written
  events_->runPending();  // the journal is gone: the save is recorded as its task goes
  EXPECT_EQ(stored(), QList<JournalEntry>{*saved});
  events_->runPending();
  QCoreApplication::processEvents();
  EXPECT_EQ(spy_->createdIn.size(), 1u);
  EXPECT_EQ(stored(), QList<JournalEntry>{*saved});
}

// The app quits before the queue takes a save, and the database refuses it as it goes: the window
// is told why; a kept copy stays for the next start, else the words go back to the writer.
TEST_F(DatabaseStoreTest, ASaveTheDatabaseRefusesAsItsQueueEndsIsToldAndNotLost) {
  const QString key = KeptSaves::keyOf("default");
  for (const bool keeping : {true, false}) {
    SCOPED_TRACE(keeping ? "kept" : "not kept");
    mount_ = makeMount();
    NuvraStoreServices background = services();
    if (keeping) background.keptSaves = std::make_shared<KeptSaves>(defaults_, key);
    NuvraStore store(spy_, conflicts_, mount_, kBerlin, kRootJournalId, std::nullopt, background);
    QList<JournalEntry> unsaved;
    QObject::connect(&store, &NuvraStore::unsaved, [&](const JournalEntry& entry) { unsaved.append(entry); });
    const auto saved = store.save("last words", now());
    ASSERT_TRUE(saved);
    spy_->failOnce = "createInJournal";
    mount_->shutDown();  // the queue ends untaken: the save is recorded as its task goes
    QCoreApplication::processEvents();
    EXPECT_TRUE(spy_->failOnce.empty()) << "the save was recorded";
    EXPECT_TRUE(store.problem().contains("disk I/O error in createInJournal")) << store.problem().toStdString();
    EXPECT_FALSE(stored().contains(*saved));
    if (keeping) {
      EXPECT_EQ(KeptSaves(defaults_, key).claim(kRootJournalId), QList{*saved});
    }
    EXPECT_EQ(unsaved, keeping ? QList<JournalEntry>() : QList{*saved});
  }
}

TEST_F(DatabaseStoreTest, AnOutsideEditWithinTheWatchDelayIsTakenInBeforeTheNextSave) {
  auto store = makeStore();
  const auto first = store->save("first", now() - kHour);
  writeDay(kTodayFile, {*first, {newEntryId(), berlin("2026-03-05T10:00:00"), "typed elsewhere"}});
  store->save("second", now());
  events_->runPending();  // taken in behind the window
  QCoreApplication::processEvents();
  EXPECT_EQ(bodies(stored()), QStringList({"second", "first", "typed elsewhere"}));
  EXPECT_EQ(onDisk(kTodayFile).split('|').size(), 3);
}

TEST_F(DatabaseStoreTest, TheBlocksOfADayComeWithTheReadThatWroteIt) {
  for (const int count : {1, 500}) {
    SCOPED_TRACE(count);
    QList<JournalEntry> outside;
    for (int i = 0; i < count; ++i) outside.prepend({newEntryId(), berlin("2026-03-05T01:00:00") + i * 1000, QString("n%1").arg(i)});
    writeDay(kTodayFile, outside);
    DayFileLedger ledger;
    DiskRead read = DiskIngest::reconcileFromDisk(
        {*mount_, *records_, conflicts_.get(), ledger, BulkRun::readAhead()}, kBerlin,
        {kRootJournalId, "Journal/"}, {std::nullopt, now()});
    ASSERT_TRUE(read.entries);
    ASSERT_EQ(read.entries->size(), count);
    NuvraArchive::BlockMemo memo;
    memo.adopt(std::move(read.blocks));
    EXPECT_EQ(NuvraArchive::serializeDay(*read.entries, outside[0].createdAt, kBerlin, &memo), *fileText(kTodayFile));
    EXPECT_EQ(memo.derived(), 0);
    for (const JournalEntry& e : outside) records_->softDelete(e.id.toStdString(), now(), now());
  }
}

// Another program moves a folder out of the journal between two slices of the read: the files read
// after it are found missing, not read where the folder went.
TEST_F(DatabaseStoreTest, AFolderMovedOutDuringTheReadIsNotReadWhereItWent) {
  writeDay(kTodayFile, {{newEntryId(), berlin("2026-03-05T08:00:00"), "today"}});
  writeDay(kYesterdayFile, {{newEntryId(), berlin("2026-03-04T08:00:00"), "yesterday"}});
  QTemporaryDir away;
  mount_ = makeMount(false);
  DiskIngest::OnFilesRead onFilesRead;
  onFilesRead.due = [](size_t) { return true; };
  onFilesRead.heard = [&](const DiskIngest::FilesRead& files) {
    if (files.done == 1) {
      ASSERT_TRUE(QDir().rename(root_ + "/Journal/2026", away.path() + "/2026"));
    }
  };
  DayFileLedger ledger;
  DiskRead read = DiskIngest::reconcileFromDisk(
      {*mount_, *records_, conflicts_.get(), ledger, BulkRun::readAhead()}, kBerlin,
      {kRootJournalId, "Journal/"}, {std::nullopt, now(), onFilesRead});
  ASSERT_TRUE(read.entries);
  EXPECT_EQ(bodies(*read.entries), QStringList{"today"});
  EXPECT_EQ(bodies(stored()), QStringList{"today"});
}

// The files of a read are read ahead of their plans: a day file another program edits between two
// slices of the read, after it was read ahead, is taken in as edited, on either road of the reads.
TEST_F(DatabaseStoreTest, ADayEditedBetweenTwoSlicesAfterItWasReadAheadIsTakenInAsEdited) {
  for (const bool faults : {false, true}) {
    SCOPED_TRACE(faults ? "the long road" : "held folders");
    mount_ = makeMount(faults);
    QStringList paths;  // one entry a day, the newest first, as the read takes them
    for (int d = 1; d <= 12; ++d) {
      const JournalEntry day{newEntryId(), berlin("2026-03-05T12:00:00") - d * 24 * kHour, QString("day %1").arg(d)};
      paths.append(NuvraArchive::dayFilePath(day.createdAt, kBerlin, "Journal/"));
      writeDay(paths.last(), {day});
    }
    int asked = 0;
    DiskIngest::OnFilesRead onFilesRead;
    onFilesRead.due = [&](size_t) {
      if (asked++ != 3) return asked == 1;
      QThread::msleep(100);  // time enough to read every file ahead
      return true;
    };
    onFilesRead.heard = [&](const DiskIngest::FilesRead& files) {
      if (files.done == 3) writeOutside(paths[7], fileText(paths[7])->replace("day 8", "edited 8"));
    };
    DayFileLedger ledger;
    DiskRead read = DiskIngest::reconcileFromDisk(
        {*mount_, *records_, conflicts_.get(), ledger, BulkRun::readAhead()}, kBerlin,
        {kRootJournalId, "Journal/"}, {std::nullopt, now(), onFilesRead});
    ASSERT_TRUE(read.entries);
    EXPECT_EQ(asked, 12);
    EXPECT_TRUE(bodies(*read.entries).contains("edited 8"));
    EXPECT_TRUE(bodies(stored()).contains("edited 8"));
    EXPECT_FALSE(bodies(stored()).contains("day 8"));
    EXPECT_EQ(onDisk(paths[7]), "edited 8");
    for (const JournalEntry& e : stored()) records_->softDelete(e.id.toStdString(), now(), now());
  }
}

TEST_F(DatabaseStoreTest, SavesDuringTheReadOfALargeDayAreWrittenIntoItInOrderOnceItIsApplied) {
  QList<JournalEntry> outside;
  for (int i = 0; i < 600; ++i) outside.prepend({newEntryId(), berlin("2026-03-05T01:00:00") + i * 1000, QString("n%1").arg(i)});
  writeDay(kTodayFile, outside);
  const QString before = *fileText(kTodayFile);
  NuvraStoreServices background = services();
  NuvraStore store(records_, conflicts_, mount_, kBerlin, kRootJournalId, std::nullopt, background);
  QList<JournalEntry> saved;
  QObject::connect(&store, &NuvraStore::readingChanged, [&] {
    if (!store.readingFolder() || !saved.isEmpty()) return;
    // Between, before and after the day's outside entries; none recorded until the read is applied.
    for (const qint64 offset : {300'500, -60'000, 700'000, 300'500}) {
      saved.append(*store.save(QString("saved %1").arg(saved.size()), berlin("2026-03-05T01:00:00") + offset));
    }
    EXPECT_EQ(*fileText(kTodayFile), before);
  });
  events_->runPending();
  QCoreApplication::processEvents();
  ASSERT_EQ(saved.size(), 4);
  EXPECT_FALSE(store.readingFolder());
  EXPECT_EQ(store.pendingIds().size(), 4);

  QList<JournalEntry> all = outside + saved;
  std::stable_sort(all.begin(), all.end(), [](const JournalEntry& a, const JournalEntry& b) { return a.createdAt > b.createdAt; });
  EXPECT_EQ(store.entries().size(), all.size());
  EXPECT_TRUE(std::is_sorted(store.entries().begin(), store.entries().end(),
                             [](const JournalEntry& a, const JournalEntry& b) { return a.createdAt > b.createdAt; }));
  EXPECT_EQ(*fileText(kTodayFile), before) << "a large day is written behind the window";
  const qsizetype derived = store.blocksDerived();
  events_->runPending();
  QCoreApplication::processEvents();
  EXPECT_EQ(*fileText(kTodayFile), NuvraArchive::serializeDay(all, all[0].createdAt, kBerlin));
  store.save("after them", berlin("2026-03-05T02:00:00"));
  events_->runPending();
  QCoreApplication::processEvents();
  all.prepend(store.entries().first());
  EXPECT_EQ(*fileText(kTodayFile), NuvraArchive::serializeDay(all, all[0].createdAt, kBerlin));
  EXPECT_LE(store.blocksDerived(), derived + 5) << "the blocks of the day come with the read that wrote it";
  EXPECT_TRUE(store.pendingIds().isEmpty());
  EXPECT_EQ(stored().size(), all.size());
}

TEST_F(DatabaseStoreTest, ADayFileWrittenBehindThatCannotBeWrittenIsShownWithItsReasonAndWrittenLater) {
  const QString earlier = "Journal/2026/02/20260228_log.md";
  writeDay(earlier, {{newEntryId(), berlin("2026-02-28T08:00:00"), "read"}});
  NuvraStoreServices background = services();
  NuvraStore store(records_, conflicts_, mount_, kBerlin, kRootJournalId, std::nullopt, background);
  events_->runPending();  // the read: a save made during it would take its day in first
  ASSERT_TRUE(store.save("meanwhile", now()));
  // Today's month folder cannot be made: a file stands where it belongs.
  writeOutside("Journal/2026/03", "in the way");
  for (int i = 0; i < 2; ++i) {  // the save, then the mount's report of the failed write
    events_->runPending();
    QCoreApplication::processEvents();
  }
  ASSERT_FALSE(store.readingFolder());
  EXPECT_TRUE(store.problem().contains(kTodayFile)) << store.problem().toStdString();
  EXPECT_TRUE(store.problem().contains("Not a directory")) << store.problem().toStdString();
  EXPECT_EQ(onDisk(earlier), "read");

  ASSERT_TRUE(QFile::remove(root_ + "/Journal/2026/03"));
  store.save("later", now() + 1000);
  events_->runPending();
  EXPECT_EQ(onDisk(kTodayFile), "meanwhile|later") << "the day that failed is written at the next write-back";
}

TEST_F(DatabaseStoreTest, ADayOfMoreEntriesThanOnePartOfAPlanIsTakenInWhole) {
  QList<JournalEntry> outside;
  for (int i = 0; i < 450; ++i) outside.append({newEntryId(), berlin("2026-03-05T01:00:00") + i * 60'000, QString("n%1").arg(i)});
  writeDay(kTodayFile, outside);
  const QString before = *fileText(kTodayFile);
  auto store = makeStore();
  EXPECT_EQ(stored().size(), 450);
  EXPECT_EQ(store->entries().size(), 450);
  EXPECT_EQ(*fileText(kTodayFile), before);
}

// The window's own reports and dismissals show at once; what the journal's queue answers to the
// earlier ones never takes the later ones back.
TEST_F(DatabaseStoreTest, AProblemReportedByTheWindowOutlastsTheAnswersToEarlierOnes) {
  NuvraStoreServices background = services();
  NuvraStore store(records_, conflicts_, mount_, kBerlin, kRootJournalId, std::nullopt, background);
  events_->runPending();
  QCoreApplication::processEvents();
  store.reportProblem("first");
  store.dismissProblem();
  store.reportProblem("second");
  ASSERT_EQ(store.problem(), "second");
  QStringList shown;
  QObject::connect(&store, &NuvraStore::problemChanged, [&](const QString& message) { shown << message; });
  events_->runPending();
  QCoreApplication::processEvents();
  for (const QString& message : shown) EXPECT_EQ(message, "second");
  EXPECT_EQ(store.problem(), "second");
}

// The app started again in a zone eight hours east: an entry's day is the one it was written on, so
// the entry of 23:30 in Berlin stays in its day's file, and none is lost or moved.
TEST_F(DatabaseStoreTest, AStartInAnotherZoneKeepsEntriesInTheirDaysAndLosesNone) {
  {
    auto store = makeStore();
    ASSERT_TRUE(store->save("noon", berlin("2026-03-05T12:00:00")));
    settle();
    ASSERT_TRUE(store->save("late", berlin("2026-03-05T23:30:00")));
    settle();
  }
  ASSERT_EQ(onDisk(kTodayFile), "noon|late");
  const QTimeZone tokyo("Asia/Tokyo");
  NuvraStore store(records_, conflicts_, mount_, tokyo, kRootJournalId, std::nullopt, services());
  settle();
  EXPECT_EQ(bodies(store.entries()), QStringList({"late", "noon"}));
  EXPECT_EQ(bodies(stored()), QStringList({"late", "noon"}));
  EXPECT_TRUE(store.openConflicts().isEmpty());
  EXPECT_EQ(onDisk(kTodayFile), "noon|late");
  EXPECT_FALSE(QFile::exists(root_ + "/Journal/2026/03/20260306_log.md"));
  EXPECT_EQ(store.problem(), "");
}

// The days a window was given before an outside edit stay as they were; after it, only the edited
// day is a new list: the other days are the very lists of before, so that an edit of one day
// costs that day, not the journal.
TEST_F(DatabaseStoreTest, AnOutsideEditLeavesWhatWasShownAsItWasAndSharesTheOtherDays) {
  for (const char* day : {"2026-03-02", "2026-03-03", "2026-03-04"}) {
    const qint64 at = berlin(QString("%1T08:00:00").arg(day).toUtf8().constData());
    writeDay(NuvraArchive::dayFilePath(at, kBerlin, "Journal/"),
             {{newEntryId(), at + kHour, QString("late %1").arg(day)}, {newEntryId(), at, QString("early %1").arg(day)}});
  }
  auto store = makeStore();
  const QList<EntryDay> before = store->days(kBerlin, now());
  const QList<JournalEntry> entriesBefore = store->entries();
  const QStringList bodiesBefore = bodies(entriesBefore);
  const qint64 edited = berlin("2026-03-03T12:00:00");
  const QString path = NuvraArchive::dayFilePath(edited, kBerlin, "Journal/");
  writeOutside(path, fileText(path)->replace("late 2026-03-03", "edited elsewhere"));
  reportOutsideChange({path});

  EXPECT_EQ(bodies(entriesBefore), bodiesBefore);
  EXPECT_EQ(bodies(store->entries()), QStringList({"late 2026-03-04", "early 2026-03-04", "edited elsewhere",
                                                   "early 2026-03-03", "late 2026-03-02", "early 2026-03-02"}));
  const QList<EntryDay> after = store->days(kBerlin, now());
  ASSERT_EQ(after.size(), before.size());
  for (qsizetype i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(i);
    const bool editedDay = after[i].date == localDate(edited, kBerlin).startOfDay(kBerlin).toMSecsSinceEpoch();
    EXPECT_EQ(after[i].date, before[i].date);
    if (editedDay) {
      EXPECT_EQ(bodies(before[i].entries), QStringList({"late 2026-03-03", "early 2026-03-03"}));
      EXPECT_EQ(bodies(after[i].entries), QStringList({"edited elsewhere", "early 2026-03-03"}));
    } else if (!before[i].entries.isEmpty()) {
      EXPECT_TRUE(after[i].entries.isSharedWith(before[i].entries));
    }
  }
}

}  // namespace
}  // namespace nuvra::testing
