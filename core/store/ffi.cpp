// The C entry points of libostrel_store.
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
namespace {

// A database the host opens by path or in memory and migrates itself. Its methods reach the
// connection through LockedStore::with, so calls from several threads on one object take turns.
class SqliteDb final : public ffi::Shared {
 public:
  explicit SqliteDb(NativeStore store) : db(std::move(store), "SqliteDb mutex poisoned") {}
  LockedStore db;
};

// Always at the current editor-state version.
class EditDb final : public ffi::Shared {
 public:
  explicit EditDb(NativeStore store) : db(std::move(store), "EditDb mutex poisoned") {}
  LockedStore db;
};

// Turns an opened connection into an object the host can hold. A failed open passes its error on
// and makes no object; otherwise the connection moves into the object, which owns it from then on.
template <class T>
StoreResult<ffi::Ref<T>> wrap(StoreResult<NativeStore> opened) {
  if (!opened) return err(std::move(opened).error());
  return ffi::make_object<T>(std::move(opened).value());
}

}  // namespace
}  // namespace ostrel::store

namespace ostrel::ffi {
namespace a = abi::store;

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
  // The number is checked before the cast, because casting an unknown one would give an AppSchema
  // that matches no case. Valid numbers run from 1 to case_count, both included.
  static type read(Reader& r) {
    const auto index = r.integer<int32_t>();
    if (index < 1 || index > a::AppSchema::case_count) r.bad_case(a::AppSchema::name, index);
    return static_cast<type>(index);
  }
  static void write(Writer& w, type v) { w.integer<int32_t>(static_cast<int32_t>(v)); }
};

