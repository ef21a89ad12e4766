#include "search/build_sql.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "search/join.h"
#include "search/unicode.h"

namespace ostrel::search {
namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool is_valid_filter(std::string_view filter) {
  std::size_t eq = filter.find(" = ");
  if (eq == std::string_view::npos) return false;
  std::string_view left = filter.substr(0, eq);
  std::string_view right = filter.substr(eq + 3);
  std::size_t dot = left.find('.');
  if (dot == std::string_view::npos || !is_bare_identifier(left.substr(0, dot)) ||
      !is_bare_identifier(left.substr(dot + 1))) {
    return false;
  }
  return right.size() >= 2 && right.front() == '\'' && right.back() == '\'' &&
         is_bare_identifier(right.substr(1, right.size() - 2));
}

std::string placeholders(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += i == 0 ? "?" : ",?";
  return out;
}

// LIKE pattern text that matches itself literally with ESCAPE '\'.
std::string escape_like(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '%' || c == '_') out += '\\';
    out += c;
  }
  return out;
}

// The ids holding the tags, listed once; each row is looked up in the list. It costs as many rows
// as the tags have, so it suits the clauses that keep few rows of a ranked search.
std::string tag_list_condition(const SearchConfig& c, TagMode mode, std::size_t tags) {
  std::string subquery = "SELECT " + c.hashtagEntityIdColumn + " FROM " + c.hashtagTable + " WHERE " +
                         c.hashtagTagColumn + " IN (" + placeholders(tags) + ")";
  if (mode == TagMode::and_) {
    subquery += " GROUP BY " + c.hashtagEntityIdColumn + " HAVING COUNT(DISTINCT " + c.hashtagTagColumn + ") = ?";
  }
  return c.entityAlias + "." + c.idColumn + " IN (" + subquery + ")";
}

// Each row's own tags, looked up for the rows the other conditions let through. Without free text
// the rows come newest first and the scan stops at the limit; a left-out tag is usually common,
// and listing every id that holds it would cost more than the rows it removes.
std::string tag_row_condition(const SearchConfig& c, TagMode mode, std::size_t tags) {
  const std::string rows = " FROM " + c.hashtagTable + " WHERE " + c.hashtagEntityIdColumn + " = " + c.entityAlias +
                           "." + c.idColumn + " AND " + c.hashtagTagColumn + " IN (" + placeholders(tags) + ")";
  switch (mode) {
    case TagMode::and_: return "(SELECT COUNT(DISTINCT " + c.hashtagTagColumn + ")" + rows + ") = ?";
    case TagMode::or_: return "EXISTS (SELECT 1" + rows + ")";
    case TagMode::not_: return "NOT EXISTS (SELECT 1" + rows + ")";
  }
  return {};
}

}  // namespace

std::string InvalidConfig::message() const {
  return "invalid SearchConfig " + field + ": " + value + " is not an allowed SQL identifier/predicate";
}

