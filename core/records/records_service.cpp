/*
 * Stores and reads records in one entry table and in the tag, full-text and revision tables that
 * go with it. The constructor builds the SQL once from the table description, and the methods then
 * bind values to it. Creating, updating and tombstoning all end in upsert, which works out the
 * next revision and then writes the row, its revision, its tags and its search row in one
 * transaction. Reads that take a journal fetch their rows first and then ask journal_live whether
 * that journal was deleted. Steps for an optional table or column are left out when the
 * description names none.
 */
#include "records/records_service.h"

#include <algorithm>
#include <limits>

#include "markdown/derive.h"
#include "model/record_json.h"
#include "records/columns.h"
#include "records/conflict_repo.h"
#include "records/journals.h"

namespace ostrel::records {
namespace {

using model::Record;
using store::Params;
using store::SqlValue;
using store::Store;
using store::StoreStatus;

// Stops before FROM so that the constructor can append the offset column. row_to_record reads
// these columns by name.
constexpr const char* kColumns = "SELECT id, body, title, created_at, updated_at, deleted_at, device_id, lamport";

RecordsError storage(const store::StoreError& e) { return RecordsError::store(e.message()); }


// Puts the separator between parts only, so an empty list gives an empty text and a single part
// stands alone.
std::string join(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

// The rows of one journal: none means every journal; the root journal's rows have none.
struct JournalScope {
  // Holds one "?" exactly when param is set, so callers add both or just the clause.
  std::string clause;
  std::optional<std::string> param;
};

std::optional<JournalScope> journal_scope_clause(const std::optional<std::string>& journal_id) {
  if (!journal_id) return std::nullopt;
  // Rows of the root journal store NULL, which "journal_id = ?" would never match, so its id
  // becomes an IS NULL test with nothing to bind.
  if (*journal_id == kDefaultJournalId) return JournalScope{"journal_id IS NULL", std::nullopt};
  return JournalScope{"journal_id = ?", *journal_id};
}

// The live entries created in [first, second) of a table's kind and a journal: `sql` with its filters.
struct DaySelect {
  std::string sql;
  Params params;
};
// The text passed in must already have a WHERE whose first two placeholders are the start and end
// of the span, because the filters are appended with AND. Parameters are added in the same order
// as their placeholders: start, end, kind, journal.
DaySelect day_select(std::string sql, std::pair<int64_t, int64_t> span, const std::optional<std::string>& kind,
                     const std::optional<std::string>& journal_id) {
  Params params{span.first, span.second};
  if (kind) {
    sql += " AND kind = ?";
    params.emplace_back(*kind);
  }
  if (auto scope = journal_scope_clause(journal_id)) {
    sql += " AND " + scope->clause;
    if (scope->param) params.emplace_back(*scope->param);
  }
  return {std::move(sql), std::move(params)};
}

}  // namespace

Result<model::RecordQuery, RecordsError> read_record_query(std::string_view json) {
  auto query = model::parse_record_query(json);
  if (!query) return err(RecordsError::invalid_json(std::move(query).error()));
  return std::move(*query);
}

Result<RecordsService, RecordsError> RecordsService::make(Store& store, std::string device_id, RecordTable table) {
  // SQL has no placeholders for table and column names, so these are spliced into the statements
  // and must pass the identifier check first. The kind is not in the list because it is bound as a
  // value. The pointers refer into table, which is moved from only after the loop.
  std::vector<const std::string*> names = {&table.table, &table.tags_table, &table.tags_fk_col};
  if (table.fts_table) names.push_back(&*table.fts_table);
  if (table.revisions_table) names.push_back(&*table.revisions_table);
  if (table.offset_col) names.push_back(&*table.offset_col);
  for (const std::string* name : names) {
    if (RecordsStatus ok = validate_identifier(*name); !ok) return err(std::move(ok).error());
  }
  return RecordsService(store, std::move(device_id), std::move(table));
}

// Keeps a pointer to the store, which must therefore outlive the service. The optional fragments
// below are empty texts when the table has no offset column, so the same concatenations serve both
// shapes. Each fragment that adds a column has a partner that adds its placeholder; they must stay
// in step with the parameter lists.
RecordsService::RecordsService(Store& store, std::string device_id, RecordTable table)
    : store_(&store), device_id_(std::move(device_id)), table_(std::move(table)) {
  const std::string& t = table_.table;
  // The offset column, where the table keeps one: its value is the first writer's, never replaced.
  const std::string offset_col = table_.offset_col ? ", " + *table_.offset_col : "";
  const std::string offset_value = table_.offset_col ? ", ?" : "";
  // A row that holds offset 60 keeps it when a later write brings 120; a row that holds NULL takes
  // the 120.
  const std::string offset_kept =
      table_.offset_col ? ", " + *table_.offset_col + " = IFNULL(" + *table_.offset_col + ", excluded." + *table_.offset_col + ")" : "";
  // The alias lets readers ask for "created_offset" whatever the table calls its column.
  const std::string offset_read = table_.offset_col ? ", " + *table_.offset_col + " AS created_offset" : "";
  sql_.select_rev = "SELECT rev, created_at FROM " + t + " WHERE id = ?";
  sql_.select_hashed = "SELECT rev, created_at, body FROM " + t + " WHERE id = ?";
  // The update part leaves out created_at, so an entry keeps its first creation time, which its
  // revision id is hashed with. It does not touch rev, base or journal_id either; set_rev and
  // set_journal change those separately.
  sql_.upsert = "INSERT INTO " + t +
                " (id, body, title, created_at, updated_at, deleted_at, device_id, lamport" + offset_col +
                ") VALUES (?, ?, ?, ?, ?, ?, ?, ?" + offset_value + ") ON CONFLICT(id) DO UPDATE SET body = excluded.body,"
                " title = excluded.title, updated_at = excluded.updated_at, deleted_at = excluded.deleted_at,"
                " device_id = excluded.device_id, lamport = excluded.lamport" + offset_kept;
  sql_.set_rev = "UPDATE " + t + " SET rev = ?, base = ? WHERE id = ?";
  if (table_.revisions_table) {
    const std::string columns = " (rev, document_id, parent_rev, body, created_at, recorded_at, device_id, lamport,"
                                " origin) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // The same id, creation time and text give the same rev, so an edit that goes back to an
    // earlier text meets a revision already recorded. OR IGNORE leaves that first row as it is
    // instead of failing the save.
    sql_.insert_revision = "INSERT OR IGNORE INTO " + *table_.revisions_table + columns;
    // Not OR IGNORE: a rev taken by another text fails the write rather than drop this text.
    sql_.insert_kept = "INSERT INTO " + *table_.revisions_table + columns;
    sql_.select_held =
        "SELECT 1 AS held FROM " + *table_.revisions_table + " WHERE document_id = ? AND body = ? LIMIT 1";
    sql_.select_revs = "SELECT rev, base FROM " + t + " WHERE id = ?";
    sql_.select_rev_held =
        "SELECT 1 AS held FROM " + *table_.revisions_table + " WHERE document_id = ? AND rev = ? LIMIT 1";
    sql_.select_history =
        "SELECT rev, parent_rev, origin, device_id FROM " + *table_.revisions_table + " WHERE document_id = ?";
    sql_.select_parent = "SELECT parent_rev, device_id FROM " + *table_.revisions_table + " WHERE rev = ?";
  }
  sql_.delete_tags = "DELETE FROM " + table_.tags_table + " WHERE " + table_.tags_fk_col + " = ?";
  sql_.insert_tag = "INSERT INTO " + table_.tags_table + " (" + table_.tags_fk_col + ", tag) VALUES (?, ?)";
  if (table_.fts_table) {
    const std::string& f = *table_.fts_table;
    // A search row shares its rowid with the entry row. Both statements look that rowid up by id,
    // and the insert copies title and body from the entry row, so the entry must be written before
    // they run.
    sql_.delete_fts = "DELETE FROM " + f + " WHERE rowid = (SELECT rowid FROM " + t + " WHERE id = ?)";
    sql_.insert_fts = "INSERT INTO " + f + "(rowid, title, hashtags, body) SELECT rowid, IFNULL(title, ''), ?, body FROM " +
                      t + " WHERE id = ?";
    // These three work on rowids and given values without reading the entry table;
    // rewrite_search_rows uses them for many rows at once.
    sql_.select_last_fts_rowid = "SELECT rowid FROM " + f + " ORDER BY rowid DESC LIMIT 1";
    sql_.delete_fts_rowid = "DELETE FROM " + f + " WHERE rowid = ?";
    sql_.insert_fts_values = "INSERT INTO " + f + "(rowid, title, hashtags, body) VALUES (?, ?, ?, ?)";
  }
  sql_.select_records = kColumns + offset_read + " FROM " + t;
  // get binds the id first and then the kind, in the order of these placeholders. Deleted rows are
  // not filtered out.
  sql_.select_one = sql_.select_records + " WHERE id = ?" + (table_.kind ? " AND kind = ?" : "");
  sql_.set_journal = "UPDATE " + t + " SET journal_id = ? WHERE id = ?";
  // The end is exclusive, so an entry created exactly at midnight falls into one of two adjoining
  // days and not into both.
  const std::string live_in_span = " WHERE deleted_at IS NULL AND created_at >= ? AND created_at < ?";
  sql_.day_docs = "SELECT id, rev, created_at" + offset_read + " FROM " + t + live_in_span;
  sql_.count_day_docs = "SELECT COUNT(*) AS n FROM " + t + live_in_span;
  // The entry's current revision beside its row; the filters day_select adds name columns of the
  // row alone.
  sql_.day_bases =
      table_.revisions_table
          ? "SELECT d.id AS id, d.rev AS rev, d.base AS base, r.parent_rev AS rev_parent, r.device_id AS rev_device"
            " FROM " + t + " d LEFT JOIN " + *table_.revisions_table + " r ON r.rev = d.rev"
            " WHERE d.deleted_at IS NULL AND d.created_at >= ? AND d.created_at < ? AND d.rev IS NOT NULL"
            " AND (d.base IS NOT NULL OR r.parent_rev IS NOT NULL)"
          : "SELECT id, rev, base, NULL AS rev_parent, NULL AS rev_device FROM " + t + live_in_span +
                " AND rev IS NOT NULL AND base IS NOT NULL";
  // Eleven fixed columns but ten placeholders: deleted_at is a literal NULL. The optional offset
  // comes last, as in the upsert.
  const std::string ingest_row = "INSERT INTO " + t +
                                 " (id, body, title, created_at, updated_at, deleted_at, device_id, lamport, rev,"
                                 " base, journal_id" + offset_col + ") VALUES (?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, ?" +
                                 offset_value + ")";
  // Leaves a row that already has this id untouched.
  sql_.ingest_insert = ingest_row + " ON CONFLICT(id) DO NOTHING";
  sql_.select_rowid = "SELECT rowid FROM " + t + " WHERE id = ?";
  // Replaces an existing row, rev, base and journal included, but keeps its creation time. As the
  // inserted deleted_at is NULL, a tombstoned entry becomes live again.
  sql_.ingest_upsert = ingest_row +
                       " ON CONFLICT(id) DO UPDATE SET"
                       " body = excluded.body, title = excluded.title, updated_at = excluded.updated_at,"
                       " deleted_at = excluded.deleted_at, device_id = excluded.device_id,"
                       " lamport = excluded.lamport, rev = excluded.rev, base = excluded.base,"
                       " journal_id = excluded.journal_id" + offset_kept;
  // The last condition makes a second delete change nothing, so the first deletion time and its
  // stamps stay.
  sql_.ingest_delete = "UPDATE " + t +
                       " SET deleted_at = ?, updated_at = ?, device_id = ?, lamport = ? WHERE id = ? AND deleted_at IS NULL";
}

Result<Record, RecordsError> RecordsService::create(std::string_view body, std::string_view id, int64_t now_ms,
                                                    int64_t lamport) {
  return create_at(body, id, now_ms, lamport, std::nullopt);
}

Result<Record, RecordsError> RecordsService::create_at(std::string_view body, std::string_view id, int64_t now_ms,
                                                       int64_t lamport, std::optional<int64_t> offset_minutes) {
  // Checked before anything is built or stored, so a refused body leaves no trace.
  if (RecordsStatus ok = validate_body(body, table_.max_body_chars); !ok) return err(std::move(ok).error());
  Derived derived = derive(body);
  Record record;
  record.id = std::string(id);
  record.created_at = now_ms;
  record.updated_at = now_ms;
  record.device_id = device_id_;
  record.lamport = lamport;
  record.body = std::string(body);
  record.title = std::move(derived.title);
  record.tags = std::move(derived.tags);
  // Without an offset column the value could not be stored, so the returned record does not claim
  // it.
  if (table_.offset_col) record.created_offset = offset_minutes;
  if (RecordsStatus ok = upsert(record); !ok) return err(std::move(ok).error());
  return record;
}

Result<Record, RecordsError> RecordsService::create_with_journal(std::string_view body, std::string_view id,
                                                                 int64_t now_ms, int64_t lamport,
                                                                 const std::optional<std::string>& journal_id,
                                                                 Durability durability,
                                                                 std::optional<int64_t> offset_minutes) {
  const bool root = !journal_id || *journal_id == kDefaultJournalId;
  // A synced entry in the root journal needs no journal update and no journal check, so the
  // transaction inside upsert is enough. Other cases wrap create_at in an outer transaction that
  // also covers those steps.
  if (root && durability == Durability::synced) return create_at(body, id, now_ms, lamport, offset_minutes);
  if (RecordsStatus ok = validate_body(body, table_.max_body_chars); !ok) return err(std::move(ok).error());
  // The journal column is not in the full-text row: its update leaves that row as create wrote it.
  std::optional<RecordsError> refused;
  // The callback can only return a store error, which is what makes the transaction fail. The
  // typed error, such as a deleted journal, is kept in refused so that the caller gets that and
  // not a general storage failure.
  const auto work = [&](Store& tx) -> store::StoreResult<Record> {
    if (RecordsStatus live = journal_live(journal_id); !live) {
      refused = std::move(live).error();
      return err(store::StoreError::backend(refused->message()));
    }
    auto created = create_at(body, id, now_ms, lamport, offset_minutes);
    if (!created) {
      refused = std::move(created).error();
      return err(store::StoreError::backend(refused->message()));
    }
    if (!root) {
      // In the same transaction as the insert, so a failure here does not leave the entry behind
      // in the root journal.
      if (StoreStatus ok = tx.run(sql_.set_journal, {*journal_id, id}); !ok) return err(std::move(ok).error());
    }
    return std::move(*created);
  };
  auto done = durability == Durability::held_on_disk ? store_->transaction_unsynced(work) : store_->transaction(work);
  // Asked before done, because after a refusal done fails too and holds just the message text.
  if (refused) return err(std::move(*refused));
  if (!done) return err(storage(done.error()));
  return std::move(*done);
}

Result<Record, RecordsError> RecordsService::update(std::string_view id, std::string_view body, int64_t now_ms,
                                                    int64_t lamport) {
  if (RecordsStatus ok = validate_body(body, table_.max_body_chars); !ok) return err(std::move(ok).error());
  // Starts from the stored record, so the creation time, device id and any deletion mark carry
  // over; editing a tombstoned entry does not bring it back.
  auto stored = require(id);
  if (!stored) return err(std::move(stored).error());
  Record record = std::move(*stored);
  Derived derived = derive(body);
  record.body = std::string(body);
  record.title = std::move(derived.title);
  record.tags = std::move(derived.tags);
  record.updated_at = now_ms;
  record.lamport = lamport;
  if (RecordsStatus ok = upsert(record); !ok) return err(std::move(ok).error());
  return record;
}

Result<Record, RecordsError> RecordsService::resolve_conflict(std::string_view id,
                                                              const std::optional<std::string>& body, int64_t now_ms,
                                                              int64_t lamport) {
  // A missing body means that the live text stays; a given one is checked before the transaction
  // opens.
  if (body) {
    if (RecordsStatus ok = validate_body(*body, table_.max_body_chars); !ok) return err(std::move(ok).error());
  }
  // Everything is read inside the transaction: a text another connection writes meanwhile is never
  // replaced unseen.
  std::optional<RecordsError> refused;
  auto done = store_->transaction([&](Store& tx) -> store::StoreResult<Record> {
    // The inner function works with typed errors so that its steps can return early; the code
    // after it turns a failure into the store error that rolls back, and keeps the original in
    // refused.
    Result<Record, RecordsError> resolved = [&]() -> Result<Record, RecordsError> {
      auto live = require(id);
      if (!live) return live;
      // Must come before update, which overwrites the body in the entry row. After that the old
      // text could no longer be read and recorded.
      if (RecordsStatus kept = keep_live_text(tx, *live, now_ms); !kept) return err(std::move(kept).error());
      auto record = body ? update(id, *body, now_ms, lamport) : std::move(live);
      if (!record) return record;
      // In the same transaction as the text, so the conflict is not marked resolved when storing
      // the chosen body fails.
      if (StoreStatus ok = ConflictRepo(tx).mark_resolved(id, now_ms); !ok) return err(storage(ok.error()));
      return record;
    }();
    if (resolved) return std::move(*resolved);
    refused = std::move(resolved).error();
    return err(store::StoreError::backend(refused->message()));  // rolls it all back
  });
  if (refused) return err(std::move(*refused));
  if (!done) return err(storage(done.error()));
  return std::move(*done);
}

// Makes sure the entry's present text exists as a revision before it is replaced. Nothing is
// written when the table keeps no revisions or when a revision of this entry already has exactly
// this body. The entry row itself is left alone.
RecordsStatus RecordsService::keep_live_text(Store& tx, const Record& live, int64_t now_ms) {
  if (!table_.revisions_table) return {};
  auto held = tx.get(sql_.select_held, {live.id, live.body});
  if (!held) return err(storage(held.error()));
  if (*held) return {};
  auto revs = tx.get(sql_.select_revs, {live.id});
  if (!revs) return err(storage(revs.error()));
  auto rev = entry_rev(live.id, live.created_at, live.body);
  if (!rev) return err(std::move(rev).error());
  // A row whose rev is not its text's was written over that rev; one whose rev is, over its base.
  std::optional<std::string> parent;
  // Say the text hashes to r3. If the row's rev is r2, the parent is r2; if the row's rev is r3
  // and its base is r1, the parent is r1. With neither stored, the revision is recorded without a
  // parent.
  if (*revs) {
    parent = opt_text(**revs, "rev");
    if (parent == *rev) parent = opt_text(**revs, "base");
  }
  StoreStatus ok = tx.run(sql_.insert_kept, {*rev, live.id, text_or_null(parent), live.body, live.created_at, now_ms,
                                             live.device_id.value_or(""), live.lamport.value_or(0), "app"});
  if (!ok) return err(storage(ok.error()));
  return {};
}

// Setting deleted_at marks the entry as deleted, and passing none clears the mark. That works
// because require also finds deleted entries. The text stays the same, so upsert adds no revision
// as long as the row's rev is the one its text hashes to.
RecordsStatus RecordsService::tombstone(std::string_view id, std::optional<int64_t> deleted_at, int64_t now_ms,
                                        int64_t lamport) {
  auto stored = require(id);
  if (!stored) return err(std::move(stored).error());
  stored->deleted_at = deleted_at;
  stored->updated_at = now_ms;
  stored->lamport = lamport;
  return upsert(*stored);
}

// An empty result means that no row has this id, or that the row is of another kind; an error
// means that the read failed or a column could not be used. Tombstoned records are returned like
// others.
Result<std::optional<Record>, RecordsError> RecordsService::get(std::string_view id) {
  Params params{id};
  if (table_.kind) params.emplace_back(*table_.kind);
  auto row = store_->get(sql_.select_one, params);
  if (!row) return err(storage(row.error()));
  if (!*row) return std::optional<Record>();
  auto record = row_to_record(**row);
  if (!record) return err(std::move(record).error());
  return std::optional<Record>(std::move(*record));
}

Result<std::vector<Record>, RecordsError> RecordsService::list(const model::RecordQuery& query) {
  // Clauses and parameters grow side by side: whenever a clause with a placeholder is added, its
  // value is pushed next, so the two stay in the same order.
  std::vector<std::string> clauses;
  Params params;
  if (!query.include_deleted) clauses.emplace_back("deleted_at IS NULL");
  if (table_.kind) {
    clauses.emplace_back("kind = ?");
    params.emplace_back(*table_.kind);
  }
  if (query.tag) {
    clauses.push_back("id IN (SELECT " + table_.tags_fk_col + " FROM " + table_.tags_table + " WHERE tag = ?)");
    params.emplace_back(*query.tag);
  }
  if (auto scope = journal_scope_clause(query.journal_id)) {
    clauses.push_back(scope->clause);
    if (scope->param) params.emplace_back(*scope->param);
  }
  std::string sql = sql_.select_records;
  if (!clauses.empty()) sql += " WHERE " + join(clauses, " AND ");
  // Newest first; records with the same created_at come in no set order.
  sql += " ORDER BY created_at DESC";

  auto rows = store_->all(sql, params);
  if (!rows) return err(storage(rows.error()));
  // Asked after the rows: a delete is in both or in neither, and rows it moved out come with its mark.
  if (RecordsStatus live = journal_live(query.journal_id); !live) return err(std::move(live).error());
  std::vector<Record> out;
  out.reserve(rows->size());
  for (const store::Row& row : *rows) {
    auto record = row_to_record(row);
    if (!record) return err(std::move(record).error());
    out.push_back(std::move(*record));
  }
  return out;
}

// Fills in offsets for entries that have none and returns how many rows were filled. Unknown ids
// and entries that already have an offset count as nothing. All updates share one transaction, so
// a failure gives an error and no partial count.
Result<uint64_t, RecordsError> RecordsService::keep_offsets(const std::vector<EntryOffset>& offsets) {
  if (!table_.offset_col || offsets.empty()) return uint64_t{0};
  const std::string& col = *table_.offset_col;
  const std::string sql = "UPDATE " + table_.table + " SET " + col + " = ? WHERE id = ? AND " + col + " IS NULL";
  uint64_t kept = 0;
  auto done = store_->transaction([&](Store& tx) -> StoreStatus {
    for (const EntryOffset& o : offsets) {
      if (StoreStatus ok = tx.run(sql, {std::clamp<int64_t>(o.offset_minutes, -1439, 1439), o.id}); !ok) return ok;
      // changes() reports on the latest completed write of the connection, so it has to be asked
      // right after each update, before another statement writes.
      auto changed = tx.get("SELECT changes() AS n", {});
      if (!changed) return err(std::move(changed).error());
      kept += *changed && opt_int(**changed, "n").value_or(0) > 0 ? 1 : 0;
    }
    return {};
  });
  if (!done) return err(storage(done.error()));
  return kept;
}

// For each live entry of the span that has a revision and something it was made from, gives the
// id, the current rev and the base to name for it. A single row with an unreadable id or rev fails
// the whole call.
Result<std::vector<RevisionBase>, RecordsError> RecordsService::list_bases(
    int64_t start_ms, int64_t end_ms, const std::optional<std::string>& journal_id) {
  const DaySelect select = day_select(sql_.day_bases, {start_ms, end_ms}, table_.kind, journal_id);
  auto rows = store_->all(select.sql, select.params);
  if (!rows) return err(storage(rows.error()));
  if (RecordsStatus live = journal_live(journal_id); !live) return err(std::move(live).error());
  std::vector<RevisionBase> out;
  out.reserve(rows->size());
  for (const store::Row& row : *rows) {
    auto id = req_text(row, "id");
    if (!id) return err(RecordsError::store(std::move(id).error()));
    auto rev = req_text(row, "rev");
    if (!rev) return err(RecordsError::store(std::move(rev).error()));
    const HistoryRevision current{opt_text(row, "rev_parent"), "", opt_text(row, "rev_device").value_or("")};
    std::optional<std::string> base = opt_text(row, "base");
    // The base stored in the row comes first; the parent of the recorded revision stands in when
    // the row has none.
    if (!base) base = current.parent;
    if (!base) continue;
    // A text taken in names what its writer named; one made here, what the others may know.
    if (made_here(current)) {
      // Local steps in between may be unknown elsewhere, so the base is moved back past them.
      auto named = named_base(std::move(*base));
      if (!named) return err(std::move(named).error());
      base = std::move(*named);
    }
    out.push_back({std::move(*id), std::move(*rev), std::move(*base)});
  }
  return out;
}

// Walks back from made_from through parents for as long as the revisions were made here, and
// returns the first one that was not or that is not recorded. If r4 and r3 were made here and r2
// was taken in, starting from r4 gives r2. Without a revisions table there is no history to walk
// and the input is returned.
Result<std::string, RecordsError> RecordsService::named_base(std::string made_from) {
  if (!table_.revisions_table) return made_from;
  // A damaged history may hold a cycle of parents.
  for (int step = 0; step < 100'000; ++step) {
    auto row = store_->get(sql_.select_parent, {made_from});
    if (!row) return err(storage(row.error()));
    if (!*row) return made_from;
    const HistoryRevision revision{opt_text(**row, "parent_rev"), "", opt_text(**row, "device_id").value_or("")};
    if (!made_here(revision)) return made_from;
    // The parent is taken without a test, so made_here has to be false for a revision that has
    // none.
    made_from = std::move(*revision.parent);
  }
  // The step limit was reached; the revision the walk stands on is used.
  return made_from;
}

// Counts with the same span, kind and journal filters as list_day_docs, without reading the rows.
// A deleted journal gives an error, not a zero.
Result<uint64_t, RecordsError> RecordsService::count_day_docs(int64_t start_ms, int64_t end_ms,
                                                              const std::optional<std::string>& journal_id) {
  const DaySelect select = day_select(sql_.count_day_docs, {start_ms, end_ms}, table_.kind, journal_id);
  auto row = store_->get(select.sql, select.params);
  if (!row) return err(storage(row.error()));
  if (RecordsStatus live = journal_live(journal_id); !live) return err(std::move(live).error());
  const std::optional<int64_t> n = *row ? opt_int(**row, "n") : std::nullopt;
  // A missing or negative count becomes 0 before the cast, which would turn a negative number into
  // a huge one.
  return n && *n > 0 ? static_cast<uint64_t>(*n) : 0;
}

Result<std::vector<markdown::DbDoc>, RecordsError> RecordsService::list_day_docs(
    int64_t start_ms, int64_t end_ms, const std::optional<std::string>& journal_id) {
  const DaySelect select = day_select(sql_.day_docs, {start_ms, end_ms}, table_.kind, journal_id);
  auto rows = store_->all(select.sql, select.params);
  if (!rows) return err(storage(rows.error()));
  if (RecordsStatus live = journal_live(journal_id); !live) return err(std::move(live).error());
  std::vector<markdown::DbDoc> out;
  out.reserve(rows->size());
  for (const store::Row& row : *rows) {
    auto id = req_text(row, "id");
    if (!id) return err(RecordsError::store(std::move(id).error()));
    auto created_ms = req_int(row, "created_at");
    if (!created_ms) return err(RecordsError::store(std::move(created_ms).error()));
    // Written in the entry's own zone when an offset was kept, else in UTC. A creation time
    // outside the years that can be written fails the whole list.
    auto created_at = epoch_ms_to_iso_at(*created_ms, opt_int(row, "created_offset"));
    if (!created_at) return err(std::move(created_at).error());
    out.push_back({std::move(*id), opt_text(row, "rev"), std::move(*created_at)});
  }
  return out;
}

// Refuses only a journal whose row carries a deletion time. No journal, the root journal and an id
// without a row in journals all pass.
RecordsStatus RecordsService::journal_live(const std::optional<std::string>& journal_id) {
  if (!journal_id || *journal_id == kDefaultJournalId) return {};
  auto row = store_->get("SELECT deleted_at FROM journals WHERE id = ?", {*journal_id});
  if (!row) return err(storage(row.error()));
  if (*row && opt_int(**row, "deleted_at")) return err(RecordsError::journal_deleted(*journal_id));
  return {};
}

// The common end of creating, editing and tombstoning. The row, its revision, its tags and its
// search row are written in one transaction, so a failure in any of them leaves the entry as it
// was.
RecordsStatus RecordsService::upsert(const Record& record) {
  auto next = next_revision(record);
  if (!next) return err(std::move(next).error());
  auto done = store_->transaction([&](Store& tx) -> StoreStatus {
    // The order must match the columns of sql_.upsert, with the offset last and present only when
    // the statement has a placeholder for it.
    store::Params params{record.id, record.body, text_or_null(record.title), record.created_at,
                         record.updated_at, int_or_null(record.deleted_at),
                         record.device_id.value_or(""), record.lamport.value_or(0)};
    if (table_.offset_col) params.push_back(int_or_null(record.created_offset));
    StoreStatus ok = tx.run(sql_.upsert, params);
    if (!ok) return ok;
    // Skipped when the table keeps no revisions or the text hashes to the rev already stored; then
    // rev and base stay, while the row, tags and search row are still rewritten.
    if (*next && (*next)->changed) {
      const NextRev& rev = **next;
      // The rev that the row held until now becomes its base, and also the parent of the new
      // revision.
      if (ok = tx.run(sql_.set_rev, {rev.rev, text_or_null(rev.base), record.id}); !ok) return ok;
      ok = tx.run(sql_.insert_revision, {rev.rev, record.id, text_or_null(rev.base), record.body, rev.created_at,
                                         record.updated_at, record.device_id.value_or(""),
                                         record.lamport.value_or(0), "app"});
      if (!ok) return ok;
    }
    // Last: every write of the entry row re-creates its full-text row with blank hashtags.
    return rewrite_tags_and_fts(tx, record.id, record.tags);
  });
  if (!done) return err(storage(done.error()));
  return {};
}

// Works out the revision a write would give, without storing anything. With stored rev r1 and a
// text that hashes to r2, the result is rev r2 with base r1, changed. The same text again gives r1
// and unchanged. A new entry, or a row without a rev, has no base and counts as changed. None is
// returned when the table keeps no revisions.
Result<std::optional<RecordsService::NextRev>, RecordsError> RecordsService::next_revision(const Record& record) {
  if (!table_.revisions_table) return std::optional<NextRev>();
  auto row = store_->get(sql_.select_rev, {record.id});
  if (!row) return err(storage(row.error()));
  NextRev next;
  std::optional<int64_t> stored_created;
  if (*row) {
    next.base = opt_text(**row, "rev");
    stored_created = opt_int(**row, "created_at");
  }
  // An existing entry keeps hashing with the creation time it was stored with.
  next.created_at = stored_created.value_or(record.created_at);
  // upsert leaves the stored created_at in place, so hashing with any other time would give a rev
  // that the row's own values do not reproduce.
  auto rev = entry_rev(record.id, next.created_at, record.body);
  if (!rev) return err(std::move(rev).error());
  next.rev = std::move(*rev);
  next.changed = !next.base || *next.base != next.rev;
  return std::optional<NextRev>(std::move(next));
}

// Replaces the tags and the search row of one entry. The entry row must already hold its new title
// and body, since the search row is copied from it; the tags go in as one text joined by spaces.
StoreStatus RecordsService::rewrite_tags_and_fts(Store& tx, std::string_view id, const std::vector<std::string>& tags) {
  if (StoreStatus ok = rewrite_tags(tx, id, tags); !ok) return ok;
  if (!table_.fts_table) return {};
  if (StoreStatus ok = tx.run(sql_.delete_fts, {id}); !ok) return ok;
  return tx.run(sql_.insert_fts, {join(tags, " "), id});
}

// Clears the old tags first, so tags no longer in the body disappear and an empty list leaves
// none.
StoreStatus RecordsService::rewrite_tags(Store& tx, std::string_view id, const std::vector<std::string>& tags) {
  if (StoreStatus ok = tx.run(sql_.delete_tags, {id}); !ok) return ok;
  return insert_tags(tx, id, tags);
}

// Only adds; tags the entry already has are the caller's concern, which is why rewrite_tags
// deletes before calling it.
StoreStatus RecordsService::insert_tags(Store& tx, std::string_view id, const std::vector<std::string>& tags) {
  for (const std::string& tag : tags) {
    if (StoreStatus ok = tx.run(sql_.insert_tag, {id, tag}); !ok) return ok;
  }
  return {};
}

// Writes the search rows of many entries in one pass, from the values given and not from the entry
// table. Each SearchRow points to its title, tags and body, so those must stay alive during the
// call.
StoreStatus RecordsService::rewrite_search_rows(Store& tx, const std::vector<SearchRow>& rows) {
  if (!table_.fts_table) return {};
  std::vector<std::pair<int64_t, const SearchRow*>> by_rowid;
  by_rowid.reserve(rows.size());
  for (const SearchRow& row : rows) by_rowid.emplace_back(row.rowid, &row);
  // The full-text index keeps a transaction's rows in memory only while each comes after the one
  // before; a row out of order writes everything held so far to disk.
  std::stable_sort(by_rowid.begin(), by_rowid.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // A row past the last one indexed has nothing to replace: a first read writes only such rows,
  // and the delete of a missing row costs the index a lookup each.
  auto last = tx.get(sql_.select_last_fts_rowid, {});
  if (!last) return err(std::move(last).error());
  // With an empty index this lowest value stays, so ordinary rowids count as new and no deletes
  // are run.
  int64_t lastIndexed = std::numeric_limits<int64_t>::min();
  if (*last) {
    auto rowid = req_int(**last, "rowid");
    if (!rowid) return err(store::StoreError::backend(std::move(rowid).error()));
    lastIndexed = *rowid;
  }
  for (const auto& [rowid, row] : by_rowid) {
    // With 10 as the last indexed rowid, rows 8 and 10 are deleted and inserted again, while 12 is
    // just inserted.
    if (rowid <= lastIndexed) {
      if (StoreStatus ok = tx.run(sql_.delete_fts_rowid, {rowid}); !ok) return ok;
    }
    StoreStatus ok = tx.run(sql_.insert_fts_values,
                            {rowid, row->title->value_or(std::string()), join(*row->tags, " "), *row->body});
    if (!ok) return ok;
    // Raising the mark covers a rowid given twice: the second one finds itself at the mark,
    // deletes the first and takes its place. The stable sort makes the later input win.
    lastIndexed = std::max(lastIndexed, rowid);
  }
  return {};
}

// Turns the empty result of get into a NotFound error, for callers that cannot go on without the
// record. A tombstoned record still counts as found.
Result<Record, RecordsError> RecordsService::require(std::string_view id) {
  auto found = get(id);
  if (!found) return err(std::move(found).error());
  if (!*found) return err(RecordsError::not_found(std::string(id)));
  return std::move(**found);
}

// Id, body and the two times are required, and a row without a usable one fails; the other columns
// may be absent and stay empty in the record.
Result<Record, RecordsError> RecordsService::row_to_record(const store::Row& row) {
  Record record;
  auto body = req_text(row, "body");
  if (!body) return err(RecordsError::store(std::move(body).error()));
  record.body = std::move(*body);
  // Taken from the body itself and not from the tags table, so reading a record needs no second
  // query.
  record.tags = markdown::extract_hashtags(record.body);
  auto id = req_text(row, "id");
  if (!id) return err(RecordsError::store(std::move(id).error()));
  record.id = std::move(*id);
  auto created_at = req_int(row, "created_at");
  if (!created_at) return err(RecordsError::store(std::move(created_at).error()));
  record.created_at = *created_at;
  auto updated_at = req_int(row, "updated_at");
  if (!updated_at) return err(RecordsError::store(std::move(updated_at).error()));
  record.updated_at = *updated_at;
  record.deleted_at = opt_int(row, "deleted_at");
  record.device_id = opt_text(row, "device_id");
  record.lamport = opt_int(row, "lamport");
  record.title = opt_text(row, "title");
  record.created_offset = opt_int(row, "created_offset");
  return record;
}

}  // namespace ostrel::records
