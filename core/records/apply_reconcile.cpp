// Carrying out a day file's reconcile plan: every decision is prepared first (nothing is
// written if one cannot be), then all writes run in one savepoint.
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "records/columns.h"
#include "records/record_rules.h"
#include "records/conflict_repo.h"
#include "records/history_judge.h"
#include "records/journals.h"
#include "records/records_service.h"

namespace ostrel::records {
namespace {

namespace item = markdown::item;
using store::SqlValue;
using store::Store;
using store::StoreStatus;

struct WriteOp {
  std::string id;
  std::string body;
  Derived derived;
  int64_t created_at = 0;
  std::string rev;
  std::optional<std::string> base;
  int64_t lamport = 0;
  bool created = false;  // from a create: the id may have no row yet
  bool kept_created_at = false;  // the row there already keeps its own creation time
  bool named_elsewhere = false;  // another writer's version (history_judge.h)
  int64_t rowid = 0;      // of the entry row, once written
  // The zone a created entry's file gives its time in: its day stays the file's on every machine.
  std::optional<int64_t> offset_minutes = std::nullopt;
};
struct DeleteOp {
  std::string id;
  int64_t lamport = 0;
};
struct ConflictOp {
  std::string document_id;
  std::optional<std::string> base_rev;
  std::string theirs_rev;
  std::string theirs_body;
  int64_t created_at = 0;
};
using PreparedOp = std::variant<WriteOp, DeleteOp, ConflictOp>;

// A missing or unreadable creation time becomes the time of the application.
int64_t creation_time(const std::optional<std::string>& text, int64_t now_ms) {
  if (!text) return now_ms;
  auto ms = iso_to_epoch_ms(*text);
  return ms ? *ms : now_ms;
}

store::StoreStatus rowid_into(const store::Row& row, int64_t& rowid) {
  auto value = req_int(row, "rowid");
  if (!value) return err(store::StoreError::backend(std::move(value).error()));
  rowid = *value;
  return {};
}

// A create under an id that has a row already (an entry moved in from another day, or deleted)
// keeps that row's creation time, so its revision is hashed with that time too: the next
// reconcile of the same text then finds it in sync. `select_rev` reads the row's created_at.
store::StoreStatus adopt_stored_row(Store& tx, const std::string& select_rev, WriteOp& w) {
  auto stored = tx.get(select_rev, {w.id});
  if (!stored) return err(std::move(stored).error());
  const std::optional<int64_t> kept = *stored ? opt_int(**stored, "created_at") : std::nullopt;
  if (kept && *kept != w.created_at) {
    auto rev = entry_rev(w.id, *kept, w.body);
    if (!rev) return err(store::StoreError::backend(rev.error().message()));
    w.created_at = *kept;
    w.rev = std::move(*rev);
    w.kept_created_at = true;
  }
  return {};
}

// Phase one: turns each decision into its write, counting as it goes.
class Planner {
 public:
  Planner(int64_t now_ms, int64_t lamport, const PlanJudgement& judged)
      : now_ms_(now_ms),
        first_lamport_(lamport),
        changed_in_db_(judged.changed_in_db),
        behind_(judged.behind),
        edits_(judged.edits) {}

  ReconcileApplied counts;
  std::vector<PreparedOp> ops;

