// The editor core on inputs built to make it slow: long delimiter runs, deep
// nesting and many openers that never close, at 20 KB and 200 KB, each against
// md4c parsing the same bytes. The cost per byte at 200 KB should stay within
// twice that at 20 KB (the "ns/B" counter of the two sizes).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <functional>
#include <map>
#include <string>

#include "editor/editor.h"
#include "md4c_reference.h"

namespace {

using namespace ostrel::editor;

std::string repeated(std::string_view unit, size_t bytes) {
  std::string s;
  s.reserve(bytes);
  while (s.size() + unit.size() <= bytes) s += unit;
  return s;
}

std::string nested(std::string_view open, std::string_view close, size_t bytes) {
  const size_t n = bytes / (open.size() + close.size());
  return repeated(open, n * open.size()) + "a" + repeated(close, n * close.size());
}

std::string indented_items(size_t bytes) {
  std::string s;
  for (size_t depth = 0; s.size() < bytes; ++depth) s += std::string(2 * depth, ' ') + "- a\n";
  return s;
}

struct Family {
  const char* name;
  std::function<std::string(size_t)> make;
};

const Family kFamilies[] = {
    {"star_underscore", [](size_t n) { return repeated("*_", n); }},
    {"underscore_tick", [](size_t n) { return repeated("_`", n); }},
    {"tick_star_underscore", [](size_t n) { return repeated("`*_", n); }},
    {"stars_underscore", [](size_t n) { return repeated("**_", n); }},
    {"quote_item", [](size_t n) { return repeated(">- ", n); }},
    {"quote_spaced_item", [](size_t n) { return repeated("> - ", n); }},
    {"item_quote", [](size_t n) { return repeated("- > ", n); }},
    {"quote_star_item", [](size_t n) { return repeated(">* ", n); }},
    {"ordered_quote", [](size_t n) { return repeated("1. > ", n); }},
    {"quote_tab_item", [](size_t n) { return repeated(">\t-\t", n); }},
    {"emphasis_nested", [](size_t n) { return nested("*", "*", n); }},
    {"emphasis_in_brackets", [](size_t n) { return nested("*[", "]*", n); }},
    {"links_nested", [](size_t n) { return nested("[", "](u)", n); }},
    {"unclosed_openers", [](size_t n) { return repeated("*a_ [<", n); }},
    {"unclosed_ticks", [](size_t n) { return repeated("`a", n); }},
    {"hard_breaks", [](size_t n) { return repeated("x  \n2. b  \n", n); }},
    {"underlined_lines", [](size_t n) { return repeated("a\n=\n", n); }},
    {"indented_headings", [](size_t n) { return repeated(" # a\n", n); }},
    {"definitions_and_code", [](size_t n) { return repeated("[a]: b\n    x\n", n); }},
    {"indented_items", indented_items},
};

const std::string& input(size_t family, size_t bytes) {
  static std::map<std::pair<size_t, size_t>, std::string> made;
  auto [at, fresh] = made.try_emplace({family, bytes});
  if (fresh) at->second = kFamilies[family].make(bytes);
  return at->second;
}

using bench_md4c::md4c_events;
using bench_md4c::seconds_since;

long minor_faults() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_minflt;
}

// One operation on one family's input, md4c on the same bytes right after it
// in every iteration; the time reported is the operation's, and so are the
// page faults counted ("faults", a call).
void run(benchmark::State& state, const std::function<void(const std::string&)>& op) {
  const std::string& doc = input(static_cast<size_t>(state.range(0)), static_cast<size_t>(state.range(1)));
  state.SetLabel(kFamilies[state.range(0)].name);
  double op_s = 0, md4c_s = 0;
  long faults = 0;
  for (auto _ : state) {
    const long faults_before = minor_faults();
    double at = bench_md4c::cpu_seconds();
    op(doc);
    const double one = seconds_since(at);
    faults += minor_faults() - faults_before;
    op_s += one;
    state.SetIterationTime(one);
    at = bench_md4c::cpu_seconds();
    benchmark::DoNotOptimize(md4c_events(doc));
    md4c_s += seconds_since(at);
  }
  const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(doc.size());
  state.counters["ns/B"] = op_s * 1e9 / bytes;
  state.counters["x_md4c"] = op_s / md4c_s;
  state.counters["faults"] = static_cast<double>(faults) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_FormatSource(benchmark::State& s) {
  run(s, [](const std::string& d) { benchmark::DoNotOptimize(format_source(d)); });
}
void BM_OffsetMap(benchmark::State& s) {
  run(s, [](const std::string& d) { benchmark::DoNotOptimize(offset_map(d, {})); });
}
void BM_HighlightSpans(benchmark::State& s) {
  run(s, [](const std::string& d) { benchmark::DoNotOptimize(highlight_spans(d)); });
}
void BM_Segment(benchmark::State& s) {
  run(s, [](const std::string& d) { benchmark::DoNotOptimize(segment(d, {})); });
}
void BM_RichProjection(benchmark::State& s) {
  run(s, [](const std::string& d) { benchmark::DoNotOptimize(rich_projection(d, {4, false})); });
}
void BM_SelectionContext(benchmark::State& s) {
  run(s, [](const std::string& d) {
    const uint32_t mid = static_cast<uint32_t>(d.size() / 2);
    benchmark::DoNotOptimize(selection_context(d, {mid, mid}));
  });
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int64_t f = 0; f < static_cast<int64_t>(std::size(kFamilies)); ++f) {
    for (int64_t bytes : {20 * 1000, 200 * 1000}) b->Args({f, bytes});
  }
  b->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_FormatSource)->Apply(sizes);
BENCHMARK(BM_OffsetMap)->Apply(sizes);
BENCHMARK(BM_HighlightSpans)->Apply(sizes);
BENCHMARK(BM_Segment)->Apply(sizes);
BENCHMARK(BM_RichProjection)->Apply(sizes);
BENCHMARK(BM_SelectionContext)->Apply(sizes);

// Memory freed stays with the process, for every size alike. Left alone, the
// allocator keeps what a 20 KB call frees but hands a 200 KB call's large
// blocks back to the system, and each call then faults its memory in fresh:
// on a virtual machine tens of microseconds a page, more than the work. Fresh
// memory grows with the bytes as the work does; it is not what is compared.
int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
