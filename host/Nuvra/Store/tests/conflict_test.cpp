// Conflicts between an outside edit and the database, and the four ways of resolving one.
#include <gtest/gtest.h>

#include <QDirIterator>

#include "Nuvra/Store/tests/store_fixture.h"
#include "OstrelBinding/ostrel_markdown.h"
#include "OstrelBinding/ostrel_store.h"

namespace nuvra::testing {
namespace {

class ConflictTest : public DatabaseFixture {
 protected:
  // An entry changed in the database by another device and, differently, in its day file. `directly`:
  // the database side is written as a program writing the table itself would, with no revision.
  // `other`: an entry saved on the same day before it, untouched.
  void makeConflict(bool directly = false, const std::optional<QString>& other = std::nullopt) {
    window_ = makeStore();
    store_ = makeStore();  // started last: outside changes come to it
    if (other) {
      ASSERT_TRUE(store_->save(*other, now() - 2 * kHour));
    }
    const QStringList others = other ? QStringList{*other} : QStringList{};
    const auto entry = store_->save("mine", now() - kHour);
    settle();
    ASSERT_TRUE(entry);
    id_ = entry->id;
    if (directly) {
      namespace md = ostrel::binding::markdown;
      const std::string rev = md::computeRev(id_.toStdString(), md::toLocalIso(entry->createdAt, 0), "database side");
      ostrel::binding::store::SqliteDb::open(dbPath_.toStdString())
          ->allJson("UPDATE documents SET body = 'database side', rev = ? WHERE id = ?",
                    "[\"" + rev + "\", \"" + id_.toStdString() + "\"]");
    } else {
      records_->update(id_.toStdString(), "database side", now(), now());
    }
    QString text = *fileText(kTodayFile);
    writeOutside(kTodayFile, text.replace("mine", "their side"));
    reportOutsideChange({kTodayFile});
    ASSERT_EQ(store_->openConflicts().size(), 1);
    conflict_ = store_->openConflicts().first();
    EXPECT_EQ(conflict_.documentId, id_);
    EXPECT_EQ(bodies(store_->entries()), QStringList({"database side"}) + others);
    EXPECT_EQ(onDisk(), others + QStringList({"their side"}));  // held until resolved or written back
  }

  QStringList onDisk() { return bodies(NuvraArchive::parseDay(fileText(kTodayFile).value_or(""))); }

  static constexpr int kFiles = 40;
  static constexpr int kResolveAt = 10;  // past the read's first, short slice
  struct DuringRead {
    std::unique_ptr<NuvraStore> store;
    std::optional<int> resolvedAt;  // how many files were listed when the conflict was closed
    std::optional<NuvraStore::Resolution> answer;
  };

  // The conflict made, a fresh start over it and kFiles older day files, resolved `way` while the
  // read lists its kResolveAt-th file.
  DuringRead resolveDuringFirstRead(NuvraStore::Way way, const QString& merged = {}) {
    store_.reset();
    window_.reset();
    writeDaysOutside(kFiles);
    DuringRead during;
    during.store = spiedStore();
    int listed = 0;
    spy_->beforeDayListing = [&] {
      if (spy_->lists == 0) return;  // the newest days listed ahead of the read
      ++listed;
      timers_.advance(10);  // each file takes a while: a slice holds a few
      if (listed == kResolveAt) {
        during.store->resolve(way, conflict_, merged, [&](const NuvraStore::Resolution& done) { during.answer = done; });
      }
      const CoreResult<QSet<QString>> open = JournalRows::openConflictDocumentIds(conflicts_.get());
      if (!during.resolvedAt && open && open->isEmpty()) during.resolvedAt = listed;
    };
    events_->runPending();
    QCoreApplication::processEvents();
    spy_->beforeDayListing = nullptr;
    EXPECT_FALSE(during.store->readingFolder());
    return during;
  }

