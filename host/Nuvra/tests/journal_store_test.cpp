/*
 * Runs the journal store against a database in a temporary directory, through a spy that records
 * the calls the store makes and can fail them or replace their answers. The tests compare three
 * things: what the store asked of the core, what its own list then holds, and which signals it
 * sent. A change goes to the database first and the list is read again afterwards, so the two can
 * differ when that read fails. Renames also depend on folder names, since a new name can mean that
 * day files must move, and the last test follows how such a move is recorded, withdrawn and
 * finished.
 */
#include "Nuvra/Model/journal_store.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <limits>
#include <tuple>

#include "Nuvra/Store/journal_tables.h"
#include "Nuvra/tests/spy_journals.h"
#include "platform/tests/qt_app.h"

namespace nuvra {
namespace {

using ostrel::binding::records::JournalsFacade;
using ostrel::binding::records::RecordsFacade;
using spies::SpyJournals;

// Why the call failed; empty when it did not.
template <class T>
QString reasonOf(const CoreResult<T>& result) {
  // A call that succeeds gives an empty text, so a test that expects a refusal fails when there
  // was none.
  return result ? QString() : QString(result.error());
}

// Gives each test its own database file, spy and clock. The stores are locals of the tests and so
// are gone before the members they use.
class JournalStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = (dir_.path() + "/workspace.wheel").toStdString();
    spy_ = std::make_shared<SpyJournals>(JournalsFacade::open(path_, "TEST-DEVICE"));
  }

  // The clock moves on by 1 ms at each reading, so journals made one after another get different
  // times. The store is a QObject and cannot be copied or moved; returning it unnamed builds it
  // directly in the caller's variable.
  JournalStore makeStore() {
    return JournalStore(spy_, "TEST-DEVICE", [this] { return ++clock_; });
  }

  QStringList names(const JournalStore& store) const {
    QStringList out;
    for (const Journal& journal : store.journals()) out << journal.name;
    return out;
  }

  // Declared before spy_ and so destroyed after it: the directory is removed only once the fixture
  // has let go of the database.
  QTemporaryDir dir_;
  std::string path_;
  // Shared with the store, so a test can change what fails or is answered while the store is in
  // use.
  std::shared_ptr<SpyJournals> spy_;
  qint64 clock_ = 1'772'700'000'000;
};

TEST_F(JournalStoreTest, CreatesRenamesAndDeletesJournalsOverTheDatabase) {
  // This clock stands still, unlike the one in makeStore(), so the times sent to the core can be
  // compared with clock_ exactly.
  JournalStore store(spy_, "TEST-DEVICE", [this] { return clock_; });
  ASSERT_EQ(store.journals().size(), 1);  // the default journal, made at once
  EXPECT_EQ(store.journals()[0].id, "root-journal");
  EXPECT_EQ(store.name("root-journal"), "Journal");
  QSignalSpy changed(&store, &JournalStore::journalsChanged);

  const CoreResult<Journal> travel = store.create("  Travel  ");
  ASSERT_TRUE(travel);
  ASSERT_EQ(spy_->creates.size(), 1u);
  const auto& [sentName, parent, sentId, nowMs, lamport] = spy_->creates[0];
  EXPECT_EQ(sentName, "Travel");
  EXPECT_EQ(parent, std::nullopt);
  // The store makes the id itself, as a lower-case UUID without braces, and the journal it returns
  // carries the same one.
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$")
                  .match(QString::fromStdString(sentId))
                  .hasMatch())
      << sentId;
  EXPECT_EQ(nowMs, clock_);
  EXPECT_EQ(lamport, clock_);
  EXPECT_EQ(travel->id.toStdString(), sentId);
  EXPECT_EQ(names(store), (QStringList{"Journal", "Travel"}));  // oldest first
  EXPECT_EQ(changed.count(), 1);

  // A second facade on the same file adds the entry behind the store's back, so the counts below
  // must come from the database.
  const auto records = RecordsFacade::open(path_, "TEST-DEVICE", journalRecordTable());
  records->createInJournal("on the road", "6f9619ff-8b86-d011-b42d-00cf4fc964ff", clock_, clock_,
                           travel->id.toStdString(), std::nullopt);
  // A failed count would read as -1, which cannot be taken for an empty journal.
  EXPECT_EQ(store.entryCount(travel->id).value_or(-1), 1);
  EXPECT_EQ(store.entryCount("root-journal").value_or(-1), 0);

  // A store made after the new name files its days under the new name; files already written stay.
  EXPECT_EQ(Journals::archivePrefix(travel->id, store.archiveName(travel->id)), "Journals/travel/");
  EXPECT_TRUE(store.rename(travel->id, " Long Trips\n"));
  EXPECT_EQ(store.name(travel->id), "Long Trips");
  EXPECT_EQ(Journals::archivePrefix(travel->id, store.archiveName(travel->id)), "Journals/long-trips/");

  // The answer is the number of entries that moved to the default journal, here 1.
  EXPECT_EQ(store.deleteJournal(travel->id).value_or(-1), 1);
  EXPECT_EQ(names(store), QStringList{"Journal"});
  EXPECT_EQ(store.entryCount("root-journal").value_or(-1), 1);  // the entry moved to the default journal
  // An id that is no longer listed is shown under the default journal's name, but its archive name
  // is empty, so it cannot be mistaken for the default's.
  EXPECT_EQ(store.name(travel->id), "Journal");
  EXPECT_EQ(store.archiveName(travel->id), "");
  // One signal each for the create, the rename and the delete; the spy was attached after the
  // store had opened.
  EXPECT_EQ(changed.count(), 3);
}

