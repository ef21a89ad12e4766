// How ostrel_store meets its C interface: its records, enumeration and error mapped onto the
// library's own, its two database objects, and the functions adapted in namespace entry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ffi/call.h"
#include "ostrel_store_abi.h"
#include "store/edit_state.h"
#include "store/file_check.h"
#include "store/json_rows.h"
#include "store/locked_store.h"
#include "store/migrate.h"
#include "store/schemas.h"

namespace ostrel::store {

// Both open paths of a database class end here. A failed open passes its error on and makes no
// object, so a T starts out holding an opened connection. The connection is moved from the result
// into T, whose constructor must accept a NativeStore.
template <class T>
StoreResult<ffi::Ref<T>> wrap(StoreResult<NativeStore> opened) {
  if (!opened) return err(std::move(opened).error());
  return ffi::make_object<T>(std::move(opened).value());
}

// One connection, every call under its lock.
class SqliteDb final : public ffi::Shared {
 public:
  // The text is what callers get as a Backend error once an operation has thrown inside `db`.
  explicit SqliteDb(NativeStore store) : db(std::move(store), "SqliteDb mutex poisoned") {}

  static StoreResult<ffi::Ref<SqliteDb>> open(const std::string& path) { return wrap<SqliteDb>(NativeStore::open(path)); }
  static StoreResult<ffi::Ref<SqliteDb>> open_in_memory() { return wrap<SqliteDb>(NativeStore::open_in_memory()); }

  // The qualified call picks the free function; unqualified, the name would find this method
  // instead. Capturing by reference is enough because `with` runs the lambda before it returns.
  StoreStatus run_migrations(const std::vector<Migration>& list, std::string_view meta) {
    return db.with([&](Store& s) { return store::run_migrations(s, list, meta); });
  }
  // Gives 0 when the meta table does not exist. The lookup takes two queries, and both run under
  // one hold of the lock.
  StoreResult<uint32_t> schema_version(std::string_view meta) {
    return db.with([&](Store& s) { return current_schema_version(s, meta); });
  }
  StoreResult<std::string> all_json(std::string_view query, std::string_view json) {
    // Parameters are read before the lock, so their errors come first.
    auto params = params_from_json(json);
    if (!params) return err(std::move(params).error());
    // The rows are also turned into JSON inside the lock, so a large result keeps other callers
    // waiting, and an exception while building the text poisons the store just as one from the
    // query would.
    return db.with([&](Store& s) -> StoreResult<std::string> {
      auto rows = s.all(query, *params);
      if (!rows) return err(std::move(rows).error());
      return rows_to_json(*rows);
    });
  }

  // Holds the mutex, which can be neither copied nor moved, so the object itself has to stay in
  // one place.
  LockedStore db;
};

// Always at the current editor-state version.
class EditDb final : public ffi::Shared {
 public:
  explicit EditDb(NativeStore store) : db(std::move(store), "EditDb mutex poisoned") {}

  // Migrations run on the bare connection before it is wrapped. No lock is needed there, since no
  // other caller can hold the object yet. A file recorded at a newer version than the bundle's
  // last migration fails here with SchemaNewerThanApp.
  static StoreResult<ffi::Ref<EditDb>> open(const std::string& path) {
    auto opened = NativeStore::open(path);
    if (!opened) return err(std::move(opened).error());
    const SchemaBundle edit = schema_bundle(AppSchema::edit);
    // On failure the connection closes with `opened`; no object is made.
    if (StoreStatus ok = store::run_migrations(*opened, edit.migrations, edit.meta_table); !ok)
      return err(std::move(ok).error());
    return wrap<EditDb>(std::move(opened));
  }

  // This method and the four after it each forward to the free function of the same name; the
  // `store::` prefix keeps them from calling themselves.
  StoreResult<std::optional<std::string>> get_setting(std::string_view key) {
    return db.with([&](Store& s) { return store::get_setting(s, key); });
  }
  StoreStatus set_setting(std::string_view key, std::string_view value) {
    return db.with([&](Store& s) { return store::set_setting(s, key, value); });
  }
  StoreResult<std::vector<RecentDoc>> list_recents(uint32_t limit) {
    return db.with([&](Store& s) { return store::list_recents(s, limit); });
  }
  StoreStatus touch_recent(const RecentDoc& doc) {
    return db.with([&](Store& s) { return store::touch_recent(s, doc); });
  }
  StoreStatus remove_recent(std::string_view id) {
    return db.with([&](Store& s) { return store::remove_recent(s, id); });
  }

  LockedStore db;
};

}  // namespace ostrel::store

namespace ostrel::ffi {
namespace a = abi::store;

// The records are bound through member pointers, so renaming or removing a member of the core
// struct breaks the build here.
template <>
struct Wire<a::Migration> : abi::RecordOf<a::Migration, store::Migration, &store::Migration::version,
                                          &store::Migration::statements> {};
template <>
struct Wire<a::RecentDoc>
    : abi::RecordOf<a::RecentDoc, store::RecentDoc, &store::RecentDoc::id, &store::RecentDoc::title,
                    &store::RecentDoc::last_opened_ms, &store::RecentDoc::handle> {};
template <>
struct Wire<a::SchemaBundle>
    : abi::RecordOf<a::SchemaBundle, store::SchemaBundle, &store::SchemaBundle::meta_table,
                    &store::SchemaBundle::schema_version, &store::SchemaBundle::migrations> {};

// The core enums already carry their wire values, counted from 1.
template <>
struct Wire<a::AppSchema> {
  using type = store::AppSchema;
  static type read(Reader& r) {
    const auto index = r.integer<int32_t>();
    // The raw integer is checked before the cast: 0, negative numbers and case_count + 1 are
    // reported as bad cases.
    if (index < 1 || index > a::AppSchema::case_count) r.bad_case(a::AppSchema::name, index);
    return static_cast<type>(index);
  }
  // Writes the enumerator's own number, so renumbering the core enum changes what the other side
  // receives, and a number outside 1 to case_count would be refused by read.
  static void write(Writer& w, type v) { w.integer<int32_t>(static_cast<int32_t>(v)); }
};

template <>
struct Wire<a::StoreError> {
  using type = store::StoreError;
  // The kind goes first and decides what follows: two version numbers, file before app, or else
  // one text. A file at 7 with an app at 5 gives the kind, 7, 5. A new kind that carries fields of
  // its own needs its own branch, or just its text is sent.
  static void write(Writer& w, const type& e) {
    w.integer<int32_t>(static_cast<int32_t>(e.kind));
    if (e.kind == type::Kind::SchemaNewerThanApp) {
      w.integer<uint32_t>(e.file_version);
      w.integer<uint32_t>(e.app_version);
    } else {
      w.put<abi::String>(e.text);
    }
  }
};

template <> struct Wire<a::sqlitedb> : ObjectWire<store::SqliteDb> {};
template <> struct Wire<a::editdb> : ObjectWire<store::EditDb> {};

}  // namespace ostrel::ffi

namespace ostrel::store::entry {

using namespace ::ostrel::store;

// Migrates a file without keeping an object for it. The file is opened before the list and the
// meta name are checked, so a failed open is reported ahead of a bad list.
inline StoreStatus open_and_run_migrations(const std::string& path, const std::vector<Migration>& list,
                                           std::string_view meta) {
  auto opened = NativeStore::open(path);  // closed again on return
  if (!opened) return err(std::move(opened).error());
  return store::run_migrations(*opened, list, meta);
}

}  // namespace ostrel::store::entry
