// The store library through its host binding, compared with the core functions it wraps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "OstrelBinding/ostrel_store.h"
#include "store/schemas.h"

namespace ostrel::binding::store {

void PrintTo(const StoreError& e, std::ostream* os) { *os << e.errorDescription(); }

namespace {

namespace fs = std::filesystem;

// A private directory removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "nuvra-storeabi-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// The StoreError a call throws, or none when it succeeds.
std::optional<StoreError> thrown(const std::function<void()>& f) {
  try {
    f();
  } catch (const StoreError& e) {
    return e;
  }
  return std::nullopt;
}

const Migration kMeta{1, {"CREATE TABLE m(key TEXT PRIMARY KEY, value TEXT)"}};

TEST(StoreBinding, WorkspaceFileTakesTheJournalTaskAndDocumentsSchemasInOrder) {
  TempDir dir;
  const std::string path = dir.file("workspace.wheel");
  const AppSchema apps[] = {AppSchema::nuvra, AppSchema::brackwheel, AppSchema::documents};
  {
    auto db = SqliteDb::open(path);
    for (AppSchema app : apps) {
      const SchemaBundle bundle = schemaBundle(app);
      db->runMigrations(bundle.migrations, bundle.metaTable);
    }
    EXPECT_EQ(db->allJson("SELECT name FROM sqlite_master WHERE name LIKE '%_meta' ORDER BY rowid", "[]"),
              R"([{"name":"nuvra_meta"},{"name":"brackwheel_meta"},{"name":"documents_meta"}])");
  }
  // A second connection reads the versions back; running the bundles again changes nothing.
  auto db = SqliteDb::open(path);
  const std::string before = db->allJson("SELECT count(*) AS n FROM sqlite_master", "[]");
  for (AppSchema app : apps) {
    const SchemaBundle bundle = schemaBundle(app);
    db->runMigrations(bundle.migrations, bundle.metaTable);
    EXPECT_EQ(db->schemaVersion(bundle.metaTable), bundle.schemaVersion);
  }
  EXPECT_EQ(db->schemaVersion("nuvra_meta"), 8u);
  EXPECT_EQ(db->schemaVersion("brackwheel_meta"), 8u);
  EXPECT_EQ(db->schemaVersion("documents_meta"), 1u);
  EXPECT_EQ(db->schemaVersion("edit_meta"), 0u);
  EXPECT_EQ(db->allJson("SELECT count(*) AS n FROM sqlite_master", "[]"), before);
  EXPECT_EQ(db->allJson("SELECT value FROM nuvra_meta WHERE key = ?", R"(["schema_version"])"),
            R"([{"value":"8"}])");
}

TEST(StoreBinding, SchemaBundlesAreTheCoresBuiltInOnes) {
  const struct {
    AppSchema app;
    ostrel::store::AppSchema core;
    const char* metaTable;
    uint32_t version;
  } cases[] = {
      {AppSchema::nuvra, ostrel::store::AppSchema::nuvra, "nuvra_meta", 8},
      {AppSchema::brackwheel, ostrel::store::AppSchema::brackwheel, "brackwheel_meta", 8},
      {AppSchema::documents, ostrel::store::AppSchema::documents, "documents_meta", 1},
      {AppSchema::edit, ostrel::store::AppSchema::edit, "edit_meta", 1},
  };
  for (const auto& c : cases) {
    const SchemaBundle bundle = schemaBundle(c.app);
    const ostrel::store::SchemaBundle core = ostrel::store::schema_bundle(c.core);
    EXPECT_EQ(bundle.metaTable, c.metaTable);
    EXPECT_EQ(bundle.schemaVersion, c.version);
    ASSERT_EQ(bundle.migrations.size(), core.migrations.size()) << c.metaTable;
    for (std::size_t i = 0; i < core.migrations.size(); ++i) {
      EXPECT_EQ(bundle.migrations[i].version, core.migrations[i].version);
      EXPECT_EQ(bundle.migrations[i].statements, core.migrations[i].statements);
    }
  }
}

TEST(StoreBinding, RowsAndParametersCrossAsJson) {
  auto db = SqliteDb::openInMemory();
  EXPECT_EQ(db->allJson("CREATE TABLE t(i INTEGER, r REAL, s TEXT, b BLOB)", "[]"), "[]");
  EXPECT_EQ(db->allJson("INSERT INTO t VALUES (?, ?, ?, ?)", R"([-9223372036854775808, 2, "caf\u00e9\n\"", null])"),
            "[]");
  EXPECT_EQ(db->allJson("INSERT INTO t VALUES (?, ?, ?, x'00ff')", "[9223372036854775807,\n 0.1, \"\"]"),
            "[]");
  EXPECT_EQ(db->allJson("SELECT * FROM t ORDER BY rowid", " [ ] "),
            R"([{"b":null,"i":-9223372036854775808,"r":2.0,"s":"café\n\""},)"
            R"({"b":[0,255],"i":9223372036854775807,"r":0.1,"s":""}])");

  const struct {
    const char* sql;
    const char* params;
    const char* rows;
  } cases[] = {
      {"SELECT 1 AS b, 'x' AS a", "[]", R"([{"a":"x","b":1}])"},
      {"SELECT typeof(?) AS a, typeof(?) AS b, typeof(?) AS c, typeof(?) AS d, typeof(?) AS e, typeof(?) AS f",
       R"([null, "s", 5, 2.5, 18446744073709551615, -0])",
       R"([{"a":"null","b":"text","c":"integer","d":"real","e":"real","f":"integer"}])"},
      {"SELECT ? AS a, ? AS b, ? AS c, ? AS d, ? AS e, ? AS f, ? AS g",
       "[18446744073709551615, 1e-7, 0.00001, 1e15, 1e16, -0.0, 123456.5]",
       R"([{"a":1.8446744073709552e19,"b":1e-7,"c":0.00001,"d":1000000000000000.0,"e":1e16,"f":-0.0,"g":123456.5}])"},
      {"SELECT 9e999 AS inf, -9e999 AS ninf, -1.5e300 AS big", "[]", R"([{"big":-1.5e300,"inf":null,"ninf":null}])"},
      {"SELECT 1 AS x, 2 AS x, 'Z' AS \"Z\", 'é' AS \"é\", char(1, 9) AS \"_\"", "[]",
       R"([{"Z":"Z","_":"\u0001\t","x":2,"é":"é"}])"},
      {"VALUES (1), (2)", "[]", R"([{"column1":1},{"column1":2}])"},
      {"SELECT 1 WHERE 0", "[]", "[]"},
  };
  for (const auto& c : cases) EXPECT_EQ(db->allJson(c.sql, c.params), c.rows) << c.sql;
}

