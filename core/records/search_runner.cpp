/*
 * Runs full-text queries and tag suggestions over the items and documents tables and turns the
 * rows into hits. A search goes through run, which parses the query and first lets
 * answer_ranked_first try to answer from part of the matches; when that gives nothing, the single
 * statement of build_search_sql answers instead. Which table, columns and weights are read comes
 * from a SearchConfig made here. search_all puts the hits of the three kinds into one list, and
 * suggest_tags does the same with tag counts. A failed statement or an undecodable hit row ends
 * the call with a SearchError, without partial results.
 */
#include "records/search_runner.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <utility>
#include <variant>

#include "search/query.h"
#include "text/utf8.h"
#include "store/render.h"

namespace ostrel::records {
namespace {

using store::Row;
using store::SqlValue;

SearchError column_error(std::string_view name, std::string_view expected, const SqlValue* value) {
  return SearchError::row_decode("column " + std::string(name) + ": expected " + std::string(expected) +
                                 ", got " + store::render_value(value));
}

// A column that is missing, NULL or of another type is an error here, with the value found named
// in the message.
SearchResult<std::string> req_text(const Row& row, std::string_view name) {
  const SqlValue* v = row.column(name);
  if (v == nullptr || v->as_text() == nullptr) return err(column_error(name, "TEXT", v));
  return *v->as_text();
}

// Whole-number reals outside the 64-bit range are refused rather than converted.
std::optional<std::int64_t> as_i64(const SqlValue* v) {
  if (v == nullptr) return std::nullopt;
  if (const std::int64_t* i = v->as_int()) return *i;
  if (const double* r = v->as_real()) {
    // The upper bound is exclusive because 2^63 is a double but one more than the largest 64-bit
    // integer, while -2^63 fits exactly. So 3.0 gives 3, and 3.5, NaN and the infinities give
    // nothing.
    if (std::isfinite(*r) && std::trunc(*r) == *r && *r >= -9223372036854775808.0 && *r < 9223372036854775808.0)
      return static_cast<std::int64_t>(*r);
  }
  return std::nullopt;
}

SearchResult<std::int64_t> req_i64(const Row& row, std::string_view name) {
  const SqlValue* v = row.column(name);
  if (std::optional<std::int64_t> i = as_i64(v)) return *i;
  return err(column_error(name, "INTEGER (or whole-number REAL)", v));
}

SearchResult<SearchHit> hit_from_row(const Row& row, std::string_view kind) {
  SearchHit hit;
  const SqlValue* title = row.column("title");
  // A missing or NULL title leaves hit.title as it was made; only a value of another type is an
  // error.
  if (title != nullptr && title->as_text() != nullptr) {
    hit.title = *title->as_text();
  } else if (title != nullptr && !title->is_null()) {
    return err(column_error("title", "TEXT or NULL", title));
  }

  const SqlValue* score = row.column("score");
  if (score != nullptr && score->as_real() != nullptr) {
    hit.score = *score->as_real();
  } else if (score != nullptr && score->as_int() != nullptr) {
    // A whole-number score may arrive as an integer and is widened. Unlike the title, a missing or
    // NULL score fails the row.
    hit.score = static_cast<double>(*score->as_int());
  } else {
    return err(column_error("score", "REAL or INTEGER", score));
  }

  auto id = req_text(row, "id");
  if (!id) return err(std::move(id).error());
  hit.id = std::move(id).value();
  auto snippet = req_text(row, "snippet");
  if (!snippet) return err(std::move(snippet).error());
  hit.snippet = std::move(snippet).value();
  auto created = req_i64(row, "created_at");
  if (!created) return err(std::move(created).error());
  hit.createdAtMs = *created;
  auto updated = req_i64(row, "updated_at");
  if (!updated) return err(std::move(updated).error());
  hit.updatedAtMs = *updated;
  // The kind is the caller's, not a column of the row.
  hit.kind = std::string(kind);
  return hit;
}

// Binds the parameters in the order the builder listed them, each as the type its variant holds,
// and reads every row into memory.
SearchResult<std::vector<Row>> execute(store::Store& store, const search::BuiltSql& built) {
  store::Params values;
  values.reserve(built.params.size());
  for (const search::SqlParam& p : built.params)
    std::visit([&](const auto& v) { values.emplace_back(v); }, p);
  auto rows = store.all(built.sql, values);
  if (!rows) return err(SearchError::from(rows.error()));
  return std::move(rows).value();
}

// Unlike as_i64 this takes any real, fractions included; integers beyond 2^53 may be rounded.
std::optional<double> as_double(const SqlValue* v) {
  if (v == nullptr) return std::nullopt;
  if (const double* r = v->as_real()) return *r;
  if (const std::int64_t* i = v->as_int()) return static_cast<double>(*i);
  return std::nullopt;
}

// Whether the rows of build_top_ranked_sql are the whole answer (see there).
bool holds_the_best(const std::vector<Row>& rows, std::uint32_t limit, std::int64_t candidates) {
  // Without rows there is no candidates column to read, so nothing is proved. Fewer candidates
  // than asked for means the matches ran out and all were ranked. Otherwise the page must be full
  // and its last score strictly below the bound, lower being better: on a tie, a match outside the
  // candidates could belong on the page. With limit 20 and 104 candidates, 90 ranked is enough;
  // 104 ranked needs 20 rows and, say, -5.1 against a bound of -4.0.
  if (limit == 0) return true;
  if (rows.empty()) return false;
  const std::optional<std::int64_t> ranked = as_i64(rows.front().column("candidates"));
  if (ranked && *ranked < candidates) return true;
  const std::optional<double> last = as_double(rows.back().column("score"));
  const std::optional<double> bound = as_double(rows.back().column("bound"));
  return rows.size() == limit && last && bound && *last < *bound;
}

// What build_first_matches_sql says of the matches it read; nothing without a row.
struct MatchesRead {
  std::int64_t count = 0;  // matches read
  std::int64_t last = 0;   // the last one's rowid
  std::int64_t rows = 0;   // the largest rowid of the table
};

// The figures are taken from the first row alone, so a read that kept no row tells nothing, even
// if it went through matches. A figure that is missing or not a whole number counts the same.
std::optional<MatchesRead> matches_read(const std::vector<Row>& rows) {
  if (rows.empty()) return std::nullopt;
  const Row& row = rows.front();
  const std::optional<std::int64_t> count = as_i64(row.column("matches")), last = as_i64(row.column("last")),
                                    table = as_i64(row.column("rows"));
  if (!count || !last || !table) return std::nullopt;
  return MatchesRead{*count, *last, *table};
}

// Rows of two reads of build_first_matches_sql, each in its order, as one read would give them:
// by score, then newest creation, the first read's first on a tie.
std::vector<Row> merged(std::vector<Row> head, std::vector<Row> tail) {
  // Must be the order both inputs are already in, as std::merge relies on it. A missing score or
  // time compares as 0.
  const auto before = [](const Row& a, const Row& b) {
    const double x = as_double(a.column("score")).value_or(0), y = as_double(b.column("score")).value_or(0);
    if (x != y) return x < y;
    return as_i64(a.column("created_at")).value_or(0) > as_i64(b.column("created_at")).value_or(0);
  };
  std::vector<Row> out;
  out.reserve(head.size() + tail.size());
  std::merge(std::make_move_iterator(head.begin()), std::make_move_iterator(head.end()),
             std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()), std::back_inserter(out),
             before);
  return out;
}

// The rows from `offset` on, at most `limit`.
std::vector<Row> cut(std::vector<Row> rows, std::uint32_t offset, std::uint32_t limit) {
  // The offset is held to the number of rows: offset 30 on 25 rows erases all 25 and gives an
  // empty page.
  rows.erase(rows.begin(), rows.begin() + std::min<std::size_t>(offset, rows.size()));
  if (rows.size() > limit) rows.resize(limit);
  return rows;
}

// The kind is spliced into the SQL text of entityFilter, so callers may pass only "log" or "page":
// documents_config checks for them, and suggest_tags calls this with those two alone.
search::SearchConfig documents_config_of(std::string_view kind) {
  search::SearchConfig c;
  c.entityTable = "documents";
  c.entityAlias = "e";
  c.idColumn = "id";
  c.titleColumn = "title";
  c.createdAtColumn = "created_at";
  c.updatedAtColumn = "updated_at";
  c.deletedAtColumn = "deleted_at";
  c.bodyColumn = "body";
  c.ftsTable = "documents_fts";
  c.bm25Weights = {4, 2, 1};  // title, hashtags, body
  c.hashtagTable = "document_tags";
  c.hashtagEntityIdColumn = "document_id";
  c.hashtagTagColumn = "tag";
  c.entityFilter = "e.kind = '" + std::string(kind) + "'";
  // Counted from 0 in the order of the weights above: the body.
  c.snippetColumn = 2;
  c.mostRowsKept = kind == "log";  // pages are few beside the journal's entries
  return c;
}

}  // namespace