TEST_F(JournalStoreTest, RefusesBlankNamesAndTheDefaultJournalWithoutAskingTheCore) {
  JournalStore store = makeStore();
  spy_->calls.clear();
  EXPECT_EQ(reasonOf(store.create(" \t\n ")), "A journal needs a name.");
  EXPECT_EQ(reasonOf(store.rename("root-journal", "Diary")), "The default journal keeps its name.");
  const CoreResult<Journal> work = store.create("Work");
  ASSERT_TRUE(work);
  // Creating "Work" reached the core, so the record is emptied before the refusals that must leave
  // it empty.
  spy_->calls.clear();
  EXPECT_EQ(reasonOf(store.rename(work->id, "   ")), "A journal needs a name.");
  EXPECT_EQ(reasonOf(store.deleteJournal("root-journal")), "The default journal cannot be deleted.");
  EXPECT_TRUE(spy_->calls.isEmpty()) << spy_->calls.join(',').toStdString();
  EXPECT_EQ(names(store), (QStringList{"Journal", "Work"}));
}

TEST_F(JournalStoreTest, AFailingCallChangesNothingAndSaysWhy) {
  // Set before the store is made, because its constructor already makes both of these calls.
  spy_->failing = {"ensureDefault"};
  JournalStore store = makeStore();  // the list still loads
  EXPECT_EQ(spy_->calls, (QStringList{"ensureDefault", "list"}));
  EXPECT_EQ(store.openingProblems(),
            QStringList{"The default journal could not be set up in the journal database: refused by the test."});
  spy_->failing = {};
  spy_->calls.clear();
  const CoreResult<Journal> work = store.create("Work");
  ASSERT_TRUE(work);
  const QList<Journal> before = store.journals();

  spy_->failing = {"list"};  // the name changes in the database, not in the list
  QSignalSpy listFailed(&store, &JournalStore::listFailed);
  // The rename still counts as done, since the database took the name; the failed read is reported
  // by listFailed instead, and the list keeps "Work".
  EXPECT_TRUE(store.rename(work->id, "Office"));
  EXPECT_EQ(store.name(work->id), "Work");
  ASSERT_EQ(listFailed.size(), 1);
  EXPECT_EQ(listFailed[0][0], "The list of journals could not be read from the journal database: refused by the test.");
  // This replaces the earlier setting, so "list" works again while each of the calls below is
  // refused.
  spy_->failing = {"create", "rename", "softDelete", "countEntries"};
  EXPECT_EQ(reasonOf(store.create("Other")),
            "The journal could not be created in the journal database: refused by the test.");
  EXPECT_EQ(reasonOf(store.rename(work->id, "Desk")),
            "The journal could not be renamed in the journal database: refused by the test.");
  EXPECT_EQ(reasonOf(store.deleteJournal(work->id)),
            "The journal could not be deleted from the journal database: refused by the test.");
  EXPECT_EQ(reasonOf(store.entryCount(work->id)),
            "How many entries the journal holds could not be read from the journal database: refused by the test.");
  // The database already says "Office", so a list read again after one of the refused calls would
  // no longer equal the copy.
  EXPECT_EQ(store.journals(), before);

  // A journal text that does not decode is a failure too, and the list is not read again.
  spy_->failing = {};
  // Valid JSON with an id only: the other keys a journal needs are absent, so it is the decoding
  // that fails, after the core has answered.
  spy_->createAnswer = R"({"id":"x"})";
  spy_->calls.clear();
  EXPECT_TRUE(reasonOf(store.create("Broken"))
                  .startsWith("The journal could not be created in the journal database: its answer cannot be read"));
  EXPECT_EQ(spy_->calls, QStringList{"create"});
  spy_->createAnswer.reset();

  // A count no signed integer holds is capped rather than wrapped to a negative figure.
  spy_->softDeleteAnswer = std::numeric_limits<uint64_t>::max();
  EXPECT_EQ(store.deleteJournal(work->id).value_or(-1), std::numeric_limits<qint64>::max());
}