bool is_bare_identifier(std::string_view text) {
  if (text.empty() || !(is_ascii_letter(text[0]) || text[0] == '_')) return false;
  return std::all_of(text.begin() + 1, text.end(),
                     [](char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_'; });
}

Result<void, InvalidConfig> validate_config(const SearchConfig& c) {
  const std::pair<const char*, const std::string*> names[] = {
      {"entityTable", &c.entityTable},
      {"entityAlias", &c.entityAlias},
      {"idColumn", &c.idColumn},
      {"titleColumn", &c.titleColumn},
      {"createdAtColumn", &c.createdAtColumn},
      {"updatedAtColumn", &c.updatedAtColumn},
      {"deletedAtColumn", &c.deletedAtColumn},
      {"bodyColumn", &c.bodyColumn},
      {"ftsTable", &c.ftsTable},
      {"hashtagTable", &c.hashtagTable},
      {"hashtagEntityIdColumn", &c.hashtagEntityIdColumn},
      {"hashtagTagColumn", &c.hashtagTagColumn},
  };
  for (const auto& [field, value] : names) {
    if (!is_bare_identifier(*value)) return err(InvalidConfig{field, *value});
  }
  if (c.entityFilter && !is_valid_filter(*c.entityFilter)) return err(InvalidConfig{"entityFilter", *c.entityFilter});
  for (const FieldColumn& fc : c.fieldColumns) {
    if (!is_bare_identifier(fc.column)) return err(InvalidConfig{"fieldColumns", fc.column});
  }
  return {};
}

std::string escape_fts_query(std::string_view text) {
  std::vector<std::string> words;
  for (std::string_view piece : split_white_space(text)) {
    std::string word;
    for (std::size_t pos = 0; pos < piece.size();) {
      Decoded d = decode_at(piece, pos);
      if (d.cp != '"' && !is_control(d.cp)) word.append(piece.substr(pos, d.len));
      pos += d.len;
    }
    if (!word.empty()) words.push_back("\"" + word + "\"");
  }
  return join(words, " ");
}

std::string fmt_weight(double weight) {
  if (std::isnan(weight)) return "NaN";
  if (std::isinf(weight)) return weight > 0 ? "inf" : "-inf";
  if (weight == 0) return "0";  // also -0
  char buf[512];  // the longest shortest fixed form of a double is under 340 characters
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, weight, std::chars_format::fixed);
  return std::string(buf, end);
}

namespace {

// The conditions besides the full-text match, in the order their parameters bind.
struct Filters {
  std::vector<std::string> where{};
  std::vector<SqlParam> params{};
};

Filters filters_of(const ParsedQuery& q, const SearchConfig& c, bool full_text) {
  auto col = [&](const std::string& column) { return c.entityAlias + "." + column; };
  Filters out;
  auto bound = [&](const std::optional<std::int64_t>& v, const std::string& column, const char* op) {
    if (!v) return;
    out.where.push_back(col(column) + op + "?");
    out.params.emplace_back(*v);
  };
  bound(q.after, c.createdAtColumn, " >= ");
  bound(q.before, c.createdAtColumn, " < ");
  if (q.hasTitle == true) out.where.push_back(col(c.titleColumn) + " IS NOT NULL");
  bound(q.updatedAfter, c.updatedAtColumn, " >= ");
  bound(q.updatedBefore, c.updatedAtColumn, " < ");

  for (const FieldClause& fc : q.fieldClauses) {
    auto entry = std::find_if(c.fieldColumns.begin(), c.fieldColumns.end(),
                              [&](const FieldColumn& f) { return f.field == fc.field; });
    if (fc.values.empty() || entry == c.fieldColumns.end()) continue;
    out.where.push_back(col(entry->column) + (fc.negated ? " NOT IN (" : " IN (") + placeholders(fc.values.size()) +
                        ")");
    out.params.insert(out.params.end(), fc.values.begin(), fc.values.end());
  }

  for (const TagClause& tc : q.tagClauses) {
    if (tc.tags.empty()) continue;
    std::vector<std::string> tags;
    if (tc.mode == TagMode::and_) {
      std::unordered_set<std::string_view> seen;
      for (const std::string& t : tc.tags) {
        if (seen.insert(t).second) tags.push_back(t);
      }
    } else {
      tags = tc.tags;
    }
    const bool per_row = !full_text || tc.mode == TagMode::not_;
    out.where.push_back(per_row ? tag_row_condition(c, tc.mode, tags.size())
                                : tag_list_condition(c, tc.mode, tags.size()));
    out.params.insert(out.params.end(), tags.begin(), tags.end());
    if (tc.mode == TagMode::and_) out.params.emplace_back(static_cast<std::int64_t>(tags.size()));
  }
  return out;
}

// A filter that may keep only a few of the matches, so that the best-ranked ones rarely hold
// enough rows; a left-out tag keeps most.
bool may_narrow(const ParsedQuery& q) {
  return q.after || q.before || q.hasTitle == true || q.updatedAfter || q.updatedBefore ||
         std::any_of(q.fieldClauses.begin(), q.fieldClauses.end(), [](const FieldClause& f) { return !f.values.empty(); }) ||
         std::any_of(q.tagClauses.begin(), q.tagClauses.end(),
                     [](const TagClause& t) { return !t.tags.empty() && t.mode != TagMode::not_; });
}

std::string snippet_call(const SearchConfig& c) {
  return "snippet(" + c.ftsTable + ", " + std::to_string(c.snippetColumn) +
         ", '<mark>', '</mark>', '\xE2\x80\xA6', 16)";
}

std::string bm25_call(const SearchConfig& c) {
  std::vector<std::string> weights;
  for (double w : c.bm25Weights) weights.push_back(fmt_weight(w));
  return "bm25(" + c.ftsTable + ", " + join(weights, ", ") + ")";
}

}  // namespace

Result<BuiltSql, InvalidConfig> build_search_sql(const ParsedQuery& q, const SearchConfig& c, std::uint32_t limit,
                                                 std::uint32_t offset) {
  if (auto valid = validate_config(c); !valid) return err(valid.error());
  const std::string& a = c.entityAlias;
  auto col = [&](const std::string& column) { return a + "." + column; };
  std::string match = escape_fts_query(trim_white_space(q.fts));
  bool full_text = !match.empty();
  BuiltSql out;

  std::vector<std::string> columns = {
      col(c.idColumn) + " AS id",
      col(c.titleColumn) + " AS title",
      col(c.createdAtColumn) + " AS created_at",
      col(c.updatedAtColumn) + " AS updated_at",
  };
  if (full_text) {
    columns.push_back(snippet_call(c) + " AS snippet");
    columns.push_back(bm25_call(c) + " AS score");
  } else {
    columns.push_back("substr(" + col(c.bodyColumn) + ", 1, 200) AS snippet");
    columns.push_back("0 AS score");
  }

  std::vector<std::string> where = {col(c.deletedAtColumn) + " IS NULL"};
  if (c.entityFilter) where.push_back(*c.entityFilter);
  if (full_text) {
    where.push_back(c.ftsTable + " MATCH ?");
    out.params.emplace_back(match);
  }
  if (full_text && c.entityFilter && !c.mostRowsKept) {
    // The few records kept, listed once from an index, spare a look-up of the record of every
    // match; "+" keeps the full-text table from being searched once per listed row instead.
    where.push_back("+" + c.ftsTable + ".rowid IN (SELECT " + a + ".rowid FROM " + c.entityTable + " " + a +
                    " WHERE " + col(c.deletedAtColumn) + " IS NULL AND " + *c.entityFilter + ")");
  }
  Filters filters = filters_of(q, c, full_text);
  where.insert(where.end(), filters.where.begin(), filters.where.end());
  out.params.insert(out.params.end(), filters.params.begin(), filters.params.end());

  std::string source, order;
  if (full_text) {
    source = "FROM " + c.ftsTable + " JOIN " + c.entityTable + " " + a + " ON " + a + ".rowid = " + c.ftsTable +
             ".rowid";
    order = "ORDER BY score ASC, " + col(c.createdAtColumn) + " DESC";
  } else {
    source = "FROM " + c.entityTable + " " + a;
    order = "ORDER BY " + col(c.createdAtColumn) + " DESC";
  }
  out.sql = "SELECT " + join(columns, ", ") + " " + source + " WHERE " + join(where, " AND ") + " " + order +
            " LIMIT ? OFFSET ?";
  out.params.emplace_back(static_cast<std::int64_t>(limit));
  out.params.emplace_back(static_cast<std::int64_t>(offset));
  return out;
}

namespace {

// What the two ranked statements share: the free text as matched, the record's columns and the
// conditions on a record beyond the match, with their parameters.
struct Ranked {
  std::string match;
  std::string columns;
  std::string where;
  std::vector<SqlParam> params;
};

// The parts of a query whose matches may be ranked before their records are read: with no filter
// that may keep few of them, on a configuration that keeps most rows. None otherwise.
Result<std::optional<Ranked>, InvalidConfig> ranked_parts(const ParsedQuery& q, const SearchConfig& c) {
  if (auto valid = validate_config(c); !valid) return err(valid.error());
  if (!c.mostRowsKept || may_narrow(q)) return std::optional<Ranked>();
  std::string match = escape_fts_query(trim_white_space(q.fts));
  if (match.empty()) return std::optional<Ranked>();
  auto col = [&](const std::string& column) { return c.entityAlias + "." + column; };
  Filters filters = filters_of(q, c, true);
  std::vector<std::string> where = {col(c.deletedAtColumn) + " IS NULL"};
  if (c.entityFilter) where.push_back(*c.entityFilter);
  where.insert(where.end(), filters.where.begin(), filters.where.end());
  return std::optional(Ranked{std::move(match),
                              col(c.idColumn) + " AS id, " + col(c.titleColumn) + " AS title, " +
                                  col(c.createdAtColumn) + " AS created_at, " + col(c.updatedAtColumn) +
                                  " AS updated_at",
                              join(where, " AND "), std::move(filters.params)});
}

}  // namespace

// Ranking costs a look-up of each match's length, and checking a match is live another of its
// record: both are paid for all matches only in the first step; records, filters and excerpts
// are read for the best-ranked few.
Result<std::optional<BuiltSql>, InvalidConfig> build_top_ranked_sql(const ParsedQuery& q, const SearchConfig& c,
                                                                    std::uint32_t limit, std::uint32_t offset,
                                                                    std::int64_t candidates) {
  auto parts = ranked_parts(q, c);
  if (!parts) return err(parts.error());
  if (!*parts) return std::optional<BuiltSql>();
  const Ranked& r = **parts;
  const std::string& a = c.entityAlias;
  const std::string& f = c.ftsTable;

  BuiltSql out;
  out.sql = "WITH top AS MATERIALIZED (SELECT rowid AS r, " + bm25_call(c) + " AS score FROM " + f + " WHERE " + f +
            " MATCH ? ORDER BY score LIMIT ?) SELECT hit.id AS id, hit.title AS title, hit.created_at AS created_at, "
            "hit.updated_at AS updated_at, (SELECT " + snippet_call(c) + " FROM " + f + " WHERE " + f +
            " MATCH ? AND " + f + ".rowid = hit.r) AS snippet, hit.score AS score, (SELECT COUNT(*) FROM top) AS "
            "candidates, (SELECT MAX(score) FROM top) AS bound FROM (SELECT " + r.columns +
            ", top.r AS r, top.score AS score FROM top JOIN " + c.entityTable + " " + a + " ON " + a +
            ".rowid = top.r WHERE " + r.where + " ORDER BY top.score ASC, " + a + "." + c.createdAtColumn +
            " DESC LIMIT ? OFFSET ?) hit ORDER BY score ASC, created_at DESC";
  out.params = {r.match, candidates, r.match};
  out.params.insert(out.params.end(), r.params.begin(), r.params.end());
  out.params.emplace_back(static_cast<std::int64_t>(limit));
  out.params.emplace_back(static_cast<std::int64_t>(offset));
  return std::optional<BuiltSql>(std::move(out));
}

// The matches are read in the index's order from `from` and stop at `first`: a query that few
// records match is answered in one pass, excerpts and all, and one that many match costs no more
// than `first` excerpts before it is ranked instead.
Result<std::optional<BuiltSql>, InvalidConfig> build_first_matches_sql(const ParsedQuery& q, const SearchConfig& c,
                                                                       std::int64_t rows, std::int64_t from,
                                                                       std::int64_t first) {
  auto parts = ranked_parts(q, c);
  if (!parts) return err(parts.error());
  if (!*parts) return std::optional<BuiltSql>();
  const Ranked& r = **parts;
  const std::string& a = c.entityAlias;
  const std::string& f = c.ftsTable;

  BuiltSql out;
  out.sql = "WITH m AS MATERIALIZED (SELECT rowid AS r, " + snippet_call(c) + " AS snippet, " + bm25_call(c) +
            " AS score FROM " + f + " WHERE " + f + " MATCH ? AND rowid >= ? LIMIT ?) SELECT " + r.columns +
            ", m.snippet AS snippet, m.score AS score, (SELECT COUNT(*) FROM m) AS matches, (SELECT MAX(r) FROM m) "
            "AS last, (SELECT MAX(rowid) FROM " + c.entityTable + ") AS rows FROM m JOIN " + c.entityTable + " " + a +
            " ON " + a + ".rowid = m.r WHERE " + r.where + " ORDER BY m.score ASC, " + a + "." + c.createdAtColumn +
            " DESC LIMIT ?";
  out.params = {r.match, from, first};
  out.params.insert(out.params.end(), r.params.begin(), r.params.end());
  out.params.emplace_back(rows);
  return std::optional<BuiltSql>(std::move(out));
}

Result<std::optional<BuiltSql>, InvalidConfig> build_match_count_sql(const ParsedQuery& q, const SearchConfig& c,
                                                                     std::int64_t at_most) {
  if (auto valid = validate_config(c); !valid) return err(valid.error());
  const std::string match = escape_fts_query(trim_white_space(q.fts));
  if (match.empty()) return std::optional<BuiltSql>();
  const std::string& f = c.ftsTable;
  return std::optional<BuiltSql>(
      BuiltSql{"SELECT COUNT(*) AS n FROM (SELECT 1 FROM " + f + " WHERE " + f + " MATCH ? LIMIT ?)", {match, at_most}});
}

Result<BuiltSql, InvalidConfig> build_suggest_tags_sql(const SearchConfig& c, std::string_view prefix,
                                                       std::uint32_t limit) {
  if (auto valid = validate_config(c); !valid) return err(valid.error());
  const std::string& a = c.entityAlias;
  const std::string& tag = c.hashtagTagColumn;
  const std::string like = " LIKE ? || '%' ESCAPE '\\'";
  const std::string escaped = escape_like(to_lower(prefix));
  BuiltSql out;
  if (!c.mostRowsKept) {
    std::string filter = c.entityFilter ? " AND " + *c.entityFilter : "";
    out.sql = "SELECT t." + tag + " AS tag, COUNT(*) AS count FROM " + c.hashtagTable + " t JOIN " + c.entityTable +
              " " + a + " ON " + a + "." + c.idColumn + " = t." + c.hashtagEntityIdColumn + " WHERE " + a + "." +
              c.deletedAtColumn + " IS NULL" + filter + " AND t." + tag + like + " GROUP BY t." + tag +
              " ORDER BY count DESC, tag ASC LIMIT ?";
    out.params = {escaped, static_cast<std::int64_t>(limit)};
    return out;
  }
  // The tags of all rows are counted from the tag index alone, and those of the few rows not
  // kept taken off again: checking each tag's record costs a lookup per tag. "IS NOT NULL" as a
  // range an index can answer: -9e999 is minus infinity, below every number, text and blob.
  std::vector<std::string> not_kept = {"SELECT " + c.idColumn + " AS id FROM " + c.entityTable + " WHERE " +
                                       c.deletedAtColumn + " >= -9e999"};
  if (c.entityFilter) {
    const std::string& f = *c.entityFilter;
    const std::size_t dot = f.find('.'), eq = f.find(" = ");
    const std::string column = f.substr(dot + 1, eq - dot - 1);
    const std::string value = f.substr(eq + 3);
    for (const char* other : {" < ", " > "})
      not_kept.push_back("SELECT " + c.idColumn + " FROM " + c.entityTable + " WHERE " + column + other + value);
    not_kept.push_back("SELECT " + c.idColumn + " FROM " + c.entityTable + " WHERE " + column + " IS NULL");
  }
  out.sql = "SELECT tag, SUM(n) AS count FROM (SELECT " + tag + " AS tag, COUNT(*) AS n FROM " + c.hashtagTable +
            " WHERE " + tag + like + " GROUP BY " + tag + " UNION ALL SELECT t." + tag + ", -COUNT(*) FROM (" +
            join(not_kept, " UNION ") + ") x CROSS JOIN " + c.hashtagTable + " t ON t." + c.hashtagEntityIdColumn +
            " = x.id WHERE t." + tag + like + " GROUP BY t." + tag +
            ") GROUP BY tag HAVING count > 0 ORDER BY count DESC, tag ASC LIMIT ?";
  out.params = {escaped, escaped, static_cast<std::int64_t>(limit)};
  return out;
}

}  // namespace ostrel::search