TEST(StoreBinding, StoreErrorsReachTheHostWithTheirTexts) {
  TempDir dir;
  auto db = SqliteDb::openInMemory();
  db->runMigrations({kMeta}, "m");
  db->allJson("UPDATE m SET value = '7' WHERE key = 'schema_version'", "[]");
  db->allJson("CREATE TABLE bare(key TEXT PRIMARY KEY, value TEXT)", "[]");
  std::string deep(200, '[');
  deep += std::string(200, ']');

  const struct {
    const char* name;
    std::function<void()> call;
    StoreError error;
  } cases[] = {
      {"newer file", [&] { db->runMigrations({kMeta}, "m"); }, StoreError::schemaNewerThanApp(7, 1)},
      {"no version row", [&] { db->schemaVersion("bare"); },
       StoreError::corruptSchema("bare table exists without schema_version row")},
      {"gap in the list", [&] { db->runMigrations({kMeta, {3, {}}}, "m"); },
       StoreError::invalidMigrationList("Migration list has a gap or duplicate at version 2 (got 3)")},
      {"bad meta table name", [&] { db->schemaVersion("1-bad"); }, StoreError::invalidIdentifier("1-bad")},
      {"sql error", [&] { db->allJson("SELECT * FROM missing", "[]"); }, StoreError::backend("no such table: missing")},
      {"boolean parameter", [&] { db->allJson("SELECT ?", "[true]"); },
       StoreError::backend("unsupported param value: true")},
      {"first unsupported decides", [&] { db->allJson("SELECT ?, ?, ?", R"([1, [1,2], {"k":false}])"); },
       StoreError::backend("unsupported param value: [1,2]")},
      {"object for an array", [&] { db->allJson("SELECT 1", "\n {}"); },
       StoreError::backend("bad params: expected an array at line 2, column 2")},
      {"not json", [&] { db->allJson("SELECT 1", "[1,"); },
       StoreError::backend("bad params: parse error at line 1, column 4: syntax error while parsing value - "
                           "unexpected end of input; expected '[', '{', or a literal")},
      {"too deep", [&] { db->allJson("SELECT ?", deep); },
       StoreError::backend("bad params: nesting too deep at line 1, column 129")},
      {"open failure", [&] { SqliteDb::open(dir.file("missing/w.db")); },
       StoreError::backend("unable to open database file: " + dir.file("missing/w.db"))},
      {"run and close failure", [&] { openAndRunMigrations(dir.file("w.db"), {kMeta}, "bad name"); },
       StoreError::invalidIdentifier("bad name")},
  };
  for (const auto& c : cases) EXPECT_EQ(thrown(c.call), c.error) << c.name;

  EXPECT_STREQ(StoreError::schemaNewerThanApp(7, 6).what(),
               "OstrelBinding.StoreError.SchemaNewerThanApp(fileVersion: 7, appVersion: 6)");
  EXPECT_EQ(StoreError::backend("bad \"q\"\n").errorDescription(),
            R"(OstrelBinding.StoreError.Backend(text: "bad \"q\"\n"))");
  EXPECT_EQ(StoreError::invalidIdentifier("x").errorDescription(),
            R"(OstrelBinding.StoreError.InvalidIdentifier(text: "x"))");
  // The object stays usable after errors.
  EXPECT_EQ(db->schemaVersion("m"), 7u);
}

