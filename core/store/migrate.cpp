/*
 * Brings a database up to the newest version in a list of migrations and reads the version it is
 * at. That version lives in a meta table under the key schema_version, and a missing table counts
 * as version 0. Names, list and recorded version are checked before the first write; then the
 * pending statements and the new version go through one transaction. Nothing here creates the meta
 * table, so the migrations must do it.
 */
#include "store/migrate.h"

#include <algorithm>
#include <limits>

#include "store/render.h"

namespace ostrel::store {
namespace {

// Plain ranges keep the test independent of the locale.
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// "+"? digit+ with a value that fits 32 bits; leading zeros are fine.
bool parse_version_text(std::string_view text, std::uint32_t& out) {
  // One plus is dropped, so "+007" reads as 7, while "+", "++1", "-1" and " 1" fail.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    if (!is_ascii_digit(c)) return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after each digit keeps the 64-bit sum from overflowing, however long the text is.
    // `out` is left alone on failure.
    if (value > std::numeric_limits<std::uint32_t>::max()) return false;
  }
  out = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace

// Table names cannot be bound as SQL parameters, so they are joined into the statement text. This
// check must come before that: a letter or underscore first, then letters, digits and underscores,
// ASCII only.
StoreStatus validate_identifier(std::string_view name) {
  bool ok = !name.empty() && (is_ascii_letter(name[0]) || name[0] == '_');
  for (std::size_t i = 1; ok && i < name.size(); ++i)
    ok = is_ascii_letter(name[i]) || is_ascii_digit(name[i]) || name[i] == '_';
  if (!ok) return err(StoreError::invalid_identifier(std::string(name)));
  return {};
}

// Works on a copy and returns it sorted; the caller's list may be in any order. Versions must run
// 1, 2, 3 without holes: 1, 2, 4 fails expecting 3, and 1, 1 fails expecting 2. An empty list
// passes.
StoreResult<std::vector<Migration>> validate_migration_list(const std::vector<Migration>& list) {
  std::vector<Migration> sorted = list;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Migration& a, const Migration& b) { return a.version < b.version; });
  std::uint32_t expected = 1;
  for (const Migration& m : sorted) {
    if (m.version == 0)
      return err(StoreError::invalid_migration_list("Migration version must be a positive integer; got 0"));
    if (m.version != expected)
      return err(StoreError::invalid_migration_list("Migration list has a gap or duplicate at version " +
                                                    std::to_string(expected) + " (got " +
                                                    std::to_string(m.version) + ")"));
    ++expected;
  }
  return sorted;
}

StoreResult<std::uint32_t> current_schema_version(Store& store, std::string_view meta_table) {
  if (StoreStatus ok = validate_identifier(meta_table); !ok) return err(std::move(ok).error());
  // The table is looked up first because selecting from a missing one would be an error, not
  // version 0.
  auto table =
      store.get("SELECT name FROM sqlite_master WHERE type='table' AND name=?", {SqlValue(meta_table)});
  if (!table) return err(std::move(table).error());
  if (!table->has_value()) return std::uint32_t{0};

  const std::string meta(meta_table);
  auto row = store.get("SELECT value FROM " + meta + " WHERE key = 'schema_version'");
  if (!row) return err(std::move(row).error());
  if (!row->has_value())
    return err(StoreError::corrupt_schema(meta + " table exists without schema_version row"));

  const SqlValue* value = (*row)->column("value");
  // run_migrations writes the version as text; an integer is accepted further down too. Null, real
  // and blob values end as CorruptSchema.
  if (value != nullptr && value->as_text() != nullptr) {
    std::uint32_t version = 0;
    if (parse_version_text(*value->as_text(), version)) return version;
    return err(StoreError::corrupt_schema("schema_version value is not a valid integer: " +
                                          quoted_form(*value->as_text())));
  }
  if (value != nullptr && value->as_int() != nullptr) {
    const std::int64_t v = *value->as_int();
    if (v >= 0 && v <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(v);
    return err(StoreError::corrupt_schema("schema_version value out of range: " + std::to_string(v)));
  }
  return err(
      StoreError::corrupt_schema("schema_version value is not a valid integer: " + render_value(value)));
}

StoreStatus run_migrations(Store& store, const std::vector<Migration>& list, std::string_view meta_table) {
  if (StoreStatus ok = validate_identifier(meta_table); !ok) return ok;
  auto sorted = validate_migration_list(list);
  if (!sorted) return err(std::move(sorted).error());
  // Succeeds without reading the database, so a recorded version is not compared with anything.
  if (sorted->empty()) return {};

  const std::uint32_t target = sorted->back().version;
  auto current = current_schema_version(store, meta_table);
  if (!current) return err(std::move(current).error());
  // A file ahead of the list is refused, since no step here leads back down.
  if (target < *current) return err(StoreError::schema_newer_than_app(*current, target));
  if (target == *current) return {};

  // ON CONFLICT(key) needs a primary key or unique constraint on the key column, so the migration
  // that creates the meta table must declare one.
  const std::string upsert = "INSERT INTO " + std::string(meta_table) +
                             "(key, value) VALUES ('schema_version', ?)\n"
                             "                 ON CONFLICT(key) DO UPDATE SET value = excluded.value";
  return store.transaction([&](Store& tx) -> StoreStatus {
    for (const Migration& m : *sorted) {
      // With the file at 2 and a list of 1 to 4, only 3 and 4 run, in that order.
      if (m.version <= *current) continue;
      for (const std::string& statement : m.statements)
        if (StoreStatus ok = tx.exec(statement); !ok) return ok;
    }
    // Recorded once, after the last statement, because on a new file the meta table exists only
    // when the migrations have made it.
    return tx.run(upsert, {SqlValue(std::to_string(target))});
  });
}

}  // namespace ostrel::store
