// Journal search over 100,000 generated entries: the search runner against the better of two
// ways to write its statement by hand on a raw sqlite3 connection: the matches ranked first and
// the records read for the best of them (two steps), or one statement joining matches and records.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "bench/zipf.h"
#include "records/search_runner.h"
#include "store/migrate.h"
#include "store/native_store.h"
#include "store/schemas.h"

namespace {

using ostrel::records::SearchEngine;
using ostrel::records::SearchHit;
using ostrel::store::NativeStore;
using ostrel::store::Store;
using ostrel::store::StoreStatus;

constexpr int kEntries = 100'000;
constexpr int kWordsPerEntry = 50;
constexpr int kTags = 30;
constexpr std::uint32_t kLimit = 50;

void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

// Pseudo-words made of two or three syllables; index 0 is the most frequent.
std::vector<std::string> word_list() {
  const char* syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo",
                             "be", "da", "fu", "go", "hi", "ja", "pe", "zo"};
  std::vector<std::string> words;
  for (const char* a : syllables)
    for (const char* b : syllables) words.push_back(std::string(a) + b);
  for (const char* a : syllables)
    for (const char* b : syllables)
      for (const char* c : syllables) words.push_back(std::string(a) + b + c);
  return words;
}

class Workspace {
 public:
  Workspace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nuvra-search-bench-XXXXXX").string();
    check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    dir_ = pattern;
    path_ = (dir_ / "workspace.db").string();
    fill();
    auto store = NativeStore::open(path_);
    check(store.ok(), "open engine store");
    engine_ = std::make_unique<SearchEngine>(std::make_unique<NativeStore>(std::move(store).value()));
    check(sqlite3_open_v2(path_.c_str(), &raw_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK,
          "open raw");
    // The settings the app's own connection runs with, its page cache above all.
    check(sqlite3_exec(raw_,
                       "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA temp_store=MEMORY; "
                       "PRAGMA cache_size=-16384;",
                       nullptr, nullptr, nullptr) ==
              SQLITE_OK,
          "raw pragmas");
  }
  ~Workspace() {
    sqlite3_close(raw_);
    engine_.reset();
    std::filesystem::remove_all(dir_);
  }

  const std::vector<std::string>& words() const { return words_; }
  SearchEngine& engine() { return *engine_; }
  sqlite3* raw() { return raw_; }

 private:
  void fill() {
    auto opened = NativeStore::open(path_);
    check(opened.ok(), "open writer");
    NativeStore store = std::move(opened).value();
    for (auto schema : {ostrel::store::AppSchema::nuvra, ostrel::store::AppSchema::brackwheel,
                        ostrel::store::AppSchema::documents}) {
      auto bundle = ostrel::store::schema_bundle(schema);
      check(ostrel::store::run_migrations(store, bundle.migrations, bundle.meta_table).ok(), "migrate");
    }
    std::mt19937_64 rng(20240301);
    const Zipf word_rank(words_.size());
    const Zipf tag_rank(kTags);
    StoreStatus filled = store.transaction([&](Store& tx) -> StoreStatus {
      for (int i = 0; i < kEntries; ++i) {
        const std::string id = "entry-" + std::to_string(i);
        const std::int64_t at = 1'700'000'000'000 + std::int64_t{i} * 60'000;
        std::string body;
        std::optional<std::string> title;
        if (i % 4 == 0) {
          title = words_[word_rank(rng)] + " " + words_[word_rank(rng)] + " " + words_[word_rank(rng)];
          body = "# " + *title + "\n";
        }
        for (int w = 0; w < kWordsPerEntry; ++w) body += (w == 0 ? "" : " ") + words_[word_rank(rng)];
        StoreStatus ok = tx.run(
            "INSERT INTO documents(id, created_at, updated_at, title, body, device_id, lamport, kind)"
            " VALUES (?, ?, ?, ?, ?, 'bench', ?, 'log')",
            {id, at, at, title ? ostrel::store::SqlValue(*title) : ostrel::store::SqlValue(), body, i});
        if (!ok) return ok;
        std::vector<std::string> tags;
        for (int t = static_cast<int>(rng() % 3); t > 0; --t) {
          std::string tag = "tag" + std::to_string(tag_rank(rng));
          if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));
        }
        std::string hashtags;
        for (const std::string& tag : tags) {
          if (ok = tx.run("INSERT INTO document_tags(document_id, tag) VALUES (?, ?)", {id, tag}); !ok) return ok;
          hashtags += (hashtags.empty() ? "" : " ") + tag;
        }
        if (!hashtags.empty()) {
          ok = tx.run("UPDATE documents_fts SET hashtags = ? WHERE rowid = (SELECT rowid FROM documents WHERE id = ?)",
                      {hashtags, id});
          if (!ok) return ok;
        }
      }
      return {};
    });
    check(filled.ok(), "fill");
    check(store.exec("PRAGMA wal_checkpoint(TRUNCATE); ANALYZE;").ok(), "checkpoint");
  }

  std::filesystem::path dir_;
  std::string path_;
  std::vector<std::string> words_ = word_list();
  std::unique_ptr<SearchEngine> engine_;
  sqlite3* raw_ = nullptr;
};

