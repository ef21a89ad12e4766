// The migration runner: brings a schema up to the newest version of its list,
// recorded in the "schema_version" row of the schema's own meta table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace ostrel::store {

struct Migration {
  std::uint32_t version = 0;            // counted from 1
  std::vector<std::string> statements;  // each one is run as a batch through exec
  bool operator==(const Migration&) const = default;
};

// Fails with InvalidIdentifier unless `name` is an ASCII letter or "_" followed
// by ASCII letters, digits or "_".
StoreStatus validate_identifier(std::string_view name);

// The list sorted by version, or InvalidMigrationList unless the versions are
// exactly 1, 2, 3, ...
StoreResult<std::vector<Migration>> validate_migration_list(const std::vector<Migration>& list);

// The stored version, 0 when the meta table does not exist.
StoreResult<std::uint32_t> current_schema_version(Store& store, std::string_view meta_table);

// Applies every missing version and writes the new version, all in one
// savepoint; refuses a file whose version is newer than the list's last one.
StoreStatus run_migrations(Store& store, const std::vector<Migration>& list, std::string_view meta_table);

}  // namespace ostrel::store
