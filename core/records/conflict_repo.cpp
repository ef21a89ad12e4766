/*
 * Stores the outside version of an entry as a revision together with the conflict row that points
 * at it, and reads both tables back as values and JSON. A conflict is open while resolved_at is
 * NULL, and a later write for the same entry opens a resolved one again. Query results pass
 * through one row reader per type, where a bad required column turns the whole read into a
 * CorruptSchema error. The JSON functions only format values already read and do not touch the
 * store.
 */
#include "records/conflict_repo.h"

#include "model/json_write.h"
#include "records/columns.h"

namespace ostrel::records {
namespace {

using store::Row;
using store::StoreError;
using store::StoreResult;

// Columns are read by name, so each name conflict_from_row asks for must be in this list. Callers
// append their WHERE clause with a leading space.
constexpr const char* kConflictColumns = "SELECT document_id, base_rev, theirs_rev, detected_at, resolved_at FROM conflicts";

// Unwraps a column read, or leaves the enclosing function with CorruptSchema.
#define OSTREL_COLUMN(var, read)                                          \
  auto var = (read);                                                      \
  if (!var) return err(StoreError::corrupt_schema(std::move(var).error()))

// OSTREL_COLUMN declares its variable in this scope and expands to two statements, so it cannot be
// the body of an unbraced if. The variable is a Result, hence the * on each use. Optional columns
// bypass it: a base_rev or resolved_at of another type reads as none.
StoreResult<Conflict> conflict_from_row(const Row& row) {
  Conflict c;
  OSTREL_COLUMN(document_id, req_text(row, "document_id"));
  c.document_id = std::move(*document_id);
  c.base_rev = opt_text(row, "base_rev");
  OSTREL_COLUMN(theirs_rev, req_text(row, "theirs_rev"));
  c.theirs_rev = std::move(*theirs_rev);
  OSTREL_COLUMN(detected_at, req_int(row, "detected_at"));
  c.detected_at = *detected_at;
  c.resolved_at = opt_int(row, "resolved_at");
  return c;
}

StoreResult<Revision> revision_from_row(const Row& row) {
  Revision r;
  OSTREL_COLUMN(rev, req_text(row, "rev"));
  r.rev = std::move(*rev);
  OSTREL_COLUMN(document_id, req_text(row, "document_id"));
  r.document_id = std::move(*document_id);
  r.parent_rev = opt_text(row, "parent_rev");
  OSTREL_COLUMN(body, req_text(row, "body"));
  r.body = std::move(*body);
  OSTREL_COLUMN(created_at, req_int(row, "created_at"));
  r.created_at = *created_at;
  OSTREL_COLUMN(recorded_at, req_int(row, "recorded_at"));
  r.recorded_at = *recorded_at;
  OSTREL_COLUMN(device_id, req_text(row, "device_id"));
  r.device_id = std::move(*device_id);
  OSTREL_COLUMN(lamport, req_int(row, "lamport"));
  r.lamport = *lamport;
  OSTREL_COLUMN(origin, req_text(row, "origin"));
  r.origin = std::move(*origin);
  return r;
}

#undef OSTREL_COLUMN

// Either every row converts, or the first failure is returned and the rows converted so far are
// dropped. It takes the store's result unopened, so a query error passes straight through; T
// follows from the reader passed in.
template <class T>
StoreResult<std::vector<T>> read_rows(StoreResult<std::vector<Row>> rows, StoreResult<T> (*read)(const Row&)) {
  if (!rows) return err(std::move(rows).error());
  std::vector<T> out;
  out.reserve(rows->size());
  for (const Row& row : *rows) {
    auto item = read(row);
    if (!item) return err(std::move(item).error());
    out.push_back(std::move(*item));
  }
  return out;
}

void write_conflict_json(std::string& out, const Conflict& c) {
  model::write_shaped<abi::json::Conflict>(out, abi::json::fields_of<abi::json::Conflict>(c));
}

void write_revision_json(std::string& out, const Revision& r) {
  model::write_shaped<abi::json::Revision>(out, abi::json::fields_of<abi::json::Revision>(r));
}

}  // namespace

// Example: the open row has base r1 and theirs r2, and a call brings base r3 and theirs r4. The
// row becomes base r1, theirs r4, and r2 stays in revisions; had the row been resolved, its base
// would become r3. In the update, "conflicts." names the row as it was and "excluded." the new
// values, so the CASE sees the old resolved_at although the same statement clears it.
store::StoreStatus ConflictRepo::write_conflict(std::string_view document_id, const std::optional<std::string>& base_rev,
                                                std::string_view theirs_rev, std::string_view theirs_body,
                                                int64_t created_at, int64_t detected_at) {
  // The conflict row refers to the revision, so the revision goes first.
  auto stored = store_->run(
      "INSERT OR IGNORE INTO revisions (rev, document_id, parent_rev, body, created_at, recorded_at, device_id, "
      "lamport, origin) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {theirs_rev, document_id, text_or_null(base_rev), theirs_body, created_at, detected_at, "external", 0,
       "ingest"});
  if (!stored) return stored;
  // While the entry's conflict is open, the base it was found on stays: a newer outside version
  // does not move where the two sides parted, and the earlier ones stay on offer beside it.
  return store_->run(
      "INSERT INTO conflicts (document_id, base_rev, theirs_rev, detected_at, resolved_at) "
      "VALUES (?, ?, ?, ?, NULL) ON CONFLICT(document_id) DO UPDATE SET "
      "base_rev = CASE WHEN conflicts.resolved_at IS NULL THEN conflicts.base_rev ELSE excluded.base_rev END, "
      "theirs_rev = excluded.theirs_rev, detected_at = excluded.detected_at, resolved_at = NULL",
      {document_id, text_or_null(base_rev), theirs_rev, detected_at});
}

