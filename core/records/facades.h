// The facades of the records library: reference-counted objects that the host holds by
// handle. Each owns its own connection to one workspace database and runs every call under
// its one lock (FacadeLock). JSON input is read before the lock is taken; results are
// written while it is held. A call that throws under the lock poisons it, and every later
// locked call throws with the facade's text.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ffi/object.h"
#include "markdown/reconcile.h"
#include "records/boundary_errors.h"
#include "records/conflict_repo.h"
#include "records/documents_repo.h"
#include "records/facade_lock.h"
#include "records/items_repo.h"
#include "records/records_service.h"
#include "records/search_runner.h"
#include "records/write_gate.h"
#include "result/result.h"
#include "store/store.h"

namespace ostrel::records {

template <class T, class E>
using Opened = Result<ffi::Ref<T>, E>;

// Journal entries of one table set, as Record JSON.
class RecordsFacade final : public ffi::Shared {
 public:
  struct State {
    std::unique_ptr<store::Store> store;
    RecordsService service;  // works on *store
    std::shared_ptr<WriteGate> gate;
    // While a bulk transaction is open: the turn it holds, and the durability and the log's copy
    // bound to set back.
    std::unique_ptr<WriteGate::Turn> bulk = nullptr;
    std::optional<int64_t> bulk_synchronous = std::nullopt;
    std::optional<int64_t> bulk_copy_bound = std::nullopt;
    // The page cache's size to set back, from a bulk's start until the log's next copy after it.
    std::optional<int64_t> bulk_cache = std::nullopt;
  };

  // Opens the file (created when missing); runs no migration.
  static Opened<RecordsFacade, RecordsError> open(const std::string& path, std::string device_id, RecordTable table);
  static Opened<RecordsFacade, RecordsError> over(std::unique_ptr<store::Store> store, std::string device_id,
                                                  RecordTable table,
                                                  std::shared_ptr<WriteGate> gate = std::make_shared<WriteGate>());
  explicit RecordsFacade(State state) : lock_("records facade mutex poisoned", std::move(state)) {}

  // A plan runs with the connection's page cache widened to 64 MB, set back at its end: its
  // transaction touches pages all over every index. Bulks below widen it too, and keep it so for
  // the bulks that follow, up to the log's next copy (checkpoint), which sets it back.
  Result<ReconcileApplied, RecordsError> apply_reconcile(const std::vector<markdown::ReconcileItem>& plan,
                                                         int64_t now_ms, int64_t lamport,
                                                         const std::optional<std::string>& journal_id);
  // One transaction over many writes, each of which would commit on its own: a first read of a
  // large folder commits seldom, and only when someone waits. Every day file it writes from is on
  // disk already, so the commit does not wait for the disk (see Store::transaction_unsynced).
  // Writes of other connections of this process wait at the gate until end_bulk.
  RecordsStatus begin_bulk();
  Result<bool, RecordsError> bulk_waited_on();
  RecordsStatus end_bulk();
  // Its owner copies the log back between its own writes, where no one waits on it: a bulk's commit
  // copies it itself only once it holds four times the connection's bound, as when copies under way
  // at the bulks' starts keep it from starting over.
  RecordsStatus checkpoint();
  Result<std::string, RecordsError> create(std::string_view body, std::string_view id, int64_t now_ms, int64_t lamport);
  // `offset_minutes`: of the zone the entry was written in, where the table keeps it.
  Result<std::string, RecordsError> create_in_journal(std::string_view body, std::string_view id, int64_t now_ms,
                                                      int64_t lamport, const std::optional<std::string>& journal_id,
                                                      std::optional<int64_t> offset_minutes = std::nullopt);
  Result<std::string, RecordsError> create_in_journal_held(std::string_view body, std::string_view id, int64_t now_ms,
                                                           int64_t lamport,
                                                           const std::optional<std::string>& journal_id,
                                                           std::optional<int64_t> offset_minutes = std::nullopt);
  Result<std::optional<std::string>, RecordsError> get(std::string_view id);
  Result<std::string, RecordsError> list(std::string_view query_json);
  Result<std::vector<markdown::DbDoc>, RecordsError> list_day_docs(int64_t start_ms, int64_t end_ms,
                                                                   const std::optional<std::string>& journal_id);
  Result<uint64_t, RecordsError> keep_offsets(const std::vector<EntryOffset>& offsets);
  Result<std::vector<RevisionBase>, RecordsError> list_bases(int64_t start_ms, int64_t end_ms,
                                                             const std::optional<std::string>& journal_id);
  Result<uint64_t, RecordsError> count_day_docs(int64_t start_ms, int64_t end_ms,
                                                const std::optional<std::string>& journal_id);
  Result<std::string, RecordsError> resolve_conflict(std::string_view id, const std::optional<std::string>& body,
                                                     int64_t now_ms, int64_t lamport);
  RecordsStatus restore(std::string_view id, int64_t now_ms, int64_t lamport);
  RecordsStatus soft_delete(std::string_view id, int64_t now_ms, int64_t lamport);
  Result<std::string, RecordsError> update(std::string_view id, std::string_view body, int64_t now_ms, int64_t lamport);