  RecordsStatus operator()(const item::InSync&) {
    ++counts.in_sync;
    return {};
  }
  RecordsStatus operator()(const item::FfDisk&) {
    ++counts.ff_disk;
    return {};
  }
  RecordsStatus operator()(const item::Unparseable&) {
    ++counts.skipped;
    return {};
  }
  RecordsStatus operator()(const item::FfDb& i) {
    // Both sides changed, though only the file says so: overwriting the row would lose its text.
    if (changed_in_db_.contains(i.id)) return conflict(i.id, i.parent_rev, i.observed_rev, i.body, i.created_at);
    return write(i, false);
  }
  RecordsStatus operator()(const item::Create& i) {
    if (!i.id) {
      ++counts.skipped;
      return {};
    }
    const int64_t created_at = creation_time(i.created_at, now_ms_);
    auto rev = entry_rev(*i.id, created_at, i.body);
    if (!rev) return err(std::move(rev).error());
    WriteOp w{*i.id, i.body, derive(i.body), created_at, std::move(*rev), std::nullopt, take_lamport(), true};
    if (i.created_at) w.offset_minutes = iso_offset_minutes(*i.created_at);
    ops.push_back(std::move(w));
    ++counts.created;
    return {};
  }
  RecordsStatus operator()(const item::Conflict& i) {
    // A version the database held and left behind: the file is rewritten from the database.
    if (behind_.contains(i.id) && i.declared_rev == i.observed_rev) {
      ++counts.ff_disk;
      return {};
    }
    if (const auto edit = edits_.find(i.id); edit != edits_.end()) {
      const item::FfDb taken{i.id, i.body, i.created_at, edit->second.parent, i.observed_rev};
      if (changed_in_db_.contains(i.id)) return conflict(i.id, taken.parent_rev, i.observed_rev, i.body, i.created_at);
      return write(taken, edit->second.named_elsewhere);
    }
    // A version its writer named was made from the base it names; an edited text, from the
    // revision its file declares.
    return conflict(i.id, i.declared_rev == i.observed_rev ? i.declared_base : i.declared_rev, i.observed_rev,
                    i.body, i.created_at);
  }
  RecordsStatus operator()(const item::Delete& i) {
    ops.push_back(DeleteOp{i.id, take_lamport()});
    ++counts.deleted;
    return {};
  }

 private:
  RecordsStatus write(const item::FfDb& i, bool named_elsewhere) {
    WriteOp op{i.id, i.body, derive(i.body), creation_time(i.created_at, now_ms_), i.observed_rev, i.parent_rev,
               take_lamport()};
    op.named_elsewhere = named_elsewhere;
    ops.push_back(std::move(op));
    ++counts.ingested;
    return {};
  }

  RecordsStatus conflict(const std::string& id, const std::optional<std::string>& base, const std::string& theirs_rev,
                         const std::string& body, const std::optional<std::string>& created_at) {
    ops.push_back(ConflictOp{id, base, theirs_rev, body, creation_time(created_at, now_ms_)});
    ++counts.conflicts;
    return {};
  }

  // Wraps instead of overflowing: Lamport values are only ever stored.
  int64_t take_lamport() {
    const uint64_t value = static_cast<uint64_t>(first_lamport_) + used_;
    counts.lamports_consumed = static_cast<uint32_t>(++used_);
    return static_cast<int64_t>(value);
  }

