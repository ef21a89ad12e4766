/*
 * Runs the SQLite-backed store through its public calls and pins the values, row shapes and exact
 * error texts that come back. Most tests start from a fresh in-memory database; those about
 * opening, the write-ahead log or damaged files work in a temporary directory. Results pass
 * through shared helpers: `must` takes the value of a call expected to succeed, `failure` takes
 * the message of one expected to fail, and `rows_of` turns each row into text with `|` between
 * columns. No database is shared between tests, but inside a test the statements build on each
 * other, so their order matters.
 */
#include "store/native_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>

#include "test_support.h"

namespace ostrel::store {
namespace {

using testing::failure;
using testing::memory_store;
using testing::must;
using testing::rows_of;
using testing::TempDir;

// Binds each value once and reads it back twice, as itself and through SQLite's `typeof`, so a
// value that returns equal but was bound as another type still fails.
TEST(NativeStore, ValuesRoundTripWithTheirKind) {
  NativeStore store = memory_store();
  const SqlValue cases[] = {
      SqlValue(),
      SqlValue(std::numeric_limits<std::int64_t>::min()),
      SqlValue(std::numeric_limits<std::int64_t>::max()),
      SqlValue(-0.25),
      SqlValue(""),
      SqlValue("h\xc3\xa9llo \xf0\x9f\x93\x93"),
      SqlValue(Blob{}),  // stays a zero-length blob, not NULL
      SqlValue(Blob{0, 255, 0}),
  };
  // Parallel to `cases` by index: the -0.25 at index 3 pairs with "real", and the empty string at
  // index 4 with "text", not "null". A new case needs its type name at the same place.
  const char* sqlite_types[] = {"null", "integer", "integer", "real", "text", "text", "blob", "blob"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto row = must(store.get("SELECT ?1 AS v, typeof(?1) AS t", {cases[i]}));
    // The lines below dereference the optional, so a missing row has to end the test here.
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(*row->column("v"), cases[i]) << i;
    EXPECT_EQ(*row->column("t")->as_text(), sqlite_types[i]) << i;
  }
}

// Repeats the same SQL text while the table under it changes. However statements are prepared or
// kept, the column count, the names and the constraints have to come from the schema as it is at
// each call.
TEST(NativeStore, RepeatedStatementsFollowSchemaChanges) {
  NativeStore store = memory_store();
  must(store.exec("CREATE TABLE t(a)"));
  must(store.run("INSERT INTO t VALUES (?)", {1}));
  EXPECT_EQ(must(store.get("SELECT * FROM t"))->size(), 1u);
  // The row inserted before this point has no stored `b`; SQLite supplies the default on reading,
  // so the old row comes back with two columns.
  must(store.exec("ALTER TABLE t ADD COLUMN b DEFAULT 'x'"));
  auto row = must(store.get("SELECT * FROM t"));
  ASSERT_EQ(row->size(), 2u);
  EXPECT_EQ(row->name(1), "b");
  EXPECT_EQ(*row->column("b")->as_text(), "x");

  // Both texts ran successfully earlier, so a prepared form left over from then must not hide that
  // the table is gone.
  must(store.exec("DROP TABLE t"));
  EXPECT_EQ(failure(store.all("SELECT * FROM t")), "Storage backend error: no such table: t");
  EXPECT_EQ(failure(store.run("INSERT INTO t VALUES (?)", {2})), "Storage backend error: no such table: t");
  // The name `t` now means another table, with a key. The INSERT text that worked on the first
  // table must respect the new constraint.
  must(store.exec("CREATE TABLE t(c PRIMARY KEY)"));
  must(store.run("INSERT INTO t VALUES (?)", {2}));
  EXPECT_EQ(failure(store.run("INSERT INTO t VALUES (?)", {2})),
            "Storage backend error: UNIQUE constraint failed: t.c");
  must(store.run("INSERT INTO t VALUES (?)", {3}));  // usable again after a failed step
  EXPECT_EQ(rows_of(store, "SELECT * FROM t ORDER BY c"), (std::vector<std::string>{"2", "3"}));
}

// Goes through 200 different texts and then through all of them again with another bound value.
// Mixed-up statements or a binding left from the first round would change a sum: round 1 with i =
// 199 must give 200, not 199.
TEST(NativeStore, ManyDistinctStatementsStayCorrect) {
  NativeStore store = memory_store();
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 200; ++i)
      EXPECT_EQ(rows_of(store, "SELECT ? + " + std::to_string(i), {round}),
                std::vector<std::string>{std::to_string(round + i)});
}

// INTEGER affinity converts only what it can without loss, so 'abc' stays text and 2.5 stays real
// in the same column. The kind therefore has to be read from each value, not from the declared
// column type.
TEST(NativeStore, KindFollowsTheStoredValueRowByRow) {
  NativeStore store = memory_store();
  // One INSERT with four tuples gives ascending rowids, so ordering by rowid below returns the
  // values as written.
  must(store.exec("CREATE TABLE t(n INTEGER); INSERT INTO t VALUES (1), ('abc'), (2.5), (NULL)"));
  std::vector<SqlKind> kinds;
  for (const Row& row : must(store.all("SELECT n FROM t ORDER BY rowid")))
    kinds.push_back(row.value(0).kind());
  EXPECT_EQ(kinds, (std::vector{SqlKind::Int, SqlKind::Text, SqlKind::Real, SqlKind::Null}));
}

// Positions keep both columns named `a`, while lookup by name reaches just one of them; the second
// can be read only by its index.
TEST(NativeStore, RowsKeepColumnOrderAndDuplicateNames) {
  NativeStore store = memory_store();
  auto row = must(store.get("SELECT 1 AS a, 2 AS a, 3 AS B"));
  ASSERT_TRUE(row.has_value());
  ASSERT_EQ(row->size(), 3u);
  EXPECT_EQ(row->name(1), "a");
  EXPECT_EQ(*row->column("a")->as_int(), 1);  // the first of that name
  EXPECT_EQ(row->column("b"), nullptr);       // names are case-sensitive
  EXPECT_EQ(*row->column("B")->as_int(), 3);
}

// An empty result is a success in both calls: an empty list from `all`, an optional without a
// value from `get`.
TEST(NativeStore, AllAndGetOverEmptyAndSeveralRows) {
  NativeStore store = memory_store();
  must(store.exec("CREATE TABLE t(x); INSERT INTO t VALUES (3), (1), (2)"));
  EXPECT_TRUE(must(store.all("SELECT x FROM t WHERE x > 5")).empty());
  EXPECT_FALSE(must(store.get("SELECT x FROM t WHERE x > 5")).has_value());
  EXPECT_EQ(rows_of(store, "SELECT x FROM t ORDER BY x DESC"), (std::vector<std::string>{"3", "2", "1"}));
  // Three rows match and `get` hands back the first in query order, 1, without treating the others
  // as an error.
  EXPECT_EQ(*must(store.get("SELECT x FROM t ORDER BY x"))->column("x")->as_int(), 1);
  // Trailing white space and comments are not a second statement.
  EXPECT_EQ(must(store.all("SELECT 1; -- done\n /* really */ ")).size(), 1u);
}

// What `run` objects to is a row coming back, not the sort of statement. A SELECT that matches
// nothing passes, as does an UPDATE that changes nothing.
TEST(NativeStore, RunAcceptsStatementsWithoutRows) {
  NativeStore store = memory_store();
  must(store.exec("CREATE TABLE t(x)"));
  must(store.run("INSERT INTO t VALUES (?)", {7}));
  must(store.run("UPDATE t SET x = 8 WHERE x = 100"));
  must(store.run("SELECT x FROM t WHERE x = 100"));
  EXPECT_EQ(rows_of(store, "SELECT x FROM t"), std::vector<std::string>{"7"});
}

// SQLite makes all changes of a RETURNING statement before it hands out the first row. The error
// about returned results thus arrives after the write, and a caller must not read it as a sign
// that nothing was stored.
TEST(NativeStore, RunWithReturningHasWrittenBeforeItFails) {
  NativeStore store = memory_store();
  must(store.exec("CREATE TABLE t(x)"));
  EXPECT_EQ(failure(store.run("INSERT INTO t VALUES (1) RETURNING x")),
            "Storage backend error: Execute returned results - did you mean to call query?");
  EXPECT_EQ(rows_of(store, "SELECT x FROM t"), std::vector<std::string>{"1"});
}

// Run in order on one table: each insert that adds nothing comes after one that did, whose rowid
// the connection still holds, and the trigger's own insert is not the statement's.
TEST(NativeStore, InsertTellsTheRowItAddedOrNone) {
  NativeStore store = memory_store();
  // `k` is not declared INTEGER, so it is separate from the rowid. The trigger's rows in `seen`
  // get rowids of their own, 1 and 2, which cannot be confused with the 40 and 41 expected from
  // `t`.
  must(store.exec("CREATE TABLE t(k PRIMARY KEY, v); CREATE TABLE seen(x);"
                  "CREATE TRIGGER t_ai AFTER INSERT ON t BEGIN INSERT INTO seen VALUES (new.k); END;"));
  struct Case {
    const char* name;
    const char* sql;
    // Empty means that the call succeeds and reports no added row. It plays no part when `error`
    // is set.
    std::optional<std::int64_t> rowid;
    const char* error = nullptr;
  };
  // The first row fixes its rowid at 40, so the next row that is really added gets the largest
  // rowid plus one, 41. The skipped conflicts between them would report 40 if the connection's
  // last rowid were passed on unchecked.
  const Case cases[] = {
      {"a new row", "INSERT INTO t(rowid, k, v) VALUES (40, 1, 'a')", 40},
      {"a conflict it skips", "INSERT INTO t(k, v) VALUES (1, 'b') ON CONFLICT(k) DO NOTHING", std::nullopt},
      {"a conflict it ignores", "INSERT OR IGNORE INTO t(k, v) VALUES (1, 'c')", std::nullopt},
      {"another new row", "INSERT INTO t(k, v) VALUES (2, 'd') ON CONFLICT(k) DO NOTHING", 41},
      {"no statement", "  -- nothing\n", std::nullopt},
      {"no row selected", "INSERT INTO t(k, v) SELECT 3, 'e' WHERE 0", std::nullopt},
      {"a conflict it refuses", "INSERT INTO t(k, v) VALUES (2, 'f')", std::nullopt,
       "Storage backend error: UNIQUE constraint failed: t.k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A refused conflict is an error, unlike the skipped and ignored ones, which succeed with no
    // rowid.
    if (c.error) {
      EXPECT_EQ(failure(store.insert(c.sql)), c.error);
    } else {
      EXPECT_EQ(must(store.insert(c.sql)), c.rowid);
    }
  }
  // Only the two cases that reported a rowid left a row, and with the rowids they reported.
  EXPECT_EQ(rows_of(store, "SELECT rowid, k, v FROM t ORDER BY rowid"), (std::vector<std::string>{"40|1|a", "41|2|d"}));
}

// A batch may be empty or hold nothing but comments, and rows produced by its statements are
// dropped instead of refused as `run` does.
TEST(NativeStore, ExecRunsEachStatementUntilOneFails) {
  NativeStore store = memory_store();
  must(store.exec(""));
  must(store.exec("  -- nothing here\n"));
  must(store.exec("PRAGMA journal_mode=WAL;"));  // yields a row, which is fine
  // The first statement keeps its effect when the second fails to parse, and the third is not
  // reached. A batch is not atomic unless it brings its own transaction.
  EXPECT_EQ(failure(store.exec("CREATE TABLE a(x); CREATE TABL b(x); CREATE TABLE c(x)")),
            "Storage backend error: near \"TABL\": syntax error");
  EXPECT_EQ(rows_of(store, "SELECT name FROM sqlite_master ORDER BY name"), std::vector<std::string>{"a"});
}

// Callers see these texts word for word, so the comparison is on the whole message. All cases
// share one store and each is meant to fail, which lets the single check at the end cover them
// together.
TEST(NativeStore, ErrorsCarryTheirExactMessages) {
  NativeStore store = memory_store();
  // The row with id 1 is what the duplicate key case collides with, and NOT NULL on `s` is what
  // the null parameter breaks.
  must(store.exec("CREATE TABLE t(id INTEGER PRIMARY KEY, s TEXT NOT NULL); INSERT INTO t VALUES (1, 'a')"));
  using Call = std::function<std::string(Store&)>;
  // A lone second semicolon, as in `SELECT 1;;`, already counts as another statement, although
  // trailing spaces and comments do not.
  const std::string multiple = "Storage backend error: Multiple statements provided";
  // In the UTF-8 messages the index is where the bad sequence starts and the length is how many of
  // its bytes fit before it broke. For x'41e282' followed by 'z', the bytes e2 82 start well at
  // index 1 and 'z' breaks them, hence 2 bytes from index 1. A sequence ended by the end of the
  // text is reported as incomplete, without a length.
  struct Case {
    const char* name;
    Call call;
    std::string expected;
  } cases[] = {
      {"all with two statements", [](Store& s) { return failure(s.all("SELECT 1; SELECT 2")); }, multiple},
      {"get with two statements", [](Store& s) { return failure(s.get("SELECT 1;;")); }, multiple},
      {"run with two statements", [](Store& s) { return failure(s.run("DELETE FROM t; DELETE FROM t")); },
       multiple},
      {"run yielding a row", [](Store& s) { return failure(s.run("SELECT 1")); },
       "Storage backend error: Execute returned results - did you mean to call query?"},
      {"too few parameters", [](Store& s) { return failure(s.all("SELECT ?, ?", {1})); },
       "Storage backend error: Wrong number of parameters passed to query. Got 1, needed 2"},
      {"too many parameters counted to one more than needed",
       [](Store& s) {
         // Four values for one placeholder report "Got 2": the number is capped at one more than
         // needed, not taken from the length of the list.
         return failure(s.all("SELECT ?", {1, 2, 3, 4}));
       },
       "Storage backend error: Wrong number of parameters passed to query. Got 2, needed 1"},
      {"parameters for none", [](Store& s) { return failure(s.run("DELETE FROM t", {1})); },
       "Storage backend error: Wrong number of parameters passed to query. Got 1, needed 0"},
      {"stray byte", [](Store& s) { return failure(s.all("SELECT CAST(x'61ff62' AS TEXT)")); },
       "Storage backend error: invalid utf-8 sequence of 1 bytes from index 1"},
      {"bad third byte",
       [](Store& s) { return failure(s.get("SELECT 'ok', CAST(x'41e282' AS TEXT) || 'z'")); },
       "Storage backend error: invalid utf-8 sequence of 2 bytes from index 1"},
      {"bad fourth byte", [](Store& s) { return failure(s.all("SELECT CAST(x'f09f9341' AS TEXT)")); },
       "Storage backend error: invalid utf-8 sequence of 3 bytes from index 0"},
      {"surrogate", [](Store& s) { return failure(s.all("SELECT CAST(x'eda080' AS TEXT)")); },
       "Storage backend error: invalid utf-8 sequence of 1 bytes from index 0"},
      {"cut off at the end", [](Store& s) { return failure(s.all("SELECT CAST(x'41f09f93' AS TEXT)")); },
       "Storage backend error: incomplete utf-8 byte sequence from index 1"},
      {"text parameter that is not UTF-8",
       [](Store& s) { return failure(s.run("INSERT INTO t(s) VALUES (?)", {"ab\xc0"})); },
       "Storage backend error: invalid utf-8 sequence of 1 bytes from index 2"},
      {"syntax", [](Store& s) { return failure(s.all("SELEC 1")); },
       "Storage backend error: near \"SELEC\": syntax error"},
      {"constraint", [](Store& s) { return failure(s.run("INSERT INTO t VALUES (1, 'b')")); },
       "Storage backend error: UNIQUE constraint failed: t.id"},
      {"not null", [](Store& s) { return failure(s.run("INSERT INTO t VALUES (2, ?)", {nullptr})); },
       "Storage backend error: NOT NULL constraint failed: t.s"},
      {"missing table in a batch", [](Store& s) { return failure(s.exec("SELECT 1; SELECT * FROM nope")); },
       "Storage backend error: no such table: nope"},
  };
  // The DELETE cases would empty the table if a statement ran before its call was refused, which
  // the row check below would show.
  for (const Case& c : cases) EXPECT_EQ(c.call(store), c.expected) << c.name;
  // A failed call leaves the table as it was.
  EXPECT_EQ(rows_of(store, "SELECT id, s FROM t"), std::vector<std::string>{"1|a"});
}

TEST(NativeStore, OpenAppliesFlagsAndPragmas) {
  // Declared ahead of the stores so that it is destroyed after them, once their files are closed.
  TempDir dir;
  NativeStore file = must(NativeStore::open(dir.file("w.db")));
  // Depends on SQLite's URI filenames being enabled; otherwise the prefix and the query part would
  // be taken as part of a file name.
  NativeStore uri = must(NativeStore::open("file:" + dir.file("u.db") + "?cache=private"));
  NativeStore memory = memory_store();
  struct Case {
    Store* store;
    const char* pragma;
    std::string expected;
  } cases[] = {
      {&file, "PRAGMA journal_mode", "wal"}, {&file, "PRAGMA foreign_keys", "1"},
      {&file, "PRAGMA auto_vacuum", "2"},    {&file, "PRAGMA busy_timeout", "5000"},
      {&uri, "PRAGMA journal_mode", "wal"},  {&memory, "PRAGMA journal_mode", "memory"},
      {&memory, "PRAGMA foreign_keys", "1"}, {&memory, "PRAGMA busy_timeout", "5000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rows_of(*c.store, c.pragma), std::vector<std::string>{c.expected}) << c.pragma;
}

// SQLite by default reuses a write-ahead log without shrinking the file, so the cut checked here
// relies on a size limit being in force on the connection.
TEST(NativeStore, ALogGrownByALargeCommitIsCutBackOnceCopied) {
  TempDir dir;
  const std::string path = dir.file("w.db");
  NativeStore store = must(NativeStore::open(path));
  must(store.exec("CREATE TABLE t(b BLOB)"));
  // One transaction around all inserts keeps the log from being copied and reused in between, so
  // it has to hold the whole 40 MiB at once.
  must(store.exec("BEGIN"));
  for (int i = 0; i < 40; ++i) must(store.run("INSERT INTO t VALUES (randomblob(1048576))", {}));
  must(store.exec("COMMIT"));
  // Asks the file system anew on each call, as the size is compared before and after the last
  // insert.
  const auto log_size = [&] { return std::filesystem::file_size(path + "-wal"); };
  constexpr std::uintmax_t kLimit = 32u << 20;
  // Makes sure the log really passed 32 MiB (33554432 bytes); without that the later check would
  // prove nothing.
  ASSERT_GT(log_size(), kLimit);
  must(store.run("INSERT INTO t VALUES (1)", {}));  // the copied log starts over
  EXPECT_LE(log_size(), kLimit);
  // 40 blobs and the final small row: cutting the log back lost none of them.
  EXPECT_EQ(rows_of(store, "SELECT count(*) FROM t"), std::vector<std::string>{"41"});
}

// Both stores are open at the same time, so a shared in-memory cache would let `b` see the table
// made through `a`.
TEST(NativeStore, InMemoryDatabasesAreIndependent) {
  NativeStore a = memory_store();
  NativeStore b = memory_store();
  must(a.exec("CREATE TABLE t(x)"));
  EXPECT_EQ(failure(b.all("SELECT * FROM t")), "Storage backend error: no such table: t");
}

// Missing parent directories are not created; the open fails and its message ends with the path as
// given.
TEST(NativeStore, OpenFailureNamesThePath) {
  TempDir dir;
  const std::string path = dir.file("missing/dir/w.db");
  EXPECT_EQ(failure(NativeStore::open(path)), "Storage backend error: unable to open database file: " + path);
}

// A `std::string` can hold a NUL, but a C string ends there. Passed on as it is, this path would
// open `w.db`, a different file from the one asked for.
TEST(NativeStore, PathWithNulIsRefusedRatherThanCutShort) {
  TempDir dir;
  const std::string prefix = dir.file("w.db");
  // The NUL is appended as a counted string, because a plain literal would end at it and add
  // nothing.
  EXPECT_EQ(failure(NativeStore::open(prefix + std::string(1, '\0') + "x")),
            "Storage backend error: unable to open database file: path holds a NUL character");
  // Shows that the refusal came before anything was created under the shortened name.
  EXPECT_FALSE(std::filesystem::exists(prefix));
}

// Builds a good database, then feeds cut or foreign bytes to `open`. Each file must be refused
// with the right message and keep its bytes.
TEST(NativeStore, FileThatIsNotADatabaseIsRefusedAndLeftAlone) {
  TempDir dir;
  const std::string good = dir.file("good.db");
  {
    // The inner scope closes the store before the file is read. Closing the last connection copies
    // the log into the main file, so the bytes taken below hold the rows too.
    NativeStore store = must(NativeStore::open(good));
    must(store.exec("CREATE TABLE t(x); PRAGMA wal_checkpoint(TRUNCATE);"));
    // 200 rows of 100 random bytes are at least 20000 bytes of content, which spreads the table
    // over several 4096-byte pages.
    for (int i = 0; i < 200; ++i) must(store.run("INSERT INTO t VALUES (randomblob(100))"));
  }
  const std::string image = testing::read_bytes(good);
  // With more than two pages, both the first-page cut and the half cut really remove data.
  ASSERT_GT(image.size(), 8192u);
  // The first 15 characters match SQLite's file header, but the 16th is '?' where the format has a
  // NUL, so a check of the readable part alone would accept it.
  const std::string not_a_db = "SQLite format 3? no, a markdown file.\n\n# Title\n";
  // The half cut adds 100 bytes so that it never ends on a page boundary: an image of 24576 bytes
  // is cut at 12388, which is 100 bytes into its fourth page.
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"text", not_a_db, "Storage backend error: file is not a database"},
      {"garbage page", std::string(4096, '\x5a'), "Storage backend error: file is not a database"},
      {"cut inside the magic", image.substr(0, 10), "Storage backend error: file is not a database"},
      {"cut inside the header", image.substr(0, 60),
       "Storage backend error: database disk image is malformed"},
      {"first page only", image.substr(0, 4096), "Storage backend error: database disk image is malformed"},
      {"cut mid-page", image.substr(0, image.size() / 2 + 100),
       "Storage backend error: database disk image is malformed"},
  };
  // Switching a file to write-ahead logging rewrites bytes in its header, so the refusal has to
  // come before that. Reading the file back after the failed open shows whether it did.
  for (const Case& c : cases) {
    const std::string path = dir.file(std::string(c.name) + ".db");
    testing::write_bytes(path, c.bytes);
    EXPECT_EQ(failure(NativeStore::open(path)), c.expected) << c.name;
    EXPECT_TRUE(testing::read_bytes(path) == c.bytes) << c.name;  // no giant diff on failure
  }
}

}  // namespace
}  // namespace ostrel::store
