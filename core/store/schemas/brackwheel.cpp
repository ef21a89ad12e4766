// The task schema: items with their tags and people, a full-text index, and
// the projects and contexts tables.
#include "store/schemas/lists.h"

namespace ostrel::store::schemas {

// The versions must run 1, 2, 3 without a gap, or validate_migration_list refuses the list. A
// database already at version 8 runs none of these again, so a change to an earlier entry reaches
// only databases still below that version; a schema change for all of them goes in a new entry at
// the end. Version 1 also creates brackwheel_meta, where the runner records the version; until
// that table exists the stored version counts as 0. Each string runs as a batch, so a trigger with
// its inner semicolons stays in one string.
std::vector<Migration> brackwheel_migrations() {
  // item_fts holds its own copy of title and body and is tied to items by rowid alone, so the
  // triggers have to delete and insert under that same rowid. They do not look at deleted_at. From
  // version 6 on, an update that sets only state leaves the index alone, while one that names
  // title or body rewrites the row even if the text is the same. SQLite accepts an added NOT NULL
  // column only with a non-null default, hence the '' and 0; added columns without a default read
  // as NULL in older rows. The ON DELETE CASCADE clauses act only on connections with foreign_keys
  // on.
  return {
      {1,
       {
           R"(CREATE TABLE items (
  id TEXT PRIMARY KEY,
  body TEXT NOT NULL,
  title TEXT,
  state TEXT NOT NULL,
  project_id TEXT,
  context_id TEXT,
  due_at INTEGER,
  defer_at INTEGER,
  energy TEXT,
  time_estimate INTEGER,
  waiting_on TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  completed_at INTEGER,
  deleted_at INTEGER
))",
           "CREATE INDEX items_state_idx ON items(state, deleted_at)",
           "CREATE INDEX items_created_idx ON items(created_at)",
           "CREATE INDEX items_project_idx ON items(project_id)",
           "CREATE INDEX items_context_idx ON items(context_id)",
           "CREATE INDEX items_defer_idx ON items(defer_at)",
           R"(CREATE TABLE item_tags (
  item_id TEXT NOT NULL,
  tag TEXT NOT NULL,
  PRIMARY KEY (item_id, tag),
  FOREIGN KEY (item_id) REFERENCES items(id) ON DELETE CASCADE
))",
           "CREATE INDEX item_tags_tag_idx ON item_tags(tag)",
           R"(CREATE TABLE item_people (
  item_id TEXT NOT NULL,
  person TEXT NOT NULL,
  PRIMARY KEY (item_id, person),
  FOREIGN KEY (item_id) REFERENCES items(id) ON DELETE CASCADE
))",
           "CREATE INDEX item_people_person_idx ON item_people(person)",
           R"(CREATE TABLE projects (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  outcome TEXT,
  status TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER
))",
           R"(CREATE TABLE contexts (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  sort_order INTEGER NOT NULL,
  archived_at INTEGER
))",
           R"(CREATE TABLE brackwheel_meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
))",
       }},
      {2,
       {
           R"(CREATE VIRTUAL TABLE item_fts USING fts5(
  title,
  body,
  tokenize="unicode61 remove_diacritics 2"
))",
           // Fill once from the live items, then install the triggers, so no row is indexed twice.
           R"(INSERT INTO item_fts(rowid, title, body)
SELECT rowid, IFNULL(title, ''), body FROM items WHERE deleted_at IS NULL)",
           R"(CREATE TRIGGER items_ai AFTER INSERT ON items BEGIN
  INSERT INTO item_fts(rowid, title, body)
  VALUES (new.rowid, IFNULL(new.title, ''), new.body);
END)",
           R"(CREATE TRIGGER items_ad AFTER DELETE ON items BEGIN
  DELETE FROM item_fts WHERE rowid = old.rowid;
END)",
           R"(CREATE TRIGGER items_au AFTER UPDATE ON items BEGIN
  DELETE FROM item_fts WHERE rowid = old.rowid;
  INSERT INTO item_fts(rowid, title, body)
  VALUES (new.rowid, IFNULL(new.title, ''), new.body);
END)",
       }},
      {3,
       {
           "ALTER TABLE items ADD COLUMN device_id TEXT NOT NULL DEFAULT ''",
           "ALTER TABLE items ADD COLUMN lamport INTEGER NOT NULL DEFAULT 0",
           "CREATE INDEX items_lamport_idx ON items(device_id, lamport)",
       }},
      {4,
       {
           "ALTER TABLE projects ADD COLUMN device_id TEXT NOT NULL DEFAULT ''",
           "ALTER TABLE projects ADD COLUMN lamport INTEGER NOT NULL DEFAULT 0",
           "CREATE INDEX projects_lamport_idx ON projects(device_id, lamport)",
           "ALTER TABLE contexts ADD COLUMN created_at INTEGER NOT NULL DEFAULT 0",
           "ALTER TABLE contexts ADD COLUMN updated_at INTEGER NOT NULL DEFAULT 0",
           "ALTER TABLE contexts ADD COLUMN deleted_at INTEGER",
           "ALTER TABLE contexts ADD COLUMN device_id TEXT NOT NULL DEFAULT ''",
           "ALTER TABLE contexts ADD COLUMN lamport INTEGER NOT NULL DEFAULT 0",
           "CREATE INDEX contexts_lamport_idx ON contexts(device_id, lamport)",
       }},
      {5,
       {
           "ALTER TABLE items ADD COLUMN sort_key TEXT",
       }},
      {6,
       {
           // Only a change of title or body needs a new full-text row.
           "DROP TRIGGER items_au",
           R"(CREATE TRIGGER items_au AFTER UPDATE OF title, body ON items BEGIN
  DELETE FROM item_fts WHERE rowid = old.rowid;
  INSERT INTO item_fts(rowid, title, body)
  VALUES (new.rowid, IFNULL(new.title, ''), new.body);
END)",
       }},
      {7,
       {
           "ALTER TABLE projects ADD COLUMN color TEXT",
           "ALTER TABLE contexts ADD COLUMN color TEXT",
       }},
      {8,
       {
           "ALTER TABLE items ADD COLUMN decided_on INTEGER",
           "ALTER TABLE items ADD COLUMN starred_on INTEGER",
       }},
  };
}

}  // namespace ostrel::store::schemas