// Unlike documents, the weights cover no hashtags column, so the body is column 1 for the snippet,
// and no kind filter is needed. The field pairs give the query's field name first and the column
// it reads second: `is` reads state.
search::SearchConfig items_config() {
  search::SearchConfig c;
  c.entityTable = "items";
  c.entityAlias = "i";
  c.idColumn = "id";
  c.titleColumn = "title";
  c.createdAtColumn = "created_at";
  c.updatedAtColumn = "updated_at";
  c.deletedAtColumn = "deleted_at";
  c.bodyColumn = "body";
  c.ftsTable = "item_fts";
  c.bm25Weights = {3, 1};  // title, body
  c.hashtagTable = "item_tags";
  c.hashtagEntityIdColumn = "item_id";
  c.hashtagTagColumn = "tag";
  c.fieldColumns = {{"is", "state"}, {"project", "project_id"}, {"energy", "energy"}};
  c.snippetColumn = 1;
  c.mostRowsKept = true;
  return c;
}

// Refuses any other kind before it can reach the SQL text.
SearchResult<search::SearchConfig> documents_config(std::string_view kind) {
  if (kind != "log" && kind != "page") return err(SearchError::invalid_scope(std::string(kind)));
  return documents_config_of(kind);
}

SearchResult<std::vector<SearchHit>> SearchEngine::run(std::string_view query, const search::SearchConfig& config,
                                                       std::string_view kind, std::int32_t tzOffsetMinutes,
                                                       std::uint32_t limit, std::uint32_t offset) {
  const search::ParsedQuery parsed = search::parse_query(query, tzOffsetMinutes);
  auto ranked = answer_ranked_first(parsed, config, limit, offset);
  if (!ranked) return err(std::move(ranked).error());
  SearchResult<std::vector<Row>> rows = std::vector<Row>{};
  // An empty list is an answer, that of no hits; only a missing one sends the query to the single
  // statement.
  if (*ranked) {
    rows = std::move(**ranked);
  } else {
    auto built = search::build_search_sql(parsed, config, limit, offset);
    if (!built) return err(SearchError::from(built.error()));
    rows = execute(*store_, *built);
    if (!rows) return err(std::move(rows).error());
  }
  std::vector<SearchHit> hits;
  hits.reserve(rows->size());
  for (const Row& row : *rows) {
    auto hit = hit_from_row(row, kind);
    // One row that does not decode fails the whole search. The hits keep the order of the rows.
    if (!hit) return err(std::move(hit).error());
    hits.push_back(std::move(hit).value());
  }
  return hits;
}

