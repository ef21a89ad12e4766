// One failure at a time on every road of a journal's words: each core call and each file call of
// the save, the ingest of outside edits, the first read of the folder, a full scan, the write-back,
// the conflict resolutions and a save the queue drops at quit fails once. The stores run as the
// app's do: the engine on the mount's queue, saves pending until taken, kept until stored. Each
// case ends with nothing lost (every text in the database, a day file, a revision, a kept save or
// given back to its writer) and the failure's reason where the window shows it.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <utility>

#include "Nuvra/Store/kept_saves.h"
#include "Nuvra/Store/tests/store_fixture.h"

namespace nuvra::testing {
namespace {

enum class Road {
  save, ingest, ingestConflict, firstRead, fullScan, writeBack, keepMine, keepTheirs, keepBoth, merge, quit
};
enum class Of { records, conflicts, files, plan };  // whose call fails

struct Fault {
  const char* name;
  Road road;
  Of of;
  const char* call;       // the call that fails
  int passFirst;          // calls of that name let through before it
  const char* reason;     // in what the window shows
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class FaultTable : public DatabaseFixture, public ::testing::WithParamInterface<Fault> {
 protected:
  void SetUp() override {
    DatabaseFixture::SetUp();
    spyConflicts_ = std::make_shared<SpyConflicts>(conflicts_);
  }

  // As the app makes a journal's store; a next start of the app claims what it kept.
  NuvraStoreServices appServices() {
    NuvraStoreServices app = services();
    app.keptSaves = std::make_shared<KeptSaves>(defaults_, KeptSaves::keyOf("default"));
    return app;
  }

  std::unique_ptr<NuvraStore> makeSpiedStore() {
    NuvraStoreServices spied = appServices();
    spied.beforePlan = [this] {
      if (planArmed_ && !std::exchange(planFailed_, true)) throw std::runtime_error("reconcile refused by the test");
    };
    auto store =
        std::make_unique<NuvraStore>(spy_, spyConflicts_, mount_, kBerlin, kRootJournalId, std::nullopt, spied);
    // Words given back stay with their writer, whose draft keeps them.
    QObject::connect(store.get(), &NuvraStore::unsaved,
                     [this](const JournalEntry& entry) { givenBack_ << entry.body; });
    settle();
    return store;
  }

  void arm() {
    const Fault& fault = GetParam();
    planArmed_ = fault.of == Of::plan;
    if (fault.of == Of::files) {
      fileFault_ = [this, passing = fault.passFirst](const char* call, const QString&) mutable {
        if (fileFailed_ || GetParam().call != std::string_view(call) || passing-- > 0) return 0;
        fileFailed_ = true;
        return EIO;
      };
      return;
    }
    std::string& failing = fault.of == Of::conflicts ? spyConflicts_->failOnce : spy_->failOnce;
    int& passing = fault.of == Of::conflicts ? spyConflicts_->passFirst : spy_->passFirst;
    failing = fault.call;
    passing = fault.passFirst;
  }

  bool failed() const {
    if (GetParam().of == Of::files) return fileFailed_;
    if (GetParam().of == Of::plan) return planFailed_;
    return (GetParam().of == Of::conflicts ? spyConflicts_->failOnce : spy_->failOnce).empty();
  }

  // An entry of today changed in the database ("database side") and, differently, in its day file
  // ("their side"); `armed` runs before the change is reported.
  void changeBothSides(NuvraStore& store, const std::function<void()>& armed = {}) {
    const auto entry = store.save("mine", now() - kHour);
    settle();
    EXPECT_TRUE(entry);
    records_->update(entry->id.toStdString(), "database side", now(), now());
    QString text = *fileText(kTodayFile);
    writeOutside(kTodayFile, text.replace("mine", "their side"));
    if (armed) armed();
    reportOutsideChange({kTodayFile});
  }

  OpenConflict makeConflict(NuvraStore& store) {
    changeBothSides(store);
    EXPECT_EQ(store.openConflicts().size(), 1);
    return store.openConflicts().value(0);
  }

  // The text is the body of a stored entry or of one of its revisions, or stands in today's file.
  bool kept(const QString& text) {
    if (givenBack_.contains(text)) return true;
    for (const JournalEntry& entry : stored()) {
      if (entry.body == text) return true;
      for (const Revision& revision : probe_->revisions(entry.id)) {
        if (revision.body == text) return true;
      }
    }
    return fileText(kTodayFile).value_or(QString()).contains(text);
  }

  // Fails the fault's call once on its road, with `store_` the store the window shows.
  void travel() {
    const Fault& fault = GetParam();
    switch (fault.road) {
      case Road::save: {
        store_ = makeSpiedStore();
        arm();
        store_->save("saved words", now());
        texts_ = {"saved words"};
        break;
      }
      case Road::quit: {
        // The app quits before the queue takes the save: it is recorded as its task goes.
        store_ = makeSpiedStore();
        store_->save("saved words", now());
        arm();
        mount_->shutDown();
        mount_ = makeMount();  // the next start's
        texts_ = {"saved words"};
        break;
      }
      case Road::ingest: {
        store_ = makeSpiedStore();
        ASSERT_TRUE(store_->save("first words", now() - kHour));
        settle();
        QString text = *fileText(kTodayFile);
        writeOutside(kTodayFile, text.replace("first words", "outside words"));
        arm();
        reportOutsideChange({kTodayFile});
        texts_ = {"outside words"};
        break;
      }
      case Road::ingestConflict: {
        store_ = makeSpiedStore();
        changeBothSides(*store_, [this] { arm(); });
        texts_ = {"database side", "their side"};
        break;
      }
      case Road::firstRead: {
        writeOutside(kTodayFile, "outside words\n");
        arm();
        store_ = makeSpiedStore();
        texts_ = {"outside words"};
        break;
      }
      case Road::fullScan: {
        store_ = makeSpiedStore();
        writeOutside(kTodayFile, "outside words\n");
        arm();
        reportOutsideChange({});
        texts_ = {"outside words"};
        break;
      }
      case Road::writeBack: {
        // The last entry of a day taken out: its file goes; an entry of another day: its file is written.
        store_ = makeSpiedStore();
        ASSERT_TRUE(store_->save("yesterday's words", now() - 24 * kHour));
        ASSERT_TRUE(store_->save("today's words", now()));
        settle();
        arm();
        QList<JournalEntry> next = store_->entries();
        if (std::string_view(fault.call) == "remove") next.removeLast();
        else next.first().body = "today's words, edited";
        store_->setEntries(next);
        settle();
        texts_ = {"today's words"};
        break;
      }
      default:
        resolveFailing();
        break;
    }
  }

  void resolveFailing() {
    const Road road = GetParam().road;
    store_ = makeSpiedStore();
    const OpenConflict conflict = makeConflict(*store_);
    arm();
    const NuvraStore::Way way = road == Road::keepMine     ? NuvraStore::Way::keepMine
                                : road == Road::keepTheirs ? NuvraStore::Way::keepTheirs
                                : road == Road::keepBoth   ? NuvraStore::Way::keepBoth
                                                           : NuvraStore::Way::merge;
    const NuvraStore::Resolution done =
        resolved(*store_, way, conflict, way == NuvraStore::Way::merge ? "merged words" : "");
    if (!done) shown_ = done.error();
    texts_ = {"database side", "their side"};
  }

  std::shared_ptr<SpyConflicts> spyConflicts_;
  std::unique_ptr<NuvraStore> store_;
  QString shown_;  // what the window shows of the failure
  QStringList texts_;  // every text that must be kept
  QStringList givenBack_;
  bool fileFailed_ = false;
  bool planArmed_ = false, planFailed_ = false;
  std::unique_ptr<NuvraStore> probe_;  // reads revisions for kept()
};

TEST_P(FaultTable, NothingIsLostAndTheWindowHearsWhy) {
  travel();
  if (HasFatalFailure()) return;
  settle();
  EXPECT_TRUE(failed()) << "the call was made";
  shown_ += '\n' + store_->problem();
  for (const NotTakenIn& file : store_->notTakenIn()) shown_ += '\n' + file.path + ": " + file.reason;
  EXPECT_TRUE(shown_.contains(GetParam().reason)) << shown_.toStdString();
  // The next start: it saves again what was kept.
  probe_ = std::make_unique<NuvraStore>(records_, conflicts_, mount_, kBerlin, kRootJournalId, std::nullopt,
                                        appServices());
  settle();
  for (const QString& text : texts_) EXPECT_TRUE(kept(text)) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTable,
    ::testing::Values(
        Fault{"SaveCreate", Road::save, Of::records, "createInJournal", 0, "disk I/O error in createInJournal"},
        Fault{"SaveWrite", Road::save, Of::files, "write", 0, "Input/output error"},
        Fault{"SaveFolderSync", Road::save, Of::files, "sync", 0, "could not be synced: Input/output error"},
        Fault{"SaveSizeCheck", Road::save, Of::files, "size", 0, "was not written in the folder"},
        Fault{"SaveBeingWritten", Road::save, Of::files, "beingWritten", 0, "was not written in the folder"},
        Fault{"IngestRead", Road::ingest, Of::files, "read", 0, "It could not be read."},
        Fault{"IngestBeingWritten", Road::ingest, Of::files, "beingWritten", 0, "It could not be looked at: Input/output error."},
        Fault{"IngestOpenConflicts", Road::ingest, Of::conflicts, "listOpen", 0, "disk I/O error in listOpen"},
        Fault{"IngestDayListing", Road::ingest, Of::records, "listDayDocs", 0, "disk I/O error in listDayDocs"},
        Fault{"IngestPlan", Road::ingest, Of::plan, "reconcileDay", 0, "reconcile refused by the test"},
        Fault{"IngestApply", Road::ingest, Of::records, "applyReconcile", 0, "disk I/O error in applyReconcile"},
        Fault{"IngestDaysRead", Road::ingest, Of::records, "get", 0, "disk I/O error in get"},
        Fault{"IngestRewrite", Road::ingest, Of::files, "write", 0, "Input/output error"},
        Fault{"IngestConflictsAfter", Road::ingestConflict, Of::conflicts, "listOpen", 0, "disk I/O error in listOpen"},
        Fault{"FirstLoad", Road::firstRead, Of::records, "list", 0, "disk I/O error in list"},
        Fault{"FirstReadRead", Road::firstRead, Of::files, "read", 0, "It could not be read."},
        // The read's last question: how many entries the journal holds, against those its files vouch for.
        Fault{"FirstReadListing", Road::firstRead, Of::records, "countDayDocs", 0, "disk I/O error in countDayDocs"},
        // The first listing of the newest days asks for the day rows 7 times before these (spans of 2 to 8192 days).
        Fault{"FirstReadOpenConflicts", Road::firstRead, Of::conflicts, "listOpen", 0, "disk I/O error in listOpen"},
        Fault{"FirstReadDayListing", Road::firstRead, Of::records, "listDayDocs", 7, "disk I/O error in listDayDocs"},
        Fault{"FirstReadPlan", Road::firstRead, Of::plan, "reconcileDay", 0, "reconcile refused by the test"},
        Fault{"FirstReadApply", Road::firstRead, Of::records, "applyReconcile", 0, "disk I/O error in applyReconcile"},
        Fault{"FirstReadRewrite", Road::firstRead, Of::files, "write", 0, "Input/output error"},
        Fault{"FirstReadFolderSync", Road::firstRead, Of::files, "sync", 0, "could not be synced: Input/output error"},
        Fault{"FirstReadFolderListing", Road::firstRead, Of::files, "list", 0, "could not be listed: Input/output error"},
        Fault{"FirstReadConflictsAfter", Road::firstRead, Of::conflicts, "listOpen", 1, "disk I/O error in listOpen"},
        Fault{"FullScanFolderListing", Road::fullScan, Of::files, "list", 0, "could not be listed: Input/output error"},
        Fault{"FullScanPlan", Road::fullScan, Of::plan, "reconcileDay", 0, "reconcile refused by the test"},
        Fault{"WriteBackWrite", Road::writeBack, Of::files, "write", 0, "Input/output error"},
        Fault{"WriteBackRemove", Road::writeBack, Of::files, "remove", 0, "Input/output error"},
        Fault{"WriteBackFolderSync", Road::writeBack, Of::files, "sync", 0, "could not be synced: Input/output error"},
        Fault{"KeepMineResolve", Road::keepMine, Of::records, "resolveConflict", 0, "disk I/O error in resolveConflict"},
        Fault{"KeepMineWrite", Road::keepMine, Of::files, "write", 0, "Input/output error"},
        Fault{"KeepMineConflictsAfter", Road::keepMine, Of::conflicts, "listOpen", 0, "disk I/O error in listOpen"},
        Fault{"KeepTheirsBody", Road::keepTheirs, Of::conflicts, "revisionBody", 0, "disk I/O error in revisionBody"},
        Fault{"KeepTheirsResolve", Road::keepTheirs, Of::records, "resolveConflict", 0,
              "disk I/O error in resolveConflict"},
        Fault{"KeepTheirsWrite", Road::keepTheirs, Of::files, "write", 0, "Input/output error"},
        Fault{"KeepBothBody", Road::keepBoth, Of::conflicts, "revisionBody", 0, "disk I/O error in revisionBody"},
        Fault{"KeepBothCreate", Road::keepBoth, Of::records, "createInJournal", 0, "disk I/O error in createInJournal"},
        Fault{"KeepBothResolve", Road::keepBoth, Of::records, "resolveConflict", 0, "disk I/O error in resolveConflict"},
        Fault{"MergeResolve", Road::merge, Of::records, "resolveConflict", 0, "disk I/O error in resolveConflict"},
        Fault{"MergeWrite", Road::merge, Of::files, "write", 0, "Input/output error"},
        Fault{"QuitTicket", Road::quit, Of::records, "createInJournal", 0, "disk I/O error in createInJournal"}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nuvra::testing