Workspace& workspace() {
  static Workspace w;
  return w;
}

constexpr std::int64_t kCandidates = 2 * kLimit + 64;  // as the runner asks for at offset 0

// One value bound to a statement written by hand.
using Bound = std::variant<std::int64_t, std::string>;

struct Query {
  std::string text;                   // in the search language, for the runner
  std::optional<std::string> match;   // the FTS5 expression, when the query has words
  std::string filter;                 // further conditions on `e`, each starting with " AND "
  std::vector<Bound> filter_values;   // their parameters, in order
};

Query words_query(const std::vector<std::size_t>& ranks) {
  Query q;
  std::string match;
  for (std::size_t r : ranks) {
    const std::string& w = workspace().words()[r];
    q.text += (q.text.empty() ? "" : " ") + w;
    match += (match.empty() ? "" : " ") + ("\"" + w + "\"");
  }
  if (!match.empty()) q.match = match;
  return q;
}

std::string tag_name(int tag) { return "tag" + std::to_string(tag); }

// The words and the tag; with words, the ids holding the tag are listed once, without them
// each row's own tags are looked up as the rows come newest first.
Query tagged_query(std::optional<std::size_t> rank, int tag) {
  Query q = rank ? words_query({*rank}) : Query{};
  q.text += (q.text.empty() ? "#" : " #") + tag_name(tag);
  q.filter = q.match ? " AND e.id IN (SELECT document_id FROM document_tags WHERE tag IN (?) GROUP BY document_id"
                       " HAVING COUNT(DISTINCT tag) = ?)"
                     : " AND (SELECT COUNT(DISTINCT tag) FROM document_tags WHERE document_id = e.id AND tag IN (?)) = ?";
  q.filter_values = {tag_name(tag), std::int64_t{1}};
  return q;
}

Query without_tag_query(std::size_t rank, int tag) {
  Query q = words_query({rank});
  q.text += " -#" + tag_name(tag);
  q.filter = " AND NOT EXISTS (SELECT 1 FROM document_tags WHERE document_id = e.id AND tag IN (?))";
  q.filter_values = {tag_name(tag)};
  return q;
}

// `day` is "YYYY-MM-DD", `day_ms` its UTC midnight: the runner is asked with offset 0.
Query after_query(std::size_t rank, const std::string& day, std::int64_t day_ms) {
  Query q = words_query({rank});
  q.text += " after:" + day;
  q.filter = " AND e.created_at >= ?";
  q.filter_values = {day_ms};
  return q;
}

std::vector<SearchHit> run_runner(const Query& q) {
  auto hits = workspace().engine().search_documents(q.text, "log", 0, kLimit, 0);
  check(hits.ok(), "runner search");
  return std::move(hits).value();
}

// A statement on the raw connection, prepared once and run with the query's values.
class Prepared {
 public:
  explicit Prepared(const std::string& sql) {
    check(sqlite3_prepare_v3(workspace().raw(), sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) ==
              SQLITE_OK,
          sqlite3_errmsg(workspace().raw()));
  }
  ~Prepared() { sqlite3_finalize(stmt_); }
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;

