// The editor-state schema and its operations: settings and recent documents.
#include "store/edit_state.h"
#include "store/render.h"
#include "store/schemas/lists.h"

namespace ostrel::store {
namespace schemas {

// The descending index matches the main sort of list_recents, so the newest rows can be read
// without sorting the whole table.
std::vector<Migration> edit_migrations() {
  return {
      {1,
       {
           R"(CREATE TABLE edit_recents (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  last_opened_ms INTEGER NOT NULL,
  handle BLOB NOT NULL
))",
           "CREATE INDEX edit_recents_opened_idx ON edit_recents(last_opened_ms DESC)",
           R"(CREATE TABLE edit_settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
))",
           R"(CREATE TABLE edit_meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
))",
       }},
  };
}

}  // namespace schemas

namespace {

// Takes a pointer so that a missing column and a wrong type are both reported: a NULL handle reads
// "edit_recents.handle: expected BLOB, got Some(Null)", a missing one ends in "got None".
StoreError unexpected(const std::string& column, const char* expected, const SqlValue* value) {
  return StoreError::corrupt_schema(column + ": expected " + expected + ", got " + render_value(value));
}

// SQLite's declared column types do not bind what is stored, and a TEXT primary key even admits
// NULL, so each value is checked before it is dereferenced. The first column that fails, in the
// order tested here, is the one reported.
StoreResult<RecentDoc> recent_from_row(const Row& row) {
  const SqlValue* opened = row.column("last_opened_ms");
  if (opened == nullptr || opened->as_int() == nullptr)
    return err(unexpected("edit_recents.last_opened_ms", "INTEGER", opened));
  const SqlValue* handle = row.column("handle");
  if (handle == nullptr || handle->as_blob() == nullptr)
    return err(unexpected("edit_recents.handle", "BLOB", handle));
  const SqlValue* id = row.column("id");
  if (id == nullptr || id->as_text() == nullptr) return err(unexpected("edit_recents.id", "TEXT", id));
  const SqlValue* title = row.column("title");
  if (title == nullptr || title->as_text() == nullptr)
    return err(unexpected("edit_recents.title", "TEXT", title));
  return RecentDoc{*id->as_text(), *title->as_text(), *opened->as_int(), *handle->as_blob()};
}

}  // namespace

StoreResult<std::optional<std::string>> get_setting(Store& store, std::string_view key) {
  auto row = store.get("SELECT value FROM edit_settings WHERE key = ?", {SqlValue(key)});
  if (!row) return err(std::move(row).error());
  // No row is a success with an empty optional, which keeps an unset key apart from one stored as
  // an empty string.
  if (!row->has_value()) return std::optional<std::string>();
  const SqlValue* value = (*row)->column("value");
  if (value == nullptr || value->as_text() == nullptr)
    return err(unexpected("edit_settings.value", "TEXT", value));
  return std::optional<std::string>(*value->as_text());
}

// One statement covers both cases: a new key is inserted, and an existing one has its value
// replaced through the conflict on the primary key.
StoreStatus set_setting(Store& store, std::string_view key, std::string_view value) {
  return store.run(
      "INSERT INTO edit_settings (key, value) VALUES (?, ?)\n"
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
      {SqlValue(key), SqlValue(value)});
}

// Documents opened in the same millisecond are ordered by id, so the result is stable. The limit
// is widened from unsigned, so it can never turn negative, which SQLite would read as no limit; 0
// gives an empty list.
StoreResult<std::vector<RecentDoc>> list_recents(Store& store, std::uint32_t limit) {
  auto rows = store.all(
      "SELECT id, title, last_opened_ms, handle FROM edit_recents\n"
      "ORDER BY last_opened_ms DESC, id LIMIT ?",
      {SqlValue(static_cast<std::int64_t>(limit))});
  if (!rows) return err(std::move(rows).error());
  std::vector<RecentDoc> docs;
  docs.reserve(rows->size());
  for (const Row& row : *rows) {
    auto doc = recent_from_row(row);
    // One malformed row fails the whole call, and the documents read so far are dropped.
    if (!doc) return err(std::move(doc).error());
    docs.push_back(std::move(*doc));
  }
  return docs;
}

// A known id has its title, time and handle all overwritten. The time is taken as given, so an
// older one moves the document down the list.
StoreStatus touch_recent(Store& store, const RecentDoc& doc) {
  return store.run(
      "INSERT INTO edit_recents (id, title, last_opened_ms, handle)\n"
      "VALUES (?, ?, ?, ?)\n"
      "ON CONFLICT(id) DO UPDATE SET\n"
      "title = excluded.title,\n"
      "last_opened_ms = excluded.last_opened_ms,\n"
      "handle = excluded.handle",
      {SqlValue(doc.id), SqlValue(doc.title), SqlValue(doc.last_opened_ms), SqlValue(doc.handle)});
}

// An id that is not in the table is no error, since a DELETE that matches nothing still succeeds.
StoreStatus remove_recent(Store& store, std::string_view id) {
  return store.run("DELETE FROM edit_recents WHERE id = ?", {SqlValue(id)});
}

}  // namespace ostrel::store
