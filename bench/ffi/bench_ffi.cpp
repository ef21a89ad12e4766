// The cost of the binding: one title function called directly and through the C interface, in
// the same binary. To measure another function, change the two lines under "Under measurement".
#include <benchmark/benchmark.h>

#include <string>

#include "OstrelBinding/ostrel_markdown.h"
#include "markdown/derive.h"

namespace {

// Under measurement.
auto direct = [](const std::string& body) { return ostrel::markdown::extract_title(body); };
auto bound = [](const std::string& body) { return ostrel::binding::markdown::extractTitle(body); };

std::string body_of(std::size_t size) {
  std::string body = "# A quiet morning in the garden\n";
  while (body.size() < size) body += "Watered the tomatoes, read a chapter and wrote #notes. ";
  body.resize(size);
  return body;
}

void BM_Direct(benchmark::State& state) {
  const std::string body = body_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(direct(body));
}

void BM_Binding(benchmark::State& state) {
  const std::string body = body_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(bound(body));
}

BENCHMARK(BM_Direct)->Arg(64)->Arg(4096);
BENCHMARK(BM_Binding)->Arg(64)->Arg(4096);

}  // namespace

BENCHMARK_MAIN();
