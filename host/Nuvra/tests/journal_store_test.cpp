#include "Nuvra/Model/journal_store.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <limits>
#include <tuple>

#include "Nuvra/Store/journal_tables.h"
#include "platform/tests/qt_app.h"

namespace nuvra {
namespace {

using ostrel::binding::records::DocumentsRepoError;
using ostrel::binding::records::JournalsFacade;
using ostrel::binding::records::RecordsFacade;

// Passes every call to a real facade, noting each one; a test can make calls fail or change results.
class SpyJournals final : public JournalStore::Facade {
 public:
  explicit SpyJournals(std::shared_ptr<JournalsFacade> real) : real_(std::move(real)) {}

  mutable QStringList calls;
  mutable std::vector<std::tuple<std::string, std::optional<std::string>, std::string, int64_t, int64_t>> creates;
  QStringList failing;                       // names of the calls to refuse
  std::optional<std::string> createAnswer;   // given instead of the real journal
  std::optional<uint64_t> softDeleteAnswer;  // given after the real delete

  uint64_t countEntries(std::string_view id) const override {
    note("countEntries");
    return real_->countEntries(id);
  }
  std::string create(std::string_view name, const std::optional<std::string>& mountParentId, std::string_view id,
                     int64_t nowMs, int64_t lamport) const override {
    note("create");
    creates.emplace_back(name, mountParentId, id, nowMs, lamport);
    const std::string json = real_->create(name, mountParentId, id, nowMs, lamport);
    return createAnswer.value_or(json);
  }
  void ensureDefault() const override {
    note("ensureDefault");
    real_->ensureDefault();
  }
  std::optional<std::string> get(std::string_view id) const override { return real_->get(id); }
  std::string list() const override {
    note("list");
    return real_->list();
  }
  std::string rename(std::string_view id, std::string_view name, int64_t nowMs, int64_t lamport) const override {
    note("rename");
    return real_->rename(id, name, nowMs, lamport);
  }
  std::string reservedMounts() const override { return real_->reservedMounts(); }
  std::optional<std::string> reservedNodeOwner(std::string_view id) const override {
    return real_->reservedNodeOwner(id);
  }
  uint64_t softDelete(std::string_view id, int64_t nowMs, int64_t lamport) const override {
    note("softDelete");
    const uint64_t moved = real_->softDelete(id, nowMs, lamport);
    return softDeleteAnswer.value_or(moved);
  }

 private:
  void note(const char* call) const {
    calls << call;
    if (failing.contains(call)) throw DocumentsRepoError::store("refused by the test");
  }

  std::shared_ptr<JournalsFacade> real_;
};

class JournalStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = (dir_.path() + "/workspace.wheel").toStdString();
    spy_ = std::make_shared<SpyJournals>(JournalsFacade::open(path_, "TEST-DEVICE"));
  }

  JournalStore makeStore() {
    return JournalStore(spy_, "TEST-DEVICE", [this] { return ++clock_; });
  }

  QStringList names(const JournalStore& store) const {
    QStringList out;
    for (const Journal& journal : store.journals()) out << journal.name;
    return out;
  }

  QTemporaryDir dir_;
  std::string path_;
  std::shared_ptr<SpyJournals> spy_;
  qint64 clock_ = 1'772'700'000'000;
};

TEST_F(JournalStoreTest, CreatesRenamesAndDeletesJournalsOverTheDatabase) {
  JournalStore store(spy_, "TEST-DEVICE", [this] { return clock_; });
  ASSERT_EQ(store.journals().size(), 1);  // the default journal, made at once
  EXPECT_EQ(store.journals()[0].id, "root-journal");
  EXPECT_EQ(store.name("root-journal"), "Journal");
  QSignalSpy changed(&store, &JournalStore::journalsChanged);

  const std::optional<Journal> travel = store.create("  Travel  ");
  ASSERT_TRUE(travel);
  ASSERT_EQ(spy_->creates.size(), 1u);
  const auto& [sentName, parent, sentId, nowMs, lamport] = spy_->creates[0];
  EXPECT_EQ(sentName, "Travel");
  EXPECT_EQ(parent, std::nullopt);
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$")
                  .match(QString::fromStdString(sentId))
                  .hasMatch())
      << sentId;
  EXPECT_EQ(nowMs, clock_);
  EXPECT_EQ(lamport, clock_);
  EXPECT_EQ(travel->id.toStdString(), sentId);
  EXPECT_EQ(names(store), (QStringList{"Journal", "Travel"}));  // oldest first
  EXPECT_EQ(changed.count(), 1);

  const auto records = RecordsFacade::open(path_, "TEST-DEVICE", journalRecordTable());
  records->createInJournal("on the road", "6f9619ff-8b86-d011-b42d-00cf4fc964ff", clock_, clock_,
                           travel->id.toStdString());
  EXPECT_EQ(store.entryCount(travel->id), 1);
  EXPECT_EQ(store.entryCount("root-journal"), 0);

  // A store made after the new name files its days under the new name; files already written stay.
  EXPECT_EQ(Journals::archivePrefix(travel->id, store.archiveName(travel->id)), "Journals/travel/");
  EXPECT_TRUE(store.rename(travel->id, " Long Trips\n"));
  EXPECT_EQ(store.name(travel->id), "Long Trips");
  EXPECT_EQ(Journals::archivePrefix(travel->id, store.archiveName(travel->id)), "Journals/long-trips/");

  EXPECT_EQ(store.deleteJournal(travel->id), 1);
  EXPECT_EQ(names(store), QStringList{"Journal"});
  EXPECT_EQ(store.entryCount("root-journal"), 1);  // the entry moved to the default journal
  EXPECT_EQ(store.name(travel->id), "Journal");
  EXPECT_EQ(store.archiveName(travel->id), "");
  EXPECT_EQ(changed.count(), 3);
}

