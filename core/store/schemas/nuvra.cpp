// The journal schema. Versions 1 and 2 called the main table "entries"; version 3
// renamed it and its companions to the document names used since.
#include "store/schemas/lists.h"

namespace ostrel::store::schemas {

// Returns versions 1 to 8 in ascending order, each holding SQL statements that build on the ones
// before, so a new database passes through the old names on its way to the current ones. Version 1
// has to create nuvra_meta, since the migration run records schema_version there; its one seeded
// row is a window of 86400000 ms, which is 24 * 60 * 60 * 1000, or one day. Databases past a
// version never see a change to its strings, and later versions name what earlier ones made:
// version 7 drops a trigger from version 3.
std::vector<Migration> nuvra_migrations() {
  // The full-text row shares its document's rowid. For rowid 7 with a NULL title and body 'x' the
  // insert trigger writes ('', '', 'x'). From version 7 on, an UPDATE that sets title or body
  // replaces that row and empties hashtags, so hashtags must be written after it; one that sets
  // just deleted_at leaves the row, and a search has to filter such documents itself. In version 3
  // the NOT NULL column kind needs its default for rows already there, which become 'log', and
  // indexes are dropped and created anew because SQLite cannot rename one.
  return {
      {1,
       {
           R"(CREATE TABLE entries (
  id TEXT PRIMARY KEY,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  title TEXT,
  body TEXT NOT NULL,
  device_id TEXT NOT NULL,
  lamport INTEGER NOT NULL
))",
           "CREATE INDEX entries_created_idx ON entries(created_at DESC)",
           "CREATE INDEX entries_live_created_idx ON entries(deleted_at, created_at DESC)",
           R"(CREATE TABLE entry_hashtags (
  entry_id TEXT NOT NULL,
  tag TEXT NOT NULL,
  PRIMARY KEY (entry_id, tag),
  FOREIGN KEY (entry_id) REFERENCES entries(id) ON DELETE CASCADE
))",
           "CREATE INDEX entry_hashtags_tag_idx ON entry_hashtags(tag)",
           R"(CREATE VIRTUAL TABLE entry_fts USING fts5(
  title,
  hashtags,
  body,
  tokenize="unicode61 remove_diacritics 2"
))",
           R"(CREATE TRIGGER entries_ai AFTER INSERT ON entries BEGIN
  INSERT INTO entry_fts(rowid, title, hashtags, body)
  VALUES (new.rowid, IFNULL(new.title, ''), '', new.body);
END)",
           R"(CREATE TRIGGER entries_ad AFTER DELETE ON entries BEGIN
  DELETE FROM entry_fts WHERE rowid = old.rowid;
END)",
           R"(CREATE TRIGGER entries_au AFTER UPDATE ON entries BEGIN
  DELETE FROM entry_fts WHERE rowid = old.rowid;
  INSERT INTO entry_fts(rowid, title, hashtags, body)
  VALUES (new.rowid, IFNULL(new.title, ''), '', new.body);
