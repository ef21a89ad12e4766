// Parameterised SQLite statements for full-text search and tag suggestions over one table
// described by a SearchConfig. Names from the configuration are spliced into the SQL text only
// after they pass the identifier check; every value from the user travels as a bound parameter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "result/result.h"
#include "search/query.h"

namespace ostrel::search {

struct FieldColumn {
  std::string field{};   // a query field, e.g. "is"
  std::string column{};  // the column of entityTable that holds it, e.g. "state"
  bool operator==(const FieldColumn&) const = default;
};

struct SearchConfig {
  std::string entityTable{};
  std::string entityAlias{};
  std::string idColumn{};
  std::string titleColumn{};
  std::string createdAtColumn{};
  std::string updatedAtColumn{};
  std::string deletedAtColumn{};
  std::string bodyColumn{};
  std::string ftsTable{};              // FTS5 table whose rowid equals the entity table's rowid
  std::vector<double> bm25Weights{};   // one per full-text column, in column order
  std::string hashtagTable{};          // (record id, tag) rows
  std::string hashtagEntityIdColumn{};
  std::string hashtagTagColumn{};
  std::vector<FieldColumn> fieldColumns{};
  std::optional<std::string> entityFilter{};  // alias.column = 'value'
  std::uint32_t snippetColumn = 0;          // full-text column the excerpts come from
  // The live records entityFilter keeps are most rows of the table: full-text matches are ranked
  // before their records are read, and tags are counted over all rows less those not kept.
  bool mostRowsKept = false;
};

// A bound parameter: text or a signed 64-bit integer. Binds as the store's text or integer value.
using SqlParam = std::variant<std::int64_t, std::string>;

// SQL text with plain "?" placeholders, and their values in the order the text mentions them.
struct BuiltSql {
  std::string sql{};
  std::vector<SqlParam> params{};
  bool operator==(const BuiltSql&) const = default;
};

// A configuration refused because a name is not safe to splice into SQL.
struct InvalidConfig {
  std::string field{};  // the SearchConfig field at fault, e.g. "entityFilter"
  std::string value{};  // the offending value
  std::string message() const;
  bool operator==(const InvalidConfig&) const = default;
};

// Not empty, first an ASCII letter or "_", then only ASCII letters, digits and "_".
bool is_bare_identifier(std::string_view text);

Result<void, InvalidConfig> validate_config(const SearchConfig& config);

// Free text as a conjunction of FTS5 strings: each white-space separated word, without control
// characters and double quotes, in double quotes. Empty when no word is left.
std::string escape_fts_query(std::string_view text);

// A bm25 weight as SQL text: whole numbers without fraction, else the shortest exact decimal.
std::string fmt_weight(double weight);

// Result columns: id, title, created_at, updated_at, snippet, score (lower ranks better).
Result<BuiltSql, InvalidConfig> build_search_sql(const ParsedQuery& query, const SearchConfig& config,
                                                 std::uint32_t limit, std::uint32_t offset);

// The best-ranked `candidates` full-text matches of every record, then of those the rows the
// query keeps, as build_search_sql orders and cuts them. Result columns: those of
// build_search_sql, and on each row "candidates" (how many matches were ranked) and "bound" (the
// worst score among them). The rows equal build_search_sql's when fewer than `candidates`
// matched, or when the query asked for `limit` rows, got them, and the last scores below
// "bound". None for a query without free text or with a filter that may keep few matches, and
// unless the configuration keeps most rows.
Result<std::optional<BuiltSql>, InvalidConfig> build_top_ranked_sql(const ParsedQuery& query,
                                                                    const SearchConfig& config,
                                                                    std::uint32_t limit, std::uint32_t offset,
                                                                    std::int64_t candidates);

// The first `first` full-text matches in the index's order from rowid `from` on (all of them
// when `first` is -1), and of those the first `rows` the query keeps, in build_search_sql's
// order. Result columns: those of build_search_sql, and on each row "matches" (how many matches
// were read), "last" (the rowid of the last) and "rows" (the entity table's largest rowid). The
// rows are build_search_sql's first `rows` when fewer than `first` matched from the start. None
// for the queries build_top_ranked_sql gives none.
Result<std::optional<BuiltSql>, InvalidConfig> build_first_matches_sql(const ParsedQuery& query,
                                                                       const SearchConfig& config, std::int64_t rows,
                                                                       std::int64_t from, std::int64_t first);

// Result column: n, how many records the free text matches, counted no further than `at_most`.
// None for a query without free text.
Result<std::optional<BuiltSql>, InvalidConfig> build_match_count_sql(const ParsedQuery& query,
                                                                     const SearchConfig& config,
                                                                     std::int64_t at_most);


// Result columns: tag, count; tags of live records starting with the lower-cased prefix. Ties in
// count go by tag.
Result<BuiltSql, InvalidConfig> build_suggest_tags_sql(const SearchConfig& config, std::string_view prefix,
                                                       std::uint32_t limit);

}  // namespace ostrel::search
