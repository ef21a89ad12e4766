// SearchEngine: workspace searches and tag suggestions over one workspace database, for
// journal entries ("log"), pages ("page") and task items ("item"). It parses the query text,
// builds the parameterised statement and turns the rows into hits; it never writes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result/result.h"
#include "search/build_sql.h"
#include "store/error.h"
#include "store/store.h"

namespace ostrel::records {

struct SearchHit {
  std::string id;
  std::optional<std::string> title;  // absent when the column is NULL
  std::string snippet;               // "<mark>"-highlighted excerpt, or the body's first 200 characters
  std::int64_t createdAtMs = 0;
  std::int64_t updatedAtMs = 0;
  double score = 0;  // bm25 rank, lower is better; 0 without free text
  std::string kind;  // "item", "log" or "page"
  bool operator==(const SearchHit&) const = default;
};

struct SearchError {
  // The value of each kind is its wire index.
  enum class Kind : std::int32_t {
    InvalidScope = 1,   // text: the refused kind or scope, unchanged
    RowDecode = 2,      // text: what was wrong with the row
    InvalidConfig = 3,  // text: the configuration refusal's display text
    Backend = 4,        // text: the storage error's display text
  };

  Kind kind = Kind::Backend;
  std::string text;

  static SearchError invalid_scope(std::string t) { return {Kind::InvalidScope, std::move(t)}; }
  static SearchError row_decode(std::string t) { return {Kind::RowDecode, std::move(t)}; }
  static SearchError from(const store::StoreError& e) { return {Kind::Backend, e.message()}; }
  static SearchError from(const search::InvalidConfig& e) { return {Kind::InvalidConfig, e.message()}; }

  bool operator==(const SearchError&) const = default;
};

template <class T>
using SearchResult = Result<T, SearchError>;

// The task items table, ranked with title 3, body 1.
search::SearchConfig items_config();
// The documents of kind "log" or "page", ranked with title 4, hashtags 2, body 1; any other
// kind (compared exactly) is InvalidScope.
SearchResult<search::SearchConfig> documents_config(std::string_view kind);

// Free text matching at least this many records (counted, or for words together guessed from
// the first ones read) is ranked before the records are read: reading the best-ranked few and their excerpts costs about as much
// as reading every match with its excerpt does at this many.
inline constexpr std::int64_t kRankedFirstFrom = 1000;

// Not safe for use from two threads at once; the owner serialises calls.
class SearchEngine {
 public:
  explicit SearchEngine(std::unique_ptr<store::Store> store, std::int64_t ranked_first_from = kRankedFirstFrom)
      : store_(std::move(store)), ranked_first_from_(ranked_first_from) {}

  // Hits in the statement's order: best score then newest creation, or newest creation
  // when the query has no free text.
  SearchResult<std::vector<SearchHit>> search_items(std::string_view query, std::int32_t tzOffsetMinutes,
                                                    std::uint32_t limit, std::uint32_t offset);
  SearchResult<std::vector<SearchHit>> search_documents(std::string_view query, std::string_view kind,
                                                        std::int32_t tzOffsetMinutes, std::uint32_t limit,
                                                        std::uint32_t offset);
  // Items, log entries and pages, each cut to `limit`, merged by score ascending, then update
  // time descending, then that order; at most `limit` hits.
  SearchResult<std::vector<SearchHit>> search_all(std::string_view query, std::int32_t tzOffsetMinutes,
                                                  std::uint32_t limit);
  // Tags of live records starting with the prefix, most used first, ties by tag text.
  // Scope "log", "page", "item" or "all" (counts of the three added up).
  SearchResult<std::vector<std::string>> suggest_tags(std::string_view prefix, std::string_view scope,
                                                      std::uint32_t limit);

 private:
  struct TagCount {
    std::string tag;
    std::uint64_t count = 0;
  };

  SearchResult<std::vector<SearchHit>> run(std::string_view query, const search::SearchConfig& config,
                                           std::string_view kind, std::int32_t tzOffsetMinutes,
                                           std::uint32_t limit, std::uint32_t offset);
  SearchResult<std::vector<TagCount>> tag_counts(const search::SearchConfig& config, std::string_view prefix,
                                                 std::uint32_t limit);

  // The rows of a query whose free text may be ranked before its records are read: for words
  // together the first matches when they are all, else the rest of them too when they are few;
  // else the best-ranked. Nothing when the single statement must answer.
  SearchResult<std::optional<std::vector<store::Row>>> answer_ranked_first(const search::ParsedQuery& parsed,
                                                                           const search::SearchConfig& config,
                                                                           std::uint32_t limit, std::uint32_t offset);
  // Whether the free text matches at least ranked_first_from_ records.
  SearchResult<bool> many_matches(const search::ParsedQuery& parsed, const search::SearchConfig& config);

  std::unique_ptr<store::Store> store_;
  std::int64_t ranked_first_from_;
};

}  // namespace ostrel::records