// Tries to answer without the single statement; nothing means it could not vouch for the page and
// run must use that statement. A query of fewer than two words goes on to the top-ranked statement
// only if many_matches says so. Several words are answered from their first matches if those are
// all, or from two reads if the rest look few, and otherwise by the top-ranked statement too.
SearchResult<std::optional<std::vector<Row>>> SearchEngine::answer_ranked_first(const search::ParsedQuery& parsed,
                                                                                 const search::SearchConfig& config,
                                                                                 std::uint32_t limit,
                                                                                 std::uint32_t offset) {
  // Room for the matches that are not live or of another kind among the best-ranked.
  const std::int64_t candidates = 2 * (static_cast<std::int64_t>(limit) + offset) + 64;
  // The offset is included because cut drops those rows only after the reads. Limit 20 and offset
  // 40 give 60 wanted, 184 candidates and a first read of 368. The sum is made in 64 bits, as it
  // may not fit in 32.
  const std::int64_t wanted = static_cast<std::int64_t>(limit) + offset;
  // Twice the ranked: the excerpts of that many cost a few milliseconds where ranking takes
  // tens, and a query that a few hundred records match is answered in one read.
  const std::int64_t first_read = 2 * candidates;
  auto first = search::build_first_matches_sql(parsed, config, wanted, std::numeric_limits<std::int64_t>::min(),
                                               first_read);
  if (!first) return err(SearchError::from(first.error()));
  // The builder may have no such statement for a query; the single statement then takes it.
  if (!*first) return std::optional<std::vector<Row>>();
  // A single word is counted no further than its first matches, so its count is cheap; words
  // together are counted only once all their matches are found, which may cost as much as the
  // single statement: they are read with their excerpts as far as the first ones instead.
  if (text::split_white_space(parsed.fts).size() < 2) {
    auto many = many_matches(parsed, config);
    if (!many) return err(std::move(many).error());
    if (!*many) return std::optional<std::vector<Row>>();
  } else {
    auto head = execute(*store_, **first);
    if (!head) return err(std::move(head).error());
    const std::optional<MatchesRead> read = matches_read(*head);
    // No row kept among the first matches: the single statement answers, whatever their number.
    if (!read) return std::optional<std::vector<Row>>();
    // Fewer matches than asked for means they ran out, so the head holds them all. After the
    // largest possible rowid nothing can follow, and last + 1 below would overflow.
    if (read->count < first_read || read->last == std::numeric_limits<std::int64_t>::max())
      return std::optional(cut(std::move(*head), offset, limit));
    // Assumes that matches are spread evenly over the rowids: 368 matches up to rowid 4,000 in a
    // table reaching 40,000 make about 3,680 in all. The max keeps a rowid of zero or less out of
    // the division. The estimate only chooses how to read on.
    if (read->count * (static_cast<double>(read->rows) / static_cast<double>(std::max<std::int64_t>(read->last, 1))) <
        static_cast<double>(ranked_first_from_)) {
      // Few enough in all, by the share of the rowids the first ones took: the rest read the same way.
      auto rest = search::build_first_matches_sql(parsed, config, wanted, read->last + 1, -1);
      if (!rest) return err(SearchError::from(rest.error()));
      auto tail = execute(*store_, **rest);
      if (!tail) return err(std::move(tail).error());
      // Each read was asked for the full `wanted`, since the page may come wholly from either one.
      // The offset counts in the merged list, so the cut must come after the merge.
      return std::optional(cut(merged(std::move(*head), std::move(*tail)), offset, limit));
    }
  }
  auto top = search::build_top_ranked_sql(parsed, config, limit, offset, candidates);
  if (!top) return err(SearchError::from(top.error()));
  auto best = execute(*store_, **top);
  if (!best) return err(std::move(best).error());
  // The candidates do not prove the page, so it is dropped rather than returned in part.
  if (!holds_the_best(*best, limit, candidates)) return std::optional<std::vector<Row>>();
  return std::optional(std::move(*best));
}

