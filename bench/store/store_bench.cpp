// 100,000 inserts in one transaction and reading them back: through Store
// against raw prepared sqlite3 statements on a connection set up the same way. The reads
// of both run interleaved in one benchmark.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/native_store.h"

namespace {

using ostrel::store::NativeStore;
using ostrel::store::Row;
using ostrel::store::SqlValue;
using ostrel::store::Store;
using ostrel::store::StoreStatus;

// The insert loops, the row check in the reads and the item counts all use this figure, so
// changing it keeps them in step.
constexpr int kRows = 100'000;
// Dropping first lets the same file be filled again: ids start from 0 on every pass and would
// otherwise collide with the primary keys already there.
constexpr const char* kCreate =
    "DROP TABLE IF EXISTS t; CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, score REAL, n INTEGER)";
constexpr const char* kInsert = "INSERT INTO t(id, name, score, n) VALUES (?, ?, ?, ?)";
constexpr const char* kSelect = "SELECT id, name, score, n FROM t";

std::string name_of(int i) { return "entry-" + std::to_string(i); }

// A database file in a fresh directory, removed at exit.
class BenchFile {
 public:
  BenchFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nuvra-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a mutable
    // string and is copied into dir_ only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
  }
  ~BenchFile() { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

BenchFile& files() {
  static BenchFile f;
  return f;
}

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

NativeStore open_store(const char* name) {
  auto r = NativeStore::open(files().path(name));
  check(r.ok(), "open store");
  return std::move(r).value();
}

sqlite3* open_raw(const char* name) {
  sqlite3* db = nullptr;
  check(
      sqlite3_open_v2(files().path(name).c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK,
      "open raw");
  // auto_vacuum takes effect only while the database has no tables, so it is set here, before
  // kCreate runs on the new file.
  check(sqlite3_exec(db, "PRAGMA auto_vacuum=INCREMENTAL; PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;",
                     nullptr, nullptr, nullptr) == SQLITE_OK,
        "raw pragmas");
  return db;
}

// Stops at the first row that fails and hands its status to the transaction; an empty status means
// success. Row 100, for example, is "entry-100" with score 50.0 and n = 100 % 97 = 3.
StoreStatus insert_all(Store& store) {
  return store.transaction([](Store& tx) -> StoreStatus {
    for (int i = 0; i < kRows; ++i) {
      StoreStatus ok = tx.run(kInsert, {i, name_of(i), i * 0.5, i % 97});
      if (!ok) return ok;
    }
    return {};
  });
}

// Writes the same values as insert_all, but prepares the statement once and rebinds it for each
// row. BEGIN and COMMIT are inside, so the caller's timing includes the commit.
void insert_all_raw(sqlite3* db) {
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK, "begin");
  sqlite3_stmt* stmt = nullptr;
  check(sqlite3_prepare_v2(db, kInsert, -1, &stmt, nullptr) == SQLITE_OK, "prepare");
  for (int i = 0; i < kRows; ++i) {
    const std::string name = name_of(i);
    sqlite3_bind_int64(stmt, 1, i);
    // SQLITE_TRANSIENT makes SQLite copy the text during the bind, as name is destroyed at the end
    // of each turn.
    sqlite3_bind_text(stmt, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(stmt, 3, i * 0.5);
    sqlite3_bind_int64(stmt, 4, i % 97);
    check(sqlite3_step(stmt) == SQLITE_DONE, "step");
    // A stepped statement must be reset before it accepts new bindings, so without this the next
    // row could not be bound.
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
}

void BM_InsertStore(benchmark::State& state) {
  NativeStore store = open_store("store-insert.db");
  for (auto _ : state) {
    // Dropping and recreating the table stays off the clock, leaving only the transaction to be
    // measured.
    state.PauseTiming();
    check(store.exec(kCreate).ok(), "create");
    state.ResumeTiming();
    check(insert_all(store).ok(), "insert");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertRaw(benchmark::State& state) {
  sqlite3* db = open_raw("raw-insert.db");
  for (auto _ : state) {
    state.PauseTiming();
    check(sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr) == SQLITE_OK, "create");
    state.ResumeTiming();
    insert_all_raw(db);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  sqlite3_close(db);
}

struct RawRow {
  std::int64_t id;
  std::string name;
  double score;
  std::int64_t n;
};

std::size_t read_store(Store& store) {
  auto rows = store.all(kSelect);
  check(rows.ok(), "all");
  // back() needs at least one row, which holds because BM_Read fills the table before any read.
  benchmark::DoNotOptimize(rows->back());
  return rows->size();
}

std::size_t read_raw(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  check(sqlite3_prepare_v2(db, kSelect, -1, &stmt, nullptr) == SQLITE_OK, "prepare");
  std::vector<RawRow> rows;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    // SQLite's pointer is valid only until the next step, so the row takes its own copy of the
    // text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    rows.push_back({sqlite3_column_int64(stmt, 0),
                    std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1))),
                    sqlite3_column_double(stmt, 2), sqlite3_column_int64(stmt, 3)});
  }
  sqlite3_finalize(stmt);
  benchmark::DoNotOptimize(rows.back());
  return rows.size();
}

// Sorts its own copy, leaving the caller's order alone. An even count gives the upper of the two
// middle values: 1, 2, 3, 4 yields 3; no values yield 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Both reads, each from its own file, take turns within every iteration, the first place
// alternating, so that both meet the same load of a shared machine; each side's rows are freed
// inside its own timing. The counters give each side's median and the ratio.
void BM_Read(benchmark::State& state) {
  NativeStore store = open_store("store-read.db");
  check(store.exec(kCreate).ok() && insert_all(store).ok(), "fill");
  sqlite3* db = open_raw("raw-read.db");
  check(sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr) == SQLITE_OK, "create");
  insert_all_raw(db);
  std::vector<double> store_ms, raw_ms;
  auto timed = [](auto&& read, std::vector<double>& into) {
    const auto start = std::chrono::steady_clock::now();
    // The row count is checked on every pass, so a short read ends the run instead of passing for
    // a fast one.
    check(read() == kRows, "read");
    into.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  };
  bool store_first = true;
  for (auto _ : state) {
    if (store_first) {
      timed([&] { return read_store(store); }, store_ms);
      timed([&] { return read_raw(db); }, raw_ms);
    } else {
      timed([&] { return read_raw(db); }, raw_ms);
      timed([&] { return read_store(store); }, store_ms);
    }
    store_first = !store_first;
  }
  sqlite3_close(db);
  const double s = median(store_ms), r = median(raw_ms);
  state.counters["store_ms"] = s;
  state.counters["raw_ms"] = r;
  // Above 1 the store is the slower side: 30 ms against 20 ms gives 1.5.
  state.counters["store/raw"] = s / r;
  // Each iteration reads the rows once per side, hence the 2; the library's own time likewise
  // covers both reads together.
  state.SetItemsProcessed(state.iterations() * 2 * kRows);
}

// With a minimum time the library may call the function again with more iterations, so its setup
// can meet a file that an earlier call already filled.
BENCHMARK(BM_InsertStore)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_InsertRaw)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
