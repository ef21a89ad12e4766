// Highlighting, segmentation and formatting of a generated markdown document,
// against md4c parsing the same bytes.
#include <benchmark/benchmark.h>
#include <md4c.h>

#include <map>
#include <string>

#include "editor/editor.h"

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

void BM_FormatSource(benchmark::State& state) {
  const std::string& doc = document(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ostrel::editor::format_source(doc));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

int count_block(MD_BLOCKTYPE, void*, void* user) { return ++*static_cast<long*>(user), 0; }
int count_span(MD_SPANTYPE, void*, void* user) { return ++*static_cast<long*>(user), 0; }
int count_text(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void* user) { return ++*static_cast<long*>(user), 0; }

void BM_Md4c(benchmark::State& state) {
  const std::string& doc = document(state.range(0));
  MD_PARSER parser{};
  parser.flags = MD_DIALECT_GITHUB;
  parser.enter_block = parser.leave_block = count_block;
  parser.enter_span = parser.leave_span = count_span;
  parser.text = count_text;
  for (auto _ : state) {
    long events = 0;
    md_parse(doc.data(), static_cast<MD_SIZE>(doc.size()), &parser, &events);
    benchmark::DoNotOptimize(events);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

}  // namespace

BENCHMARK(BM_HighlightSpans)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Segment)->Arg(100 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond);
// Up to 64 MB as well: the cost per byte should stay flat as the document grows.
BENCHMARK(BM_FormatSource)
    ->Arg(100 * 1024)
    ->Arg(1024 * 1024)
    ->Arg(8 * 1024 * 1024)
    ->Arg(64 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md4c)
    ->Arg(100 * 1024)
    ->Arg(1024 * 1024)
    ->Arg(8 * 1024 * 1024)
    ->Arg(64 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
