// RecordsService: journal entries ("records") in one set of SQL tables of a workspace
// database, with their tag rows, full-text rows and revision history, and the
// application of a day file's reconcile plan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "markdown/reconcile.h"
#include "model/record.h"
#include "records/history_judge.h"
#include "records/record_rules.h"
#include "records/records_error.h"
#include "result/result.h"
#include "store/store.h"

namespace ostrel::records {

// The table set the service works on. Every name is spliced into SQL, so each must
// pass validate_identifier; `kind` is only ever bound as a value.
struct RecordTable {
  std::string table;                            // entry table
  std::string tags_table;                       // one row per (entry, tag)
  std::string tags_fk_col;                      // column of tags_table holding the entry id
  uint32_t max_body_chars = 0;                  // in UTF-16 code units
  std::optional<std::string> kind;              // scopes every read of the entry table
  std::optional<std::string> fts_table;         // full-text rows keyed by the entry's rowid
  std::optional<std::string> revisions_table;   // revision history
  // The entry table's column of the offset from UTC, in minutes, of the zone each entry was
  // written in (NULL: not known); none when the table keeps no such column.
  std::optional<std::string> offset_col;
};

// Whether a write's commit waits for the disk, or need not: what it writes is on disk already.
enum class Durability { synced, held_on_disk };

// What applying a reconcile plan did, counted per decision.
struct ReconcileApplied {
  uint32_t ingested = 0;   // file versions taken in
  uint32_t created = 0;    // entries new in the file
  uint32_t deleted = 0;    // tombstones, whether or not a row changed
  uint32_t conflicts = 0;  // conflicts recorded
  uint32_t ff_disk = 0;    // the database is ahead; nothing written
  uint32_t in_sync = 0;
  uint32_t skipped = 0;    // creates without an id, unreadable blocks
  uint32_t lamports_consumed = 0;  // ingested + created + deleted
  // Created entries whose id had a row already, with another creation time, which the row keeps.
  std::vector<std::string> kept_created_at;
  bool operator==(const ReconcileApplied&) const = default;
};

// An entry whose current text was made from an earlier revision: the revision the text has, and
// the one it replaced.
struct RevisionBase {
  std::string id;
  std::string rev;
  std::string base;
  bool operator==(const RevisionBase&) const = default;
};

// The zone offset, in minutes east of UTC, an entry's day file gives its time at.
struct EntryOffset {
  std::string id;
  int64_t offset_minutes = 0;
  bool operator==(const EntryOffset&) const = default;
};

// What the rows and the entries' histories say of a reconcile plan's decisions, by entry id, before
// any is carried out.
struct PlanJudgement {
  std::unordered_set<std::string> behind;              // conflicts that are old copies of the file
  std::unordered_map<std::string, HistoryEdit> edits;  // conflicts that are edits (history_judge.h)
  std::unordered_set<std::string> changed_in_db;       // file edits of rows changed without a revision
};

// The query of `list` from its JSON text; any fault of the text is InvalidJson with the
// reader's description.
Result<model::RecordQuery, RecordsError> read_record_query(std::string_view json);

// Not safe for concurrent use; reads no clock (every time is an argument). The store
// must outlive the service. Each write is one savepoint transaction.
class RecordsService {
 public:
  // Checks table, tags table, tag column, then the full-text and revisions tables.
  static Result<RecordsService, RecordsError> make(store::Store& store, std::string device_id, RecordTable table);

  // A new row (or an overwrite of `id`) stamped with the service's device id.
  Result<model::Record, RecordsError> create(std::string_view body, std::string_view id, int64_t now_ms,
                                             int64_t lamport);
  // As create; a journal other than "root-journal" is also set on the row. A deleted journal is
  // refused (JournalDeleted), as in list, list_day_docs and apply_reconcile. An entry its day file
  // already holds on disk is committed without waiting for the disk: were a power loss to undo the
  // commit, the next read of that file would take it in again.
  // `offset_minutes`: of the zone the entry is written in, kept where the table has a column for
  // it; a row there already keeps the offset it has.
  Result<model::Record, RecordsError> create_with_journal(std::string_view body, std::string_view id,
                                                          int64_t now_ms, int64_t lamport,
                                                          const std::optional<std::string>& journal_id,
                                                          Durability durability = Durability::synced,
                                                          std::optional<int64_t> offset_minutes = std::nullopt);
  // New body; keeps id, createdAt, deletedAt and the stored device id.
  Result<model::Record, RecordsError> update(std::string_view id, std::string_view body, int64_t now_ms,
                                             int64_t lamport);
  // Resolves the entry's conflict in one transaction: the live text is first stored as a revision
  // when no revision of the entry holds it, then `body`, when given, replaces it as update does, and
  // the conflict is marked resolved at `now_ms`. All or nothing; the entry as it then stands.
  Result<model::Record, RecordsError> resolve_conflict(std::string_view id, const std::optional<std::string>& body,
                                                       int64_t now_ms, int64_t lamport);
  // Soft-deletes at `deleted_at`, or restores when it is none.
  RecordsStatus tombstone(std::string_view id, std::optional<int64_t> deleted_at, int64_t now_ms, int64_t lamport);