// Two journals of one folder would take each other's entries, and so would a journal whose folder
// still holds another's day files.
TEST_F(JournalStoreTest, RefusesANameWhoseFolderIsAnotherJournalsOrHoldsDayFiles) {
  JournalStore store = makeStore();
  QStringList held{"Journals/left-over/"};
  // Stands in for a look at the disk: only the prefixes in `held` count as folders with day files
  // in them.
  store.setHoldsDayFiles([&](const QString& prefix) { return held.contains(prefix); });
  const CoreResult<Journal> trip = store.create("Trip");
  const CoreResult<Journal> work = store.create("Work");
  ASSERT_TRUE(trip && work);
  QSignalSpy moving(&store, &JournalStore::journalFolderMoving);

  // Conflicts are judged by slug, not by spelling: "  TRIP!  " becomes "trip" and meets the folder
  // of "Trip", while the message quotes the name trimmed but otherwise as typed. A blank name has
  // no conflict here because create and rename refuse it for being blank.
  const struct {
    const char* name;
    QString renaming;  // empty: a new journal
    std::optional<QString> conflict;
  } cases[] = {
      {"Trip", "", "\u201CTrip\u201D would share the folder Journals/trip/ with another journal."},
      {"  TRIP!  ", "", "\u201CTRIP!\u201D would share the folder Journals/trip/ with another journal."},
      // No journal has that folder: its day files are the reason.
      {"Left over", "", "\u201CLeft over\u201D would use the folder Journals/left-over/, which already holds day files "
                        "that belong to no journal."},
      {"Trip", work->id, "\u201CTrip\u201D would share the folder Journals/trip/ with another journal."},
      {"trip", trip->id, std::nullopt},  // its own folder
      {"Journal", "", std::nullopt},     // the default journal's folder is "Journal/"
      {"Caf\u00E9", "", std::nullopt},
      {"\u65E5\u8A18", "", std::nullopt},  // no slug: the folder of the new journal's own id
      {"   ", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(store.folderConflict(QString::fromUtf8(c.name), c.renaming), c.conflict);
  }
  // create and rename apply the same check, so a caller that never asked folderConflict is refused
  // as well.
  EXPECT_EQ(reasonOf(store.create("trip")),
            "\u201Ctrip\u201D would share the folder Journals/trip/ with another journal.");
  EXPECT_FALSE(store.create("Left over"));
  EXPECT_FALSE(store.rename(work->id, "TRIP"));
  EXPECT_EQ(names(store), (QStringList{"Journal", "Trip", "Work"}));
  EXPECT_TRUE(store.rename(trip->id, "TRIP"));
  EXPECT_TRUE(moving.isEmpty()) << "the same slug keeps its folder";
  EXPECT_TRUE(store.rename(trip->id, "Travel"));
  ASSERT_EQ(moving.size(), 1);
  // The signal carries the journal's id, the folder it leaves and the folder it goes to.
  EXPECT_EQ(moving[0], (QVariantList{trip->id, "Journals/trip/", "Journals/travel/"}));
  EXPECT_TRUE(store.create("Trip")) << "the folder it left is free";
}

TEST_F(JournalStoreTest, ADeleteNamesTheFolderItsDayFilesAreStillIn) {
  JournalStore store = makeStore();
  const CoreResult<Journal> trip = store.create("Trip");
  ASSERT_TRUE(trip);
  QSignalSpy deleted(&store, &JournalStore::journalDeleted);
  ASSERT_TRUE(store.deleteJournal(trip->id));
  ASSERT_EQ(deleted.size(), 1);
  // The signal has to carry the folder, because it cannot be worked out afterwards: archiveName is
  // empty for a deleted journal, and the prefix would then be built from the id.
  EXPECT_EQ(deleted[0], (QVariantList{trip->id, "Journals/trip/"}));
  EXPECT_FALSE(store.deleteJournal("root-journal"));
  EXPECT_EQ(deleted.size(), 1);
}

TEST(JournalStoreWithoutFacade, HasNoJournalsAndRefusesEveryChange) {
  // With no facade there is nothing to set up or list, and this is not reported as an opening
  // problem; each change or count gives the reason instead.
  JournalStore store(nullptr, "");
  EXPECT_TRUE(store.journals().isEmpty());
  EXPECT_TRUE(store.openingProblems().isEmpty());
  const QString noDatabase = "The journal database cannot be used.";
  EXPECT_EQ(reasonOf(store.create("Travel")), noDatabase);
  EXPECT_EQ(reasonOf(store.rename("3f1c0c8e-0000-4000-8000-000000000001", "Trips")), noDatabase);
  EXPECT_EQ(reasonOf(store.deleteJournal("3f1c0c8e-0000-4000-8000-000000000001")), noDatabase);
  EXPECT_EQ(reasonOf(store.entryCount("root-journal")), noDatabase);
  // The default journal's name is known without a database, so there is still something to show.
  EXPECT_EQ(store.name("root-journal"), "Journal");
  EXPECT_EQ(store.archiveName("root-journal"), "");
  store.reload();
  EXPECT_TRUE(store.journals().isEmpty());
}

// Defaults whose writes to the disk fail while `failing` is set.
class FlakyDefaults final : public ostrel::platform::Defaults {
 public:
  bool failing = false;
  QVariant value(const QString& key) const override { return memory_.value(key); }
  void setValue(const QString& key, const QVariant& value) override { memory_.setValue(key, value); }
  void remove(const QString& key) override { memory_.remove(key); }
  // A value that was set stays in memory even when this reports failure, so a caller that wants no
  // trace of it has to take it back.
  bool sync() override { return !failing; }

 private:
  ostrel::platform::MemoryDefaults memory_;
};

// A move cut short is finished at the next start only if it was recorded before the database took
// the new name, and forgotten when the database refused it.
TEST_F(JournalStoreTest, ARenameRecordsTheMoveOfTheDayFilesBeforeTheDatabaseTakesTheName) {
  JournalStore store = makeStore();
  FlakyDefaults defaults;
  // Held by both the test and the store, so the test can see the records and end a move itself.
  auto moves = std::make_shared<JournalMoves>(defaults, JournalMoves::keyOf("default"));
  store.setMoves(moves);
  const CoreResult<Journal> trip = store.create("Trip");
  ASSERT_TRUE(trip);
  const JournalMoves::Move move{trip->id, "Journals/trip/", "Journals/travel/"};

  defaults.failing = true;
  // The record comes first: when it cannot be saved, the rename stops before the core is called.
  EXPECT_EQ(reasonOf(store.rename(trip->id, "Travel")),
            "The journal could not be renamed: the move of its day files could not be recorded in the settings file.");
  EXPECT_FALSE(spy_->calls.contains("rename")) << "the database keeps the old name";
  EXPECT_TRUE(moves->recorded().isEmpty());
  EXPECT_FALSE(moves->moving(trip->id));

  defaults.failing = false;
  // Now the record can be saved but the database refuses, so the record just made has to be
  // withdrawn.
  spy_->failing = QStringList{"rename"};
  EXPECT_FALSE(store.rename(trip->id, "Travel"));
  EXPECT_TRUE(moves->recorded().isEmpty()) << "no file moves for a name the database refused";
  EXPECT_FALSE(moves->moving(trip->id));

  spy_->failing.clear();
  ASSERT_TRUE(store.rename(trip->id, "Travel"));
  EXPECT_EQ(moves->recorded(), QList<JournalMoves::Move>{move});
  EXPECT_TRUE(moves->moving(trip->id));
  // The record outlives the object: the next start finds it.
  EXPECT_EQ(JournalMoves(defaults, JournalMoves::keyOf("default")).recorded(), QList<JournalMoves::Move>{move});

  // The two renames above are in the record of calls and would hide whether the next one reached
  // the core.
  spy_->calls.clear();
  EXPECT_EQ(reasonOf(store.rename(trip->id, "Voyage")),
            "The day files of this journal are still moving to Journals/travel/; it can be renamed once they are "
            "all there.");
  EXPECT_FALSE(spy_->calls.contains("rename"));
  // No files move in this test; forgetting the record is what marks the move as finished and
  // allows the next rename.
  moves->forget(trip->id);
  EXPECT_TRUE(moves->recorded().isEmpty());
  EXPECT_TRUE(store.rename(trip->id, "Voyage"));
}

}  // namespace
}  // namespace nuvra
