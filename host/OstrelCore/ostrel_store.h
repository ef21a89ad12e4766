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

}  // namespace ostrel::binding::store

#include "OstrelCore/ostrel_store_calls.h"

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

}  // namespace ostrel::binding
