// createInJournal of 10,000 entries and list of 10,000 entries through the host binding of
// the records facade, against the same calls on the records service directly, with the
// schema's triggers off on every side. The sides take turns within each iteration, so that
// all meet the same load of a shared machine, and the counters give each side's median and
// the ratios. The facade side (the core facade
// called in process, JSON included) shows how much of the difference is the boundary
// itself. Databases live in /dev/shm when it exists, so that disk flushes do not drown
// the difference.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "OstrelBinding/ostrel_records.h"
#include "records/facades.h"
#include "records/records_service.h"
#include "store/native_store.h"
#include "store/schemas.h"

namespace {

using namespace ostrel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kEntries = 10'000;
constexpr int64_t kStartMs = 1'704'067'200'000;  // 2024-01-01T00:00:00Z

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string body(int i) {
  return "# Entry " + std::to_string(i) + "\nA line of text about the day, with a #tag and some more words to it.";
}

std::string id(int i) { return "e" + std::to_string(i); }

class BenchDir {
 public:
  BenchDir() {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "nuvra-facades-XXXXXX").string();
    check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    dir_ = pattern;
  }
  ~BenchDir() { fs::remove_all(dir_); }
  // A fresh workspace file with the journal schema.
  std::string fresh(const std::string& name) const {
    const std::string path = (dir_ / name).string();
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
    auto db = store::NativeStore::open(path);
    check(db.ok(), "open");
    const store::SchemaBundle bundle = store::schema_bundle(store::AppSchema::nuvra);
    check(store::run_migrations(*db, bundle.migrations, bundle.meta_table).ok(), "migrate");
    return path;
  }

 private:
  fs::path dir_;
};

const records::RecordTable kTable{"documents", "document_tags", "document_id", 200000,
                                  "log",       "documents_fts", "revisions"};
const binding::records::RecordTable kHostTable{"documents", "document_tags", "document_id", 200000,
                                               "log",       "documents_fts", "revisions"};

// The records service over its own connection, as a facade holds it: the schema's triggers
// off, since the service writes the full-text rows itself.
struct Service {
  explicit Service(const std::string& path)
      : store(opened(path)), service(std::move(records::RecordsService::make(store, "bench", kTable)).value()) {}
  static store::NativeStore opened(const std::string& path) {
    auto db = store::NativeStore::open(path);
    check(db.ok() && db->set_schema_triggers(false).ok(), "open service");
    return std::move(db).value();
  }
  store::NativeStore store;
  records::RecordsService service;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Each side's time per iteration; the counters give medians and their ratios.
struct Sides {
  std::vector<double> service, facade, binding;
  void report(benchmark::State& state) const {
    const double s = median(service), f = median(facade), b = median(binding);
    state.counters["service_ms"] = s;
    state.counters["facade_ms"] = f;
    state.counters["binding_ms"] = b;
    state.counters["facade/service"] = f / s;
    state.counters["binding/service"] = b / s;
  }
};

void BM_CreateInJournal10k(benchmark::State& state) {
  BenchDir dir;
  Sides sides;
  // Each side writes a fresh file, the order rotating from one iteration to the next.
  const std::function<void()> calls[] = {
      [&] {
        const std::string path = dir.fresh("service.wheel");
        const Clock::time_point start = Clock::now();
        {
          Service s(path);
          for (int i = 0; i < kEntries; ++i)
            check(s.service.create_with_journal(body(i), id(i), kStartMs + i, i, std::nullopt).ok(), "create");
        }
        sides.service.push_back(ms_since(start));
      },
      [&] {
        const std::string path = dir.fresh("facade.wheel");
        const Clock::time_point start = Clock::now();
        {
          auto facade = std::move(records::RecordsFacade::open(path, "bench", kTable)).value();
          for (int i = 0; i < kEntries; ++i)
            check(facade->create_in_journal(body(i), id(i), kStartMs + i, i, std::nullopt).ok(), "create");
        }
        sides.facade.push_back(ms_since(start));
      },
      [&] {
        const std::string path = dir.fresh("binding.wheel");
        const Clock::time_point start = Clock::now();
        {
          auto facade = binding::records::RecordsFacade::open(path, "bench", kHostTable);
          for (int i = 0; i < kEntries; ++i)
            benchmark::DoNotOptimize(facade->createInJournal(body(i), id(i), kStartMs + i, i, std::nullopt, std::nullopt));
        }
        sides.binding.push_back(ms_since(start));
      },
  };
  int round = 0;
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) calls[(round + k) % 3]();
    ++round;
  }
  sides.report(state);
}

void BM_List10k(benchmark::State& state) {
  BenchDir dir;
  const std::string path = dir.fresh("list.wheel");
  {
    Service s(path);
    for (int i = 0; i < kEntries; ++i)
      check(s.service.create_with_journal(body(i), id(i), kStartMs + i, i, std::nullopt).ok(), "create");
  }
  Service s(path);
  auto facade = std::move(records::RecordsFacade::open(path, "bench", kTable)).value();
  auto bound = binding::records::RecordsFacade::open(path, "bench", kHostTable);
  Sides sides;
  // Each side in its own scope and the order rotating, so that no side pays for the memory
  // another one still holds or has just given back.
  const std::function<void()> calls[] = {
      [&] {
        const Clock::time_point start = Clock::now();
        {
          auto listed = s.service.list(model::RecordQuery{});
          check(listed.ok() && listed->size() == kEntries, "list");
        }
        sides.service.push_back(ms_since(start));
      },
      [&] {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(facade->list("{}"));
        sides.facade.push_back(ms_since(start));
      },
      [&] {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(bound->list("{}"));
        sides.binding.push_back(ms_since(start));
      },
  };
  int round = 0;
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) calls[(round + k) % 3]();
    ++round;
  }
  sides.report(state);
}

BENCHMARK(BM_CreateInJournal10k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_List10k)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
