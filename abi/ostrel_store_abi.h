// Interface of ostrel_store: database objects over SQLite files, the built-in schema bundles
// and the migration runner.
#pragma once

#include "ostrel_declare.h"

namespace ostrel::abi::store {

// Counting from 1 leaves 0 free for the answer schema_version gives when meta_table records no
// version.
struct Migration
    : Record<"Migration", Field<"version", UInt32, "counted from 1">, Field<"statements", Sequence<String>>> {};

// The id alone identifies the document to remove_recent. The handle is plain bytes that the store
// does not interpret, so its format is a matter for the callers that write and read it.
struct RecentDoc : Record<"RecentDoc", Field<"id", String>, Field<"title", String>,
                          Field<"last_opened_ms", Int64>, Field<"handle", Bytes, "opaque to the store">> {};

// The schema_version field repeats the version of the last migration, so the two change together:
// appending migration 4 to a list that ends at 3 also moves schema_version from 3 to 4. Each
// bundle names its own meta_table, which lets check_file take several bundles for one file.
struct SchemaBundle
    : Record<"SchemaBundle", Field<"meta_table", String>,
             Field<"schema_version", UInt32, "the version of the last migration">,
             Field<"migrations", Sequence<Migration>>> {};

// The schema_bundle function takes this with NoError, so it has no typed way to refuse a case: a
// new one needs a bundle behind it. The cases travel as 1 to 4 in this order.
struct AppSchema : Enum<"AppSchema", Case<"nuvra">, Case<"brackwheel">, Case<"documents">, Case<"edit">> {
  // Names the schemas in case order, so nuvra is the journal and brackwheel the tasks; a new case
  // needs its word here too.
  static constexpr std::string_view doc = "The built-in schemas: journal, task, documents and editor state.";
};

// For a file recorded at version 7 and a list ending at 5, SchemaNewerThanApp carries 7 and then
// 5; both are UInt32, so only the order tells them apart. The other four cases all carry a single
// text, and just the case number separates them.
struct StoreError
    : Enum<"StoreError",
           Case<"SchemaNewerThanApp", Field<"file_version", UInt32, "the version recorded in the file">,
                Field<"app_version", UInt32, "the newest version the list knows">>,
           Case<"CorruptSchema", Field<"text", String>>, Case<"InvalidMigrationList", Field<"text", String>>,
           Case<"InvalidIdentifier", Field<"text", String>>, Case<"Backend", Field<"text", String>>> {};

}  // namespace ostrel::abi::store

// The two classes differ in who migrates. Opening an editdb brings its schema up to date, while
// opening a sqlitedb takes no migrations, so the caller follows it with run_migrations. For a
// one-off upgrade, open_and_run_migrations leaves no object behind. Because check_file never
// writes, it can go ahead of the openers, which create an absent file. A CTOR entry has no result
// type: its error follows the description directly.
#define OSTREL_STORE_INTERFACE(CLASS, FUNC, METHOD, CTOR)                                                             \
  CLASS(store, editdb, EditDb)                                                                                        \
  CLASS(store, sqlitedb, SqliteDb)                                                                                    \
  FUNC(store, check_file,                                                                                             \
       "Whether the file may be written: absent, or sound, no schema newer than its bundle; never writes.",           \
       Nothing, StoreError, Arg<"path", String>, Arg<"schemas", Sequence<SchemaBundle>>)                              \
  FUNC(store, open_and_run_migrations, "Opens (or creates) the file, runs the migrations up to date and closes it.",  \
       Nothing, StoreError, Arg<"path", String>, Arg<"migrations", Sequence<Migration>>, Arg<"meta_table", String>)   \
  FUNC(store, schema_bundle, "The built-in schema bundle of one application schema.", SchemaBundle, NoError,          \
       Arg<"app", AppSchema>)                                                                                         \
  METHOD(store, editdb, get_setting, "The setting's value, absent when it was never set.", Optional<String>,          \
       StoreError, Arg<"key", String>)                                                                                \
  METHOD(store, editdb, list_recents, "The most recently opened documents, latest first, at most limit.",             \
       Sequence<RecentDoc>, StoreError, Arg<"limit", UInt32>)                                                         \
  METHOD(store, editdb, remove_recent, "Forgets one recent document.", Nothing, StoreError, Arg<"id", String>)        \
  METHOD(store, editdb, set_setting, "Stores a setting's value.", Nothing, StoreError, Arg<"key", String>,            \
       Arg<"value", String>)                                                                                          \
  METHOD(store, editdb, touch_recent, "Records a document as opened now.", Nothing, StoreError,                       \
       Arg<"doc", RecentDoc>)                                                                                         \
  METHOD(store, sqlitedb, all_json, "Runs a query with JSON-array parameters; the rows as a JSON array.", String,     \
       StoreError, Arg<"sql", String>, Arg<"params_json", String>)                                                    \
  METHOD(store, sqlitedb, run_migrations, "Brings the schema of meta_table up to date with the migrations.", Nothing, \
       StoreError, Arg<"migrations", Sequence<Migration>>, Arg<"meta_table", String>)                                 \
  METHOD(store, sqlitedb, schema_version, "The schema version recorded in meta_table (0 when none).", UInt32,         \
       StoreError, Arg<"meta_table", String>)                                                                         \
  CTOR(store, editdb, open, "Opens (or creates) an editor-state database at path, brought up to date.", StoreError,   \
       Arg<"path", String>)                                                                                           \
  CTOR(store, sqlitedb, open, "Opens (or creates) the database file at path.", StoreError, Arg<"path", String>)       \
  CTOR(store, sqlitedb, open_in_memory, "Opens a private in-memory database.", StoreError)

// METHOD and CTOR entries refer to a class by the lower-case tag of its CLASS entry, such as
// editdb for EditDb, so the tags must match throughout the list.
OSTREL_ABI_LIBRARY(store, OSTREL_STORE_INTERFACE)