 private:
  // The connection that copies the log back, of a facade opened on a file: its own, under a lock of
  // its own, so that a copy never holds up the facade's other calls, which may go on from another
  // thread meanwhile. A passive copy takes no write lock: the write gate is not waited for either.
  struct LogCopy {
    std::string path;
    std::shared_ptr<WriteGate> gate;
    std::mutex mutex;
    std::unique_ptr<store::Store> store;  // opened at the first copy
  };

  // Sets the page cache back to its size before the bulks, unless one is open.
  void narrow_after_bulks();

  FacadeLock<State> lock_;
  std::unique_ptr<LogCopy> log_copy_;  // none: the copy runs on the facade's own connection
};

// Conflicts and revisions, as JSON; every storage failure is RecordsError Store.
class ConflictFacade final : public ffi::Shared {
 public:
  struct State {
    std::unique_ptr<store::Store> store;
    ConflictRepo repo;  // works on *store
    std::shared_ptr<WriteGate> gate;
  };

  static Opened<ConflictFacade, RecordsError> open(const std::string& path);
  static Opened<ConflictFacade, RecordsError> over(std::unique_ptr<store::Store> store,
                                                   std::shared_ptr<WriteGate> gate = std::make_shared<WriteGate>());
  explicit ConflictFacade(State state) : lock_("ConflictFacade mutex poisoned", std::move(state)) {}

  Result<std::optional<std::string>, RecordsError> get(std::string_view document_id);
  Result<std::string, RecordsError> list_open();
  Result<std::string, RecordsError> list_revisions(std::string_view document_id);
  RecordsStatus mark_resolved(std::string_view document_id, int64_t resolved_at_ms);
  // The outside version as a revision and an open conflict, both or neither.
  RecordsStatus record(std::string_view document_id, const std::optional<std::string>& base_rev,
                       std::string_view theirs_rev, std::string_view theirs_body, int64_t created_at_ms,
                       int64_t detected_at_ms);
  Result<std::optional<std::string>, RecordsError> revision_body(std::string_view rev);

 private:
  FacadeLock<State> lock_;
};

// A documents repository and the connection it owns.
struct DocumentsState {
  store::Store* store = nullptr;
  std::unique_ptr<DocumentsRepo> repo;
  std::shared_ptr<WriteGate> gate;
};

// Brings the store's journal schema up to date; the repository stamps device_id.
Result<DocumentsState, DocumentsRepoError> open_documents_repo(std::unique_ptr<store::Store> store,
                                                               std::string device_id, std::shared_ptr<WriteGate> gate);

// Journals and the reserved tree nodes they contribute, as JSON.
class JournalsFacade final : public ffi::Shared {
 public:
  static Opened<JournalsFacade, DocumentsRepoError> open(const std::string& path, std::string device_id);
  static Opened<JournalsFacade, DocumentsRepoError> over(
      std::unique_ptr<store::Store> store, std::string device_id,
      std::shared_ptr<WriteGate> gate = std::make_shared<WriteGate>());
  explicit JournalsFacade(DocumentsState state) : lock_("JournalsFacade mutex poisoned", std::move(state)) {}

  Result<uint64_t, DocumentsRepoError> count_entries(const std::string& id);
  Result<std::string, DocumentsRepoError> create(const std::string& name,
                                                 const std::optional<std::string>& mount_parent_id,
                                                 const std::string& id, int64_t now_ms, int64_t lamport);
  Result<void, DocumentsRepoError> ensure_default();
  Result<std::optional<std::string>, DocumentsRepoError> get(const std::string& id);
  Result<std::string, DocumentsRepoError> list();
  Result<std::string, DocumentsRepoError> rename(const std::string& id, const std::string& name, int64_t now_ms,
                                                 int64_t lamport);
  Result<std::string, DocumentsRepoError> reserved_mounts();
  Result<std::optional<std::string>, DocumentsRepoError> reserved_node_owner(const std::string& id);
  // The number of entries moved to the default journal.
  Result<uint64_t, DocumentsRepoError> soft_delete(const std::string& id, int64_t now_ms, int64_t lamport);

 private:
  Result<std::vector<Journal>, DocumentsRepoError> live_journals();

  FacadeLock<DocumentsState> lock_;
};

// The documents tree: entries, pages, drafts and folders, as JSON.
class DocumentsFacade final : public ffi::Shared {
 public:
  static Opened<DocumentsFacade, DocumentsRepoError> open(const std::string& path, std::string device_id);
  static Opened<DocumentsFacade, DocumentsRepoError> over(
      std::unique_ptr<store::Store> store, std::string device_id,
      std::shared_ptr<WriteGate> gate = std::make_shared<WriteGate>());
  explicit DocumentsFacade(DocumentsState state) : lock_("DocumentsFacade mutex poisoned", std::move(state)) {}