  std::unique_ptr<NuvraStore> store_, window_;
  QString id_;
  OpenConflict conflict_;
};

struct Resolution {
  const char* name;
  NuvraStore::Way way;
  QString merged;  // the text of a merge
  QStringList stored;  // newest first
};

void PrintTo(const Resolution& resolution, std::ostream* out) { *out << resolution.name; }

class ResolutionTest : public ConflictTest, public ::testing::WithParamInterface<Resolution> {};

TEST_P(ResolutionTest, StoresTheChosenTextEverywhereAndClosesTheConflict) {
  makeConflict();
  timers_.advance(1000);
  EXPECT_TRUE(resolved(*store_, GetParam().way, conflict_, GetParam().merged));
  const QStringList& expected = GetParam().stored;
  EXPECT_EQ(bodies(stored()), expected);
  EXPECT_EQ(bodies(store_->entries()), expected);
  EXPECT_TRUE(store_->openConflicts().isEmpty());
  EXPECT_TRUE(window_->openConflicts().isEmpty());  // the other window heard of it
  EXPECT_EQ(bodies(window_->entries()), expected);
  QStringList disk = onDisk(), sorted = expected;
  std::sort(disk.begin(), disk.end());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(disk, sorted);
}

// No text any side held is lost: each is the entry's, or in its history.
TEST_P(ResolutionTest, KeepsInHistoryADatabaseTextThatNoRevisionHeld) {
  makeConflict(true);
  EXPECT_TRUE(resolved(*store_, GetParam().way, conflict_, GetParam().merged));
  EXPECT_TRUE(store_->openConflicts().isEmpty());
  EXPECT_EQ(bodies(stored()), GetParam().stored);
  QStringList history;
  for (const Revision& revision : store_->revisions(id_)) history.append(revision.body);
  for (const char* text : {"mine", "database side", "their side"}) {
    EXPECT_TRUE(history.contains(text)) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Conflicts, ResolutionTest,
    ::testing::Values(
        Resolution{"KeepMine", NuvraStore::Way::keepMine, {}, {"database side"}},
        Resolution{"KeepTheirs", NuvraStore::Way::keepTheirs, {}, {"their side"}},
        Resolution{"KeepBoth", NuvraStore::Way::keepBoth, {}, {"their side", "database side"}},
        Resolution{"Merge", NuvraStore::Way::merge, " merged ", {" merged "}}),
    [](const ::testing::TestParamInfo<Resolution>& info) { return std::string(info.param.name); });

// An entry keeps one conflict: a second outside edit before it is settled names the newer text, and
// the earlier one is still offered beside it, and kept in the history, across a restart too.
TEST_F(ConflictTest, ASecondOutsideEditBeforeTheFirstIsSettledKeepsTheFirstInView) {
  makeConflict();
  timers_.advance(1000);
  QString text = *fileText(kTodayFile);
  writeOutside(kTodayFile, text.replace("their side", "their later side"));
  reportOutsideChange({kTodayFile});
  const auto check = [&](NuvraStore& store) {
    ASSERT_EQ(store.openConflicts().size(), 1);
    const OpenConflict latest = store.openConflicts().first();
    EXPECT_EQ(store.revisionBody(latest.theirsRev).value_or(std::nullopt), "their later side");
    const CoreResult<QList<Revision>> earlier = store.earlierOutside(latest);
    ASSERT_TRUE(earlier);
    ASSERT_EQ(earlier->size(), 1);
    EXPECT_EQ(earlier->first().body, "their side");
    EXPECT_EQ(earlier->first().rev, conflict_.theirsRev);
    QStringList history;
    for (const Revision& revision : store.revisions(id_)) history.append(revision.body);
    history.sort();
    EXPECT_EQ(history, QStringList({"database side", "mine", "their later side", "their side"}));
  };
  check(*store_);
  store_.reset();
  window_.reset();
  store_ = makeStore();
  check(*store_);

  // Keeping theirs keeps the newest; the earlier one stays in the history.
  timers_.advance(1000);
  ASSERT_TRUE(resolved(*store_, NuvraStore::Way::keepTheirs, store_->openConflicts().first()));
  EXPECT_EQ(bodies(stored()), QStringList({"their later side"}));
  const QList<Revision> history = store_->revisions(id_);
  EXPECT_TRUE(std::any_of(history.begin(), history.end(), [](const Revision& r) { return r.body == "their side"; }));

  // The next conflict's file was written from the text kept: what came before it is not offered again.
  timers_.advance(1000);
  records_->update(id_.toStdString(), "database again", now(), now());
  text = *fileText(kTodayFile);
  writeOutside(kTodayFile, text.replace("their later side", "their third side"));
  reportOutsideChange({kTodayFile});
  ASSERT_EQ(store_->openConflicts().size(), 1);
  const CoreResult<QList<Revision>> earlier = store_->earlierOutside(store_->openConflicts().first());
  ASSERT_TRUE(earlier);
  EXPECT_TRUE(earlier->isEmpty());
}

TEST_F(ConflictTest, AResolutionThatCannotBeStoredLeavesTheConflictOpen) {
  makeConflict();
  const auto reason = [](const NuvraStore::Resolution& done) { return done ? QString() : done.error(); };
  EXPECT_EQ(reason(resolved(*store_, NuvraStore::Way::merge, conflict_, " \n ")), "The merged text is empty.");
  EXPECT_EQ(reason(resolved(*store_, NuvraStore::Way::merge, conflict_, QString(200'001, 'x'))),
            "The journal database refused it: the entry is too large (200001 characters, at most 200000).");
  OpenConflict gone = conflict_;
  gone.theirsRev = "sha256:unknown";
  for (const NuvraStore::Resolution& done : {resolved(*store_, NuvraStore::Way::keepTheirs, gone), resolved(*store_, NuvraStore::Way::keepBoth, gone)}) {
    EXPECT_EQ(reason(done), "The version on disk is no longer stored in the journal database.");
  }
  EXPECT_EQ(store_->openConflicts(), QList<OpenConflict>{conflict_});
  EXPECT_EQ(bodies(stored()), QStringList({"database side"}));
}

// Keeping both writes the copy's day first; refused by the database, the copy is taken back out of
// it, so that the conflict stays as it was and a second try makes no twin.
TEST_F(ConflictTest, ACopyTheDatabaseRefusesLeavesNoDayFileBehind) {
  makeConflict();
  store_.reset();
  store_ = std::make_unique<NuvraStore>(spy_, conflicts_, mount_, kBerlin, kRootJournalId, std::nullopt, services());
  settle();
  timers_.advance(2 * kHour);  // the copy's day is another than the conflict's
  spy_->failOnce = "createInJournal";
  const NuvraStore::Resolution done = resolved(*store_, NuvraStore::Way::keepBoth, conflict_);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "The journal database refused it: disk I/O error in createInJournal.");
  EXPECT_EQ(store_->openConflicts().size(), 1);
  EXPECT_EQ(bodies(store_->entries()), QStringList({"database side"}));
  EXPECT_EQ(bodies(stored()), QStringList({"database side"}));
  QStringList disk;
  for (QDirIterator it(root_ + "/Journal", {"*.md"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    disk += bodies(NuvraArchive::parseDay(fileText(QDir(root_).relativeFilePath(it.next())).value_or("")));
  }
  EXPECT_EQ(disk, QStringList({"database side"}));  // the held day written back, as any write-back does
  const QList<Revision> history = store_->revisions(id_);
  EXPECT_TRUE(std::any_of(history.begin(), history.end(), [](const Revision& r) { return r.body == "their side"; }));
}

TEST_F(ConflictTest, TheHeldDayIsRewrittenByTheNextWriteBack) {
  makeConflict();
  store_->save("on another day", berlin("2026-03-01T10:00:00"));
  settle();
  EXPECT_EQ(onDisk(), QStringList({"database side"}));
  const QList<Revision> history = store_->revisions(id_);
  EXPECT_TRUE(std::any_of(history.begin(), history.end(), [](const Revision& r) { return r.body == "their side"; }));
}

// Another entry of a day held for a conflict is edited outside twice: each edit is taken in, and
// the file is brought to the revision the database took, so the second is an edit too, not a
// conflict. The entry in conflict keeps its block as the file has it until it is resolved.
TEST_F(ConflictTest, TheOtherEntriesOfADayInConflictStayEditable) {
  namespace md = ostrel::binding::markdown;
  makeConflict(false, "other entry");
  const auto blockOf = [&](const QString& id) {
    const md::ParsedDayFile parsed = md::parseDayFile(fileText(kTodayFile).value_or("").toStdString());
    const auto block = std::find_if(parsed.blocks.begin(), parsed.blocks.end(),
                                    [&](const md::ParsedBlock& b) { return b.id == id.toStdString(); });
    return block == parsed.blocks.end() ? md::ParsedBlock{} : *block;
  };
  const md::ParsedBlock theirs = blockOf(id_);
  ASSERT_EQ(theirs.body, "their side");
  QString previous = "other entry";
  for (const QString edit : {"other entry, edited with sed", "other entry, edited with ex 7 s later"}) {
    SCOPED_TRACE(edit.toStdString());
    QString text = *fileText(kTodayFile);
    writeOutside(kTodayFile, text.replace(previous, edit));
    reportOutsideChange({kTodayFile});
    ASSERT_EQ(store_->openConflicts().size(), 1);
    EXPECT_EQ(store_->openConflicts().first().documentId, id_);
    EXPECT_EQ(bodies(stored()), QStringList({"database side", edit}));
    EXPECT_EQ(onDisk(), QStringList({edit, "their side"}));
    EXPECT_EQ(blockOf(id_), theirs);
    previous = edit;
  }
}

// Without a folder there is no day file to put the app's version back in: the conflict is settled
// all the same, and the file the folder held is left as it is.
TEST_F(ConflictTest, KeepMineWithNoFolderSettlesTheConflictAndWritesNoFile) {
  makeConflict();
  const ino_t held = inode(kTodayFile);
  mount_->clear();
  EXPECT_TRUE(resolved(*store_, NuvraStore::Way::keepMine, conflict_));
  EXPECT_TRUE(store_->openConflicts().isEmpty());
  EXPECT_TRUE(window_->openConflicts().isEmpty());
  EXPECT_EQ(bodies(stored()), QStringList({"database side"}));
  EXPECT_EQ(onDisk(), QStringList({"their side"}));
  EXPECT_EQ(inode(kTodayFile), held);
}

// Rewriting one entry's day needs the entry and a folder; without either it writes nothing.
TEST_F(ConflictTest, RewritingTheDayOfAnUnknownIdOrWithNoFolderWritesNothing) {
  makeConflict();
  const ino_t held = inode(kTodayFile);
  const struct {
    const char* name;
    QString id;
    bool folder;
  } cases[] = {{"an unknown id", "00000000-0000-4000-8000-000000000000", true},
               {"no folder", id_, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.folder) mount_->clear();
    store_->reserializeDay(c.id);
    settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(onDisk(), QStringList({"their side"}));
    EXPECT_EQ(inode(kTodayFile), held);
  }
  EXPECT_EQ(store_->openConflicts(), QList<OpenConflict>{conflict_});
}

TEST_F(ConflictTest, StoredBodyIsTheDatabasesLiveText) {
  makeConflict();
  const auto other = store_->save("to delete", now() - 2 * kHour);
  settle();
  ASSERT_TRUE(other);
  records_->softDelete(other->id.toStdString(), now(), now());
  const struct {
    const char* name;
    QString id;
    std::optional<QString> body;
  } cases[] = {{"live", id_, QString("database side")},
               {"deleted", other->id, std::nullopt},
               {"unknown", "00000000-0000-4000-8000-000000000000", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CoreResult<std::optional<QString>> body = store_->storedBody(c.id);
    ASSERT_TRUE(body);
    EXPECT_EQ(*body, c.body);
  }
  NuvraStore offline(QList<JournalEntry>{}, nullptr, kBerlin, services());
  EXPECT_EQ(offline.storedBody(id_).value_or(QString("read")), std::nullopt);
}

TEST_F(ConflictTest, AnotherJournalsStoreFollowsTheConflictsButNotTheEntries) {
  const QString workId = "3f1c2b9a-7d4e-4f11-9a0b-5c6d7e8f9a0b";
  auto work = makeStore(workId, spy_);
  const auto noted = work->save("work note", now() - 3 * kHour);
  settle();
  ASSERT_TRUE(noted);
  makeConflict();
  EXPECT_EQ(work->openConflicts().size(), 1) << "the conflicts are the workspace's";
  EXPECT_EQ(store_->journalHolding(id_, {workId, kRootJournalId}), std::optional<QString>(kRootJournalId));
  EXPECT_EQ(store_->journalHolding(noted->id, {kRootJournalId, workId}), std::optional<QString>(workId));
  EXPECT_EQ(store_->journalHolding(id_, {workId}), std::nullopt);

  const int listsBefore = spy_->lists;
  EXPECT_TRUE(resolved(*store_, NuvraStore::Way::keepMine, conflict_));
  EXPECT_TRUE(work->openConflicts().isEmpty());
  EXPECT_EQ(bodies(work->entries()), QStringList({"work note"}));
  EXPECT_EQ(spy_->lists, listsBefore);

  // Settled from the wrong journal's store, the entry still stays out of that journal.
  conflicts_->record(noted->id.toStdString(), std::nullopt, "sha256:work", "work on disk", noted->createdAt, now());
  store_->refreshConflicts();
  settle();
  ASSERT_EQ(store_->openConflicts().size(), 1);
  EXPECT_TRUE(resolved(*store_, NuvraStore::Way::keepTheirs, store_->openConflicts().first()));
  for (const NuvraStore* root : {store_.get(), window_.get()}) {
    EXPECT_EQ(bodies(root->entries()), QStringList({"database side"}));
  }
  EXPECT_EQ(onDisk(), QStringList({"database side"}));
}

// A resolution made while a large folder is first read is taken between two slices of the read.
TEST_F(ConflictTest, AResolutionDuringAFirstReadIsTakenBetweenTwoOfItsSlices) {
  makeConflict();
  const DuringRead during = resolveDuringFirstRead(NuvraStore::Way::keepTheirs);
  ASSERT_TRUE(during.resolvedAt) << "taken only once the read was done";
  EXPECT_LE(*during.resolvedAt, kResolveAt + 2);
  ASSERT_TRUE(during.answer);
  EXPECT_TRUE(*during.answer);
  EXPECT_TRUE(during.store->openConflicts().isEmpty());
  const auto live = JournalRows::loadEntry(*records_, id_);
  ASSERT_TRUE(live && *live);
  EXPECT_EQ((*live)->body, "their side");
  EXPECT_EQ(during.store->entries().size(), kFiles + 1);
}

// Its day file is brought to the database's revisions then, so another program's next edit of the
// entry is an edit, not a conflict nobody caused.
TEST_P(ResolutionTest, DuringAFirstReadLeavesItsDayFileAtTheDatabasesRevisions) {
  makeConflict();
  const DuringRead during = resolveDuringFirstRead(GetParam().way, GetParam().merged);
  ASSERT_TRUE(during.answer && *during.answer);
  settle();
  QStringList disk = onDisk(), expected = GetParam().stored;
  std::sort(disk.begin(), disk.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(disk, expected);

  const auto live = JournalRows::loadEntry(*records_, id_);
  ASSERT_TRUE(live && *live);
  QString text = *fileText(kTodayFile);
  writeOutside(kTodayFile, text.replace((*live)->body, "edited again"));
  reportOutsideChange({kTodayFile});
  EXPECT_TRUE(during.store->openConflicts().isEmpty());
  const auto edited = JournalRows::loadEntry(*records_, id_);
  ASSERT_TRUE(edited && *edited);
  EXPECT_EQ((*edited)->body, "edited again");
}

// Keeping both as a first read begins: the copy goes into today's file, which another program wrote
// and the read has not reached yet. Both that file's entry and the copy stay, in the file and the database.
TEST_F(ConflictTest, KeepingBothBeforeTheReadReachesTodayKeepsTodaysFile) {
  makeConflict();
  store_.reset();
  window_.reset();
  timers_.advance(24 * kHour);
  const QString today = NuvraArchive::dayFilePath(now(), kBerlin, "Journal/");
  ASSERT_NE(today, kTodayFile);
  writeOutside(today, NuvraArchive::serializeDay({{newEntryId(), now() - kHour, "written outside"}}, now(), kBerlin));
  std::unique_ptr<NuvraStore> store;
  std::optional<NuvraStore::Resolution> answer;
  bool asked = false;
  fileFault_ = [&](const char* call, const QString&) {
    // Once, as the listing begins: it is asked again of each folder it lists.
    if (std::string_view(call) == "list" && store && !std::exchange(asked, true)) {
      store->resolve(NuvraStore::Way::keepBoth, conflict_, {}, [&](const NuvraStore::Resolution& done) { answer = done; });
    }
    return 0;
  };
  store = spiedStore();
  settle();
  fileFault_ = nullptr;
  ASSERT_TRUE(answer && *answer);
  EXPECT_TRUE(store->openConflicts().isEmpty());
  QStringList inToday = bodies(NuvraArchive::parseDay(fileText(today).value_or("")));
  std::sort(inToday.begin(), inToday.end());
  EXPECT_EQ(inToday, QStringList({"their side", "written outside"}));
  EXPECT_EQ(onDisk(), QStringList({"database side"}));
  QStringList all = bodies(stored());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, QStringList({"database side", "their side", "written outside"}));
}

// Two outside edits of one entry around a first read: the read takes in the first, made while the
// app was closed, and leaves the file's revision line to be written after it; the second comes
// before that, under the revision the file still declares. The file went on from what the database
// took from it, and nobody changed the entry in the app: an edit, at this load and the next.
TEST_F(ConflictTest, ASecondOutsideEditUnderTheRevisionBeforeTheFirstIsAnEdit) {
  const JournalEntry entry{newEntryId(), berlin("2026-03-04T08:00:00"), "as it was"};
  records_->createInJournal(entry.body.toStdString(), entry.id.toStdString(), entry.createdAt, now(), std::nullopt, std::nullopt);
  writeOutside(kYesterdayFile,
               NuvraArchive::serializeDay({entry}, entry.createdAt, kBerlin).replace("as it was", "edited with sed"));
  bool edited = false;
  spy_->beforeDayListing = [&] {
    // The day's file is read by now; the second edit lands before its rewrite.
    if (spy_->lists == 0 || std::exchange(edited, true)) return;
    events_->post([&] {
      writeOutside(kYesterdayFile, fileText(kYesterdayFile)->replace("edited with sed", "edited with ex 7 s later"));
    });
  };
  auto store = spiedStore();
  settle();
  spy_->beforeDayListing = nullptr;
  ASSERT_TRUE(edited);
  ASSERT_FALSE(store->readingFolder());
  reportOutsideChange({kYesterdayFile});
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    EXPECT_TRUE(store->openConflicts().isEmpty());
    EXPECT_EQ(bodies(stored()), QStringList({"edited with ex 7 s later"}));
    EXPECT_EQ(bodies(NuvraArchive::parseDay(fileText(kYesterdayFile).value_or(""))),
              QStringList({"edited with ex 7 s later"}));
    store.reset();
    store = makeStore();
  }
}

TEST_F(ConflictTest, AStoreWithoutADatabaseHasNoConflicts) {
  NuvraStore offline(QList<JournalEntry>{}, nullptr, kBerlin, services());
  const OpenConflict conflict{"x", std::nullopt, "sha256:x", 0, std::nullopt};
  EXPECT_FALSE(resolved(offline, NuvraStore::Way::keepMine, conflict));
  EXPECT_FALSE(resolved(offline, NuvraStore::Way::keepTheirs, conflict));
  EXPECT_FALSE(resolved(offline, NuvraStore::Way::keepBoth, conflict));
  EXPECT_FALSE(resolved(offline, NuvraStore::Way::merge, conflict, "text"));
  EXPECT_TRUE(offline.openConflicts().isEmpty());
  EXPECT_TRUE(offline.entries().isEmpty());
  EXPECT_TRUE(offline.revisions("x").isEmpty());
}

}  // namespace
}  // namespace nuvra::testing
