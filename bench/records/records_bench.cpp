// Creating 10,000 journal entries through the records service against writing the same
// rows, tag rows and full-text rows with hand-written SQL on a raw connection; and
// applying a year of day-file plans (365 days of 10 new entries) to an empty database, on a
// connection without schema triggers as the records facade opens it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "markdown/dayfile.h"
#include "markdown/derive.h"
#include "markdown/reconcile.h"
#include "markdown/rev.h"
#include "records/records_service.h"
#include "store/native_store.h"
#include "store/schemas.h"

namespace {

using namespace ostrel;

// Times three ways of filling a journal database and reports items per second for each. Ids,
// bodies and tags are computed from an entry's index, so the service run and the raw SQL run store
// the same texts under the same ids. Every iteration stops the clock, has the shared directory
// object delete and migrate a database file, opens a new connection on it, and only then starts
// the clock. Input such as bodies, revisions and day plans is built ahead of the timed loops. A
// failed check throws, so a run that did not do its work yields no figure.
constexpr int kEntries = 10'000;
constexpr int kDays = 365;
constexpr int kPerDay = 10;
constexpr int64_t kStartMs = 1'704'067'200'000;  // 2024-01-01T00:00:00Z
constexpr int64_t kDayMs = 86'400'000;

void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

// A database file in a fresh directory, removed at exit.
class BenchDir {
 public:
  BenchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nuvra-records-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
    // buffer, and dir_ may be set only after it has succeeded.
    check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    dir_ = pattern;
  }
  ~BenchDir() { std::filesystem::remove_all(dir_); }
  // A fresh, migrated workspace file.
  std::string fresh(const std::string& name) {
    const std::string path = (dir_ / name).string();
    // SQLite keeps its write-ahead log and shared memory in files beside the database. They go
    // together with it, so that a new file never meets a log left by the previous iteration.
    // Removing a path that does not exist is not an error here.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    auto db = store::NativeStore::open(path);
    check(db.ok(), "open");
    for (auto app : {store::AppSchema::nuvra, store::AppSchema::brackwheel, store::AppSchema::documents}) {
      const store::SchemaBundle bundle = store::schema_bundle(app);
      check(store::run_migrations(*db, bundle.migrations, bundle.meta_table).ok(), "migrate");
    }
    return path;
  }

 private:
  std::filesystem::path dir_;
};

// Built on first use and destroyed at normal program exit. The benchmarks share the directory, so
// each one passes fresh() a file name of its own.
BenchDir& dir() {
  static BenchDir d;
  return d;
}

// The values fill RecordTable by position, so their order must follow its fields. The table names
// are the ones BM_CreateRawSql writes to, which keeps the two sides comparable.
records::RecordTable journal_table() {
  return {"documents", "document_tags", "document_id", 200000, "log", "documents_fts", "revisions"};
}

// About 300 characters with two hashtags.
std::string body_of(int i) {
  static const char* const kTags[] = {"#work", "#home", "#walk", "#idea", "#reading", "#garden", "#train"};
  // The second index is the first plus 1 to 6, modulo 7, so an entry's two tags always differ. For
  // i = 13 the first is 13 % 7 = 6, "#train", and the second is (13 + 1 + 1) % 7 = 1, "#home".
  std::string body = "Entry " + std::to_string(i) + ": a quiet morning with coffee by the river, then a long call " +
                     kTags[i % 7] + " about the draft. Lunch in the garden, notes on the idea and a walk before " +
                     "the train home. Read a chapter in the evening " + kTags[(i + 1 + (i / 7) % 6) % 7] +
                     " and wrote down three things worth keeping for tomorrow's plan and the week ahead, too.";
  return body;
}

// Gives a fixed id for each index: 24 characters of prefix and 12 digits, 36 in all plus the
// terminator, within the 40 of the buffer. Since ids repeat from one iteration to the next, each
// iteration needs an empty database.
std::string id_of(int i) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "00000000-0000-4000-8000-%012d", i);
  return buf;
}

