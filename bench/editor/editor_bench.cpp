// Highlighting, segmentation and formatting of a generated markdown document,
// against md4c parsing the same bytes.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "editor/editor.h"
#include "md4c_reference.h"

namespace {

// A journal-like document of about `bytes` bytes: headings, paragraphs with
// emphasis, code and links, lists, task lists, quotes, tables and code fences.
std::string make_document(size_t bytes) {
  static const char* const kSections[] = {
      "## Morning notes {n}\n\n"
      "Woke early and wrote for **an hour** before *coffee*; the ~~old~~ new plan holds. "
      "See [the draft](https://example.org/draft/{n}) and `notes.md` for details.\n"
      "A second line of the same paragraph with __underscores__ and a café au lait \xE2\x98\x95.\n\n",
      "- first item with *stress*\n- second item with a [link](x.md)\n  continued line\n"
      "- [ ] open task {n}\n- [x] done task\n1. ordered one\n2) ordered two\n\n",
      "> A quoted thought, **strong** and quiet.\nlazy continuation of the quote\n\n",
      "| Day | Hours | Note |\n|:----|-----:|:----:|\n| Mon | {n} | fine |\n| Tue | 3 | *busy* |\n"
      "| Wed | 5 | `tests` |\n\n",
      "```cpp\nint main() {\n  // **not bold** in code\n  return {n};\n}\n```\n\n",
      "# Evening {n}\n\nPlain text with no markup at all, just words to fill the line and make it long "
      "enough to look like real prose written at the end of a day.\n\n---\n\n",
  };
  std::string doc;
  doc.reserve(bytes + 512);
  for (size_t n = 0; doc.size() < bytes; ++n) {
    std::string s = kSections[n % std::size(kSections)];
    for (size_t at; (at = s.find("{n}")) != std::string::npos;) s.replace(at, 3, std::to_string(n));
    doc += s;
  }
  doc.resize(bytes);
  return doc;
}

// One document a size, made on first use.
const std::string& document(int64_t bytes) {
  static std::map<int64_t, std::string> made;
  auto [at, fresh] = made.try_emplace(bytes);
  if (fresh) at->second = make_document(static_cast<size_t>(bytes));
  return at->second;
}

void BM_HighlightSpans(benchmark::State& state) {
  const std::string& doc = document(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ostrel::editor::highlight_spans(doc));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void BM_Segment(benchmark::State& state) {
  const std::string& doc = document(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ostrel::editor::segment(doc));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

using bench_md4c::md4c_events;
using bench_md4c::seconds_since;

// The formatter against md4c parsing the same bytes, one after the other in
// every iteration, so a busy machine slows both alike. The time reported is
// the formatter's (its result freed included); md4c's cost per byte and the
// formatter's multiple of it are counters.
void BM_FormatSourceVsMd4c(benchmark::State& state) {
  const std::string& doc = document(state.range(0));
  double format_s = 0, md4c_s = 0;
  for (auto _ : state) {
    double at = bench_md4c::cpu_seconds();
    benchmark::DoNotOptimize(ostrel::editor::format_source(doc));
    const double format_one = seconds_since(at);
    format_s += format_one;
    state.SetIterationTime(format_one);
    at = bench_md4c::cpu_seconds();
    benchmark::DoNotOptimize(md4c_events(doc));
    md4c_s += seconds_since(at);
  }
  const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(doc.size());
  state.counters["format_ns/B"] = format_s * 1e9 / bytes;
  state.counters["md4c_ns/B"] = md4c_s * 1e9 / bytes;
  state.counters["x_md4c"] = format_s / md4c_s;
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

}  // namespace

BENCHMARK(BM_HighlightSpans)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Segment)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);
// Up to 64 MB as well: the cost per byte should stay flat as the document grows.
BENCHMARK(BM_FormatSourceVsMd4c)
    ->Arg(100 * 1024)
    ->Arg(1024 * 1024)
    ->Arg(8 * 1024 * 1024)
    ->Arg(64 * 1024 * 1024)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
