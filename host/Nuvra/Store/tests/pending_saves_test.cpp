#include "Nuvra/Store/pending_saves.h"

#include "Nuvra/Store/store_problem.h"
#include "Nuvra/Store/tests/store_fixture.h"

namespace nuvra::testing {
namespace {

class PendingSavesTest : public DatabaseFixture {
 protected:
  static QStringList ids(const QList<JournalEntry>& entries) {
    QStringList out;
    for (const JournalEntry& e : entries) out.append(e.id);
    return out;
  }

  std::shared_ptr<JournalGate> gate_ = std::make_shared<JournalGate>();
  ostrel::platform::ManualQueue queue_;
};

TEST_F(PendingSavesTest, AReadKeepsTheSavesItDoesNotShowYet) {
  const qint64 t = now();
  const JournalEntry older{"older", t - 2 * kHour, "older"}, saved{"saved", t - kHour, "saved"},
      newer{"newer", t, "newer"};
  const QSet<QDate> yesterday{localDate(t - 24 * kHour, kBerlin)};
  struct Case {
    const char* what;
    bool stored;
    quint64 startedAt;  // the save was made at change 5
    bool readShowsIt;
    std::optional<QSet<QDate>> readDays;
    QStringList merged;
    bool stillPending;
  } cases[] = {
      {"not stored yet", false, 9, false, std::nullopt, {"newer", "saved", "older"}, true},
      {"shown by the read", false, 9, true, std::nullopt, {"newer", "saved", "older"}, false},
      {"stored, then removed outside", true, 9, false, std::nullopt, {"newer", "older"}, false},
      {"stored after the read began", true, 4, false, std::nullopt, {"newer", "saved", "older"}, true},
      {"its day not read", true, 9, false, yesterday, {"newer", "older"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PendingSaves saves(records_, kRootJournalId, gate_, &queue_);
    saves.add(saved, 5);
    if (c.stored) saves.markStored(saved.id);
    QList<JournalEntry> read{newer, older};
    if (c.readShowsIt) read.insert(1, saved);
    EXPECT_EQ(ids(saves.mergedInto(read, c.startedAt, kBerlin, c.readDays)), c.merged);
    EXPECT_EQ(saves.mergedInto({}, 0, kBerlin).size(), c.stillPending ? 1 : 0);
  }
}

TEST_F(PendingSavesTest, RecordsIntoItsJournalThroughTheGate) {
  struct Case {
    QString journalId;
    bool deleted;
    std::optional<std::string> journalArgument;
    std::optional<QString> refused;
  } cases[] = {
      {kRootJournalId, false, std::nullopt, std::nullopt},
      {kRootJournalId, true, std::nullopt, StoreProblem::journalDeleted()},
      {"j-other", false, "j-other", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.journalId.toStdString());
    auto gate = std::make_shared<JournalGate>();
    if (c.deleted) gate->close(c.journalId, [] { return true; });
    spy_->createdIn.clear();
    PendingSaves saves(spy_, c.journalId, gate, &queue_);
    const JournalEntry entry{newEntryId(), now(), "words"};
    EXPECT_EQ(saves.record(entry, now()), c.refused);
    EXPECT_EQ(spy_->createdIn.size(), c.deleted ? 0u : 1u);
    if (!c.deleted) {
      EXPECT_EQ(spy_->createdIn.front(), c.journalArgument);
    }
    EXPECT_EQ(ids(stored(c.journalId)).contains(entry.id), !c.refused.has_value());
  }
}

TEST_F(PendingSavesTest, ASaveRecordedBehindIsAnsweredOnTheMainThread) {
  PendingSaves saves(records_, kRootJournalId, gate_, &queue_);
  const JournalEntry entry{newEntryId(), now(), "behind"};
  QList<std::optional<QString>> answers;
  saves.recordBehind(entry, now(), [&](const JournalEntry& e, const std::optional<QString>& refused) {
    EXPECT_EQ(e, entry);
    EXPECT_FALSE(saves.recording().contains(e.id));
    answers.append(refused);
  });
  EXPECT_TRUE(saves.recording().contains(entry.id));
  EXPECT_TRUE(stored().isEmpty());

  queue_.runPending();
  EXPECT_EQ(ids(stored()), QStringList{entry.id});
  EXPECT_TRUE(answers.isEmpty());  // the answer waits for the main thread's loop
  QCoreApplication::processEvents();
  EXPECT_EQ(answers, QList<std::optional<QString>>{std::nullopt});
}

TEST_F(PendingSavesTest, WhatTheQueueHasNotTakenIsRecordedWhenLetGo) {
  auto saves = std::make_unique<PendingSaves>(spy_, kRootJournalId, gate_, &queue_);
  const JournalEntry first{newEntryId(), now() - 1, "first"}, second{newEntryId(), now(), "second"};
  int answers = 0;
  const auto answered = [&](const JournalEntry&, const std::optional<QString>&) { ++answers; };
  saves->recordBehind(first, now(), answered);
  queue_.runPending();  // the first is recorded; its answer is on its way
  saves->recordBehind(second, now(), answered);
  saves->recordTheRest(now());
  saves.reset();

  queue_.runPending();  // the second's task finds it recorded already
  QCoreApplication::processEvents();
  EXPECT_EQ(answers, 0);
  EXPECT_EQ(spy_->createdIn.size(), 2u);
  EXPECT_EQ(stored().size(), 2);
}

}  // namespace
}  // namespace nuvra::testing