TEST(StoreBinding, ParametersAreReadBeforeTheQuery) {
  auto db = SqliteDb::openInMemory();
  // The SQL is broken too, but the parameters are refused first.
  EXPECT_EQ(thrown([&] { db->allJson("NOT SQL", "[true]"); }), StoreError::backend("unsupported param value: true"));
}

TEST(StoreBinding, WireEncodingsAreTheDocumentedOnes) {
  Writer w;
  w.put<abi::store::Migration>(Migration{1, {"x"}});
  w.put<abi::store::AppSchema>(AppSchema::brackwheel);
  EXPECT_EQ(w.bytes(), (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 'x', 0, 0, 0, 2}));

  const uint8_t newer[] = {0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 6};
  Reader r(newer, sizeof newer);
  EXPECT_EQ(r.get<abi::store::StoreError>(), StoreError::schemaNewerThanApp(7, 6));
  EXPECT_EQ(r.remaining(), 0u);

  const uint8_t someV[] = {1, 0, 0, 0, 1, 'v'}, none[] = {0};
  Reader some(someV, sizeof someV), absent(none, sizeof none);
  EXPECT_EQ(some.get<abi::Optional<abi::String>>(), std::optional<std::string>("v"));
  EXPECT_EQ(absent.get<abi::Optional<abi::String>>(), std::nullopt);

  for (const uint8_t index : {0, 6}) {
    const uint8_t bad[] = {0, 0, 0, index, 0, 0, 0, 0};
    Reader e(bad, sizeof bad);
    try {
      e.get<abi::store::StoreError>();
      ADD_FAILURE() << "case " << int(index);
    } catch (const BindingInternalError& x) {
      EXPECT_EQ(x.kind(), BindingInternalError::Kind::unexpectedEnumCase);
    }
  }
}

TEST(StoreBinding, EqualityAndHashingFollowTheFields) {
  StoreError stray = StoreError::backend("m");
  stray.fileVersion = 3;  // not a field of Backend
  const std::unordered_set<StoreError> errors{StoreError::backend("m"), stray, StoreError::corruptSchema("m"),
                                              StoreError::schemaNewerThanApp(2, 1),
                                              StoreError::schemaNewerThanApp(2, 1)};
  EXPECT_EQ(errors.size(), 3u);
  const std::unordered_set<RecentDoc> docs{{"a", "A", 1, {1}}, {"a", "A", 1, {1}}, {"a", "A", 1, {2}}};
  EXPECT_EQ(docs.size(), 2u);
  const std::unordered_set<SchemaBundle> bundles{schemaBundle(AppSchema::nuvra), schemaBundle(AppSchema::nuvra),
                                                 schemaBundle(AppSchema::edit)};
  EXPECT_EQ(bundles.size(), 2u);
}

