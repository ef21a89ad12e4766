// The items facade, over the task schema, and the search facade.
#include <utility>

#include "records/facades.h"
#include "records/item_json.h"
#include "store/migrate.h"
#include "store/native_store.h"
#include "store/schemas.h"

namespace ostrel::records {
namespace {

// Serves task items and workspace search to a host, each facade on its own connection. The items
// calls parse their JSON first, then run the repository under the facade lock, convert its errors
// to ItemsRepoError and return JSON or plain numbers. Items writes also take a turn at the file's
// write gate, inside the lock; reads and searches take the lock alone. Opening either facade holds
// a turn throughout, and for items that covers the migrations, which must succeed before a facade
// exists.
template <class T>
Result<T, ItemsRepoError> lifted(ItemsResult<T> r) {
  if (!r) return err(ItemsRepoError::from(r.error()));
  return std::move(r).value();
}

// A void result has no value to move out, so it needs this overload; being no template, it is
// preferred over the one above.
Result<void, ItemsRepoError> lifted(ItemsResult<void> r) {
  if (!r) return err(ItemsRepoError::from(r.error()));
  return {};
}

// Callers run this before taking the lock, so malformed JSON comes back as an invalid_json error
// without waiting for another call or reaching the repository.
Result<Item, ItemsRepoError> read_item(std::string_view json) {
  auto item = item_from_json(json);
  if (!item) return err(ItemsRepoError::invalid_json(item.error()));
  return std::move(item).value();
}

Result<ItemQuery, ItemsRepoError> read_query(std::string_view json) {
  auto query = item_query_from_json(json);
  if (!query) return err(ItemsRepoError::invalid_json(query.error()));
  return std::move(query).value();
}

// Shared by restore and soft_delete, which both answer with the item the repository returned, not
// with the JSON they were given.
Result<std::string, ItemsRepoError> item_text(ItemsResult<Item> r) {
  if (!r) return err(ItemsRepoError::from(r.error()));
  return item_to_json(*r);
}

}  // namespace

// ---- ItemsFacade --------------------------------------------------------------------------

Opened<ItemsFacade, ItemsRepoError> ItemsFacade::open(const std::string& path) {
  const std::shared_ptr<WriteGate> gate = WriteGate::for_file(path);
  // The turn lives until this function returns, so it also covers the migrations that over() runs;
  // over() takes no turn of its own.
  const WriteGate::Turn turn(*gate);  // opening a connection writes too, and so do migrations
  auto opened = store::NativeStore::open(path);
  if (!opened) return err(ItemsRepoError::from(opened.error()));
  // The facade keeps the same gate, so its later writes queue with those of whoever else holds
  // this file's gate.
  return over(std::make_unique<store::NativeStore>(std::move(opened).value()), gate);
}

Opened<ItemsFacade, ItemsRepoError> ItemsFacade::over(std::unique_ptr<store::Store> store,
                                                      std::shared_ptr<WriteGate> gate) {
  const store::SchemaBundle tasks = store::schema_bundle(store::AppSchema::brackwheel);
  // On failure no facade is made, and the store, owned by this call, is destroyed with it.
  if (store::StoreStatus ok = store::run_migrations(*store, tasks.migrations, tasks.meta_table); !ok)
    return err(ItemsRepoError::from(ok.error()));
  // The repo refers to the Store object, not to the unique_ptr, so moving the pointer into State
  // below leaves it valid. State declares store before repo, so the repo is destroyed first.
  ItemsRepo repo(*store);
  return ffi::make_object<ItemsFacade>(State{std::move(store), repo, std::move(gate)});
}

Result<uint64_t, ItemsRepoError> ItemsFacade::count(std::string_view query_json) {
  auto query = read_query(query_json);
  if (!query) return err(std::move(query).error());
  return lock_.with([&](State& s) { return lifted(s.repo.count(*query)); });
}

Result<std::string, ItemsRepoError> ItemsFacade::count_tags() {
  // The return type is spelled out because the lambda returns both an error and a plain string,
  // from which none could be deduced.
  return lock_.with([&](State& s) -> Result<std::string, ItemsRepoError> {
    auto counts = lifted(s.repo.count_tags());
    if (!counts) return err(std::move(counts).error());
    return tag_counts_to_json(*counts);
  });
}

// Has three outcomes: an error, success with an empty optional when the repository finds no item,
// or success with the item's JSON.
Result<std::optional<std::string>, ItemsRepoError> ItemsFacade::get(std::string_view id) {
  return lock_.with([&](State& s) -> Result<std::optional<std::string>, ItemsRepoError> {
    auto item = lifted(s.repo.get(id));
    if (!item) return err(std::move(item).error());
    // The first check was on the result, this one is on the optional inside it: absence is not an
    // error.
    if (!*item) return std::optional<std::string>();
    return std::optional<std::string>(item_to_json(**item));
  });
}

Result<std::string, ItemsRepoError> ItemsFacade::list(std::string_view query_json) {
  auto query = read_query(query_json);
  if (!query) return err(std::move(query).error());
  return lock_.with([&](State& s) -> Result<std::string, ItemsRepoError> {
    auto items = lifted(s.repo.list(*query));
    if (!items) return err(std::move(items).error());
    return items_to_json(*items);
  });
}

Result<int64_t, ItemsRepoError> ItemsFacade::max_lamport() {
  return lock_.with([&](State& s) { return lifted(s.repo.max_lamport()); });
}

Result<std::string, ItemsRepoError> ItemsFacade::restore(std::string_view item_json, int64_t now_ms, int64_t lamport) {
  auto item = read_item(item_json);
  if (!item) return err(std::move(item).error());
  // The lock comes first and the gate second, as in the other writes here; keep that order, since
  // mixing the two could deadlock.
  return lock_.with(
      [&](State& s) { return in_turn(*s.gate, [&] { return item_text(s.repo.restore(*item, now_ms, lamport)); }); });
}

Result<std::string, ItemsRepoError> ItemsFacade::soft_delete(std::string_view item_json, int64_t now_ms,
                                                             int64_t lamport) {
  auto item = read_item(item_json);
  if (!item) return err(std::move(item).error());
  return lock_.with([&](State& s) {
    return in_turn(*s.gate, [&] { return item_text(s.repo.soft_delete(*item, now_ms, lamport)); });
  });
}

Result<void, ItemsRepoError> ItemsFacade::upsert(std::string_view item_json) {
  auto item = read_item(item_json);
  if (!item) return err(std::move(item).error());
  // An error returned by the repository leaves the facade usable; only an exception passing
  // through the lock poisons it.
  return lock_.with([&](State& s) { return in_turn(*s.gate, [&] { return lifted(s.repo.upsert(*item)); }); });
}

// ---- SearchFacade -------------------------------------------------------------------------

Opened<SearchFacade, SearchError> SearchFacade::open(const std::string& path) {
  // The gate is needed for the opening alone and is not handed to over(), as searches never take a
  // turn.
  const std::shared_ptr<WriteGate> gate = WriteGate::for_file(path);
  const WriteGate::Turn turn(*gate);  // opening a connection writes
  auto opened = store::NativeStore::open(path);
  if (!opened) return err(SearchError::from(opened.error()));
  return over(std::make_unique<store::NativeStore>(std::move(opened).value()));
}

Opened<SearchFacade, SearchError> SearchFacade::over(std::unique_ptr<store::Store> store) {
  // The engine takes ownership of the connection and is itself the state the lock guards.
  return ffi::make_object<SearchFacade>(SearchEngine(std::move(store)));
}

SearchResult<std::vector<SearchHit>> SearchFacade::search_all(std::string_view query, int32_t tz_offset_minutes,
                                                              uint32_t limit) {
  // The engine already returns a SearchResult, so its errors pass through without conversion.
  return lock_.with([&](SearchEngine& e) { return e.search_all(query, tz_offset_minutes, limit); });
}

SearchResult<std::vector<SearchHit>> SearchFacade::search_documents(std::string_view query, std::string_view kind,
                                                                    int32_t tz_offset_minutes, uint32_t limit,
                                                                    uint32_t offset) {
  return lock_.with([&](SearchEngine& e) { return e.search_documents(query, kind, tz_offset_minutes, limit, offset); });
}

SearchResult<std::vector<SearchHit>> SearchFacade::search_items(std::string_view query, int32_t tz_offset_minutes,
                                                                uint32_t limit, uint32_t offset) {
  return lock_.with([&](SearchEngine& e) { return e.search_items(query, tz_offset_minutes, limit, offset); });
}

SearchResult<std::vector<std::string>> SearchFacade::suggest_tags(std::string_view prefix, std::string_view scope,
                                                                  uint32_t limit) {
  // The lambda may capture the arguments by reference because with() runs it before returning.
  return lock_.with([&](SearchEngine& e) { return e.suggest_tags(prefix, scope, limit); });
}

}  // namespace ostrel::records