TEST_F(JournalStoreTest, RefusesBlankNamesAndTheDefaultJournalWithoutAskingTheCore) {
  JournalStore store = makeStore();
  spy_->calls.clear();
  EXPECT_FALSE(store.create(" \t\n "));
  EXPECT_FALSE(store.rename("root-journal", "Diary"));
  const std::optional<Journal> work = store.create("Work");
  ASSERT_TRUE(work);
  spy_->calls.clear();
  EXPECT_FALSE(store.rename(work->id, "   "));
  EXPECT_EQ(store.deleteJournal("root-journal"), std::nullopt);
  EXPECT_TRUE(spy_->calls.isEmpty()) << spy_->calls.join(',').toStdString();
  EXPECT_EQ(names(store), (QStringList{"Journal", "Work"}));
}

TEST_F(JournalStoreTest, AFailingCallChangesNothingAndGivesNoResult) {
  spy_->failing = {"ensureDefault"};
  JournalStore store = makeStore();  // the failure is ignored; the list still loads
  EXPECT_EQ(spy_->calls, (QStringList{"ensureDefault", "list"}));
  spy_->failing = {};
  spy_->calls.clear();
  const std::optional<Journal> work = store.create("Work");
  ASSERT_TRUE(work);
  const QList<Journal> before = store.journals();

  spy_->failing = {"list"};  // the name changes in the database, not in the list
  EXPECT_TRUE(store.rename(work->id, "Office"));
  EXPECT_EQ(store.name(work->id), "Work");
  spy_->failing = {"create", "rename", "softDelete", "countEntries"};
  EXPECT_EQ(store.create("Other"), std::nullopt);
  EXPECT_FALSE(store.rename(work->id, "Desk"));
  EXPECT_EQ(store.deleteJournal(work->id), std::nullopt);
  EXPECT_EQ(store.entryCount(work->id), 0);
  EXPECT_EQ(store.journals(), before);

  // A journal text that does not decode gives none, and the list is not read again.
  spy_->failing = {};
  spy_->createAnswer = R"({"id":"x"})";
  spy_->calls.clear();
  EXPECT_EQ(store.create("Broken"), std::nullopt);
  EXPECT_EQ(spy_->calls, QStringList{"create"});
  spy_->createAnswer.reset();

  // A count no signed integer holds is capped rather than wrapped to a negative figure.
  spy_->softDeleteAnswer = std::numeric_limits<uint64_t>::max();
  EXPECT_EQ(store.deleteJournal(work->id), std::numeric_limits<qint64>::max());
}

// Two journals of one folder would take each other's entries, and so would a journal whose folder
// still holds another's day files.
TEST_F(JournalStoreTest, RefusesANameWhoseFolderIsAnotherJournalsOrHoldsDayFiles) {
  JournalStore store = makeStore();
  QStringList held{"Journals/left-over/"};
  store.setHoldsDayFiles([&](const QString& prefix) { return held.contains(prefix); });
  const std::optional<Journal> trip = store.create("Trip");
  const std::optional<Journal> work = store.create("Work");
  ASSERT_TRUE(trip && work);
  QSignalSpy moving(&store, &JournalStore::journalFolderMoving);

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
  EXPECT_FALSE(store.create("trip"));
  EXPECT_FALSE(store.create("Left over"));
  EXPECT_FALSE(store.rename(work->id, "TRIP"));
  EXPECT_EQ(names(store), (QStringList{"Journal", "Trip", "Work"}));
  EXPECT_TRUE(store.rename(trip->id, "TRIP"));
  EXPECT_TRUE(moving.isEmpty()) << "the same slug keeps its folder";
  EXPECT_TRUE(store.rename(trip->id, "Travel"));
  ASSERT_EQ(moving.size(), 1);
  EXPECT_EQ(moving[0], (QVariantList{trip->id, "Journals/trip/", "Journals/travel/"}));
  EXPECT_TRUE(store.create("Trip")) << "the folder it left is free";
}

TEST_F(JournalStoreTest, ADeleteNamesTheFolderItsDayFilesAreStillIn) {
  JournalStore store = makeStore();
  const std::optional<Journal> trip = store.create("Trip");
  ASSERT_TRUE(trip);
  QSignalSpy deleted(&store, &JournalStore::journalDeleted);
  ASSERT_TRUE(store.deleteJournal(trip->id));
  ASSERT_EQ(deleted.size(), 1);
  EXPECT_EQ(deleted[0], (QVariantList{trip->id, "Journals/trip/"}));
  EXPECT_FALSE(store.deleteJournal("root-journal"));
  EXPECT_EQ(deleted.size(), 1);
}

TEST(JournalStoreWithoutFacade, HasNoJournalsAndRefusesEveryChange) {
  JournalStore store(nullptr, "");
  EXPECT_TRUE(store.journals().isEmpty());
  EXPECT_EQ(store.create("Travel"), std::nullopt);
  EXPECT_FALSE(store.rename("3f1c0c8e-0000-4000-8000-000000000001", "Trips"));
  EXPECT_EQ(store.deleteJournal("3f1c0c8e-0000-4000-8000-000000000001"), std::nullopt);
  EXPECT_EQ(store.entryCount("root-journal"), 0);
  EXPECT_EQ(store.name("root-journal"), "Journal");
  EXPECT_EQ(store.archiveName("root-journal"), "");
  store.reload();
  EXPECT_TRUE(store.journals().isEmpty());
}

}  // namespace
}  // namespace nuvra