TEST(StoreBinding, EditDbKeepsSettingsAndRecents) {
  TempDir dir;
  const std::string path = dir.file("edit.db");
  {
    auto edit = EditDb::open(path);
    EXPECT_EQ(edit->getSetting("theme"), std::nullopt);
    edit->setSetting("theme", "dark");
    edit->setSetting("theme", "light");
    edit->touchRecent({"a", "Alpha", 10, {0, 1, 255}});
    edit->touchRecent({"b", "Beta", 20, {}});
    edit->touchRecent({"a", "Alpha 2", 30, {7}});
  }
  auto edit = EditDb::open(path);
  EXPECT_EQ(edit->getSetting("theme"), std::optional<std::string>("light"));
  EXPECT_EQ(edit->listRecents(10), (std::vector<RecentDoc>{{"a", "Alpha 2", 30, {7}}, {"b", "Beta", 20, {}}}));
  EXPECT_EQ(edit->listRecents(1).size(), 1u);
  edit->removeRecent("a");
  edit->removeRecent("never there");
  EXPECT_EQ(edit->listRecents(10), (std::vector<RecentDoc>{{"b", "Beta", 20, {}}}));
  EXPECT_EQ(SqliteDb::open(path)->schemaVersion("edit_meta"), 1u);
}

TEST(StoreBinding, EditDbRefusesANewerFileAndOpenAndRunMigrationsCloses) {
  TempDir dir;
  const std::string path = dir.file("edit.db");
  openAndRunMigrations(path, schemaBundle(AppSchema::edit).migrations, "edit_meta");
  SqliteDb::open(path)->allJson("UPDATE edit_meta SET value = '2' WHERE key = 'schema_version'", "[]");
  std::shared_ptr<EditDb> edit;
  EXPECT_EQ(thrown([&] { edit = EditDb::open(path); }), StoreError::schemaNewerThanApp(2, 1));
  EXPECT_EQ(edit, nullptr);
  // Every connection is closed again: the last close removes the write-ahead log.
  EXPECT_FALSE(fs::exists(path + "-wal"));
}

TEST(StoreBinding, ReleasingTheLastReferenceClosesTheConnection) {
  TempDir dir;
  const std::string path = dir.file("w.db");
  auto db = SqliteDb::open(path);
  db->allJson("CREATE TABLE t(x)", "[]");
  EXPECT_TRUE(fs::exists(path + "-wal"));
  db.reset();
  EXPECT_FALSE(fs::exists(path + "-wal"));

  SqliteDb none{SqliteDb::NoHandle{}};
  EXPECT_EQ(none.handle(), 0u);
  try {
    none.schemaVersion("m");
    ADD_FAILURE() << "a call on no handle went through";
  } catch (const BindingInternalError& e) {
    EXPECT_EQ(e.kind(), BindingInternalError::Kind::unexpectedStaleHandle);
  }
}

TEST(StoreBinding, CallsFromSeveralThreadsAreSerialised) {
  auto db = SqliteDb::openInMemory();
  db->allJson("CREATE TABLE t(n INTEGER)", "[]");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&db, t] {
      for (int i = 0; i < 50; ++i) db->allJson("INSERT INTO t VALUES (?)", "[" + std::to_string(t * 100 + i) + "]");
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(db->allJson("SELECT count(DISTINCT n) AS n FROM t", "[]"), R"([{"n":200}])");
}

TEST(StoreBinding, InvalidUtf8ArgumentIsACorePanicNamingTheArgument) {
  auto db = SqliteDb::openInMemory();
  const std::string bad = "\xFF";
  const struct {
    std::function<void()> call;
    const char* arg;
  } cases[] = {
      {[&] { SqliteDb::open(bad); }, "path"},
      {[&] { EditDb::open(bad); }, "path"},
      {[&] { db->allJson(bad, "[]"); }, "sql"},
      {[&] { db->allJson("SELECT 1", bad); }, "params_json"},
      {[&] { db->schemaVersion(bad); }, "meta_table"},
      {[&] { db->runMigrations({}, bad); }, "meta_table"},
      {[&] { openAndRunMigrations(bad, {}, "m"); }, "path"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.arg;
    } catch (const BindingInternalError& e) {
      EXPECT_EQ(e.kind(), BindingInternalError::Kind::corePanic);
      EXPECT_EQ(std::string(e.what()),
                "Failed to convert arg '" + std::string(c.arg) + "':\ninvalid UTF-8 sequence at byte index 0");
    }
  }
}

TEST(StoreBindingDeathTest, SchemaBundleOutsideTheEnumStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(schemaBundle(static_cast<AppSchema>(4)),
               "Failed to convert arg 'app':\nInvalid AppSchema enum value: 5");
}

TEST(StoreBinding, InterfaceCheckPasses) {
  ensureStoreInitialized();
  EXPECT_EQ(initializationResult(bindingOf<abi::store::Library>()), 0);
}

}  // namespace
}  // namespace ostrel::binding::store