  // Soft-deleted rows included.
  Result<std::optional<model::Record>, RecordsError> get(std::string_view id);
  // Newest created first.
  Result<std::vector<model::Record>, RecordsError> list(const model::RecordQuery& query);
  // Live entries created in [start_ms, end_ms); no journal id means every journal. Each creation
  // time is written in the entry's own offset where the table keeps it, else in UTC ("Z").
  Result<std::vector<markdown::DbDoc>, RecordsError> list_day_docs(int64_t start_ms, int64_t end_ms,
                                                                  const std::optional<std::string>& journal_id);
  // Those of the same entries whose current text replaced another revision (the row's base, or else
  // the parent its revision holds), each with the base its day-file block names (named_base). An
  // entry made fresh (no base either way) is not listed.
  // Gives each entry among `offsets` its offset where its row keeps none yet (rows from before
  // offsets were kept): a row's offset, once kept, is never replaced. In one transaction; how many
  // rows took one. Without an offset column, none.
  Result<uint64_t, RecordsError> keep_offsets(const std::vector<EntryOffset>& offsets);
  Result<std::vector<RevisionBase>, RecordsError> list_bases(int64_t start_ms, int64_t end_ms,
                                                             const std::optional<std::string>& journal_id);
  // How many entries list_day_docs would give.
  Result<uint64_t, RecordsError> count_day_docs(int64_t start_ms, int64_t end_ms,
                                                const std::optional<std::string>& journal_id);

  // Carries out a day file's plan in one transaction: all of it or nothing. Lamport
  // values are handed out from `lamport` upwards, one per ingest, create and delete. The commit
  // does not wait for the disk: the plan comes from a file on it.
  Result<ReconcileApplied, RecordsError> apply_reconcile(const std::vector<markdown::ReconcileItem>& plan,
                                                         int64_t now_ms, int64_t lamport,
                                                         const std::optional<std::string>& journal_id);

 private:
  struct NextRev {
    std::string rev;
    std::optional<std::string> base;  // the row's previous rev
    int64_t created_at = 0;           // the time the rev is hashed with
    bool changed = false;
  };
  // SQL texts, built once from the table set.
  struct Statements {
    std::string select_rev, upsert, set_rev, insert_revision;
    std::string delete_tags, insert_tag, delete_fts, insert_fts;
    std::string select_records, select_one, set_journal, day_docs, count_day_docs, day_bases;
    std::string ingest_insert, ingest_upsert, ingest_delete;
    std::string select_rowid, select_last_fts_rowid, delete_fts_rowid, insert_fts_values;
    std::string select_revs, select_held, insert_kept;
    std::string select_hashed, select_rev_held, select_history, select_parent;
  };
  // What an entry's full-text row is made of, as last written.
  struct SearchRow {
    int64_t rowid;
    const std::optional<std::string>* title;
    const std::vector<std::string>* tags;
    const std::string* body;
  };

  RecordsService(store::Store& store, std::string device_id, RecordTable table);

  Result<model::Record, RecordsError> create_at(std::string_view body, std::string_view id, int64_t now_ms,
                                                int64_t lamport, std::optional<int64_t> offset_minutes);

  RecordsStatus upsert(const model::Record& record);
  // Refuses a journal that was deleted: its entries went to the default journal with the delete,
  // and nothing written or listed after it may belong to the deleted one.
  RecordsStatus journal_live(const std::optional<std::string>& journal_id);
  // Stores the entry's live text as a revision unless one of its revisions holds that text.
  RecordsStatus keep_live_text(store::Store& tx, const model::Record& live, int64_t now_ms);
  Result<std::optional<NextRev>, RecordsError> next_revision(const model::Record& record);
  // The base a text made from `made_from` names in its day-file block: the nearest of `made_from`
  // and the revisions before it that was not made here (history_judge.h), which the day file's
  // other writers may know; a text edited here again and again names what it was first made from.
  Result<std::string, RecordsError> named_base(std::string made_from);
  // The ids of the plan's file edits, `edits` among its conflicts included, whose row no longer holds
  // the text its revision names: the database's text was changed without a revision, so the file's
  // edit is not the only change.
  Result<std::unordered_set<std::string>, RecordsError> changed_without_revision(
      const std::vector<markdown::ReconcileItem>& plan, const std::unordered_map<std::string, HistoryEdit>& edits);
  // The ids of the plan's conflicts whose file text is a version the entry's history holds, under
  // the revision the file declares for it: an old copy of the day file, behind the database.
  Result<std::unordered_set<std::string>, RecordsError> behind_in_history(const std::vector<markdown::ReconcileItem>& plan);
  // The plan's conflicts that the entry's history shows to be edits (history_judge.h), by id.
  Result<std::unordered_map<std::string, HistoryEdit>, RecordsError> edits_in_history(
      const std::vector<markdown::ReconcileItem>& plan);
  // The three above, in the order each needs the one before.
  Result<PlanJudgement, RecordsError> judge(const std::vector<markdown::ReconcileItem>& plan);
  store::StoreStatus rewrite_tags_and_fts(store::Store& tx, std::string_view id, const std::vector<std::string>& tags);
  store::StoreStatus rewrite_tags(store::Store& tx, std::string_view id, const std::vector<std::string>& tags);
  // The tag rows of an entry that has none yet.
  store::StoreStatus insert_tags(store::Store& tx, std::string_view id, const std::vector<std::string>& tags);
  // Replaces the full-text row of each entry, the last of an id standing.
  store::StoreStatus rewrite_search_rows(store::Store& tx, const std::vector<SearchRow>& rows);
  Result<model::Record, RecordsError> require(std::string_view id);
  Result<model::Record, RecordsError> row_to_record(const store::Row& row);

  store::Store* store_;
  std::string device_id_;
  RecordTable table_;
  Statements sql_;
};

}  // namespace ostrel::records
