// Assembling page trees, planning reorders, and reading the documents tree back from a
// workspace file, each at growing sizes so the reported complexity shows the growth.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "records/documents_repo.h"
#include "records/order_keys.h"
#include "records/ordering.h"
#include "records/tree.h"
#include "store/migrate.h"
#include "store/native_store.h"
#include "store/schemas.h"

namespace {

using namespace ostrel::records;
namespace store = ostrel::store;

// An id as the app makes them: a random (version 4) UUID, lower case, without braces.
std::string random_id(std::mt19937_64& rng) {
  const uint64_t high = (rng() & ~uint64_t{0xF000}) | 0x4000;
  const uint64_t low = (rng() & ~(uint64_t{0xC} << 60)) | (uint64_t{0x8} << 60);
  char text[37];
  std::snprintf(text, sizeof text, "%08llx-%04llx-%04llx-%04llx-%012llx", static_cast<unsigned long long>(high >> 32),
                static_cast<unsigned long long>(high >> 16 & 0xFFFF), static_cast<unsigned long long>(high & 0xFFFF),
                static_cast<unsigned long long>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
  return text;
}

// A random forest: each node hangs under an earlier node, one in sixteen is a root.
std::vector<TreeNode> random_nodes(size_t n, uint64_t seed = 42) {
  std::mt19937_64 rng(seed);
  std::vector<TreeNode> nodes;
  nodes.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    std::optional<std::string> parent;
    if (i > 0 && rng() % 16 != 0) parent = nodes[rng() % i].id;
    nodes.push_back({random_id(rng), std::move(parent), static_cast<int64_t>(rng() % 1000), "title " + std::to_string(i)});
  }
  return nodes;
}

// Forests of one size and shape, each grown from its own seed, built once: the runner calls a
// benchmark once a repetition, and building and freeing them each time would leave the timed
// calls a heap to grow again.
const std::vector<std::vector<TreeNode>>& forests_of(size_t n) {
  static std::map<size_t, std::vector<std::vector<TreeNode>>> built;
  auto& forests = built[n];
  // Up to eight, a million nodes in all.
  for (size_t k = forests.size(); k < std::clamp<size_t>(1'000'000 / n, 1, 8); ++k)
    forests.push_back(random_nodes(n, 42 + k));
  return forests;
}

// Each call assembles the next forest: calls on one input over and over would let the processor
// learn that input's branches by heart, which at small sizes it does, and no caller repeats one
// forest like that.
void BM_AssembleTree(benchmark::State& state) {
  const auto& forests = forests_of(static_cast<size_t>(state.range(0)));
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(assemble(forests[next]));
    next = (next + 1) % forests.size();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AssembleTree)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

std::vector<OrderRow> keyed_rows(size_t n) {
  const auto keys = keys_between(std::nullopt, std::nullopt, n).value();
  std::vector<OrderRow> rows;
  rows.reserve(n);
  for (size_t i = 0; i < n; ++i) rows.push_back({"r" + std::to_string(i), keys[i]});
  return rows;
}

// The first row to the end: every key is checked, one row is written.
void BM_PlanMoveOneWrite(benchmark::State& state) {
  const auto rows = keyed_rows(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto plan = plan_move(rows, "r0", rows.size());
    if (plan.size() != 1) state.SkipWithError("expected one write");
    benchmark::DoNotOptimize(plan);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PlanMoveOneWrite)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oNLogN);

// One row without a key: the whole list is keyed afresh.
void BM_PlanMoveRekey(benchmark::State& state) {
  auto rows = keyed_rows(static_cast<size_t>(state.range(0)));
  rows[rows.size() / 2].key.reset();
  for (auto _ : state) {
    auto plan = plan_move(rows, "r0", rows.size());
    if (plan.empty()) state.SkipWithError("expected a re-key");
    benchmark::DoNotOptimize(plan);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PlanMoveRekey)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// Workspace files in one fresh directory, removed at exit.
class BenchDir {
 public:
  BenchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nuvra-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
  }
  ~BenchDir() { std::filesystem::remove_all(dir_); }
  std::string file(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

template <class R>
void check(const R& r) {
  if (!r) throw std::runtime_error(r.error().message());
}

// A repository over n live pages shaped like random_nodes, built once per size: the
// benchmark runner calls each benchmark several times.
DocumentsRepo& repo_with(size_t n) {
  static BenchDir dir;
  static std::map<size_t, std::unique_ptr<DocumentsRepo>> repos;
  auto& repo = repos[n];
  if (repo) return *repo;
  auto opened = store::NativeStore::open(dir.file("bench-" + std::to_string(n) + ".db"));
  check(opened);
  auto native = std::make_unique<store::NativeStore>(std::move(opened).value());
  const store::SchemaBundle bundle = store::schema_bundle(store::AppSchema::nuvra);
  check(store::run_migrations(*native, bundle.migrations, bundle.meta_table));
  const auto nodes = random_nodes(n);
  const auto keys = keys_between(std::nullopt, std::nullopt, n).value();
  check(native->transaction([&](store::Store& s) -> store::StoreStatus {
    for (size_t i = 0; i < n; ++i) {
      const TreeNode& node = nodes[i];
      auto r = s.run(
          "INSERT INTO documents (id, kind, parent_id, position, title, body, created_at, updated_at, device_id, "
          "lamport) VALUES (?, 'page', ?, ?, ?, '', 1, ?, 'bench', 1)",
          {node.id, node.parent ? store::SqlValue(*node.parent) : store::SqlValue(), keys[(i * 7919) % n], node.title,
           static_cast<int64_t>(i)});
      if (!r) return r;
    }
    return {};
  }));
  check(native->exec("PRAGMA wal_checkpoint(TRUNCATE)"));
  repo = std::make_unique<DocumentsRepo>(std::move(native), "bench");
  return *repo;
}

// The whole documents tree read from the file: the query, the rows, ranking and nesting.
void BM_RepoTree(benchmark::State& state) {
  DocumentsRepo& repo = repo_with(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto tree = repo.tree(std::nullopt);
    check(tree);
    benchmark::DoNotOptimize(tree);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RepoTree)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

// The same documents listed the way the documents list is asked for: all live, latest first.
void BM_RepoList(benchmark::State& state) {
  DocumentsRepo& repo = repo_with(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto docs = repo.list({});
    check(docs);
    benchmark::DoNotOptimize(docs);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RepoList)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
