/*
 * Tests the migration runner from its parts to the whole: the meta table's name, the version list,
 * the stored version, then complete runs on in-memory stores. A run has to check the name, then
 * the list, then the version in the file, apply what is missing in order and record the target,
 * with a failure undoing the lot. The sample migrations create bare tables, so sqlite_master shows
 * which ones ran.
 */
#include "store/migrate.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace ostrel::store {
namespace {

using testing::failure;
using testing::memory_store;
using testing::must;
using testing::rows_of;

// CREATE TABLE without IF NOT EXISTS fails the second time, so a version applied twice shows up as
// an error.
Migration create(std::uint32_t version, const std::string& table) {
  return {version, {"CREATE TABLE " + table + "(x)"}};
}
const Migration kMeta{1, {"CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)"}};

TEST(ValidateIdentifier, AcceptsOnlyPlainAsciiNames) {
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {"nuvra_meta", true},   {"_x9", true},         {"A", true},
      {"9meta", false},       {"my-meta", false},    {"", false},
      {"m\xc3\xa9ta", false}, {"meta table", false}, {"meta;DROP", false},
  };
  for (const Case& c : cases) {
    StoreStatus r = validate_identifier(c.name);
    EXPECT_EQ(r.ok(), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(r.error(), StoreError::invalid_identifier(c.name));
    }
  }
  EXPECT_EQ(failure(validate_identifier("my-meta")), "Invalid meta-table identifier: \"my-meta\"");
  EXPECT_EQ(failure(validate_identifier("m\xc3\xa9ta")), "Invalid meta-table identifier: \"m\xc3\xa9ta\"");
}

// Sorted versions must be 1, 2, 3 and so on without a gap: for 1, 1, 2 the second place wants 2
// and gets 1. Zero has an error of its own instead of the gap message.
TEST(ValidateMigrationList, NeedsVersionsOneToN) {
  struct Case {
    std::vector<std::uint32_t> versions;
    std::string expected;  // empty when valid
  } cases[] = {
      {{}, ""},
      {{3, 1, 2}, ""},
      {{1, 1, 2}, "Invalid migration list: Migration list has a gap or duplicate at version 2 (got 1)"},
      {{1, 3}, "Invalid migration list: Migration list has a gap or duplicate at version 2 (got 3)"},
      {{2, 3}, "Invalid migration list: Migration list has a gap or duplicate at version 1 (got 2)"},
      {{1, 0}, "Invalid migration list: Migration version must be a positive integer; got 0"},
  };
  for (const Case& c : cases) {
    std::vector<Migration> list;
    for (std::uint32_t v : c.versions) list.push_back({v, {"-- " + std::to_string(v)}});
    auto r = validate_migration_list(list);
    if (c.expected.empty()) {
      ASSERT_TRUE(r.ok()) << failure(r);
      // The accepted list comes back sorted, so 3, 1, 2 is returned as 1, 2, 3.
      for (std::size_t i = 0; i < r->size(); ++i) EXPECT_EQ((*r)[i].version, i + 1);
    } else {
      EXPECT_EQ(failure(r), c.expected);
    }
  }
}

// A version is an unsigned 32-bit number, so 4294967295 passes and one more does not. Text may
// carry a plus sign or leading zeros, but no space, point or minus. The column without a declared
// type keeps the stored kind, which lets an integer, a real, NULL and a blob reach the reader; a
// real is refused even when whole.
TEST(CurrentSchemaVersion, ReadsTheStoredVersion) {
  struct Case {
    const char* value_type;  // declared type of the meta table's value column
    SqlValue stored;
    std::string expected;  // the version, or the error message
  } cases[] = {
      {"TEXT", "6", "6"},
      {"TEXT", "+6", "6"},
      {"TEXT", "0006", "6"},
      {"TEXT", "4294967295", "4294967295"},
      {"TEXT", 6, "6"},  // text affinity stores the number as text
      {"TEXT", "6.0", "Database schema is corrupt: schema_version value is not a valid integer: \"6.0\""},
      {"TEXT", " 6", "Database schema is corrupt: schema_version value is not a valid integer: \" 6\""},
      {"TEXT", "-1", "Database schema is corrupt: schema_version value is not a valid integer: \"-1\""},
      {"TEXT", "+", "Database schema is corrupt: schema_version value is not a valid integer: \"+\""},
      {"TEXT", "4294967296",
       "Database schema is corrupt: schema_version value is not a valid integer: \"4294967296\""},
      {"", 6, "6"},
      {"", -1, "Database schema is corrupt: schema_version value out of range: -1"},
      {"", std::int64_t{4294967296},
       "Database schema is corrupt: schema_version value out of range: 4294967296"},
      {"", 6.0, "Database schema is corrupt: schema_version value is not a valid integer: Some(Real(6.0))"},
      {"", nullptr, "Database schema is corrupt: schema_version value is not a valid integer: Some(Null)"},
      {"", Blob{54},
       "Database schema is corrupt: schema_version value is not a valid integer: Some(Blob([54]))"},
  };
  for (const Case& c : cases) {
    NativeStore store = memory_store();
    must(store.exec(std::string("CREATE TABLE meta(key TEXT PRIMARY KEY, value ") + c.value_type + ")"));
    must(store.run("INSERT INTO meta VALUES ('schema_version', ?)", {c.stored}));
    auto r = current_schema_version(store, "meta");
    EXPECT_EQ(r.ok() ? std::to_string(*r) : failure(r), c.expected) << render_value(&c.stored);
  }
}