  // Rows as hits; `extra` receives the columns after the sixth of each row.
  std::vector<SearchHit> run(const std::vector<Bound>& values, std::vector<double>* extra = nullptr) {
    int at = 1;
    for (const Bound& v : values) {
      if (const auto* i = std::get_if<std::int64_t>(&v)) {
        sqlite3_bind_int64(stmt_, at++, *i);
      } else {
        const std::string& s = std::get<std::string>(v);
        sqlite3_bind_text(stmt_, at++, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
      }
    }
    std::vector<SearchHit> hits;
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
      SearchHit h;
      h.id = text(0);
      if (sqlite3_column_type(stmt_, 1) != SQLITE_NULL) h.title = text(1);
      h.createdAtMs = sqlite3_column_int64(stmt_, 2);
      h.updatedAtMs = sqlite3_column_int64(stmt_, 3);
      h.snippet = text(4);
      h.score = sqlite3_column_double(stmt_, 5);
      h.kind = "log";
      if (extra != nullptr)
        for (int c = 6; c < sqlite3_column_count(stmt_); ++c) extra->push_back(sqlite3_column_double(stmt_, c));
      hits.push_back(std::move(h));
    }
    check(rc == SQLITE_DONE, "hand step");
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    return hits;
  }

 private:
  std::string text(int column) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
  }

  sqlite3_stmt* stmt_ = nullptr;
};

constexpr const char* kSnippet = "snippet(documents_fts, 2, '<mark>', '</mark>', '\xE2\x80\xA6', 16)";
constexpr const char* kBm25 = "bm25(documents_fts, 4, 2, 1)";

// One joined statement: every match with its record, filtered, ranked and cut.
class SingleStatement {
 public:
  explicit SingleStatement(const Query& q) : stmt_(sql(q)) {
    if (q.match) values_.push_back(*q.match);
    values_.insert(values_.end(), q.filter_values.begin(), q.filter_values.end());
    values_.push_back(std::int64_t{kLimit});
    values_.push_back(std::int64_t{0});
  }
  std::vector<SearchHit> run() { return stmt_.run(values_); }

 private:
  static std::string sql(const Query& q) {
    const std::string head = "SELECT e.id, e.title, e.created_at, e.updated_at, ";
    if (!q.match)
      return head + "substr(e.body, 1, 200), 0 FROM documents e WHERE e.deleted_at IS NULL AND e.kind = 'log'" +
             q.filter + " ORDER BY e.created_at DESC LIMIT ? OFFSET ?";
    return head + kSnippet + ", " + kBm25 +
           " AS score FROM documents_fts JOIN documents e ON e.rowid = documents_fts.rowid"
           " WHERE e.deleted_at IS NULL AND e.kind = 'log' AND documents_fts MATCH ?" +
           q.filter + " ORDER BY score ASC, e.created_at DESC LIMIT ? OFFSET ?";
  }

  Prepared stmt_;
  std::vector<Bound> values_;
};

// Two steps: the best-ranked matches alone, then the records, filters and excerpts of those;
// when they may not hold the answer (too few kept among them), the single statement instead.
class TwoStep {
 public:
  TwoStep(const Query& q, SingleStatement& fallback) : stmt_(sql(q)), fallback_(fallback) {
    values_ = {*q.match, kCandidates, *q.match};
    values_.insert(values_.end(), q.filter_values.begin(), q.filter_values.end());
    values_.push_back(std::int64_t{kLimit});
    values_.push_back(std::int64_t{0});
  }
  std::vector<SearchHit> run() {
    std::vector<double> extra;  // candidates, bound per row
    std::vector<SearchHit> hits = stmt_.run(values_, &extra);
    if (!hits.empty() && (extra[0] < kCandidates || (hits.size() == kLimit && hits.back().score < extra.back())))
      return hits;
    return fallback_.run();
  }

 private:
  static std::string sql(const Query& q) {
    return std::string("WITH top AS MATERIALIZED (SELECT rowid AS r, ") + kBm25 +
           " AS score FROM documents_fts WHERE documents_fts MATCH ? ORDER BY score LIMIT ?)"
           " SELECT hit.id, hit.title, hit.created_at, hit.updated_at, (SELECT " + kSnippet +
           " FROM documents_fts WHERE documents_fts MATCH ? AND documents_fts.rowid = hit.r), hit.score,"
           " (SELECT COUNT(*) FROM top), (SELECT MAX(score) FROM top)"
           " FROM (SELECT e.id AS id, e.title AS title, e.created_at AS created_at, e.updated_at AS updated_at,"
           " top.r AS r, top.score AS score FROM top JOIN documents e ON e.rowid = top.r"
           " WHERE e.deleted_at IS NULL AND e.kind = 'log'" + q.filter +
           " ORDER BY top.score ASC, e.created_at DESC LIMIT ? OFFSET ?) hit ORDER BY score ASC, created_at DESC";
  }

