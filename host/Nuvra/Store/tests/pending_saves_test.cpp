/*
 * Checks how saves are kept visible until a read of the journal shows them, and how they are
 * recorded in the database. A save is added first and may then be marked stored; merging it into a
 * read both gives the list to show and settles whether the save is still pending. Recording goes
 * through a spy that notes the journal passed to each create call.
 */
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
};

TEST_F(PendingSavesTest, AReadKeepsTheSavesItDoesNotShowYet) {
  const qint64 t = now();
  const JournalEntry older{"older", t - 2 * kHour, "older"}, saved{"saved", t - kHour, "saved"},
      newer{"newer", t, "newer"};
  const QSet<QDate> yesterday{localDate(t - 24 * kHour, kBerlin)}, itsDay{localDate(saved.createdAt, kBerlin)},
      yearsAgo{localDate(t - 800 * 24 * kHour, kBerlin)};
  struct Case {
    const char* what;
    bool stored;
    bool readShowsIt;
    // The days the read covered; none stands for a full read.
    std::optional<QSet<QDate>> readDays;
    QStringList merged;
    // Asked after the first merge, so it shows what that merge left pending. A save the read
    // already showed is dropped, and a later read without it does not bring it back.
    bool keptByAFullRead;  // one that lacks it
  } cases[] = {
      {"not stored yet", false, false, std::nullopt, {"newer", "saved", "older"}, true},
      {"shown by the read", false, true, std::nullopt, {"newer", "saved", "older"}, false},
      {"stored, then removed outside", true, false, std::nullopt, {"newer", "older"}, false},
      {"its day not read", true, false, yesterday, {"newer", "older"}, false},
      {"a day far from it read", true, false, yearsAgo, {"newer", "older"}, false},
      {"its day read, stored, then removed outside", true, false, itsDay, {"newer", "older"}, false},
      {"its day read, not stored yet", false, false, itsDay, {"newer", "saved", "older"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PendingSaves saves(records_, kRootJournalId);
    saves.add(saved);
    if (c.stored) saves.markStored(saved.id);
    QList<JournalEntry> read{newer, older};
    // Between the other two, as reads list the newest entry first.
    if (c.readShowsIt) read.insert(1, saved);
    EXPECT_EQ(ids(saves.mergedInto(read, kBerlin, c.readDays)), c.merged);
    EXPECT_EQ(saves.mergedInto({}, kBerlin).size(), c.keptByAFullRead ? 1 : 0);
  }
}

// The root journal is passed on as no journal at all. "j-other" is never created here and is still
// accepted, so it is the deletion of "j-gone" that refuses an entry, whether or not its day file
// holds it.
TEST_F(PendingSavesTest, RecordsIntoItsJournalUnlessItWasDeleted) {
  auto journals = ostrel::binding::records::JournalsFacade::open(dbPath_.toStdString(), "TEST-DEVICE");
  journals->create("Gone", std::nullopt, "j-gone", now(), now());
  journals->softDelete("j-gone", now(), now());
  struct Case {
    QString journalId;
    bool heldOnDisk;
    std::optional<std::string> journalArgument;
    std::optional<QString> refused;
  } cases[] = {
      {kRootJournalId, false, std::nullopt, std::nullopt},
      {kRootJournalId, true, std::nullopt, std::nullopt},
      {"j-other", true, "j-other", std::nullopt},
      {"j-gone", false, "j-gone", journalDeleted()},
      {"j-gone", true, "j-gone", journalDeleted()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.journalId.toStdString());
    // The spy is shared by the cases, so calls noted for an earlier one must go before the count
    // below.
    spy_->createdIn.clear();
    PendingSaves saves(spy_, c.journalId);
    const JournalEntry entry{newEntryId(), now(), "words"};
    EXPECT_EQ(saves.record(entry, now(), c.heldOnDisk), c.refused);
    // A refused entry reaches the create call too, once.
    ASSERT_EQ(spy_->createdIn.size(), 1u);
    EXPECT_EQ(spy_->createdIn.front(), c.journalArgument);
    EXPECT_EQ(ids(stored(c.journalId)).contains(entry.id), !c.refused.has_value());
  }
}

}  // namespace
}  // namespace nuvra::testing
