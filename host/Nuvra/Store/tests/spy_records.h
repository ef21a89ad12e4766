// SpyRecords: a records facade over a real one that can refuse some calls or watch the saves, for
// tests that need the database to fail at a chosen step.
#pragma once

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OstrelBinding/ostrel_records.h"

namespace nuvra::spies {

using ostrel::binding::records::RecordsFacade;

// A records facade that passes every call to a real one, and can refuse some or watch the saves.
class SpyRecords final : public RecordsFacade {
 public:
  explicit SpyRecords(std::shared_ptr<RecordsFacade> real) : RecordsFacade(NoHandle{}), real_(std::move(real)) {}

  std::function<void(std::string_view body)> beforeCreate;
  std::function<void()> beforeDayListing;  // a listing or count of some days' documents
  std::function<void()> beforeGet;
  std::function<void()> beforeJournalListing;  // a listing of the documents of every day
  std::function<void()> beforeCount;            // a count of some days' documents
  std::function<void(size_t items)> beforeApply;
  std::function<void()> beforeCheckpoint;  // on the thread that copies the log
  std::function<void()> beforeResolve, afterResolve;  // around a conflict's resolution in the database
  mutable std::vector<std::optional<std::string>> createdIn;  // the journal argument of each create
  mutable int lists = 0;        // whole-journal listings
  mutable int dayListings = 0;  // listings of one day's documents
  mutable int gets = 0;
  mutable int applies = 0;      // reconcile plans applied, each in its own transaction
  mutable int bulkEnds = 0;     // commits of what a first read held open
  mutable std::atomic<int> checkpoints = 0;  // copies of the log back into the database file
  bool failList = false;
  bool failApply = false;
  // The name of one call ("createInJournal", "listDayDocs", ...) refused once, as a store error,
  // after `passFirst` calls of that name went through.
  // Of the entries recorded, those whose day file held them already (their commit not synced).
  mutable int heldCreates = 0;
  mutable std::string failOnce;
  mutable int passFirst = 0;

  // Throws as the database would when `call` is the one to refuse.
  void refuseOnce(const char* call) const { refuseNamed(failOnce, passFirst, call); }

  static void refuseNamed(std::string& failing, int& passing, const char* call) {
    if (failing != call) return;
    if (passing > 0) {
      --passing;
      return;
    }
    failing.clear();
    throw ostrel::binding::records::RecordsError::store(std::string("disk I/O error in ") + call);
  }

  void checkpoint() const override {
    ++checkpoints;
    if (beforeCheckpoint) beforeCheckpoint();
    real_->checkpoint();
  }
  void beginBulk() const override {
    refuseOnce("beginBulk");
    real_->beginBulk();
  }
  bool bulkWaitedOn() const override { return real_->bulkWaitedOn(); }
  // Refused, the bulk still ends in the real database (committed), but the caller is told it failed.
  void endBulk() const override {
    real_->endBulk();
    ++bulkEnds;
    refuseOnce("endBulk");
  }
  using Plan = std::vector<ostrel::binding::records::ReconcileItem>;
  ostrel::binding::records::ReconcileApplied applyReconcile(const Plan& plan, int64_t nowMs, int64_t lamport,
                                                            const std::optional<std::string>& journalId) const override {
    refuseOnce("applyReconcile");
    ++applies;
    if (beforeApply) beforeApply(plan.size());
    if (failApply) throw ostrel::binding::records::RecordsError::store("refused by the test");
    return real_->applyReconcile(plan, nowMs, lamport, journalId);
  }
  std::string create(std::string_view body, std::string_view id, int64_t nowMs, int64_t lamport) const override {
    refuseOnce("create");
    return real_->create(body, id, nowMs, lamport);
  }
  std::string createInJournal(std::string_view body, std::string_view id, int64_t nowMs, int64_t lamport,
                              const std::optional<std::string>& journalId,
                              const std::optional<int64_t>& offset) const override {
    refuseOnce("createInJournal");
    createdIn.push_back(journalId);
    if (beforeCreate) beforeCreate(body);
    return real_->createInJournal(body, id, nowMs, lamport, journalId, offset);
  }
  // Refused, counted and heard as createInJournal: the same record, its commit not waiting for the disk.
  std::string createInJournalHeld(std::string_view body, std::string_view id, int64_t nowMs, int64_t lamport,
                                  const std::optional<std::string>& journalId,
                                  const std::optional<int64_t>& offset) const override {
    refuseOnce("createInJournal");
    createdIn.push_back(journalId);
    ++heldCreates;
    if (beforeCreate) beforeCreate(body);
    return real_->createInJournalHeld(body, id, nowMs, lamport, journalId, offset);
  }
  std::optional<std::string> get(std::string_view id) const override {
    refuseOnce("get");
    ++gets;
    if (beforeGet) beforeGet();
    return real_->get(id);
  }
  std::string list(std::string_view queryJson) const override {
    refuseOnce("list");
    ++lists;
    if (failList) throw ostrel::binding::records::RecordsError::store("refused by the test");
    return real_->list(queryJson);
  }
  std::vector<ostrel::binding::records::DbDoc> listDayDocs(
      int64_t startMs, int64_t endMs, const std::optional<std::string>& journalId) const override {
    refuseOnce("listDayDocs");
    ++dayListings;
    if (beforeDayListing) beforeDayListing();
    const bool whole = startMs == std::numeric_limits<int64_t>::min() && endMs == std::numeric_limits<int64_t>::max();
    if (whole && beforeJournalListing) beforeJournalListing();
    return real_->listDayDocs(startMs, endMs, journalId);
  }
  uint64_t keepOffsets(const std::vector<ostrel::binding::records::EntryOffset>& offsets) const override {
    refuseOnce("keepOffsets");
    return real_->keepOffsets(offsets);
  }
  std::vector<ostrel::binding::records::RevisionBase> listBases(
      int64_t startMs, int64_t endMs, const std::optional<std::string>& journalId) const override {
    refuseOnce("listBases");
    return real_->listBases(startMs, endMs, journalId);
  }
  uint64_t countDayDocs(int64_t startMs, int64_t endMs, const std::optional<std::string>& journalId) const override {
    refuseOnce("countDayDocs");
    if (beforeDayListing) beforeDayListing();
    if (beforeCount) beforeCount();
    return real_->countDayDocs(startMs, endMs, journalId);
  }
  std::string resolveConflict(std::string_view id, const std::optional<std::string>& body, int64_t nowMs,
                              int64_t lamport) const override {
    refuseOnce("resolveConflict");
    if (beforeResolve) beforeResolve();
    std::string resolved = real_->resolveConflict(id, body, nowMs, lamport);
    if (afterResolve) afterResolve();
    return resolved;
  }
  void restore(std::string_view id, int64_t nowMs, int64_t lamport) const override {
    refuseOnce("restore");
    real_->restore(id, nowMs, lamport);
  }
  void softDelete(std::string_view id, int64_t nowMs, int64_t lamport) const override {
    refuseOnce("softDelete");
    real_->softDelete(id, nowMs, lamport);
  }
  std::string update(std::string_view id, std::string_view body, int64_t nowMs, int64_t lamport) const override {
    refuseOnce("update");
    return real_->update(id, body, nowMs, lamport);
  }

 private:
  std::shared_ptr<RecordsFacade> real_;
};

}  // namespace nuvra::spies