// Holds what the raw statements bind. The statements point into these strings without copying
// them, so the entries must stay alive and unchanged while they run.
struct Prepared {
  std::string id, body, title, tags_joined, rev;
  std::vector<std::string> tags;
  int64_t at = 0;
};

std::vector<Prepared> prepare_entries() {
  std::vector<Prepared> out;
  for (int i = 0; i < kEntries; ++i) {
    Prepared p;
    p.id = id_of(i);
    p.body = body_of(i);
    p.title = markdown::extract_title(p.body).value_or("");
    p.tags = markdown::extract_hashtags(p.body);
    // Needs at least two tags from the extraction, which is why body_of writes two different ones
    // into every body.
    p.tags_joined = p.tags[0] + " " + p.tags[1];
    // One entry a minute. The product is computed as int, and the largest, 9,999 * 60,000 =
    // 599,940,000, still fits.
    p.at = kStartMs + i * 60'000;
    // The revision is computed from the id, the creation time as ISO text and the body, so those
    // three must be set first.
    p.rev = *markdown::compute_rev({p.id, *records::epoch_ms_to_iso(p.at), p.body});
    out.push_back(std::move(p));
  }
  return out;
}

// Arguments: journal (0 the root journal, 1 journal "j1"); batch (1 all entries in one
// outer transaction, 0 each entry committed on its own, as the application writes them).
std::optional<std::string> journal_arg(const benchmark::State& state) {
  return state.range(0) ? std::optional<std::string>("j1") : std::nullopt;
}

