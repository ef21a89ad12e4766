// Host binding of libostrel_store: SQLite databases with their schemas brought up to date,
// queried with JSON parameters and rows, and the editor-state database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OstrelCore/call.h"
#include "ostrel_store_abi.h"

namespace ostrel::binding::store {

struct Migration {
  uint32_t version = 0;  // counted from 1
  std::vector<std::string> statements;
  bool operator==(const Migration&) const = default;
};

struct RecentDoc {
  std::string id;
  std::string title;
  int64_t lastOpenedMs = 0;
  std::vector<uint8_t> handle;  // opaque to the store
  bool operator==(const RecentDoc&) const = default;
};

struct SchemaBundle {
  std::string metaTable;
  uint32_t schemaVersion = 0;  // the version of the last migration
  std::vector<Migration> migrations;
  bool operator==(const SchemaBundle&) const = default;
};

// The built-in schemas: journal, task, documents and editor state.
enum class AppSchema { nuvra, brackwheel, documents, edit };

// The store library's error, thrown by every operation below but schemaBundle.
class StoreError : public std::exception {
 public:
  enum class Kind { SchemaNewerThanApp, CorruptSchema, InvalidMigrationList, InvalidIdentifier, Backend };

  static StoreError schemaNewerThanApp(uint32_t fileVersion, uint32_t appVersion);
  static StoreError corruptSchema(std::string text);
  static StoreError invalidMigrationList(std::string text);
  static StoreError invalidIdentifier(std::string text);
  static StoreError backend(std::string text);

  Kind kind = Kind::Backend;
  uint32_t fileVersion = 0;  // SchemaNewerThanApp: the version recorded in the file
  uint32_t appVersion = 0;   // SchemaNewerThanApp: the newest version the list knows
  std::string text;          // every other case

  // The value's debug rendering, e.g. OstrelCore.StoreError.Backend("no such table: t").
  std::string errorDescription() const;
  const char* what() const noexcept override;

  // Over the case and that case's fields.
  bool operator==(const StoreError& other) const;

 private:
  mutable std::string what_;
};

std::size_t hashValue(const Migration& m);
std::size_t hashValue(const RecentDoc& d);
std::size_t hashValue(const SchemaBundle& b);
std::size_t hashValue(const StoreError& e);

class SqliteDbProtocol {
 public:
  virtual ~SqliteDbProtocol() = default;
  // Every row of the query as a JSON array of objects; the parameters are a JSON array.
  virtual std::string allJson(std::string_view sql, std::string_view paramsJson) const = 0;
  // Brings the schema kept in `metaTable` up to the list's last version, in one transaction.
  virtual void runMigrations(const std::vector<Migration>& migrations, std::string_view metaTable) const = 0;
  // The version recorded in `metaTable`, 0 when the table does not exist.
  virtual uint32_t schemaVersion(std::string_view metaTable) const = 0;
};

// One connection to one database, closed when the last reference goes.
class SqliteDb : public CoreObject<abi::store::sqlitedb>, public SqliteDbProtocol {
 public:
  using CoreObject::CoreObject;
  // Opens or creates the database file.
  static std::shared_ptr<SqliteDb> open(std::string_view path);
  // A new private database in memory.
  static std::shared_ptr<SqliteDb> openInMemory();

  std::string allJson(std::string_view sql, std::string_view paramsJson) const override;
  void runMigrations(const std::vector<Migration>& migrations, std::string_view metaTable) const override;
  uint32_t schemaVersion(std::string_view metaTable) const override;
};

class EditDbProtocol {
 public:
  virtual ~EditDbProtocol() = default;
  virtual std::optional<std::string> getSetting(std::string_view key) const = 0;
  // Newest first.
  virtual std::vector<RecentDoc> listRecents(uint32_t limit) const = 0;
  virtual void removeRecent(std::string_view id) const = 0;
  virtual void setSetting(std::string_view key, std::string_view value) const = 0;
  // Adds the document, or updates a known id.
  virtual void touchRecent(const RecentDoc& doc) const = 0;
};

// The editor-state database: settings and recently opened documents.
class EditDb : public CoreObject<abi::store::editdb>, public EditDbProtocol {
 public:
  using CoreObject::CoreObject;
  // Opens or creates the file and brings its schema up to date.
  static std::shared_ptr<EditDb> open(std::string_view path);

  std::optional<std::string> getSetting(std::string_view key) const override;
  std::vector<RecentDoc> listRecents(uint32_t limit) const override;
  void removeRecent(std::string_view id) const override;
  void setSetting(std::string_view key, std::string_view value) const override;
  void touchRecent(const RecentDoc& doc) const override;
};

// Opens the file, runs the migrations and closes it again.
void openAndRunMigrations(std::string_view path, const std::vector<Migration>& migrations,
                          std::string_view metaTable);

// Whether the database file may be opened for writing, checked without writing to it: nothing
// there yet, or a file that passes SQLite's quick check, whose schemas of `schemas` are not newer
// than their bundles, and that may be written. Throws StoreError: Backend (cannot be opened, not
// a database, read-only), CorruptSchema (a failed check), SchemaNewerThanApp.
void checkFile(std::string_view path, const std::vector<SchemaBundle>& schemas);

// A fresh copy of a built-in schema bundle.
SchemaBundle schemaBundle(AppSchema app);

// Runs the interface check now; stops the process when the library does not match.
void ensureStoreInitialized();

}  // namespace ostrel::binding::store

#define OSTREL_STORE_HASH(T)                                                                  \
  template <>                                                                                 \
  struct std::hash<ostrel::binding::store::T> {                                               \
    std::size_t operator()(const ostrel::binding::store::T& v) const { return hashValue(v); } \
  };
OSTREL_STORE_HASH(Migration)
OSTREL_STORE_HASH(RecentDoc)
OSTREL_STORE_HASH(SchemaBundle)
OSTREL_STORE_HASH(StoreError)
#undef OSTREL_STORE_HASH

namespace ostrel::binding {

template <>
struct Wire<abi::store::Migration>
    : abi::RecordOf<abi::store::Migration, store::Migration, &store::Migration::version,
                    &store::Migration::statements> {};
template <>
struct Wire<abi::store::RecentDoc>
    : abi::RecordOf<abi::store::RecentDoc, store::RecentDoc, &store::RecentDoc::id, &store::RecentDoc::title,
                    &store::RecentDoc::lastOpenedMs, &store::RecentDoc::handle> {};
template <>
struct Wire<abi::store::SchemaBundle>
    : abi::RecordOf<abi::store::SchemaBundle, store::SchemaBundle, &store::SchemaBundle::metaTable,
                    &store::SchemaBundle::schemaVersion, &store::SchemaBundle::migrations> {};
template <> struct Wire<abi::store::AppSchema> : abi::EnumOf<abi::store::AppSchema, store::AppSchema> {};
template <>
struct Wire<abi::store::StoreError>
    : abi::TaggedOf<abi::store::StoreError, store::StoreError, &store::StoreError::kind,
                    abi::Members<&store::StoreError::fileVersion, &store::StoreError::appVersion>,
                    abi::Members<&store::StoreError::text>, abi::Members<&store::StoreError::text>,
                    abi::Members<&store::StoreError::text>, abi::Members<&store::StoreError::text>> {};
template <> struct Wire<abi::store::sqlitedb> : ObjectWire<store::SqliteDb> {};
template <> struct Wire<abi::store::editdb> : ObjectWire<store::EditDb> {};

}  // namespace ostrel::binding

OSTREL_DECLARE_BINDING(store)