  Result<std::string, DocumentsRepoError> children(const std::optional<std::string>& parent_id);
  // The kind must be "log", "page", "draft" or "folder", exactly.
  Result<std::string, DocumentsRepoError> create(const std::optional<std::string>& parent_id, std::string_view kind,
                                                 const std::string& body, const std::string& id, int64_t now_ms,
                                                 int64_t lamport);
  Result<std::string, DocumentsRepoError> create_page(const std::optional<std::string>& parent_id,
                                                      const std::string& body, const std::string& id, int64_t now_ms,
                                                      int64_t lamport);
  Result<std::optional<std::string>, DocumentsRepoError> get(const std::string& id);
  Result<std::string, DocumentsRepoError> list(std::string_view query_json);
  Result<int64_t, DocumentsRepoError> max_lamport();
  Result<std::string, DocumentsRepoError> move_node(const std::string& id, const std::optional<std::string>& new_parent,
                                                    const std::optional<std::string>& position, int64_t now_ms,
                                                    int64_t lamport);
  Result<std::string, DocumentsRepoError> recent_edits(int64_t limit);
  Result<std::string, DocumentsRepoError> rename(const std::string& id, const std::string& title, int64_t now_ms,
                                                 int64_t lamport);
  Result<std::string, DocumentsRepoError> reorder(const std::string& id, const std::optional<std::string>& after,
                                                  const std::optional<std::string>& before, int64_t now_ms,
                                                  int64_t lamport);
  Result<std::string, DocumentsRepoError> reparent(const std::string& id, const std::optional<std::string>& new_parent,
                                                   int64_t now_ms, int64_t lamport);
  Result<std::string, DocumentsRepoError> restore(const std::string& id, int64_t now_ms, int64_t lamport);
  Result<void, DocumentsRepoError> soft_delete(const std::string& id, int64_t now_ms, int64_t lamport);
  Result<std::string, DocumentsRepoError> tree(const std::optional<std::string>& parent_id);
  Result<std::string, DocumentsRepoError> update(const std::string& id, const std::string& body, int64_t now_ms,
                                                 int64_t lamport);

 private:
  FacadeLock<DocumentsState> lock_;
};

// Task items of the task schema, as Item JSON.
class ItemsFacade final : public ffi::Shared {
 public:
  struct State {
    std::unique_ptr<store::Store> store;
    ItemsRepo repo;  // works on *store
    std::shared_ptr<WriteGate> gate;
  };

  // Opens the file and brings its task schema up to date.
  static Opened<ItemsFacade, ItemsRepoError> open(const std::string& path);
  static Opened<ItemsFacade, ItemsRepoError> over(std::unique_ptr<store::Store> store,
                                                  std::shared_ptr<WriteGate> gate = std::make_shared<WriteGate>());
  explicit ItemsFacade(State state) : lock_("ItemsFacade mutex poisoned", std::move(state)) {}

  Result<uint64_t, ItemsRepoError> count(std::string_view query_json);
  Result<std::string, ItemsRepoError> count_tags();
  Result<std::optional<std::string>, ItemsRepoError> get(std::string_view id);
  Result<std::string, ItemsRepoError> list(std::string_view query_json);
  Result<int64_t, ItemsRepoError> max_lamport();
  Result<std::string, ItemsRepoError> restore(std::string_view item_json, int64_t now_ms, int64_t lamport);
  Result<std::string, ItemsRepoError> soft_delete(std::string_view item_json, int64_t now_ms, int64_t lamport);
  Result<void, ItemsRepoError> upsert(std::string_view item_json);

 private:
  FacadeLock<State> lock_;
};

// Workspace search; never writes.
class SearchFacade final : public ffi::Shared {
 public:
  static Opened<SearchFacade, SearchError> open(const std::string& path);
  static Opened<SearchFacade, SearchError> over(std::unique_ptr<store::Store> store);
  explicit SearchFacade(SearchEngine engine) : lock_("records facade mutex poisoned", std::move(engine)) {}

  SearchResult<std::vector<SearchHit>> search_all(std::string_view query, int32_t tz_offset_minutes, uint32_t limit);
  SearchResult<std::vector<SearchHit>> search_documents(std::string_view query, std::string_view kind,
                                                        int32_t tz_offset_minutes, uint32_t limit, uint32_t offset);
  SearchResult<std::vector<SearchHit>> search_items(std::string_view query, int32_t tz_offset_minutes, uint32_t limit,
                                                    uint32_t offset);
  SearchResult<std::vector<std::string>> suggest_tags(std::string_view prefix, std::string_view scope, uint32_t limit);

 private:
  FacadeLock<SearchEngine> lock_;
};

}  // namespace ostrel::records
