#include "Nuvra/Store/touched_days.h"

#include "Nuvra/Store/tests/store_fixture.h"

namespace nuvra::testing {
namespace {

class TouchedDaysTest : public StoreFixture {
 protected:
  std::shared_ptr<DayFileLedger> ledger_ = std::make_shared<DayFileLedger>();
  TouchedDays touched_{ledger_, kBerlin, "Journal/"};
  const JournalEntry today_{newEntryId(), berlin("2026-03-05T09:00:00"), "today"};
  const JournalEntry yesterday_{newEntryId(), berlin("2026-03-04T23:30:00"), "late yesterday"};
};

TEST_F(TouchedDaysTest, ChangedDaysAreThoseWhoseEntriesDiffer) {
  const QList<JournalEntry> before{today_, yesterday_};
  const JournalEntry saved{newEntryId(), berlin("2026-03-05T10:00:00"), "saved"};
  JournalEntry edited = yesterday_;
  edited.body = "edited";
  JournalEntry moved = today_;
  moved.createdAt = berlin("2026-03-03T12:00:00");
  const QString march3 = "Journal/2026/03/20260303_log.md";
  struct Case {
    const char* what;
    QList<JournalEntry> after;
    QSet<QString> days;
  } cases[] = {
      {"unchanged", before, {}},
      {"a save", {saved, today_, yesterday_}, {kTodayFile}},
      {"an edit", {today_, edited}, {kYesterdayFile}},
      {"moved to another day", {yesterday_, moved}, {kTodayFile, march3}},
      {"removed", {today_}, {kYesterdayFile}},
      {"all gone", {}, {kTodayFile, kYesterdayFile}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QHash<QString, qint64> days = TouchedDays::changedDays(before, c.after, kBerlin, "Journal/");
    EXPECT_EQ(QSet<QString>(days.keyBegin(), days.keyEnd()), c.days);
    for (auto it = days.begin(); it != days.end(); ++it) {
      EXPECT_EQ(NuvraArchive::dayFilePath(it.value(), kBerlin, "Journal/"), it.key());
    }
  }
}

TEST_F(TouchedDaysTest, WritesTheNotedDaysAndLeavesUnseenWordsAlone) {
  const QString march3 = "Journal/2026/03/20260303_log.md";
  writeOutside(kYesterdayFile, "someone else's words\n");
  writeOutside(march3, "also not ours\n");
  touched_.markChanged({}, {today_, yesterday_});
  touched_.markDirtyFiles({march3, "Journal/notes.md", "Journal/2026/02/20260230_log.md"});

  const TouchedDays::Unseen unseen = touched_.writeNow(*mount_, {today_, yesterday_}, {march3});
  EXPECT_EQ(QSet<QString>(unseen.paths.begin(), unseen.paths.end()), (QSet<QString>{kYesterdayFile, march3}));
  EXPECT_EQ(unseen.days.size(), 3);
  EXPECT_EQ(fileText(kTodayFile), NuvraArchive::serializeDay({today_}, today_.createdAt, kBerlin));
  EXPECT_EQ(fileText(kYesterdayFile), "someone else's words\n");
  EXPECT_EQ(fileText(march3), "also not ours\n");
  EXPECT_TRUE(touched_.fileHolds(*mount_, {today_}, today_));
  EXPECT_FALSE(touched_.fileHolds(*mount_, {yesterday_}, yesterday_));

  // Nothing is left noted; a day left without entries loses its file.
  EXPECT_TRUE(touched_.writeNow(*mount_, {}, {}).days.isEmpty());
  touched_.markChanged({today_}, {});
  EXPECT_TRUE(touched_.writeNow(*mount_, {}, {}).paths.isEmpty());
  EXPECT_EQ(fileText(kTodayFile), std::nullopt);
}

// A day left without entries loses its file only when the app deleted every entry the file holds,
// whatever the case of their ids and whatever the ledger knows of the text.
TEST_F(TouchedDaysTest, ADayFileGoesOnlyWithEntriesTheJournalNoLongerHolds) {
  const JournalEntry upper{today_.id.toUpper(), today_.createdAt, today_.body};
  QString tombstoned = NuvraArchive::serializeDay({today_}, today_.createdAt, kBerlin);
  tombstoned.replace("entry_count: 1\n", "entry_count: 1\ntombstones:\n  - id: " + upper.id + "\n    deleted_at: x\n    rev: y\n");
  struct Case {
    const char* name;
    QString text;
    QList<JournalEntry> journal;  // what the journal holds once the day is left empty
    bool removed;
  };
  const JournalEntry other{newEntryId(), berlin("2026-03-01T09:00:00"), "other"};
  // The journal holds the file's entry, though not on the file's day: a mismatch of any kind.
  const JournalEntry elsewhere{today_.id, other.createdAt, today_.body};
  const Case cases[] = {
      {"deleted", NuvraArchive::serializeDay({today_}, today_.createdAt, kBerlin), {other}, true},
      {"held under the same id", NuvraArchive::serializeDay({today_}, today_.createdAt, kBerlin), {other, elsewhere}, false},
      {"held under the id in upper case", NuvraArchive::serializeDay({upper}, upper.createdAt, kBerlin), {elsewhere}, false},
      {"marked deleted by the file", tombstoned, {elsewhere}, true},
      {"words of no entry", "---\ndate: 2026-03-05\n---\nloose words\n", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeOutside(kTodayFile, c.text);
    ledger_->note(kTodayFile, c.text);
    touched_.markDirtyFiles({kTodayFile});
    touched_.writeNow(*mount_, c.journal, {});
    EXPECT_EQ(fileText(kTodayFile), c.removed ? std::nullopt : std::optional(c.text));
  }
}

}  // namespace
}  // namespace nuvra::testing