  int64_t now_ms_;
  int64_t first_lamport_;
  const std::unordered_set<std::string>& changed_in_db_;
  const std::unordered_set<std::string>& behind_;
  const std::unordered_map<std::string, HistoryEdit>& edits_;
  uint64_t used_ = 0;
};

}  // namespace

Result<std::unordered_set<std::string>, RecordsError> RecordsService::changed_without_revision(
    const std::vector<markdown::ReconcileItem>& plan, const std::unordered_map<std::string, HistoryEdit>& edits) {
  std::unordered_set<std::string> changed;
  for (const markdown::ReconcileItem& decision : plan) {
    const auto* ff = std::get_if<item::FfDb>(&decision);
    const auto* conflict = std::get_if<item::Conflict>(&decision);
    const std::string* id = ff ? &ff->id : conflict && edits.contains(conflict->id) ? &conflict->id : nullptr;
    if (!id) continue;
    auto row = store_->get(sql_.select_hashed, {*id});
    if (!row) return err(RecordsError::store(row.error().message()));
    if (!*row) continue;
    const std::optional<std::string> rev = opt_text(**row, "rev");
    const std::optional<int64_t> created_at = opt_int(**row, "created_at");
    const std::optional<std::string> body = opt_text(**row, "body");
    if (!rev || !created_at || !body) continue;
    auto hashed = entry_rev(*id, *created_at, *body);
    if (!hashed) return err(std::move(hashed).error());
    if (*hashed != *rev) changed.insert(*id);
  }
  return changed;
}

Result<std::unordered_map<std::string, HistoryEdit>, RecordsError> RecordsService::edits_in_history(
    const std::vector<markdown::ReconcileItem>& plan) {
  std::unordered_map<std::string, HistoryEdit> edits;
  if (!table_.revisions_table) return edits;
  for (const markdown::ReconcileItem& decision : plan) {
    const auto* conflict = std::get_if<item::Conflict>(&decision);
    if (!conflict || !conflict->db_rev) continue;
    auto rows = store_->all(sql_.select_history, {conflict->id});
    if (!rows) return err(RecordsError::store(rows.error().message()));
    History history;
    for (const store::Row& row : *rows) {
      const std::optional<std::string> rev = opt_text(row, "rev");
      if (!rev) continue;
      history.insert({*rev,
                      {opt_text(row, "parent_rev"), opt_text(row, "origin").value_or(""),
                       opt_text(row, "device_id").value_or("")}});
    }
    auto entry = store_->get(sql_.select_revs, {conflict->id});
    if (!entry) return err(RecordsError::store(entry.error().message()));
    const std::optional<std::string> row_base = *entry ? opt_text(**entry, "base") : std::nullopt;
    if (auto edit = edit_of(*conflict, history, row_base)) edits.emplace(conflict->id, std::move(*edit));
  }
  return edits;
}

Result<PlanJudgement, RecordsError> RecordsService::judge(const std::vector<markdown::ReconcileItem>& plan) {
  PlanJudgement judged;
  auto behind = behind_in_history(plan);
  if (!behind) return err(std::move(behind).error());
  judged.behind = std::move(*behind);
  auto edits = edits_in_history(plan);
  if (!edits) return err(std::move(edits).error());
  judged.edits = std::move(*edits);
  auto changed_in_db = changed_without_revision(plan, judged.edits);
  if (!changed_in_db) return err(std::move(changed_in_db).error());
  judged.changed_in_db = std::move(*changed_in_db);
  return judged;
}

Result<std::unordered_set<std::string>, RecordsError> RecordsService::behind_in_history(
    const std::vector<markdown::ReconcileItem>& plan) {
  std::unordered_set<std::string> behind;
  if (!table_.revisions_table) return behind;
  for (const markdown::ReconcileItem& decision : plan) {
    const auto* conflict = std::get_if<item::Conflict>(&decision);
    if (!conflict || conflict->declared_rev != conflict->observed_rev) continue;
    auto row = store_->get(sql_.select_rev_held, {conflict->id, conflict->observed_rev});
    if (!row) return err(RecordsError::store(row.error().message()));
    if (*row) behind.insert(conflict->id);
  }
  return behind;
}

Result<ReconcileApplied, RecordsError> RecordsService::apply_reconcile(const std::vector<markdown::ReconcileItem>& plan,
                                                                       int64_t now_ms, int64_t lamport,
                                                                       const std::optional<std::string>& journal_id) {
  const std::optional<std::string> journal =
      journal_id && *journal_id != kDefaultJournalId ? journal_id : std::optional<std::string>();

  auto judged = judge(plan);
  if (!judged) return err(std::move(judged).error());
  Planner planner(now_ms, lamport, *judged);
  planner.ops.reserve(plan.size());
  for (const markdown::ReconcileItem& decision : plan) {
    if (RecordsStatus ok = std::visit(planner, decision); !ok) return err(std::move(ok).error());
  }
  if (planner.ops.empty()) return planner.counts;

  // Writes the entry row and keeps its rowid. A create is first offered as a new row, which is
  // what nearly every create is; only an id that has a row already is looked up. Only such a row
  // can hold tags to clear.
  auto write_row = [&](Store& tx, WriteOp& w) -> StoreStatus {
    const auto params = [&] {
      store::Params p{w.id, w.body, text_or_null(w.derived.title), w.created_at, now_ms, device_id_,
                      w.lamport, w.rev, text_or_null(w.base), text_or_null(journal)};
      if (table_.offset_col) p.push_back(int_or_null(w.offset_minutes));
      return p;
    };
    if (w.created) {
      auto inserted = tx.insert(sql_.ingest_insert, params());
      if (!inserted) return err(std::move(inserted).error());
      if (*inserted) {
        w.rowid = **inserted;
        return {};
      }
      if (StoreStatus ok = adopt_stored_row(tx, sql_.select_rev, w); !ok) return ok;
    }
    if (StoreStatus ok = tx.run(sql_.ingest_upsert, params()); !ok) return ok;
    auto written = tx.get(sql_.select_rowid, {w.id});
    if (!written) return err(std::move(written).error());
    if (!*written) return err(store::StoreError::backend("the entry row was not written"));
    if (StoreStatus ok = rowid_into(**written, w.rowid); !ok) return ok;
    return tx.run(sql_.delete_tags, {w.id});
  };
  auto ingest_upsert = [&](Store& tx, WriteOp& w) -> StoreStatus {
    if (StoreStatus ok = write_row(tx, w); !ok) return ok;
    if (table_.revisions_table) {
      const std::string_view device = w.named_elsewhere ? kNamedElsewhere : std::string_view(device_id_);
      StoreStatus ok = tx.run(sql_.insert_revision, {w.rev, w.id, text_or_null(w.base), w.body, w.created_at,
                                                     now_ms, device, w.lamport, "ingest"});
      if (!ok) return ok;
    }
    return insert_tags(tx, w.id, w.derived.tags);
  };
  auto ingest_delete = [&](Store& tx, const DeleteOp& d) -> StoreStatus {
    return tx.run(sql_.ingest_delete, {now_ms, now_ms, device_id_, d.lamport, d.id});
  };

  // Every row written here comes from a day file already on disk: were a power loss to undo the
  // commit, the next read of that file would write it again. Waiting for the disk at each day of a
  // first read of a large folder took longer than everything else the read did.
  std::optional<RecordsError> refused;
  auto done = store_->transaction_unsynced([&](Store& tx) -> StoreStatus {
    if (RecordsStatus live = journal_live(journal); !live) {
      refused = std::move(live).error();
      return err(store::StoreError::backend(refused->message()));
    }
    ConflictRepo conflicts(tx);
    for (PreparedOp& op : planner.ops) {
      StoreStatus ok;
      if (auto* w = std::get_if<WriteOp>(&op)) {
        ok = ingest_upsert(tx, *w);
      } else if (const auto* d = std::get_if<DeleteOp>(&op)) {
        ok = ingest_delete(tx, *d);
      } else {
        const auto& c = std::get<ConflictOp>(op);
        ok = conflicts.write_conflict(c.document_id, c.base_rev, c.theirs_rev, c.theirs_body, c.created_at, now_ms);
      }
      if (!ok) return ok;
    }
    // Last, after every other statement of the plan: each of those would make the full-text index
    // write the rows it holds so far to disk, one small segment per entry.
    std::vector<SearchRow> rows;
    rows.reserve(planner.ops.size());
    for (const PreparedOp& op : planner.ops) {
      const auto* w = std::get_if<WriteOp>(&op);
      if (w) rows.push_back({w->rowid, &w->derived.title, &w->derived.tags, &w->body});
    }
    return rewrite_search_rows(tx, rows);
  });
  if (refused) return err(std::move(*refused));
  if (!done) return err(RecordsError::store(done.error().message()));
  for (const PreparedOp& op : planner.ops) {
    const auto* w = std::get_if<WriteOp>(&op);
    if (w && w->kept_created_at) planner.counts.kept_created_at.push_back(w->id);
  }
  return planner.counts;
}

}  // namespace ostrel::records
