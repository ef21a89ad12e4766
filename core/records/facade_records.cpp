// The records facade and the conflicts facade.
#include <utility>

#include "model/record_json.h"
#include "records/facades.h"
#include "store/native_store.h"

namespace ostrel::records {
namespace {

RecordsError store_error(const store::StoreError& e) { return RecordsError::store(e.message()); }

Result<std::unique_ptr<store::Store>, RecordsError> open_file(const std::string& path) {
  auto opened = store::NativeStore::open(path);
  if (!opened) return err(store_error(opened.error()));
  return std::unique_ptr<store::Store>(std::make_unique<store::NativeStore>(std::move(opened).value()));
}

// A value as JSON text, or the error unchanged.
template <class T, class E, class Write>
Result<std::string, E> json_of(Result<T, E> r, Write write) {
  if (!r) return err(std::move(r).error());
  return write(*r);
}

template <class T, class E, class Write>
Result<std::optional<std::string>, E> json_of_optional(Result<std::optional<T>, E> r, Write write) {
  if (!r) return err(std::move(r).error());
  if (!*r) return std::optional<std::string>();
  return std::optional<std::string>(write(**r));
}

// A storage result with its error as RecordsError.
template <class T>
Result<T, RecordsError> lifted(store::StoreResult<T> r) {
  if (!r) return err(store_error(r.error()));
  return std::move(r).value();
}

RecordsStatus lifted(store::StoreStatus r) {
  if (!r) return err(store_error(r.error()));
  return {};
}

// A bulk's commits leave the log to its owner's copies up to this many times the connection's
// bound: a copy still under way as a bulk begins keeps SQLite from starting the log over, and the
// log would grow without end were no commit ever to copy it.
constexpr int64_t kBulkLogBounds = 4;

// Widens the bound of pages the log holds before a commit copies it itself. The bound to set back;
// none when there was none.
std::optional<int64_t> widen_own_log_copy(store::Store& store) {
  const store::StoreResult<std::optional<store::Row>> bound = store.get("PRAGMA wal_autocheckpoint");
  const int64_t* was = bound && *bound && (*bound)->size() == 1 ? (*bound)->value(0).as_int() : nullptr;
  if (!was || *was <= 0 || !store.exec("PRAGMA wal_autocheckpoint=" + std::to_string(*was * kBulkLogBounds))) {
    return std::nullopt;
  }
  return *was;
}

// A large transaction writes thousands of entries, each touching a page of every index keyed at
// random: with a small page cache those pages would spill to the log mid-transaction and be read
// back at each. Its connection keeps up to this many KiB of pages (as it reads them) while it runs.
constexpr int64_t kLargeWriteCacheKiB = 65536;

// Widens the connection's page cache for a large write. The size to set back; none when it was not
// widened.
std::optional<int64_t> widen_page_cache(store::Store& store) {
  const store::StoreResult<std::optional<store::Row>> size = store.get("PRAGMA cache_size");
  const int64_t* was = size && *size && (*size)->size() == 1 ? (*size)->value(0).as_int() : nullptr;
  if (!was || !store.exec("PRAGMA cache_size=-" + std::to_string(kLargeWriteCacheKiB))) return std::nullopt;
  return *was;
}

// Sets the page cache back once the large writes are over: the pages past its size go at once, so
// an idle connection holds no more than it would have without them.
store::StoreStatus narrow_page_cache(store::Store& store, std::optional<int64_t> size) {
  if (!size) return {};
  return store.exec("PRAGMA cache_size=" + std::to_string(*size));
}

// Sets back what a bulk changed on its connection: its durability and its log's copy bound. The
// first failure, if any.
store::StoreStatus set_back(store::Store& store, std::optional<int64_t> synchronous, std::optional<int64_t> bound) {
  store::StoreStatus back;
  if (synchronous) back = store.exec("PRAGMA synchronous=" + std::to_string(*synchronous));
  if (bound) {
    store::StoreStatus set = store.exec("PRAGMA wal_autocheckpoint=" + std::to_string(*bound));
    if (back) back = std::move(set);
  }
  return back;
}

// Runs work() in this process's turn at the file: an open bulk transaction holds it already.
template <class Work>
decltype(auto) in_own_turn(RecordsFacade::State& s, Work&& work) {
  if (s.bulk) return work();
  return in_turn(*s.gate, work);
}

}  // namespace

// ---- RecordsFacade ------------------------------------------------------------------------

Opened<RecordsFacade, RecordsError> RecordsFacade::open(const std::string& path, std::string device_id,
                                                        RecordTable table) {
  const std::shared_ptr<WriteGate> gate = WriteGate::for_file(path);
  const WriteGate::Turn turn(*gate);  // opening a connection writes too
  auto opened = store::NativeStore::open(path);
  if (!opened) return err(store_error(opened.error()));
  // The service writes each entry's full-text row itself, after its tags. The schema's triggers
  // would write it a first time, with blank hashtags, at every write of the entry row.
  if (table.fts_table) {
    if (store::StoreStatus off = opened->set_schema_triggers(false); !off) return err(store_error(off.error()));
  }
  auto facade = over(std::make_unique<store::NativeStore>(std::move(opened).value()), std::move(device_id),
                     std::move(table), gate);
  if (facade) (*facade)->log_copy_.reset(new LogCopy{path, gate, {}, nullptr});
  return facade;
}

Opened<RecordsFacade, RecordsError> RecordsFacade::over(std::unique_ptr<store::Store> store, std::string device_id,
                                                        RecordTable table, std::shared_ptr<WriteGate> gate) {
  auto service = RecordsService::make(*store, std::move(device_id), std::move(table));
  if (!service) return err(std::move(service).error());  // the connection closes with `store`
  return ffi::make_object<RecordsFacade>(State{std::move(store), std::move(service).value(), std::move(gate)});
}

Result<ReconcileApplied, RecordsError> RecordsFacade::apply_reconcile(const std::vector<markdown::ReconcileItem>& plan,
                                                                      int64_t now_ms, int64_t lamport,
                                                                      const std::optional<std::string>& journal_id) {
  return lock_.with([&](State& s) {
    return in_own_turn(s, [&] {
      // A bulk widened the cache for all its plans already.
      const std::optional<int64_t> cache = s.bulk || s.bulk_cache ? std::nullopt : widen_page_cache(*s.store);
      auto applied = s.service.apply_reconcile(plan, now_ms, lamport, journal_id);
      (void)narrow_page_cache(*s.store, cache);  // the plan stands, or failed, whatever the cache's size
      return applied;
    });
  });
}

RecordsStatus RecordsFacade::begin_bulk() {
  return lock_.with([&](State& s) -> RecordsStatus {
    if (s.bulk) return err(RecordsError::store("a bulk transaction is open already"));
    auto turn = std::make_unique<WriteGate::Turn>(*s.gate);
    const std::optional<int64_t> was = s.store->lower_synchronous();
    // Its owner copies the log beside it: a commit that copied it too would hold a save waiting.
    const std::optional<int64_t> bound = widen_own_log_copy(*s.store);
    if (!s.bulk_cache) s.bulk_cache = widen_page_cache(*s.store);
    if (store::StoreStatus begun = s.store->exec("BEGIN"); !begun) {
      (void)set_back(*s.store, was, bound);
      return err(store_error(begun.error()));
    }
    s.bulk = std::move(turn);
    s.bulk_synchronous = was;
    s.bulk_copy_bound = bound;
    return {};
  });
}

Result<bool, RecordsError> RecordsFacade::bulk_waited_on() {
  return lock_.with([&](State& s) { return s.bulk && s.gate->waited_on(); });
}

RecordsStatus RecordsFacade::end_bulk() {
  return lock_.with([&](State& s) -> RecordsStatus {
    if (!s.bulk) return err(RecordsError::store("no bulk transaction is open"));
    store::StoreStatus committed = s.store->exec("COMMIT");
    // A commit that fails leaves nothing of the transaction behind.
    if (!committed) (void)s.store->exec("ROLLBACK");
    store::StoreStatus back = set_back(*s.store, std::exchange(s.bulk_synchronous, std::nullopt),
                                       std::exchange(s.bulk_copy_bound, std::nullopt));
    s.bulk.reset();
    if (!committed) return err(store_error(committed.error()));
    return lifted(std::move(back));
  });
}

RecordsStatus RecordsFacade::checkpoint() {
  constexpr const char* kCopy = "PRAGMA wal_checkpoint(PASSIVE)";
  narrow_after_bulks();
  if (!log_copy_) {
    return lock_.with([&](State& s) { return in_own_turn(s, [&] { return lifted(s.store->exec(kCopy)); }); });
  }
  const std::lock_guard held(log_copy_->mutex);
  if (!log_copy_->store) {
    auto opened = in_turn(*log_copy_->gate, [&] { return open_file(log_copy_->path); });  // opening writes
    if (!opened) return err(std::move(opened).error());
    log_copy_->store = std::move(opened).value();
  }
  return lifted(log_copy_->store->exec(kCopy));
}

void RecordsFacade::narrow_after_bulks() {
  lock_.with([](State& s) {
    if (!s.bulk) (void)narrow_page_cache(*s.store, std::exchange(s.bulk_cache, std::nullopt));
  });
}

Result<std::string, RecordsError> RecordsFacade::create(std::string_view body, std::string_view id, int64_t now_ms,
                                                        int64_t lamport) {
  return lock_.with([&](State& s) {
    return in_own_turn(s, [&] { return json_of(s.service.create(body, id, now_ms, lamport), model::record_json); });
  });
}

Result<std::string, RecordsError> RecordsFacade::create_in_journal(std::string_view body, std::string_view id,
                                                                   int64_t now_ms, int64_t lamport,
                                                                   const std::optional<std::string>& journal_id,
                                                                   std::optional<int64_t> offset_minutes) {
  return lock_.with([&](State& s) {
    return in_own_turn(s, [&] {
      return json_of(s.service.create_with_journal(body, id, now_ms, lamport, journal_id, Durability::synced,
                                                   offset_minutes),
                     model::record_json);
    });
  });
}

Result<std::string, RecordsError> RecordsFacade::create_in_journal_held(std::string_view body, std::string_view id,
                                                                        int64_t now_ms, int64_t lamport,
                                                                        const std::optional<std::string>& journal_id,
                                                                        std::optional<int64_t> offset_minutes) {
  return lock_.with([&](State& s) {
    return in_own_turn(s, [&] {
      return json_of(s.service.create_with_journal(body, id, now_ms, lamport, journal_id, Durability::held_on_disk,
                                                   offset_minutes),
                     model::record_json);
    });
  });
}

Result<std::optional<std::string>, RecordsError> RecordsFacade::get(std::string_view id) {
  return lock_.with([&](State& s) { return json_of_optional(s.service.get(id), model::record_json); });
}

Result<std::string, RecordsError> RecordsFacade::list(std::string_view query_json) {
  auto query = read_record_query(query_json);  // before the lock
  if (!query) return err(std::move(query).error());
  return lock_.with([&](State& s) { return json_of(s.service.list(*query), model::records_json); });
}

Result<std::vector<markdown::DbDoc>, RecordsError> RecordsFacade::list_day_docs(
    int64_t start_ms, int64_t end_ms, const std::optional<std::string>& journal_id) {
  return lock_.with([&](State& s) { return s.service.list_day_docs(start_ms, end_ms, journal_id); });
}

Result<uint64_t, RecordsError> RecordsFacade::keep_offsets(const std::vector<EntryOffset>& offsets) {
  return lock_.with([&](State& s) { return in_own_turn(s, [&] { return s.service.keep_offsets(offsets); }); });
}

Result<std::vector<RevisionBase>, RecordsError> RecordsFacade::list_bases(
    int64_t start_ms, int64_t end_ms, const std::optional<std::string>& journal_id) {
  return lock_.with([&](State& s) { return s.service.list_bases(start_ms, end_ms, journal_id); });
}

Result<uint64_t, RecordsError> RecordsFacade::count_day_docs(int64_t start_ms, int64_t end_ms,
                                                             const std::optional<std::string>& journal_id) {
  return lock_.with([&](State& s) { return s.service.count_day_docs(start_ms, end_ms, journal_id); });
}

Result<std::string, RecordsError> RecordsFacade::resolve_conflict(std::string_view id,
                                                                  const std::optional<std::string>& body,
                                                                  int64_t now_ms, int64_t lamport) {
  return lock_.with([&](State& s) {
    return in_own_turn(s, [&] {
      return json_of(s.service.resolve_conflict(id, body, now_ms, lamport), model::record_json);
    });
  });
}

RecordsStatus RecordsFacade::restore(std::string_view id, int64_t now_ms, int64_t lamport) {
  return lock_.with([&](State& s) {
    return in_own_turn(s, [&] { return s.service.tombstone(id, std::nullopt, now_ms, lamport); });
  });
}

RecordsStatus RecordsFacade::soft_delete(std::string_view id, int64_t now_ms, int64_t lamport) {
  return lock_.with(
      [&](State& s) { return in_own_turn(s, [&] { return s.service.tombstone(id, now_ms, now_ms, lamport); }); });
}

Result<std::string, RecordsError> RecordsFacade::update(std::string_view id, std::string_view body, int64_t now_ms,
                                                        int64_t lamport) {
  return lock_.with([&](State& s) {
    return in_own_turn(s, [&] { return json_of(s.service.update(id, body, now_ms, lamport), model::record_json); });
  });
}

// ---- ConflictFacade -----------------------------------------------------------------------

Opened<ConflictFacade, RecordsError> ConflictFacade::open(const std::string& path) {
  const std::shared_ptr<WriteGate> gate = WriteGate::for_file(path);
  const WriteGate::Turn turn(*gate);  // opening a connection writes too
  auto store = open_file(path);
  if (!store) return err(std::move(store).error());
  return over(std::move(store).value(), gate);
}

Opened<ConflictFacade, RecordsError> ConflictFacade::over(std::unique_ptr<store::Store> store,
                                                          std::shared_ptr<WriteGate> gate) {
  ConflictRepo repo(*store);
  return ffi::make_object<ConflictFacade>(State{std::move(store), repo, std::move(gate)});
}

Result<std::optional<std::string>, RecordsError> ConflictFacade::get(std::string_view document_id) {
  return lock_.with([&](State& s) { return json_of_optional(lifted(s.repo.get(document_id)), conflict_json); });
}

Result<std::string, RecordsError> ConflictFacade::list_open() {
  return lock_.with([&](State& s) { return json_of(lifted(s.repo.list_open()), conflicts_json); });
}

Result<std::string, RecordsError> ConflictFacade::list_revisions(std::string_view document_id) {
  return lock_.with([&](State& s) { return json_of(lifted(s.repo.list_revisions(document_id)), revisions_json); });
}

RecordsStatus ConflictFacade::mark_resolved(std::string_view document_id, int64_t resolved_at_ms) {
  return lock_.with([&](State& s) {
    return in_turn(*s.gate, [&] { return lifted(s.repo.mark_resolved(document_id, resolved_at_ms)); });
  });
}

RecordsStatus ConflictFacade::record(std::string_view document_id, const std::optional<std::string>& base_rev,
                                     std::string_view theirs_rev, std::string_view theirs_body, int64_t created_at_ms,
                                     int64_t detected_at_ms) {
  return lock_.with([&](State& s) {
    return in_turn(*s.gate, [&] {
      return lifted(
          s.repo.write_conflict(document_id, base_rev, theirs_rev, theirs_body, created_at_ms, detected_at_ms));
    });
  });
}

Result<std::optional<std::string>, RecordsError> ConflictFacade::revision_body(std::string_view rev) {
  return lock_.with([&](State& s) { return lifted(s.repo.revision_body(rev)); });
}

}  // namespace ostrel::records
