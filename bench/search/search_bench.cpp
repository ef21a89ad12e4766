// Journal search over 100,000 generated entries: the search runner against the same
// MATCH + bm25 + snippet statement written by hand and run on a raw sqlite3 connection.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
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
    check(sqlite3_exec(raw_, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;", nullptr, nullptr, nullptr) ==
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

// The statement the runner builds for log entries, written out by hand.
constexpr const char* kHead =
    "SELECT e.id AS id, e.title AS title, e.created_at AS created_at, e.updated_at AS updated_at,"
    " snippet(documents_fts, 2, '<mark>', '</mark>', '\xE2\x80\xA6', 16) AS snippet,"
    " bm25(documents_fts, 4, 2, 1) AS score"
    " FROM documents_fts JOIN documents e ON e.rowid = documents_fts.rowid"
    " WHERE e.deleted_at IS NULL AND e.kind = 'log' AND documents_fts MATCH ?";
constexpr const char* kTagCondition =
    " AND e.id IN (SELECT document_id FROM document_tags WHERE tag IN (?) GROUP BY document_id"
    " HAVING COUNT(DISTINCT tag) = ?)";
constexpr const char* kTail = " ORDER BY score ASC, e.created_at DESC LIMIT ? OFFSET ?";

struct Query {
  std::string text;                // in the search language, for the runner
  std::string match;               // the FTS5 expression, for the hand-written statement
  std::optional<std::string> tag;  // one tag filter
};

Query words_query(const std::vector<std::size_t>& ranks) {
  Query q;
  for (std::size_t r : ranks) {
    const std::string& w = workspace().words()[r];
    q.text += (q.text.empty() ? "" : " ") + w;
    q.match += (q.match.empty() ? "" : " ") + ("\"" + w + "\"");
  }
  return q;
}

Query tagged_query(std::size_t rank, int tag) {
  Query q = words_query({rank});
  q.tag = "tag" + std::to_string(tag);
  q.text += " #" + *q.tag;
  return q;
}

std::vector<SearchHit> run_runner(const Query& q) {
  auto hits = workspace().engine().search_documents(q.text, "log", 0, kLimit, 0);
  check(hits.ok(), "runner search");
  return std::move(hits).value();
}

class HandStatement {
 public:
  explicit HandStatement(const Query& q) : query_(q) {
    const std::string sql = std::string(kHead) + (q.tag ? kTagCondition : "") + kTail;
    check(sqlite3_prepare_v3(workspace().raw(), sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) ==
              SQLITE_OK,
          sqlite3_errmsg(workspace().raw()));
  }
  ~HandStatement() { sqlite3_finalize(stmt_); }

  std::vector<SearchHit> run() {
    int at = 1;
    sqlite3_bind_text(stmt_, at++, query_.match.data(), static_cast<int>(query_.match.size()), SQLITE_STATIC);
    if (query_.tag) {
      sqlite3_bind_text(stmt_, at++, query_.tag->data(), static_cast<int>(query_.tag->size()), SQLITE_STATIC);
      sqlite3_bind_int64(stmt_, at++, 1);
    }
    sqlite3_bind_int64(stmt_, at++, kLimit);
    sqlite3_bind_int64(stmt_, at++, 0);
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

  Query query_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Entries whose full-text row matches the words alone, before any tag filter.
std::int64_t fts_matches(const Query& q) {
  sqlite3_stmt* stmt = nullptr;
  check(sqlite3_prepare_v2(workspace().raw(), "SELECT count(*) FROM documents_fts WHERE documents_fts MATCH ?", -1,
                           &stmt, nullptr) == SQLITE_OK,
        "prepare count");
  sqlite3_bind_text(stmt, 1, q.match.data(), static_cast<int>(q.match.size()), SQLITE_STATIC);
  check(sqlite3_step(stmt) == SQLITE_ROW, "count");
  const std::int64_t n = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return n;
}

double median_ms(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Runner and hand-written statement take turns inside every iteration, the first place
// alternating, so both see the same machine load and cache state; each side's median is reported.
void BM_Search(benchmark::State& state, const Query& q) {
  HandStatement hand(q);
  check(hand.run() == run_runner(q), "hand-written statement disagrees with the runner: " + q.text);
  std::vector<double> runner_ms, hand_ms;
  auto timed = [](auto&& work, std::vector<double>& into) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(work());
    into.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  };
  bool runner_first = true;
  for (auto _ : state) {
    if (runner_first) {
      timed([&] { return run_runner(q); }, runner_ms);
      timed([&] { return hand.run(); }, hand_ms);
    } else {
      timed([&] { return hand.run(); }, hand_ms);
      timed([&] { return run_runner(q); }, runner_ms);
    }
    runner_first = !runner_first;
  }
  const double r = median_ms(runner_ms), h = median_ms(hand_ms);
  state.counters["runner_ms"] = r;
  state.counters["hand_ms"] = h;
  state.counters["ratio"] = h > 0 ? r / h : 0;
  state.counters["fts_matches"] = static_cast<double>(fts_matches(q));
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
  for (std::size_t rank : {0, 3, 30, 300, 3000})
    register_query("one_word/rank" + std::to_string(rank), words_query({rank}));
  register_query("three_words/ranks3_30_300", words_query({3, 30, 300}));
  register_query("three_words/ranks30_60_120", words_query({30, 60, 120}));
  register_query("tagged/rank3_tag0", tagged_query(3, 0));
  register_query("tagged/rank30_tag5", tagged_query(30, 5));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