END)",
           R"(CREATE TABLE nuvra_meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
))",
           "INSERT INTO nuvra_meta(key, value) VALUES ('freeze_window_ms', '86400000')",
       }},
      {2,
       {
           "ALTER TABLE entries ADD COLUMN rev TEXT",
           "ALTER TABLE entries ADD COLUMN base TEXT",
           R"(CREATE TABLE revisions (
  rev TEXT PRIMARY KEY,
  entry_id TEXT NOT NULL,
  parent_rev TEXT,
  body TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  recorded_at INTEGER NOT NULL,
  device_id TEXT NOT NULL,
  lamport INTEGER NOT NULL,
  origin TEXT NOT NULL,
  FOREIGN KEY (entry_id) REFERENCES entries(id) ON DELETE CASCADE
))",
           "CREATE INDEX revisions_entry_idx ON revisions(entry_id, recorded_at DESC)",
       }},
      {3,
       {
           // Triggers go first so that none ever names a table that was renamed.
           "DROP TRIGGER entries_ai",
           "DROP TRIGGER entries_ad",
           "DROP TRIGGER entries_au",
           "ALTER TABLE entries RENAME TO documents",
           "ALTER TABLE entry_hashtags RENAME TO document_tags",
           "ALTER TABLE document_tags RENAME COLUMN entry_id TO document_id",
           "ALTER TABLE entry_fts RENAME TO documents_fts",
           "ALTER TABLE revisions RENAME COLUMN entry_id TO document_id",
           "ALTER TABLE documents ADD COLUMN kind TEXT NOT NULL DEFAULT 'log'",
           "ALTER TABLE documents ADD COLUMN parent_id TEXT",
           "ALTER TABLE documents ADD COLUMN position TEXT",
           "DROP INDEX entries_created_idx",
           "CREATE INDEX documents_created_idx ON documents(created_at DESC)",
           "DROP INDEX entries_live_created_idx",
           "CREATE INDEX documents_live_created_idx ON documents(deleted_at, created_at DESC)",
           "CREATE INDEX documents_kind_live_created_idx ON documents(kind, deleted_at, created_at DESC)",
           "DROP INDEX entry_hashtags_tag_idx",
           "CREATE INDEX document_tags_tag_idx ON document_tags(tag)",
           "DROP INDEX revisions_entry_idx",
           "CREATE INDEX revisions_document_idx ON revisions(document_id, recorded_at DESC)",
           R"(CREATE TRIGGER documents_ai AFTER INSERT ON documents BEGIN
  INSERT INTO documents_fts(rowid, title, hashtags, body)
  VALUES (new.rowid, IFNULL(new.title, ''), '', new.body);
END)",
           R"(CREATE TRIGGER documents_ad AFTER DELETE ON documents BEGIN
  DELETE FROM documents_fts WHERE rowid = old.rowid;
END)",
           R"(CREATE TRIGGER documents_au AFTER UPDATE ON documents BEGIN
  DELETE FROM documents_fts WHERE rowid = old.rowid;
  INSERT INTO documents_fts(rowid, title, hashtags, body)
  VALUES (new.rowid, IFNULL(new.title, ''), '', new.body);
END)",
       }},
      {4,
       {
           R"(CREATE TABLE conflicts (
  document_id TEXT PRIMARY KEY,
  base_rev TEXT,
  theirs_rev TEXT NOT NULL,
  detected_at INTEGER NOT NULL,
  resolved_at INTEGER,
  FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE CASCADE,
  FOREIGN KEY (theirs_rev) REFERENCES revisions(rev) ON DELETE CASCADE
))",
           "CREATE INDEX conflicts_open_idx ON conflicts(detected_at) WHERE resolved_at IS NULL",
       }},
      {5,
       {
           "CREATE INDEX documents_live_updated_idx ON documents(deleted_at, updated_at DESC)",
       }},
      {6,
       {
           R"(CREATE TABLE journals (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  device_id TEXT NOT NULL,
  lamport INTEGER NOT NULL
))",
           "ALTER TABLE documents ADD COLUMN journal_id TEXT",
       }},
      {7,
       {
           // Only a change of a column the full-text row holds needs a new one; the hashtags
           // column is the writer's to fill.
           "DROP TRIGGER documents_au",
           R"(CREATE TRIGGER documents_au AFTER UPDATE OF title, body ON documents BEGIN
  DELETE FROM documents_fts WHERE rowid = old.rowid;
  INSERT INTO documents_fts(rowid, title, hashtags, body)
  VALUES (new.rowid, IFNULL(new.title, ''), '', new.body);
END)",
       }},
      {8,
       {
           // The offset from UTC, in minutes, of the zone the entry was written in: its day, and so its
           // day file, is the local day there, the same on every machine. NULL: not known (older rows).
           "ALTER TABLE documents ADD COLUMN created_offset INTEGER",
       }},
  };
}

}  // namespace ostrel::store::schemas