// The threshold is also given to the statement, so n is only good for telling whether there are at
// least that many. No statement, no row or an unreadable count means false, which leads run to the
// single statement.
SearchResult<bool> SearchEngine::many_matches(const search::ParsedQuery& parsed, const search::SearchConfig& config) {
  auto built = search::build_match_count_sql(parsed, config, ranked_first_from_);
  if (!built) return err(SearchError::from(built.error()));
  if (!*built) return false;
  auto rows = execute(*store_, **built);
  if (!rows) return err(std::move(rows).error());
  const std::optional<std::int64_t> n = rows->empty() ? std::nullopt : as_i64(rows->front().column("n"));
  return n && *n >= ranked_first_from_;
}


SearchResult<std::vector<SearchHit>> SearchEngine::search_items(std::string_view query,
                                                                std::int32_t tzOffsetMinutes, std::uint32_t limit,
                                                                std::uint32_t offset) {
  return run(query, items_config(), "item", tzOffsetMinutes, limit, offset);
}

SearchResult<std::vector<SearchHit>> SearchEngine::search_documents(std::string_view query, std::string_view kind,
                                                                    std::int32_t tzOffsetMinutes,
                                                                    std::uint32_t limit, std::uint32_t offset) {
  auto config = documents_config(kind);
  if (!config) return err(std::move(config).error());
  return run(query, *config, kind, tzOffsetMinutes, limit, offset);
}