TEST(CurrentSchemaVersion, MissingTableRowOrColumn) {
  NativeStore store = memory_store();
  // No meta table counts as version 0, a new file, while a table without its row, below, is
  // corruption.
  EXPECT_EQ(must(current_schema_version(store, "nuvra_meta")), 0u);
  must(store.exec("CREATE TABLE Nuvra_Meta2(key TEXT PRIMARY KEY, value TEXT)"));
  // SQLite itself ignores case in table names, so a plain query would have found Nuvra_Meta2.
  EXPECT_EQ(must(current_schema_version(store, "nuvra_meta2")), 0u);  // exact, case-sensitive name
  must(store.exec("CREATE TABLE nuvra_meta(key TEXT PRIMARY KEY, value TEXT)"));
  EXPECT_EQ(failure(current_schema_version(store, "nuvra_meta")),
            "Database schema is corrupt: nuvra_meta table exists without schema_version row");
  EXPECT_EQ(failure(current_schema_version(store, "bad name")),
            "Invalid meta-table identifier: \"bad name\"");
}

TEST(RunMigrations, AppliesMissingVersionsInOrderAndRecordsTheTarget) {
  NativeStore store = memory_store();
  must(run_migrations(store, {create(3, "c"), kMeta, create(2, "b")}, "meta"));
  // rowid order in sqlite_master is the order of creation here, so the shuffled list was applied
  // as 1, 2, 3.
  EXPECT_EQ(rows_of(store, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid"),
            (std::vector<std::string>{"meta", "b", "c"}));
  auto stored = must(store.get("SELECT value, typeof(value) FROM meta WHERE key = 'schema_version'"));
  EXPECT_EQ(*stored->value(0).as_text(), "3");
  EXPECT_EQ(*stored->value(1).as_text(), "text");

  // A longer list later adds only the new version.
  must(run_migrations(store, {kMeta, create(2, "b"), create(3, "c"), create(4, "d")}, "meta"));
  EXPECT_EQ(must(current_schema_version(store, "meta")), 4u);
}

TEST(RunMigrations, ErrorsInTheirOrderOfPrecedence) {
  struct Case {
    const char* name;
    std::vector<Migration> list;
    std::string meta;
    std::string expected;
  } cases[] = {
      {"bad name before bad list", {create(2, "b")}, "1meta", "Invalid meta-table identifier: \"1meta\""},
      {"bad name with an empty list", {}, "", "Invalid meta-table identifier: \"\""},
      {"bad list even when current",
       {kMeta, create(3, "c")},
       "meta",
       "Invalid migration list: Migration list has a gap or duplicate at version 2 (got 3)"},
      {"newer file", {kMeta}, "meta", "File schema v2 is newer than this app (v1)."},
      {"list without its meta table",
       {create(1, "a")},
       "other",
       "Storage backend error: no such table: other"},
  };
  // The store is at version 2 with tables meta and b in each case, and must be so afterwards. In
  // the last case the table other is absent, so the file counts as version 0 and a is created;
  // recording the version then fails, and a must be gone again.
  for (const Case& c : cases) {
    NativeStore store = memory_store();
    must(run_migrations(store, {kMeta, create(2, "b")}, "meta"));
    EXPECT_EQ(failure(run_migrations(store, c.list, c.meta)), c.expected) << c.name;
    EXPECT_EQ(rows_of(store, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
              (std::vector<std::string>{"b", "meta"}))
        << c.name;
    EXPECT_EQ(must(current_schema_version(store, "meta")), 2u) << c.name;
  }
}

TEST(RunMigrations, EmptyListTouchesNothing) {
  NativeStore store = memory_store();
  must(run_migrations(store, {}, "meta"));
  // Not even the meta table is made.
  EXPECT_TRUE(rows_of(store, "SELECT name FROM sqlite_master").empty());
}

TEST(RunMigrations, FailureRollsBackEveryVersionOfTheRun) {
  NativeStore store = memory_store();
  must(run_migrations(store, {kMeta}, "meta"));
  const std::vector<Migration> list = {
      kMeta, create(2, "b"), {3, {"CREATE TABLE c(x)", "CREATE TABLE b(x)"}}};
  // Version 2 and the first half of version 3 succeed before the second CREATE TABLE b fails; b
  // and c must both vanish and the version stay 1, since the run succeeds or fails as a whole.
  EXPECT_EQ(failure(run_migrations(store, list, "meta")), "Storage backend error: table b already exists");
  EXPECT_EQ(rows_of(store, "SELECT name FROM sqlite_master WHERE type='table'"),
            std::vector<std::string>{"meta"});
  EXPECT_EQ(must(current_schema_version(store, "meta")), 1u);
}

}  // namespace
}  // namespace ostrel::store