StoreResult<std::vector<Conflict>> ConflictRepo::list_open() {
  return read_rows(store_->all(std::string(kConflictColumns) +
                               " WHERE resolved_at IS NULL ORDER BY detected_at DESC, document_id DESC"),
                   conflict_from_row);
}

StoreResult<std::optional<Conflict>> ConflictRepo::get(std::string_view document_id) {
  auto row = store_->get(std::string(kConflictColumns) + " WHERE document_id = ?", {document_id});
  if (!row) return err(std::move(row).error());
  // The Result holds an optional: the test above catches a failed query, this one an entry that
  // has no conflict row.
  if (!*row) return std::optional<Conflict>();
  auto conflict = conflict_from_row(**row);
  if (!conflict) return err(std::move(conflict).error());
  return std::optional<Conflict>(std::move(*conflict));
}

// Leaves both revs in place, so get still returns the settled conflict while list_open no longer
// does.
store::StoreStatus ConflictRepo::mark_resolved(std::string_view document_id, int64_t resolved_at) {
  return store_->run("UPDATE conflicts SET resolved_at = ? WHERE document_id = ?", {resolved_at, document_id});
}

StoreResult<std::optional<std::string>> ConflictRepo::revision_body(std::string_view rev) {
  auto row = store_->get("SELECT body FROM revisions WHERE rev = ?", {rev});
  if (!row) return err(std::move(row).error());
  if (!*row) return std::optional<std::string>();
  auto body = req_text(**row, "body");
  if (!body) return err(StoreError::corrupt_schema(std::move(body).error()));
  return std::optional<std::string>(std::move(*body));
}

StoreResult<std::vector<Revision>> ConflictRepo::list_revisions(std::string_view document_id) {
  return read_rows(store_->all("SELECT rev, document_id, parent_rev, body, created_at, recorded_at, device_id, "
                               "lamport, origin FROM revisions WHERE document_id = ? "
                               "ORDER BY recorded_at DESC, rev DESC",
                               {document_id}),
                   revision_from_row);
}

// The writer appends to the string it is given, which lets one function serve a single value here
// and each array element in conflicts_json.
std::string conflict_json(const Conflict& conflict) {
  std::string out;
  write_conflict_json(out, conflict);
  return out;
}

std::string conflicts_json(const std::vector<Conflict>& conflicts) {
  return model::json_array(conflicts, write_conflict_json);
}

std::string revision_json(const Revision& revision) {
  std::string out;
  write_revision_json(out, revision);
  return out;
}

std::string revisions_json(const std::vector<Revision>& revisions) {
  return model::json_array(revisions, write_revision_json);
}

}  // namespace ostrel::records
