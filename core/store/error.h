// StoreError: the one error type of the store library.
#pragma once

#include <cstdint>
#include <string>

#include "result/result.h"

namespace ostrel::store {

struct StoreError {
  // The value of each kind is its wire tag.
  enum class Kind {
    SchemaNewerThanApp = 1,
    CorruptSchema = 2,
    InvalidMigrationList = 3,
    InvalidIdentifier = 4,
    Backend = 5,
  };

  Kind kind = Kind::Backend;
  std::uint32_t file_version = 0;  // SchemaNewerThanApp only
  std::uint32_t app_version = 0;   // SchemaNewerThanApp only
  std::string text;                // every other kind

  static StoreError schema_newer_than_app(std::uint32_t file_version, std::uint32_t app_version) {
    return {Kind::SchemaNewerThanApp, file_version, app_version, {}};
  }
  static StoreError corrupt_schema(std::string t) { return {Kind::CorruptSchema, 0, 0, std::move(t)}; }
  static StoreError invalid_migration_list(std::string t) {
    return {Kind::InvalidMigrationList, 0, 0, std::move(t)};
  }
  static StoreError invalid_identifier(std::string name) {
    return {Kind::InvalidIdentifier, 0, 0, std::move(name)};
  }
  static StoreError backend(std::string t) { return {Kind::Backend, 0, 0, std::move(t)}; }

  // The fixed display text of the error.
  std::string message() const;

  bool operator==(const StoreError&) const = default;
};

template <class T>
using StoreResult = Result<T, StoreError>;
using StoreStatus = Result<void, StoreError>;

}  // namespace ostrel::store