  Prepared stmt_;
  SingleStatement& fallback_;
  std::vector<Bound> values_;
};

// Entries whose full-text row matches the words alone, or all entries for a query without words.
std::int64_t fts_matches(const Query& q) {
  sqlite3_stmt* stmt = nullptr;
  const char* sql = q.match ? "SELECT count(*) FROM documents_fts WHERE documents_fts MATCH ?"
                            : "SELECT count(*) FROM documents";
  check(sqlite3_prepare_v2(workspace().raw(), sql, -1, &stmt, nullptr) == SQLITE_OK, "prepare count");
  if (q.match) sqlite3_bind_text(stmt, 1, q.match->data(), static_cast<int>(q.match->size()), SQLITE_STATIC);
  check(sqlite3_step(stmt) == SQLITE_ROW, "count");
  const std::int64_t n = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return n;
}

double median_ms(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The runner and each statement by hand take turns inside every iteration, the first place
// rotating, so all see the same machine load and cache state. The reference is the faster of
// the two by hand, by median, for this query; a query without words has only the single one.
void BM_Search(benchmark::State& state, const Query& q) {
  SingleStatement single(q);
  std::optional<TwoStep> two_step;
  if (q.match) two_step.emplace(q, single);
  const std::vector<SearchHit> expected = run_runner(q);
  check(single.run() == expected, "the single statement disagrees with the runner: " + q.text);
  check(!two_step || two_step->run() == expected, "the two steps disagree with the runner: " + q.text);

  struct Side {
    std::function<std::vector<SearchHit>()> work;
    std::vector<double> ms;
  };
  std::vector<Side> sides;
  sides.push_back({[&] { return run_runner(q); }, {}});
  sides.push_back({[&] { return single.run(); }, {}});
  if (two_step) sides.push_back({[&] { return two_step->run(); }, {}});
  std::size_t first = 0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < sides.size(); ++k) {
      Side& side = sides[(first + k) % sides.size()];
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(side.work());
      side.ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    first = (first + 1) % sides.size();
  }
  const double runner = median_ms(sides[0].ms), by_single = median_ms(sides[1].ms);
  const double by_steps = two_step ? median_ms(sides[2].ms) : by_single;
  const double reference = std::min(by_single, by_steps);
  state.counters["runner_ms"] = runner;
  state.counters["single_ms"] = by_single;
  if (two_step) state.counters["two_step_ms"] = by_steps;
  state.counters["ratio"] = reference > 0 ? runner / reference : 0;
  state.counters["matches"] = static_cast<double>(fts_matches(q));
  state.counters["hits"] = static_cast<double>(expected.size());
}

void register_query(const std::string& name, const Query& q) {
  benchmark::RegisterBenchmark(name.c_str(), BM_Search, q)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  workspace();  // built once, before anything is timed
  // Word ranks: 0 is in nearly every entry, 3 in three in four, 30 in one in six, 300 in one in fifty,
  // 3000 in one in five hundred.
  register_query("one_rare_word/rank3000", words_query({3000}));
  register_query("one_word_in_all/rank0", words_query({0}));
  register_query("two_words/ranks3_30", words_query({3, 30}));
  register_query("three_words/ranks3_30_300", words_query({3, 30, 300}));
  register_query("three_words_few_hold/ranks30_60_120", words_query({30, 60, 120}));
  register_query("tag/tag0", tagged_query(std::nullopt, 0));
  register_query("word_minus_tag/rank3_tag0", without_tag_query(3, 0));
  register_query("word_and_tag/rank30_tag5", tagged_query(30, 5));
  // The last eighth of the entries, which run from 2023-11-14 a minute apart.
  register_query("word_after/rank3", after_query(3, "2024-01-15", 1'705'276'800'000));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