// Each of the three searches is asked for the full limit, as the best hits may all be of one kind:
// limit 10 reads up to 30 hits and keeps 10. If one search fails, all of it fails.
SearchResult<std::vector<SearchHit>> SearchEngine::search_all(std::string_view query, std::int32_t tzOffsetMinutes,
                                                              std::uint32_t limit) {
  std::vector<SearchHit> merged;
  auto items = search_items(query, tzOffsetMinutes, limit, 0);
  if (!items) return err(std::move(items).error());
  merged = std::move(items).value();
  for (std::string_view kind : {"log", "page"}) {
    auto docs = search_documents(query, kind, tzOffsetMinutes, limit, 0);
    if (!docs) return err(std::move(docs).error());
    std::move(docs->begin(), docs->end(), std::back_inserter(merged));
  }
  // Scores that do not compare (NaN) count as equal and fall through to the update time.
  std::stable_sort(merged.begin(), merged.end(), [](const SearchHit& a, const SearchHit& b) {
    // Lower scores come first, and at equal scores the later update. Hits equal in both stay in
    // the order they were added: items, log, page.
    if (a.score < b.score) return true;
    if (b.score < a.score) return false;
    return a.updatedAtMs > b.updatedAtMs;
  });
  if (merged.size() > limit) merged.resize(limit);
  return merged;
}

SearchResult<std::vector<SearchEngine::TagCount>> SearchEngine::tag_counts(const search::SearchConfig& config,
                                                                            std::string_view prefix,
                                                                            std::uint32_t limit) {
  auto built = search::build_suggest_tags_sql(config, prefix, limit);
  if (!built) return err(SearchError::from(built.error()));
  auto rows = execute(*store_, *built);
  if (!rows) return err(std::move(rows).error());
  std::vector<TagCount> counts;
  for (const Row& row : *rows) {
    const SqlValue* tag = row.column("tag");
    const std::optional<std::int64_t> count = as_i64(row.column("count"));
    // A row without a text tag or a whole-number count is passed over, where a bad row in a search
    // is an error.
    if (tag == nullptr || tag->as_text() == nullptr || !count) continue;
    // Raised to 0 first, as a negative count would turn into a huge unsigned one.
    counts.push_back({*tag->as_text(), static_cast<std::uint64_t>(std::max<std::int64_t>(*count, 0))});
  }
  return counts;
}

SearchResult<std::vector<std::string>> SearchEngine::suggest_tags(std::string_view prefix, std::string_view scope,
                                                                  std::uint32_t limit) {
  std::vector<TagCount> counts;
  if (scope == "log" || scope == "page" || scope == "item") {
    // For one scope the tags stay in the order the statement gave them; only "all" sorts here.
    auto got = tag_counts(scope == "item" ? items_config() : documents_config_of(scope), prefix, limit);
    if (!got) return err(std::move(got).error());
    counts = std::move(got).value();
  } else if (scope == "all") {
    std::map<std::string, std::uint64_t> totals;
    const search::SearchConfig configs[] = {items_config(), documents_config_of("log"), documents_config_of("page")};
    for (const search::SearchConfig& config : configs) {
      auto got = tag_counts(config, prefix, limit);
      if (!got) return err(std::move(got).error());
      // A tag new to the map starts at 0, so one with 5 in items and 3 in log ends at 8.
      for (TagCount& tc : *got) totals[std::move(tc.tag)] += tc.count;
    }
    for (auto& [tag, count] : totals) counts.push_back({tag, count});
    // The map is in tag order already, so a stable sort by count leaves ties by tag.
    std::stable_sort(counts.begin(), counts.end(),
                     [](const TagCount& a, const TagCount& b) { return a.count > b.count; });
    // Up to three lists went into the totals, so there may be more than limit tags; cutting after
    // the sort keeps the most used.
    if (counts.size() > limit) counts.resize(limit);
  } else {
    // An unknown scope is an error, not an empty list.
    return err(SearchError::invalid_scope(std::string(scope)));
  }
  std::vector<std::string> tags;
  tags.reserve(counts.size());
  for (TagCount& tc : counts) tags.push_back(std::move(tc.tag));
  return tags;
}

}  // namespace ostrel::records