// Has only a write side, since errors travel from the library to the host and are not read back.
template <>
struct Wire<a::StoreError> {
  using type = store::StoreError;
  // The kind goes first as its tag, followed by just the fields that kind uses. A file at version
  // 7 with an app at version 5 is written as 1, 7, 5; a backend error is written as 5 and its
  // text. A new kind with other fields needs its own branch here.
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

OSTREL_FFI_LIBRARY(store, OSTREL_STORE_INTERFACE)
OSTREL_FFI_BUFFER_FROM_BYTES(store)

namespace {

using namespace ostrel::store;
using ostrel::err;
using ostrel::ffi::guarded;
using ostrel::ffi::Ref;
namespace fn = ostrel::abi::store::fn;
namespace method = ostrel::abi::store::method;
namespace ctor = ostrel::abi::store::ctor;

using Migrations = std::vector<Migration>;

}  // namespace

// ---- SqliteDb ---------------------------------------------------------------------------

extern "C" uint64_t ostrel_store_fn_constructor_sqlitedb_open(CoreBuffer path, CoreCallStatus* status) {
  // Every entry point below has this form: guarded gets the interface tag, the status, a lambda
  // over core types and the raw arguments. The lambda sees converted values only, and an error it
  // returns is passed to the host through the status.
  return guarded<ctor::sqlitedb_open>(
      status, [](std::string p) { return wrap<SqliteDb>(NativeStore::open(p)); }, path);
}

extern "C" uint64_t ostrel_store_fn_constructor_sqlitedb_open_in_memory(CoreCallStatus* status) {
  // No path and no migrations: the database starts empty, and the host calls run_migrations on it.
  return guarded<ctor::sqlitedb_open_in_memory>(status, [] { return wrap<SqliteDb>(NativeStore::open_in_memory()); });
}

extern "C" void ostrel_store_fn_method_sqlitedb_run_migrations(uint64_t self, CoreBuffer migrations,
                                                              CoreBuffer meta_table, CoreCallStatus* status) {
  // The whole migration list runs inside one `with`, so another call on the same object cannot see
  // the database between two migrations.
  guarded<method::sqlitedb_run_migrations>(
      status,
      [](SqliteDb& d, const Migrations& list, std::string_view meta) {
        return d.db.with([&](Store& s) { return run_migrations(s, list, meta); });
      },
      self, migrations, meta_table);
}

extern "C" uint32_t ostrel_store_fn_method_sqlitedb_schema_version(uint64_t self, CoreBuffer meta_table,
                                                                  CoreCallStatus* status) {
  // The host names the meta table here as it does for run_migrations; the object does not remember
  // the name from one call to the next.
  return guarded<method::sqlitedb_schema_version>(
      status,
      [](SqliteDb& d, std::string_view meta) {
        return d.db.with([&](Store& s) { return current_schema_version(s, meta); });
      },
      self, meta_table);
}

extern "C" CoreBuffer ostrel_store_fn_method_sqlitedb_all_json(uint64_t self, CoreBuffer sql,
                                                              CoreBuffer params_json, CoreCallStatus* status) {
  // Runs a query with JSON parameters and returns its rows as JSON text. Three steps can fail or
  // produce output in turn: reading the parameters, running the query and rendering the rows.
  return guarded<method::sqlitedb_all_json>(
      status,
      [](SqliteDb& d, std::string_view query, std::string_view json) -> StoreResult<std::string> {
        // Parameters are read before the lock, so their errors come first.
        auto params = params_from_json(json);
        if (!params) return err(std::move(params).error());
        return d.db.with([&](Store& s) -> StoreResult<std::string> {
          // The query and the rendering share one lock. A query error leaves here as the result of
          // `with` and so becomes the result of the call.
          auto rows = s.all(query, *params);
          if (!rows) return err(std::move(rows).error());
          return rows_to_json(*rows);
        });
      },
      self, sql, params_json);
}

// ---- EditDb -----------------------------------------------------------------------------

extern "C" uint64_t ostrel_store_fn_constructor_editdb_open(CoreBuffer path, CoreCallStatus* status) {
  // Opens the file and brings it to the current editor-state schema before the host gets a handle,
  // so the other EditDb methods can count on their tables.
  return guarded<ctor::editdb_open>(
      status,
      [](std::string p) -> StoreResult<Ref<EditDb>> {
        auto opened = NativeStore::open(p);
        if (!opened) return err(std::move(opened).error());
        // The migrations and the meta table come from the built-in bundle, not from the host, so a
        // host cannot open this database with a different list.
        const SchemaBundle edit = schema_bundle(AppSchema::edit);
        // On failure the connection closes with `opened`; no object is made.
        if (StoreStatus ok = run_migrations(*opened, edit.migrations, edit.meta_table); !ok)
          return err(std::move(ok).error());
        // Moving the connection comes last, after the migrations have used it through `opened`.
        return wrap<EditDb>(std::move(opened));
      },
      path);
}

extern "C" CoreBuffer ostrel_store_fn_method_editdb_get_setting(uint64_t self, CoreBuffer key,
                                                               CoreCallStatus* status) {
  // The result is an optional string, which keeps a setting without a value apart from a failed
  // read: the first is a normal result, the second an error in the status.
  return guarded<method::editdb_get_setting>(
      status,
      [](EditDb& d, std::string_view k) { return d.db.with([&](Store& s) { return get_setting(s, k); }); }, self,
      key);
}

extern "C" void ostrel_store_fn_method_editdb_set_setting(uint64_t self, CoreBuffer key, CoreBuffer value,
                                                         CoreCallStatus* status) {
  // Key and value are views into the converted arguments and are used only during the call.
  guarded<method::editdb_set_setting>(
      status,
      [](EditDb& d, std::string_view k, std::string_view v) {
        return d.db.with([&](Store& s) { return set_setting(s, k, v); });
      },
      self, key, value);
}

extern "C" CoreBuffer ostrel_store_fn_method_editdb_list_recents(uint64_t self, uint32_t limit,
                                                                CoreCallStatus* status) {
  // The limit is passed on as it is; order and tie-breaking are left to list_recents.
  return guarded<method::editdb_list_recents>(
      status,
      [](EditDb& d, uint32_t n) { return d.db.with([&](Store& s) { return list_recents(s, n); }); }, self,
      limit);
}

extern "C" void ostrel_store_fn_method_editdb_touch_recent(uint64_t self, CoreBuffer doc, CoreCallStatus* status) {
  // The record is converted through the RecentDoc wire mapping above, and its handle bytes are
  // passed along without being interpreted here.
  guarded<method::editdb_touch_recent>(
      status,
      [](EditDb& d, const RecentDoc& r) { return d.db.with([&](Store& s) { return touch_recent(s, r); }); },
      self, doc);
}

extern "C" void ostrel_store_fn_method_editdb_remove_recent(uint64_t self, CoreBuffer id, CoreCallStatus* status) {
  // Takes only the id, which is the key that touch_recent uses to recognise a known document.
  guarded<method::editdb_remove_recent>(
      status,
      [](EditDb& d, std::string_view i) { return d.db.with([&](Store& s) { return remove_recent(s, i); }); },
      self, id);
}

// ---- Free functions ---------------------------------------------------------------------

extern "C" void ostrel_store_fn_func_open_and_run_migrations(CoreBuffer path, CoreBuffer migrations,
                                                            CoreBuffer meta_table, CoreCallStatus* status) {
  // Migrates a file in one call without giving the host an object. The connection is local to the
  // lambda, so no other thread can reach it and no LockedStore is needed.
  guarded<fn::open_and_run_migrations>(
      status,
      [](std::string p, const Migrations& list, std::string_view meta) -> StoreStatus {
        auto opened = NativeStore::open(p);  // closed again on return
        if (!opened) return err(std::move(opened).error());
        return run_migrations(*opened, list, meta);
      },
      path, migrations, meta_table);
}

extern "C" void ostrel_store_fn_func_check_file(CoreBuffer path, CoreBuffer schemas, CoreCallStatus* status) {
  // Works from the path and the list of bundles alone, so the host needs no open database to call
  // it.
  guarded<fn::check_file>(
      status, [](std::string p, const std::vector<SchemaBundle>& list) { return check_file(p, list); }, path,
      schemas);
}

extern "C" CoreBuffer ostrel_store_fn_func_schema_bundle(CoreBuffer app, CoreCallStatus* status) {
  // The argument goes through the AppSchema mapping above, so the lambda is given only numbers
  // that passed its range check. The bundle that comes back has the same form as those check_file
  // takes.
  return guarded<fn::schema_bundle>(status, [](AppSchema a) { return schema_bundle(a); }, app);
}
