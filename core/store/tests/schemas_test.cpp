/*
 * Checks the built-in schema bundles by running their migrations and reading the resulting
 * database back as lists of text lines. One helper describes the schema objects, another the rows,
 * and a third joins both with SQLite's change counters. The tests compare these lists with a fixed
 * list, with a freshly made database or with an earlier state of the same one. What the lists
 * leave out, such as what triggers do, is covered by two behaviour checks that the upgrade tests
 * call once a store is at the newest version.
 */
#include "store/schemas.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "test_support.h"

namespace ostrel::store {
namespace {

using testing::must;
using testing::plain;
using testing::rows_of;
using testing::TempDir;

// These bundles live side by side in one file. Each records its version in its own meta table, so
// one can be ahead without touching the others.
constexpr AppSchema kWorkspace[] = {AppSchema::nuvra, AppSchema::brackwheel, AppSchema::documents};

// Passes the full list whatever the store already holds; `run_migrations` works out from the meta
// table which versions are still to be applied.
void migrate(Store& store, AppSchema app) {
  const SchemaBundle bundle = schema_bundle(app);
  must(run_migrations(store, bundle.migrations, bundle.meta_table));
}

void migrate_workspace(Store& store) {
  for (AppSchema app : kWorkspace) migrate(store, app);
}

// Brings a schema to an older version by running only the first `version` migrations.
void migrate_to(Store& store, AppSchema app, std::uint32_t version) {
  SchemaBundle bundle = schema_bundle(app);
  // Relies on versions counting up from 1 without gaps, so the first `version` entries are exactly
  // versions 1 to `version`. Zero leaves an empty list. A number above the bundle's own would add
  // blank migrations, so callers must stay within it.
  bundle.migrations.resize(version);
  must(run_migrations(store, bundle.migrations, bundle.meta_table));
}

// For queries expected to give one row. Any other count comes back as text such as "<2 rows>", so
// a wrong result shows in the failed comparison instead of reading past the end of the list.
std::string single(Store& store, const std::string& sql, const Params& params = {}) {
  auto rows = rows_of(store, sql, params);
  return rows.size() == 1 ? rows[0] : "<" + std::to_string(rows.size()) + " rows>";
}

// Every object of the database with its columns, keys and index columns, sorted.
std::vector<std::string> fingerprint(Store& store) {
  std::vector<std::string> out;
  // The underscore is a wildcard in LIKE, hence the escape; the doubled backslashes reach SQL as
  // single ones. The filter drops SQLite's own objects, including the automatic indexes behind
  // primary keys.
  const auto objects = must(store.all(
      "SELECT type, name, tbl_name FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
  for (const Row& object : objects) {
    const std::string type = plain(object.value(0)), name = plain(object.value(1)),
                      table = plain(object.value(2));
    // Only the trigger's name and table are recorded, not its body. Two schemas whose triggers act
    // differently can have equal fingerprints, which is why the behaviour checks exist.
    if (type == "trigger") {
      out.push_back("trigger " + name + " ON " + table);
    } else if (type == "index") {
      std::string line = "index " + name + " ON " + table + "(";
      const auto cols =
          rows_of(store, "SELECT name, desc FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno", {name});
      for (std::size_t i = 0; i < cols.size(); ++i) {
        // Each line is the column name and its descending flag, so "created_at|1" splits into
        // `created_at` and DESC.
        const auto bar = cols[i].find('|');
        line += (i ? ", " : "") + cols[i].substr(0, bar) + (cols[i].substr(bar + 1) == "1" ? " DESC" : "");
      }
      line += ")";
      // Records that an index has a WHERE clause, but not the clause itself.
      if (single(store, "SELECT partial FROM pragma_index_list(?) WHERE name = ?", {table, name}) == "1")
        line += " PARTIAL";
      out.push_back(line);
    } else if (type == "table") {
      const std::string kind =
          single(store, "SELECT type FROM pragma_table_list WHERE schema = 'main' AND name = ?", {name});
      // Shadow tables are the storage of a full-text table. Their columns are laid out by SQLite,
      // not by the migrations, so the name is enough.
      if (kind == "shadow") {
        out.push_back("shadow " + name);
        continue;
      }
      std::string line = kind + " " + name + "(";
      // `pk` is the column's place in the primary key counted from 1, or 0 outside it. A key over
      // two columns therefore shows as PK1 and PK2.
      const auto cols =
          must(store.all("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)", {name}));
      for (std::size_t i = 0; i < cols.size(); ++i) {
        const Row& c = cols[i];
        line += (i ? ", " : "") + plain(c.value(0));
        // Full-text columns have no declared type; the check avoids a stray space after their
        // names.
        if (!plain(c.value(1)).empty()) line += " " + plain(c.value(1));
        if (plain(c.value(2)) == "1") line += " NOT NULL";
        // The default is kept as SQL text, so a string default keeps its quotes, as in `DEFAULT
        // 'log'`. A column without one has an SQL NULL here, which has to be tested before it is
        // turned into text.
        if (!c.value(3).is_null()) line += " DEFAULT " + plain(c.value(3));
        if (plain(c.value(4)) != "0") line += " PK" + plain(c.value(4));
      }
      out.push_back(line + ")");
      // One line per key column: "fk revisions document_id|documents|id|CASCADE" gives the table,
      // its column, the target table and column, and the action on delete.
      for (const std::string& fk :
           rows_of(store, "SELECT \"from\", \"table\", \"to\", on_delete FROM pragma_foreign_key_list(?)",
                   {name}))
        out.push_back("fk " + name + " " + fk);
    }
  }
  // Sorting removes the order of creation, so databases that reached the same schema by different
  // routes compare equal.
  std::sort(out.begin(), out.end());
  return out;
}

// Every row of every ordinary and full-text table, in rowid order.
std::vector<std::string> dump(Store& store) {
  std::vector<std::string> out;
  // Shadow tables fall outside the type filter; their content shows up through the full-text table
  // that owns them.
  for (const std::string& table :
       rows_of(store,
               "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type IN ('table', 'virtual') "
               "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")) {
    // A table name cannot be bound as a parameter, so it is joined into the text. Ordering by
    // rowid means that a table made WITHOUT ROWID would make this query fail.
    for (const std::string& row : rows_of(store, "SELECT * FROM " + table + " ORDER BY rowid"))
      out.push_back(table + ": " + row);
  }
  return out;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Grouped by schema for reading, then sorted to match the order of `fingerprint`. The comparison
// is exact, so a migration that adds, drops or alters an object needs the same change here, down
// to column order and defaults.
const std::vector<std::string> kWorkspaceObjects = sorted({
    // journal schema
    "table documents(id TEXT PK1, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, deleted_at "
    "INTEGER, "
    "title TEXT, body TEXT NOT NULL, device_id TEXT NOT NULL, lamport INTEGER NOT NULL, rev TEXT, base TEXT, "
    "kind TEXT NOT NULL DEFAULT 'log', parent_id TEXT, position TEXT, journal_id TEXT, created_offset INTEGER)",
    "index documents_created_idx ON documents(created_at DESC)",
    "index documents_live_created_idx ON documents(deleted_at, created_at DESC)",
    "index documents_kind_live_created_idx ON documents(kind, deleted_at, created_at DESC)",
    "index documents_live_updated_idx ON documents(deleted_at, updated_at DESC)",
    "trigger documents_ai ON documents",
    "trigger documents_ad ON documents",
    "trigger documents_au ON documents",
    "table document_tags(document_id TEXT NOT NULL PK1, tag TEXT NOT NULL PK2)",
    "fk document_tags document_id|documents|id|CASCADE",
    "index document_tags_tag_idx ON document_tags(tag)",
    "virtual documents_fts(title, hashtags, body)",
    "shadow documents_fts_config",
    "shadow documents_fts_content",
    "shadow documents_fts_data",
    "shadow documents_fts_docsize",
    "shadow documents_fts_idx",
    "table revisions(rev TEXT PK1, document_id TEXT NOT NULL, parent_rev TEXT, body TEXT NOT NULL, "
    "created_at INTEGER NOT NULL, recorded_at INTEGER NOT NULL, device_id TEXT NOT NULL, lamport INTEGER NOT "
    "NULL, "
    "origin TEXT NOT NULL)",
    "fk revisions document_id|documents|id|CASCADE",
    "index revisions_document_idx ON revisions(document_id, recorded_at DESC)",
    "table conflicts(document_id TEXT PK1, base_rev TEXT, theirs_rev TEXT NOT NULL, detected_at INTEGER NOT "
    "NULL, "
    "resolved_at INTEGER)",
    "fk conflicts document_id|documents|id|CASCADE",
    "fk conflicts theirs_rev|revisions|rev|CASCADE",
    "index conflicts_open_idx ON conflicts(detected_at) PARTIAL",
    "table journals(id TEXT PK1, name TEXT NOT NULL, created_at INTEGER NOT NULL, updated_at INTEGER NOT "
    "NULL, "
    "deleted_at INTEGER, device_id TEXT NOT NULL, lamport INTEGER NOT NULL)",
    "table nuvra_meta(key TEXT PK1, value TEXT NOT NULL)",
    // task schema
    "table items(id TEXT PK1, body TEXT NOT NULL, title TEXT, state TEXT NOT NULL, project_id TEXT, "
    "context_id TEXT, "
    "due_at INTEGER, defer_at INTEGER, energy TEXT, time_estimate INTEGER, waiting_on TEXT, "
    "created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, completed_at INTEGER, deleted_at INTEGER, "
    "device_id TEXT NOT NULL DEFAULT '', lamport INTEGER NOT NULL DEFAULT 0, sort_key TEXT, decided_on "
    "INTEGER, "
    "starred_on INTEGER)",
    "index items_state_idx ON items(state, deleted_at)",
    "index items_created_idx ON items(created_at)",
    "index items_project_idx ON items(project_id)",
    "index items_context_idx ON items(context_id)",
    "index items_defer_idx ON items(defer_at)",
    "index items_lamport_idx ON items(device_id, lamport)",
    "trigger items_ai ON items",
    "trigger items_ad ON items",
    "trigger items_au ON items",
    "table item_tags(item_id TEXT NOT NULL PK1, tag TEXT NOT NULL PK2)",
    "fk item_tags item_id|items|id|CASCADE",
    "index item_tags_tag_idx ON item_tags(tag)",
    "table item_people(item_id TEXT NOT NULL PK1, person TEXT NOT NULL PK2)",
    "fk item_people item_id|items|id|CASCADE",
    "index item_people_person_idx ON item_people(person)",
    "table projects(id TEXT PK1, title TEXT NOT NULL, outcome TEXT, status TEXT NOT NULL, created_at INTEGER "
    "NOT NULL, "
    "updated_at INTEGER NOT NULL, deleted_at INTEGER, device_id TEXT NOT NULL DEFAULT '', "
    "lamport INTEGER NOT NULL DEFAULT 0, color TEXT)",
    "index projects_lamport_idx ON projects(device_id, lamport)",
    "table contexts(id TEXT PK1, name TEXT NOT NULL, sort_order INTEGER NOT NULL, archived_at INTEGER, "
    "created_at INTEGER NOT NULL DEFAULT 0, updated_at INTEGER NOT NULL DEFAULT 0, deleted_at INTEGER, "
    "device_id TEXT NOT NULL DEFAULT '', lamport INTEGER NOT NULL DEFAULT 0, color TEXT)",
    "index contexts_lamport_idx ON contexts(device_id, lamport)",
    "virtual item_fts(title, body)",
    "shadow item_fts_config",
    "shadow item_fts_content",
    "shadow item_fts_data",
    "shadow item_fts_docsize",
    "shadow item_fts_idx",
    "table brackwheel_meta(key TEXT PK1, value TEXT NOT NULL)",
    // documents schema
    "table documents_meta(key TEXT PK1, value TEXT NOT NULL)",
});

TEST(SchemaBundle, ShapesOfTheBuiltInBundles) {
  struct Case {
    AppSchema app;
    std::string meta_table;
    // Entry i is the number of statements in version i + 1, so the third number for `nuvra_meta`,
    // 23, belongs to version 3. The length of the list is the newest version.
    std::vector<std::size_t> statements_per_version;
  } cases[] = {
      {AppSchema::nuvra, "nuvra_meta", {11, 4, 23, 2, 1, 2, 2, 1}},
      {AppSchema::brackwheel, "brackwheel_meta", {13, 5, 3, 9, 1, 2, 2, 2}},
      {AppSchema::documents, "documents_meta", {1}},
      {AppSchema::edit, "edit_meta", {4}},
  };
  for (const Case& c : cases) {
    const SchemaBundle bundle = schema_bundle(c.app);
    EXPECT_EQ(bundle.meta_table, c.meta_table);
    EXPECT_EQ(bundle.schema_version, c.statements_per_version.size()) << c.meta_table;
    std::vector<std::size_t> counts;
    for (std::size_t i = 0; i < bundle.migrations.size(); ++i) {
      // Other tests pick migrations by position and count on this: index 4 has to be version 5.
      EXPECT_EQ(bundle.migrations[i].version, i + 1) << c.meta_table;
      counts.push_back(bundle.migrations[i].statements.size());
    }
    // Catches a statement added to or dropped from any version, even where the final schema would
    // come out the same.
    EXPECT_EQ(counts, c.statements_per_version) << c.meta_table;
  }
}

// Uses a real file, opened and migrated the way a new workspace would be, and compares everything
// the three bundles create.
TEST(WorkspaceSchema, NewFileCarriesExactlyTheSchemaObjectsAndVersions) {
  TempDir dir;
  NativeStore store = must(NativeStore::open(dir.file("workspace.wheel")));
  migrate_workspace(store);
  EXPECT_EQ(fingerprint(store), kWorkspaceObjects);
  // `typeof` shows that the version is stored as text, so it has to be converted before it is
  // compared as a number. The other seeded row is 86400000 ms, which is 24 hours.
  EXPECT_EQ(rows_of(store, "SELECT key, value, typeof(value) FROM nuvra_meta ORDER BY key"),
            (std::vector<std::string>{"freeze_window_ms|86400000|text", "schema_version|8|text"}));
  EXPECT_EQ(rows_of(store, "SELECT key, value FROM brackwheel_meta"),
            std::vector<std::string>{"schema_version|8"});
  EXPECT_EQ(rows_of(store, "SELECT key, value FROM documents_meta"),
            std::vector<std::string>{"schema_version|1"});
  // SQLite accepts this mode only before the first table exists, so reading 2 after the migrations
  // shows that it was set early enough.
  EXPECT_EQ(single(store, "PRAGMA auto_vacuum"), "2");
}

// Schema, rows, schema cookie and this connection's change count.
std::vector<std::string> snapshot(Store& store) {
  // The rows and objects alone would miss work that cancels out. The schema cookie moves on any
  // schema change, and the change count also rises when a row is rewritten with the same values.
  // That count belongs to the connection, so compare snapshots taken through the same store only.
  auto all = fingerprint(store);
  for (auto& line : dump(store)) all.push_back(line);
  all.push_back(single(store, "PRAGMA schema_version"));
  all.push_back(single(store, "SELECT total_changes()"));
  return all;
}

TEST(WorkspaceSchema, RunningTheBundlesAgainChangesNothing) {
  NativeStore store = testing::memory_store();
  migrate_workspace(store);
  // Puts a user's row in place, so a second run that rebuilt or cleared the table would show.
  must(store.run("INSERT INTO journals VALUES ('j', 'Journal', 1, 1, NULL, 'dev', 1)"));
  const auto before = snapshot(store);
  migrate_workspace(store);
  EXPECT_EQ(snapshot(store), before);
}

// Raises the recorded version of one bundle at a time, leaving the other two at their newest, and
// expects the run for that bundle to stop before it writes.
TEST(WorkspaceSchema, NewerFileIsRefusedAndLeftAsItWas) {
  for (AppSchema app : kWorkspace) {
    const SchemaBundle bundle = schema_bundle(app);
    TempDir dir;
    const std::string path = dir.file("workspace.wheel");
    {
      // This store is closed at the end of the block, so the refusal is tested on a file opened
      // afresh, with a change count that starts anew.
      NativeStore store = must(NativeStore::open(path));
      migrate_workspace(store);
      must(
          store.run("INSERT INTO documents(id, created_at, updated_at, body, device_id, lamport) "
                    "VALUES ('d', 1, 1, 'body', 'dev', 1)"));
      must(store.run(
          "INSERT INTO items(id, body, state, created_at, updated_at) VALUES ('i', 'b', 'inbox', 1, 1)"));
      // Written as text, the way the migrations store it. The journal bundle goes from 8 to 9, the
      // documents bundle from 1 to 2.
      must(store.run("UPDATE " + bundle.meta_table + " SET value = ? WHERE key = 'schema_version'",
                     {std::to_string(bundle.schema_version + 1)}));
    }
    NativeStore store = must(NativeStore::open(path));
    const auto before = snapshot(store);
    auto r = run_migrations(store, bundle.migrations, bundle.meta_table);
    // Reading the error below makes sense only if the run failed, so a success ends the test here.
    ASSERT_FALSE(r.ok());
    // The file's version comes first and the app's second; for the journal bundle the message
    // reads "File schema v9 is newer than this app (v8)."
    EXPECT_EQ(r.error(), StoreError::schema_newer_than_app(bundle.schema_version + 1, bundle.schema_version));
    EXPECT_EQ(r.error().message(), "File schema v" + std::to_string(bundle.schema_version + 1) +
                                       " is newer than this app (v" + std::to_string(bundle.schema_version) +
                                       ").");
    EXPECT_EQ(snapshot(store), before) << bundle.meta_table;
  }
}

// What the journal triggers and keys do on a file at the newest version.
void check_journal_behaviour(Store& s) {
  // The missing title is deliberate: the insert trigger has to index it as empty text, since a
  // stored NULL would print as "NULL" in the line expected below.
  must(
      s.run("INSERT INTO documents(id, created_at, updated_at, title, body, device_id, lamport) "
            "VALUES ('d1', 1, 1, NULL, 'Un caf\xc3\xa9 noir', 'dev', 1)"));
  // The full-text row carries the rowid of its document, so this number links the two tables in
  // the rest of the check.
  const std::string rowid = single(s, "SELECT rowid FROM documents WHERE id = 'd1'");
  EXPECT_EQ(single(s, "SELECT title, hashtags, body FROM documents_fts WHERE rowid = " + rowid),
            "||Un caf\xc3\xa9 noir");
  // Finding "café" by "cafe" needs a tokenizer that strips accents.
  EXPECT_EQ(single(s, "SELECT rowid FROM documents_fts WHERE documents_fts MATCH 'cafe'"), rowid);
  // Acts as a marker: the trigger does not fill `hashtags`, so the text lasts exactly as long as
  // the row is not replaced.
  must(s.run("UPDATE documents_fts SET hashtags = 'kept' WHERE rowid = " + rowid));
  must(s.run("UPDATE documents SET rev = 'r1' WHERE id = 'd1'"));  // not in the full-text row: it stays
  EXPECT_EQ(single(s, "SELECT hashtags FROM documents_fts WHERE rowid = " + rowid), "kept");
  // The marker is lost with the old row. Code that keeps hashtags in the index has to write them
  // again after changing a title or body.
  must(s.run("UPDATE documents SET title = 'T' WHERE id = 'd1'"));  // title and body replace it
  EXPECT_EQ(single(s, "SELECT title, hashtags, body FROM documents_fts WHERE rowid = " + rowid),
            "T||Un caf\xc3\xa9 noir");

  // The order follows the foreign keys: the conflict points to revision 'r1', which has to exist
  // first.
  must(
      s.exec("INSERT INTO document_tags VALUES ('d1', 'tag');"
             "INSERT INTO revisions VALUES ('r1', 'd1', NULL, 'b', 1, 1, 'dev', 1, 'app');"
             "INSERT INTO conflicts VALUES ('d1', NULL, 'r1', 5, NULL);"));
  // The document id is the whole primary key, so a document has at most one conflict row, whatever
  // the detection time.
  EXPECT_EQ(testing::failure(s.run("INSERT INTO conflicts VALUES ('d1', NULL, 'r1', 6, NULL)")),
            "Storage backend error: UNIQUE constraint failed: conflicts.document_id");
  // SQLite enforces foreign keys only where the connection has switched them on, so this also
  // depends on how the store was opened.
  EXPECT_EQ(testing::failure(s.run("INSERT INTO document_tags VALUES ('nope', 'tag')")),
            "Storage backend error: FOREIGN KEY constraint failed");
  must(s.run("DELETE FROM documents WHERE id = 'd1'"));
  // Counts cannot be negative, so a sum of 0 means that each of the four is 0. Tags, revisions and
  // conflicts go by cascade, the full-text row by the delete trigger. The filters on 'd1' let the
  // check run on a store that holds other documents.
  EXPECT_EQ(single(s,
                   "SELECT (SELECT count(*) FROM document_tags WHERE document_id = 'd1') + "
                   "(SELECT count(*) FROM revisions WHERE document_id = 'd1') + "
                   "(SELECT count(*) FROM conflicts WHERE document_id = 'd1') + "
                   "(SELECT count(*) FROM documents_fts WHERE rowid = " +
                       rowid + ")"),
            "0");
}

// What the task triggers and keys do on a file at the newest version.
void check_task_behaviour(Store& s) {
  must(
      s.run("INSERT INTO items(id, body, title, state, created_at, updated_at, deleted_at) "
            "VALUES ('i1', 'body', 'T', 'inbox', 1, 1, 9)"));  // soft-deleted rows are indexed too
  const std::string rowid = single(s, "SELECT rowid FROM items WHERE id = 'i1'");
  EXPECT_EQ(single(s, "SELECT title, body FROM item_fts WHERE rowid = " + rowid), "T|body");
  // Puts a title in the index that differs from the item's own, so a replaced row can be told from
  // an untouched one.
  must(s.run("UPDATE item_fts SET title = 'marker' WHERE rowid = " + rowid));
  // Neither column is indexed, so the update trigger must stay out of it and the marker must
  // survive.
  must(s.run("UPDATE items SET state = 'next', sort_key = 'a' WHERE id = 'i1'"));
  EXPECT_EQ(single(s, "SELECT title FROM item_fts WHERE rowid = " + rowid), "marker");
  // The item's title was already 'T'. An `UPDATE OF` trigger fires on the columns named in SET,
  // whether or not their values change.
  must(s.run("UPDATE items SET title = 'T' WHERE id = 'i1'"));  // naming the column replaces the row
  EXPECT_EQ(single(s, "SELECT title FROM item_fts WHERE rowid = " + rowid), "T");

  must(s.exec("INSERT INTO item_tags VALUES ('i1', 'tag'); INSERT INTO item_people VALUES ('i1', 'ann');"));
  EXPECT_EQ(testing::failure(s.run("INSERT INTO item_people VALUES ('nope', 'ann')")),
            "Storage backend error: FOREIGN KEY constraint failed");
  must(s.run("DELETE FROM items WHERE id = 'i1'"));
  // Counts whole tables, unlike the journal check, so it holds only on a store without other
  // items.
  EXPECT_EQ(single(s,
                   "SELECT (SELECT count(*) FROM item_tags) + (SELECT count(*) FROM item_people) + "
                   "(SELECT count(*) FROM item_fts)"),
            "0");
}

// One starting point: a bundle and the version its file has before the upgrade, where 0 is a
// database with none of its migrations applied.
struct Upgrade {
  AppSchema app;
  std::uint32_t from;
};
// GoogleTest finds this by argument lookup and prints it for a failed case in place of the raw
// bytes of the struct.
void PrintTo(const Upgrade& u, std::ostream* os) {
  *os << schema_bundle(u.app).meta_table << " from v" << u.from;
}

class StepByStep : public ::testing::TestWithParam<Upgrade> {};

// Brings one store to the newest version in a single run and another in two runs, split at `from`,
// and expects the same objects and rows.
TEST_P(StepByStep, OlderFileEndsLikeANewOne) {
  const auto [app, from] = GetParam();
  const SchemaBundle bundle = schema_bundle(app);
  NativeStore fresh = testing::memory_store();
  migrate(fresh, app);

  NativeStore old = testing::memory_store();
  migrate_to(old, app, from);
  // For a start at 0 the first run had an empty list, and the version must then read as 0 rather
  // than as an error.
  EXPECT_EQ(must(current_schema_version(old, bundle.meta_table)), from);
  migrate(old, app);
  EXPECT_EQ(must(current_schema_version(old, bundle.meta_table)), bundle.schema_version);
  EXPECT_EQ(fingerprint(old), fingerprint(fresh));
  // Also compares the rows that the migrations write themselves, such as those in the meta tables.
  EXPECT_EQ(dump(old), dump(fresh));
  // The upgraded store is the one to try out, because differences in trigger bodies do not show in
  // the fingerprint. This comes after the comparison, as the check writes to the store.
  if (app == AppSchema::nuvra) check_journal_behaviour(old);
  if (app == AppSchema::brackwheel) check_task_behaviour(old);
}

std::vector<Upgrade> all_upgrades() {
  std::vector<Upgrade> out;
  // Takes every version below the newest: 0 to 7 for the journal and task bundles and 0 for the
  // other two, 18 upgrades in all. A new version in a bundle adds its case by itself.
  for (AppSchema app : {AppSchema::nuvra, AppSchema::brackwheel, AppSchema::documents, AppSchema::edit})
    for (std::uint32_t v = 0; v < schema_bundle(app).schema_version; ++v) out.push_back({app, v});
  return out;
}

// GoogleTest needs unique names made of letters, digits and underscores here, for example
// `nuvra_meta_from_v3`.
INSTANTIATE_TEST_SUITE_P(Schemas, StepByStep, ::testing::ValuesIn(all_upgrades()), [](const auto& info) {
  return schema_bundle(info.param.app).meta_table + "_from_v" + std::to_string(info.param.from);
});

// The step-by-step upgrades start without user rows, so this one writes an entry under the first
// version's table names and looks for it under the newest ones.
TEST(JournalSchema, VersionOneRowsSurviveTheUpgrade) {
  NativeStore s = testing::memory_store();
  migrate_to(s, AppSchema::nuvra, 1);
  must(
      s.exec("INSERT INTO entries(id, created_at, updated_at, title, body, device_id, lamport) "
             "VALUES ('e1', 10, 20, 'Morning', 'Walked to the harbour #walk', 'dev', 3);"
             "INSERT INTO entry_hashtags VALUES ('e1', 'walk');"));
  migrate(s, AppSchema::nuvra);
  // The old values must arrive unchanged, while columns the first version lacked take their
  // default: 'log' for `kind`, NULL for the others listed.
  EXPECT_EQ(rows_of(s,
                    "SELECT id, created_at, updated_at, title, body, device_id, lamport, kind, "
                    "parent_id, position, rev, base, journal_id FROM documents"),
            std::vector<std::string>{
                "e1|10|20|Morning|Walked to the harbour #walk|dev|3|log|NULL|NULL|NULL|NULL|NULL"});
  EXPECT_EQ(rows_of(s, "SELECT document_id, tag FROM document_tags"), std::vector<std::string>{"e1|walk"});
  // Joining on rowid proves more than a match alone: the index entry has to point to the moved
  // document's row.
  EXPECT_EQ(rows_of(s,
                    "SELECT d.id FROM documents_fts f JOIN documents d ON d.rowid = f.rowid "
                    "WHERE documents_fts MATCH 'harbour'"),
            std::vector<std::string>{"e1"});
  // The old entry is still there. It does not contain "cafe", so the search in this check still
  // finds a single row.
  check_journal_behaviour(s);
}

// Starts with one live and one soft-deleted item, because the upgrade treats them differently in
// the full-text table.
TEST(TaskSchema, VersionOneItemsSurviveTheUpgrade) {
  NativeStore s = testing::memory_store();
  migrate_to(s, AppSchema::brackwheel, 1);
  // The context is inserted without column names, which works only while version 1 of that table
  // has exactly four columns.
  must(
      s.exec("INSERT INTO items(id, body, title, state, created_at, updated_at, deleted_at) VALUES "
             "('live', 'milk', NULL, 'inbox', 1, 1, NULL), ('gone', 'eggs', 'Eggs', 'done', 2, 2, 5);"
             "INSERT INTO contexts VALUES ('c', 'Home', 1, NULL);"));
  migrate(s, AppSchema::brackwheel);
  // Only the live item is in the index after the upgrade, its missing title as empty text. Items
  // inserted at the newest version are indexed even when soft-deleted.
  EXPECT_EQ(rows_of(s, "SELECT f.title, f.body FROM item_fts f"), std::vector<std::string>{"|milk"});
  // Both items are kept, and the added columns hold their defaults, an empty device and 0:
  // "gone||0".
  EXPECT_EQ(rows_of(s, "SELECT id, device_id, lamport FROM items ORDER BY id"),
            (std::vector<std::string>{"gone||0", "live||0"}));
  EXPECT_EQ(rows_of(s, "SELECT id, created_at, updated_at, device_id, lamport FROM contexts"),
            std::vector<std::string>{"c|0|0||0"});
}

TEST(JournalSchema, FailingUpgradeLeavesTheOldVersion) {
  NativeStore s = testing::memory_store();
  migrate_to(s, AppSchema::nuvra, 2);
  const auto before = fingerprint(s);
  SchemaBundle bundle = schema_bundle(AppSchema::nuvra);
  // Changes a local copy of the bundle. The store is at version 2, so the run gets through 3 and 4
  // before it meets this statement.
  bundle.migrations[4].statements = {"CREATE TABLE documents(x)"};  // version 5 now fails
  EXPECT_EQ(testing::failure(run_migrations(s, bundle.migrations, bundle.meta_table)),
            "Storage backend error: table documents already exists");
  // The version is 2, not 4: the steps that worked are undone together with the one that failed,
  // so the pending migrations stand or fall as a whole.
  EXPECT_EQ(must(current_schema_version(s, "nuvra_meta")), 2u);
  EXPECT_EQ(fingerprint(s), before);
}

}  // namespace
}  // namespace ostrel::store
