// The store without a database: saving, write-back, outside edits, the freeze timer and the queries.
#include <gtest/gtest.h>

#include "Nuvra/Store/tests/store_fixture.h"

namespace nuvra::testing {
namespace {

class OfflineStoreTest : public StoreFixture {
 protected:
  // Settles before returning, so the day files already in the folder have been read and entries()
  // shows them when the test goes on.
  std::unique_ptr<NuvraStore> makeStore(QList<JournalEntry> entries) {
    auto store = std::make_unique<NuvraStore>(std::move(entries), mount_, kBerlin, services());
    settle();
    return store;
  }
  JournalEntry entryAt(const char* localTime, const QString& body) { return {newEntryId(), berlin(localTime), body}; }
};

TEST_F(OfflineStoreTest, SavingTrimsTheTextAndWritesTheDayFileFirst) {
  auto store = makeStore({});
  int changes = 0;
  QObject::connect(store.get(), &NuvraStore::changed, [&] { ++changes; });
  // Text that is empty once trimmed is refused: no entry comes back, changed is not emitted, and
  // not even the Journal folder is made.
  for (const char* blank : {"", "  \n\t ", "\n"}) EXPECT_EQ(store->save(blank, now()), std::nullopt);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(QDir(root_ + "/Journal").exists());

  const auto saved = store->save("  two words \n", now());
  settle();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->body, "two words");
  EXPECT_EQ(saved->id, saved->id.toLower());
  EXPECT_EQ(store->entries().first(), *saved);
  const auto text = fileText(kTodayFile);
  ASSERT_TRUE(text);
  EXPECT_EQ(NuvraArchive::parseDay(*text), QList<JournalEntry>{*saved});
}

// An unchanged inode is taken to mean that the file was not written. That holds as long as a day
// file is written as a new file put in place of the old one; a write into the existing file would
// keep the inode and go unnoticed here.
TEST_F(OfflineStoreTest, WriteBackTouchesOnlyDaysThatChanged) {
  auto store = makeStore({});
  store->setEntries({entryAt("2026-03-04T09:00:00", "yesterday"), entryAt("2026-03-03T09:00:00", "before")});
  settle();
  const ino_t yesterday = inode(kYesterdayFile);
  ASSERT_NE(yesterday, 0u);

  store->save("today", now());
  settle();
  EXPECT_TRUE(fileText(kTodayFile));
  EXPECT_EQ(inode(kYesterdayFile), yesterday);

  const ino_t today = inode(kTodayFile);
  store->setEntries(store->entries());  // the same list again writes nothing
  settle();
  EXPECT_EQ(inode(kTodayFile), today);
  EXPECT_EQ(inode(kYesterdayFile), yesterday);

  QList<JournalEntry> without = store->entries();
  without.removeIf([](const JournalEntry& e) { return e.body == "yesterday"; });
  store->setEntries(without);  // the day left empty loses its file
  settle();
  EXPECT_EQ(fileText(kYesterdayFile), std::nullopt);
  EXPECT_TRUE(fileText("Journal/2026/03/20260303_log.md"));
}

// The watch reports nothing in this test, so the save itself has to notice that the file differs
// from what the store last wrote. It then leaves the file alone, and a later job reads it, merges
// it with the list and writes all three entries.
TEST_F(OfflineStoreTest, AnOutsideEditNotYetTakenInIsTakenInInsteadOfOverwritten) {
  auto store = makeStore({});
  const auto first = store->save("first", now() - kHour);
  settle();
  ASSERT_TRUE(first);
  // Another program adds an entry while the watch is still waiting to report it.
  const JournalEntry theirs = entryAt("2026-03-05T10:00:00", "written elsewhere");
  // The file still holds "first" under its own id, so it must come back as the same entry and not
  // as a second one; the count of three further down checks this.
  writeOutside(kTodayFile, NuvraArchive::serializeDay({*first, theirs}, first->createdAt, kBerlin));

  const auto second = store->save("second", now());
  ASSERT_TRUE(second);
  // Runs a single job. Settling here would also run the read and the write that follow, and the
  // check below could not tell whether the save had overwritten the file.
  events_->runOne();  // the save
  EXPECT_EQ(fileText(kTodayFile), NuvraArchive::serializeDay({*first, theirs}, first->createdAt, kBerlin))
      << "left alone by the save";
  settle();  // taken in behind the window
  // The list is newest first, so the entry of 10:00 comes after "first", which was made an hour
  // before now.
  EXPECT_EQ(bodies(store->entries()), QStringList({"second", "first", "written elsewhere"}));
  QList<JournalEntry> onDisk = NuvraArchive::parseDay(*fileText(kTodayFile));
  EXPECT_EQ(bodies(onDisk).size(), 3);
  EXPECT_TRUE(bodies(onDisk).contains("written elsewhere"));
  EXPECT_TRUE(bodies(onDisk).contains("second"));
}

TEST_F(OfflineStoreTest, AFileOfProseIsTakenInAsAnEntryOfItsDayAndWrittenBackWithIt) {
  auto store = makeStore({});
  const QString text = "A note with no entry around it.\n";
  writeOutside(kTodayFile, text, berlin("2026-03-05T07:30:00"));
  store->save("new", now());
  events_->runOne();  // the save
  EXPECT_EQ(fileText(kTodayFile), text) << "left alone by the save";
  settle();  // taken in behind the window
  ASSERT_EQ(bodies(store->entries()), QStringList({"new", "A note with no entry around it."}));
  // The prose carries no time of its own. Its entry gets 07:30, the time given to writeOutside
  // along with the text.
  EXPECT_EQ(store->entries().last().createdAt, berlin("2026-03-05T07:30:00"));
  QList<JournalEntry> onDisk = NuvraArchive::parseDay(fileText(kTodayFile).value_or(""));
  // The order of entries within the file is not what is tested, so they are sorted newest first,
  // as entries() lists them. Whole entries are then compared: the file must hold the same ids and
  // times as the list, not just the same words.
  std::sort(onDisk.begin(), onDisk.end(), [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
  EXPECT_EQ(onDisk, store->entries());
}

TEST_F(OfflineStoreTest, MountedDayFilesReplaceTheGivenEntries) {
  const JournalEntry onDisk = entryAt("2026-03-02T08:00:00", "from the folder");
  writeOutside("Journal/2026/03/20260302_log.md", NuvraArchive::serializeDay({onDisk}, onDisk.createdAt, kBerlin));
  // A day file of another journal is passed over in silence: it adds no entry, and it is not among
  // the files listed as not taken in, of which there is just one.
  writeOutside("Journals/work/2026/03/20260302_log.md",
               NuvraArchive::serializeDay({entryAt("2026-03-02T09:00:00", "other journal")}, onDisk.createdAt, kBerlin));
  // A copy of the day outside the layout, beside the day's own file, is no second version of it.
  writeOutside("Journal/20260302_log.md", NuvraArchive::serializeDay({onDisk}, onDisk.createdAt, kBerlin));
  // The given entry of March 1 is gone after the first read: the list is what the folder holds,
  // not a union of the two.
  auto store = makeStore({entryAt("2026-03-01T08:00:00", "given")});
  EXPECT_EQ(store->entries(), QList<JournalEntry>{onDisk});
  ASSERT_EQ(store->notTakenIn().size(), 1);
  EXPECT_EQ(store->notTakenIn().first().path, "Journal/20260302_log.md");

  // With std::nullopt in place of a list, and no folder, the store starts with three sample
  // entries whose times are counted back from now.
  auto unmounted = std::make_unique<NuvraStore>(std::nullopt, nullptr, kBerlin, services());
  settle();
  EXPECT_EQ(bodies(unmounted->entries()),
            QStringList({QString::fromUtf8("Shipped the violet colorset. The cerise one is next \u2014 #native"),
                         "**Standup**\nUnblocked the OstrelShell extraction; tasks is green.",
                         "A quiet morning of reading before the build. #reading"}));
  EXPECT_EQ(unmounted->entries().value(2).createdAt, now() - 28 * kHour);
}

TEST_F(OfflineStoreTest, AnEntrySavedWhileAReadIsUnderWayIsKept) {
  auto store = makeStore({});
  store->save("first", now() - kHour);
  settle();
  const JournalEntry theirs = entryAt("2026-03-04T10:00:00", "outside");
  writeOutside(kYesterdayFile, NuvraArchive::serializeDay({theirs}, theirs.createdAt, kBerlin));
  reportOutsideChange({kYesterdayFile}, false);  // read, not yet applied
  // The save falls between the read and the moment its result is applied. Were that result to
  // replace the whole list, this entry would be lost from the window.
  const auto saved = store->save("during the read", now());
  settle();
  EXPECT_EQ(bodies(store->entries()), QStringList({"during the read", "first", "outside"}));
  EXPECT_TRUE(bodies(NuvraArchive::parseDay(*fileText(kTodayFile))).contains("during the read"));
}

TEST_F(OfflineStoreTest, TheFreezeTimerWakesTheStoreWhenTheNextEntryFreezes) {
  // An entry freezes once it is older than 24 hours, so one aged 20 hours is due in 4 hours and 1
  // ms. By then the one that was 10 hours old is aged 14 hours and 1 ms, and needs just 10 hours
  // more: only the first delay carries the extra millisecond. Entries already frozen at the start
  // set no timer.
  struct Case {
    QList<qint64> ages;     // ms before now
    QList<qint64> firesIn;  // successive delays until the timer stops
  } cases[] = {
      {{}, {}},
      {{25 * kHour}, {}},
      {{kHour}, {23 * kHour + 1}},  // 1 ms past the window: frozen means strictly older
      {{24 * kHour - 100}, {500}},  // never sooner than half a second
      {{20 * kHour, 10 * kHour}, {4 * kHour + 1, 10 * kHour}},
      // Newest first, as a journal is listed; one of them made in the future.
      {{10 * kHour, 20 * kHour}, {4 * kHour + 1, 10 * kHour}},
      {{kHour, 25 * kHour, 30 * kHour}, {23 * kHour + 1}},
      {{-kHour, kHour}, {23 * kHour + 1, 2 * kHour}},
  };
  for (const Case& c : cases) {
    QList<JournalEntry> entries;
    for (qint64 age : c.ages) entries.append({newEntryId(), now() - age, "e"});
    auto store = std::make_unique<NuvraStore>(entries, nullptr, kBerlin, services());
    settle();
    int wakes = 0;
    // The turn of a day wakes the store too; only the freezes count here.
    QObject::connect(store.get(), &NuvraStore::changed, [&] {
      // A wake at exactly midnight in Berlin is put down to the turn of the day. A new case must
      // therefore not freeze an entry at that very moment, or its wake would go uncounted.
      if (QDateTime::fromMSecsSinceEpoch(now(), kBerlin).time() != QTime(0, 0)) ++wakes;
    });
    for (qint64 delay : c.firesIn) {
      // Stopping 1 ms short and then taking the last one pins the wake to the exact millisecond:
      // neither early nor late passes.
      timers_.advance(delay - 1);
      EXPECT_EQ(wakes, 0) << delay;
      timers_.advance(1);
      EXPECT_EQ(wakes, 1) << delay;
      wakes = 0;
    }
    // Two more days cover the whole window, so a timer still set for any of these entries would
    // show up here.
    timers_.advance(48 * kHour);
    EXPECT_EQ(wakes, 0);
  }
}

TEST_F(OfflineStoreTest, DaysDatesAndLocalHits) {
  const JournalEntry lateYesterday = entryAt("2026-03-04T23:30:00", "Late walk with the DOG");
  const JournalEntry earlyYesterday = entryAt("2026-03-04T07:00:00", QString(500, 'x'));
  auto store = std::make_unique<NuvraStore>(QList<JournalEntry>{earlyYesterday, lateYesterday}, nullptr, kBerlin,
                                            services());
  settle();
  const QList<EntryDay> days = store->days(kBerlin, now());
  ASSERT_EQ(days.size(), 2);
  // Today heads the list even with no entry in it, which is why saving one below leaves the count
  // at two. A day is named by its local midnight.
  EXPECT_EQ(days[0], (EntryDay{berlin("2026-03-05T00:00:00"), {}}));
  // The entries were given oldest first and come back newest first.
  EXPECT_EQ(days[1].entries, QList<JournalEntry>({lateYesterday, earlyYesterday}));
  EXPECT_EQ(store->entriesOn(berlin("2026-03-04T12:00:00"), kBerlin), days[1].entries);
  store->save("today", now());
  EXPECT_EQ(store->days(kBerlin, now()).size(), 2);

  // The local scan trims the query and ignores case; a blank query finds nothing, where a plain
  // substring test would match every entry.
  const std::pair<QString, QStringList> queries[] = {
      {" \t ", {}}, {"dog", {lateYesterday.id}}, {"\tWALK ", {lateYesterday.id}}, {"cat", {}}};
  for (const auto& [query, ids] : queries) {
    QStringList found;
    const QList<SearchHit> hits = store->findHits(query, nullptr).value();
    for (const SearchHit& hit : hits) found.append(hit.id);
    EXPECT_EQ(found, ids) << query.toStdString();
  }
  // Stands in for the database's search and notes each question, so the test can tell which of the
  // two searches answered.
  struct Facade final : EntrySearch {
    bool backed = false;
    mutable QStringList asked;
    bool isBacked() const override { return backed; }
    EntryHits documents(const QString& q, const QString& kind, quint32 limit) const override {
      asked << q + "|" + kind + "|" + QString::number(limit);
      return QList<SearchHit>{SearchHit{"db", std::nullopt, "", 0, 0, 1, kind}};
    }
  } search;
  EXPECT_EQ(store->findHits("dog", &search).value().size(), 1);  // not backed: the local scan
  search.backed = true;
  EXPECT_EQ(store->findHits(" dog\t", &search).value().first().id, "db");
  // The query arrives trimmed, with the kind "log" and a limit of 50. A single question is noted,
  // so the search was not asked while it was not backed.
  EXPECT_EQ(search.asked, QStringList({"dog|log|50"}));

  const QList<SearchHit> long_ = store->findHits("xxx", nullptr).value();
  ASSERT_EQ(long_.size(), 1);
  // The body of 500 characters is cut to its first 200 in the hit, and the entry's creation time
  // fills both time fields.
  EXPECT_EQ(long_[0], (SearchHit{earlyYesterday.id, std::nullopt, QString(200, 'x'), earlyYesterday.createdAt,
                                  earlyYesterday.createdAt, 0, "log"}));
}

}  // namespace
}  // namespace nuvra::testing