void BM_CreateService(benchmark::State& state) {
  const std::optional<std::string> journal = journal_arg(state);
  const bool batch = state.range(1) != 0;
  std::vector<std::string> bodies;
  for (int i = 0; i < kEntries; ++i) bodies.push_back(body_of(i));
  for (auto _ : state) {
    state.PauseTiming();
    auto db = store::NativeStore::open(dir().fresh("service.wheel"));
    check(db.ok(), "open");
    auto service = records::RecordsService::make(*db, "DEV-1", journal_table());
    check(service.ok(), "service");
    state.ResumeTiming();
    // Has the signature that transaction() calls, so one lambda serves both modes. The store
    // parameter goes unused because the service was made on the same db.
    auto create_all = [&](store::Store&) -> store::StoreStatus {
      for (int i = 0; i < kEntries; ++i) {
        const int64_t at = kStartMs + i * 60'000;
        auto created = service->create_with_journal(bodies[i], id_of(i), at, at, journal);
        if (!created) return err(store::StoreError::backend(created.error().message()));
      }
      return {};
    };
    auto done = batch ? db->transaction(create_all) : create_all(*db);
    // The message argument is evaluated on success too, so error() is reached only after ok() has
    // been tested.
    check(done.ok(), done.ok() ? "" : done.error().message());
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

// Has no destructor: the statements belong to one connection, and BM_CreateRawSql prepares and
// finalizes them in each iteration while the clock is stopped.
struct RawStatements {
  sqlite3_stmt* document = nullptr;
  sqlite3_stmt* revision = nullptr;
  sqlite3_stmt* tag = nullptr;
  sqlite3_stmt* fts_delete = nullptr;
  sqlite3_stmt* fts_insert = nullptr;
};

// SQLITE_STATIC makes SQLite keep the pointer instead of copying, so v must outlive the step that
// reads it. Never pass a temporary.
void bind_text(sqlite3_stmt* s, int i, const std::string& v) {
  sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
}

// For statements that return no rows, which finish with SQLITE_DONE at the first step. The reset
// is needed before new values can be bound; it keeps the old bindings, so callers bind every
// parameter again for each row.
void step(sqlite3_stmt* s) {
  check(sqlite3_step(s) == SQLITE_DONE, "step");
  sqlite3_reset(s);
}

void BM_CreateRawSql(benchmark::State& state) {
  const std::optional<std::string> journal = journal_arg(state);
  const bool batch = state.range(1) != 0;
  const std::vector<Prepared> entries = prepare_entries();
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE the open fails unless the file exists, so it depends on fresh()
    // having made and migrated it.
    check(sqlite3_open_v2(dir().fresh("raw.wheel").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                          nullptr) == SQLITE_OK,
          "open raw");
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;", nullptr, nullptr, nullptr) == SQLITE_OK,
          "pragmas");
    RawStatements s;
    auto prepare = [&](const char* sql, sqlite3_stmt** out) {
      check(sqlite3_prepare_v2(db, sql, -1, out, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
    };
    prepare("INSERT INTO documents (id, body, title, created_at, updated_at, deleted_at, device_id, lamport, rev, base, "
            "journal_id) VALUES (?, ?, ?, ?, ?, NULL, ?, ?, ?, NULL, ?)",
            &s.document);
    prepare("INSERT INTO revisions (rev, document_id, parent_rev, body, created_at, recorded_at, device_id, lamport, "
            "origin) VALUES (?, ?, NULL, ?, ?, ?, ?, ?, 'app')",
            &s.revision);
    prepare("INSERT INTO document_tags (document_id, tag) VALUES (?, ?)", &s.tag);
    prepare("DELETE FROM documents_fts WHERE rowid = ?", &s.fts_delete);
    prepare("INSERT INTO documents_fts (rowid, title, hashtags, body) VALUES (?, ?, ?, ?)", &s.fts_insert);
    state.ResumeTiming();

    auto exec = [&](const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql); };
    // With batch there is one commit for all 10,000 entries, otherwise 10,000 commits. Either way
    // an entry's document, revision, tags and full-text row are committed together.
    if (batch) exec("BEGIN");
    for (const Prepared& e : entries) {
      if (!batch) exec("BEGIN");
      bind_text(s.document, 1, e.id);
      bind_text(s.document, 2, e.body);
      // The title column is bound as NULL for every entry; e.title goes only into the full-text
      // row below.
      sqlite3_bind_null(s.document, 3);
      sqlite3_bind_int64(s.document, 4, e.at);
      sqlite3_bind_int64(s.document, 5, e.at);
      sqlite3_bind_text(s.document, 6, "DEV-1", -1, SQLITE_STATIC);
      sqlite3_bind_int64(s.document, 7, e.at);
      bind_text(s.document, 8, e.rev);
      if (journal) bind_text(s.document, 9, *journal); else sqlite3_bind_null(s.document, 9);
      step(s.document);
      // Later inserts on this connection can replace this value, so it is read straight after the
      // document row. The full-text row is keyed by it.
      const sqlite3_int64 rowid = sqlite3_last_insert_rowid(db);

      bind_text(s.revision, 1, e.rev);
      bind_text(s.revision, 2, e.id);
      bind_text(s.revision, 3, e.body);
      sqlite3_bind_int64(s.revision, 4, e.at);
      sqlite3_bind_int64(s.revision, 5, e.at);
      sqlite3_bind_text(s.revision, 6, "DEV-1", -1, SQLITE_STATIC);
      sqlite3_bind_int64(s.revision, 7, e.at);
      step(s.revision);

      for (const std::string& tag : e.tags) {
        bind_text(s.tag, 1, e.id);
        bind_text(s.tag, 2, tag);
        step(s.tag);
      }
      // The insert trigger wrote the full-text row without hashtags.
      sqlite3_bind_int64(s.fts_delete, 1, rowid);
      step(s.fts_delete);
      // Reuses the rowid just deleted, so the full-text row still pairs with its document and now
      // carries the hashtags.
      sqlite3_bind_int64(s.fts_insert, 1, rowid);
      bind_text(s.fts_insert, 2, e.title);
      bind_text(s.fts_insert, 3, e.tags_joined);
      bind_text(s.fts_insert, 4, e.body);
      step(s.fts_insert);
      if (!batch) exec("COMMIT");
    }
    if (batch) exec("COMMIT");

    state.PauseTiming();
    // Statements must be finalized first, because sqlite3_close refuses to close a connection that
    // still has any.
    for (sqlite3_stmt* stmt : {s.document, s.revision, s.tag, s.fts_delete, s.fts_insert}) sqlite3_finalize(stmt);
    sqlite3_close(db);
    // The clock must be running when the iteration ends, since the next one begins by pausing it.
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

// The plan of each day file of a year whose entries the database has never seen.
std::vector<std::vector<markdown::ReconcileItem>> year_of_plans() {
  std::vector<std::vector<markdown::ReconcileItem>> plans;
  for (int day = 0; day < kDays; ++day) {
    markdown::SerializeDayFileInput file;
    file.generated_at = "2025-01-01T00:00:00Z";
    const int64_t day_ms = kStartMs + day * kDayMs;
    file.date = records::epoch_ms_to_iso(day_ms)->substr(0, 10);
    for (int k = 0; k < kPerDay; ++k) {
      // Numbers entries across the whole year, so no id occurs twice: day 2, k = 3 gives 23, and
      // the last is 364 * 10 + 9 = 3,649.
      const int i = day * kPerDay + k;
      markdown::ArchiveBlock block;
      block.id = id_of(i);
      // One entry an hour from 00:00 to 09:00 UTC, so all ten stay within the date of their file.
      block.created_at = *records::epoch_ms_to_iso(day_ms + k * 3'600'000);
      block.updated_at = block.created_at;
      block.body = body_of(i);
      block.rev = *markdown::compute_rev({block.id, block.created_at, block.body});
      block.tags = markdown::extract_hashtags(block.body);
      file.blocks.push_back(std::move(block));
    }
    // The file is written to text and parsed back, so the plan comes from parsed input. With
    // nothing on the database side, each of the ten blocks must yield one item.
    auto plan = markdown::reconcile_day({}, markdown::parse_day_file(markdown::serialize_day_file(file)));
    check(plan.ok() && plan->size() == kPerDay, "plan");
    plans.push_back(std::move(*plan));
  }
  return plans;
}

void BM_ApplyYearOfPlans(benchmark::State& state) {
  const auto plans = year_of_plans();
  for (auto _ : state) {
    state.PauseTiming();
    auto db = store::NativeStore::open(dir().fresh("apply.wheel"));
    // As on the records facade's connection, which a first read goes through.
    check(db.ok() && db->set_schema_triggers(false).ok(), "open");
    auto service = records::RecordsService::make(*db, "DEV-1", journal_table());
    check(service.ok(), "service");
    state.ResumeTiming();
    // Carried from day to day, so each plan starts after the values used before it. If the first
    // day consumed 10, the second would start at 11.
    int64_t lamport = 1;
    for (int day = 0; day < kDays; ++day) {
      // The time passed is the midnight after the file's date, later than any entry in it: for day
      // 0, 2024-01-02T00:00:00Z.
      auto applied = service->apply_reconcile(plans[day], kStartMs + (day + 1) * kDayMs, lamport, std::nullopt);
      check(applied.ok() && applied->created == kPerDay, "apply");
      lamport += applied->lamports_consumed;
    }
  }
  state.SetItemsProcessed(state.iterations() * kDays * kPerDay);
}

// Committing each entry waits for the disk, so those runs are long and are timed once.
BENCHMARK(BM_CreateService)->ArgsProduct({{0, 1}, {1}})->ArgNames({"journal", "batch"})
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// Expands to the argument pairs (0, 1) and (1, 1), the same as for the service, so results compare
// pair by pair. Wall time is used because waiting for the disk does not count as CPU time.
BENCHMARK(BM_CreateRawSql)->ArgsProduct({{0, 1}, {1}})->ArgNames({"journal", "batch"})
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CreateService)->ArgsProduct({{0, 1}, {0}})->ArgNames({"journal", "batch"})
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CreateRawSql)->ArgsProduct({{0, 1}, {0}})->ArgNames({"journal", "batch"})
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ApplyYearOfPlans)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

// Stands outside the unnamed namespace because it defines main, which must be global.
BENCHMARK_MAIN();
