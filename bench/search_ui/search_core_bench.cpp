// The core's part of the journal window's searches, over the workspace made by workspace.sh
// (NUVRA_SEARCH_UI_DATA): the sidebar's search (journal entries, 50 hits), the search sheet's
// (every kind, 30 hits) and the tag names of a lone "#" (8 names of entries, of every kind), each
// asked of the search facade as the search worker asks it, on one connection kept open.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <utility>
#include <string>

#include "bench/search_ui/search_ui_words.h"
#include "records/facades.h"

namespace {

using ostrel::records::SearchFacade;

std::string dataFolder() {
  const char* data = std::getenv("NUVRA_SEARCH_UI_DATA");
  return data == nullptr ? std::string() : std::string(data);
}

// Opened as the search worker opens it, and never closed: no benchmark pays for closing it.
SearchFacade* facade() {
  static auto* opened = [] {
    auto made = SearchFacade::open(dataFolder() + "/Brackwheel/workspace.wheel");
    return made ? new ostrel::ffi::Ref<SearchFacade>(std::move(made).value()) : nullptr;
  }();
  return opened == nullptr ? nullptr : &**opened;
}

template <typename Call>
void timeCalls(benchmark::State& state, Call call) {
  if (dataFolder().empty() || facade() == nullptr) {
    state.SkipWithError("run bench/search_ui/workspace.sh and set NUVRA_SEARCH_UI_DATA");
    return;
  }
  std::size_t found = 0;
  for (auto _ : state) {
    auto answer = call(*facade());
    if (!answer) {
      state.SkipWithError(answer.error().text.c_str());
      return;
    }
    found = answer->size();
  }
  state.counters["found"] = static_cast<double>(found);
}

void BM_Entries(benchmark::State& state) {
  const std::string q = searchui::query(static_cast<int>(state.range(0)));
  state.SetLabel(q);
  timeCalls(state, [&](SearchFacade& f) { return f.search_documents(q, "log", 0, 50, 0); });
}

void BM_AllKinds(benchmark::State& state) {
  const std::string q = searchui::query(static_cast<int>(state.range(0)));
  state.SetLabel(q);
  timeCalls(state, [&](SearchFacade& f) { return f.search_all(q, 0, 30); });
}

void BM_TagNames(benchmark::State& state, const std::string& scope) {
  timeCalls(state, [&](SearchFacade& f) { return f.suggest_tags("", scope, 8); });
}

// Medians of seven calls: the machine may be busy.
void repeated(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly();
}

void queries(benchmark::internal::Benchmark* b) {
  for (int i = 0; i < searchui::kQueries; ++i) b->Arg(i);
  repeated(b);
}

BENCHMARK(BM_Entries)->Apply(queries);
BENCHMARK(BM_AllKinds)->Apply(queries);
BENCHMARK_CAPTURE(BM_TagNames, log, std::string("log"))->Apply(repeated);
BENCHMARK_CAPTURE(BM_TagNames, all, std::string("all"))->Apply(repeated);

}  // namespace

BENCHMARK_MAIN();
