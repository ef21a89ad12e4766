// Day files of a synthetic ten-year archive (3,650 days of 12 entries of about 400 bytes):
// writing, reading, md4c parsing the same bytes as a reference, and one day's reconcile plan.
#include <benchmark/benchmark.h>
#include <md4c.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "markdown/dayfile.h"
#include "markdown/derive.h"
#include "markdown/local_time.h"
#include "markdown/reconcile.h"
#include "markdown/rev.h"

using namespace ostrel::markdown;

namespace {

// Builds one synthetic archive in memory and times whole-archive writing, reading and md4c parsing
// over it, then the reconcile plan of a single day. archive() fills parallel vectors, one element
// per day: the writing benchmark takes the inputs, both parsing benchmarks take the serialized
// files, and the plan pairs one file with the same day's database copy. The archive is built on
// the first call, ahead of the caller's timed loop, and shared as const, so the benchmarks run on
// identical data in whatever order they are picked.
constexpr int kDays = 3650;
constexpr int kEntriesPerDay = 12;
// 64-bit on purpose: the last day's offset, 3,649 × 86,400,000 = 315,273,600,000 ms, does not fit
// in 32 bits.
constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kStartMs = 1'420'070'400'000;  // 2015-01-01T00:00:00Z
constexpr std::int32_t kOffset = 60;

// Index i means the same day in all three vectors; bytes is the summed size of the files and the
// base of every throughput figure.
struct Archive {
  std::vector<SerializeDayFileInput> days;
  std::vector<std::string> files;
  std::vector<std::vector<DbDoc>> db;  // the database's copy of each day
  std::size_t bytes = 0;
};

std::string body_text(std::mt19937& rng) {
  static const char* const kWords[] = {"morning", "coffee", "walked", "river", "meeting", "wrote", "read",
                                       "the",     "a",      "and",    "then",  "quiet",   "long", "call",
                                       "lunch",   "garden", "train",  "idea",  "draft",   "notes"};
  static const char* const kTags[] = {"#work", "#home", "#walk", "#idea", "#reading"};
  std::string body;
  if (rng() % 3 == 0) body += "**Heading " + std::to_string(rng() % 100) + "**\n\n";
  // The heading counts towards the 400. The last pass starts at 399 bytes or less and adds at most
  // 17 ("morning" and " #reading "), so a body ends between 400 and 416.
  while (body.size() < 400) {
    body += kWords[rng() % std::size(kWords)];
    const unsigned r = rng() % 20;
    body += r == 0 ? ".\n" : r == 1 ? std::string(" ") + kTags[rng() % std::size(kTags)] + " " : " ";
  }
  return body;
}

std::string id_of(int day, int entry) {
  char buf[40];
  // Day 1000, entry 3 gives 000003e8-0000-4000-8000-000000000003: 36 characters and the
  // terminator, within the 40 of buf.
  std::snprintf(buf, sizeof buf, "%08x-0000-4000-8000-%012x", day, entry);
  return buf;
}

const Archive& archive() {
  static const Archive a = [] {
    Archive out;
    // The fixed seed with plain remainders gives the same text on every run, so figures stay
    // comparable.
    std::mt19937 rng(42);
    for (int d = 0; d < kDays; ++d) {
      const std::int64_t day_ms = kStartMs + d * kDayMs;
      SerializeDayFileInput in{local_day_key(day_ms, kOffset), "", {}, {}};
      std::vector<DbDoc> docs;
      for (int e = 0; e < kEntriesPerDay; ++e) {
        // Hourly from 07:00 UTC with under 50 minutes of jitter: entries stay in ascending order,
        // and the last falls before 18:50 of the same UTC day.
        const std::int64_t at = day_ms + 7 * 3'600'000 + e * 3'600'000 + static_cast<std::int64_t>(rng() % 3'000'000);
        const std::string id = id_of(d, e), created = to_local_iso(at, kOffset), body = body_text(rng);
        const std::string rev = *compute_rev({id, created, body});
        in.blocks.push_back({id, created, created, rev, std::nullopt, extract_hashtags(body), body});
        in.generated_at = created;
        docs.push_back({id, rev, created});
      }
      // Serialized before the move below empties the input.
      out.files.push_back(serialize_day_file(in));
      out.bytes += out.files.back().size();
      out.days.push_back(std::move(in));
      out.db.push_back(std::move(docs));
    }
    return out;
  }();
  return a;
}

void BM_WriteArchive(benchmark::State& state) {
  const Archive& a = archive();
  for (auto _ : state) {
    for (const SerializeDayFileInput& day : a.days) benchmark::DoNotOptimize(serialize_day_file(day));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * a.bytes));
}

void BM_ReadArchive(benchmark::State& state) {
  const Archive& a = archive();
  for (auto _ : state) {
    for (const std::string& file : a.files) benchmark::DoNotOptimize(parse_day_file(file));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * a.bytes));
}

// Zero tells md4c to go on; any other value would stop the parse early.
int on_block(MD_BLOCKTYPE, void*, void*) { return 0; }
int on_span(MD_SPANTYPE, void*, void*) { return 0; }
int on_text(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE size, void* sink) {
  *static_cast<std::size_t*>(sink) += size;
  return 0;
}

void BM_Md4cArchive(benchmark::State& state) {
  const Archive& a = archive();
  MD_PARSER parser{};
  parser.flags = MD_DIALECT_COMMONMARK;
  parser.enter_block = on_block;
  parser.leave_block = on_block;
  parser.enter_span = on_span;
  parser.leave_span = on_span;
  parser.text = on_text;
  for (auto _ : state) {
    std::size_t text = 0;
    for (const std::string& file : a.files) md_parse(file.data(), static_cast<MD_SIZE>(file.size()), &parser, &text);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * a.bytes));
}

// Reading a day is part of the outside-edit path; the plan itself is timed here.
void BM_PlanOneDay(benchmark::State& state) {
  const Archive& a = archive();
  // Parsed once ahead of the loop, so only the planning is timed.
  const ParsedDayFile parsed = parse_day_file(a.files[1000]);
  const std::vector<DbDoc>& db = a.db[1000];
  for (auto _ : state) benchmark::DoNotOptimize(reconcile_day(db, parsed));
}

}  // namespace

BENCHMARK(BM_WriteArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md4cArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanOneDay)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
