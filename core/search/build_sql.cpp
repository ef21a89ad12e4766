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
    std::vector<std::string> weights;
    for (double w : c.bm25Weights) weights.push_back(fmt_weight(w));
    columns.push_back("snippet(" + c.ftsTable + ", " + std::to_string(c.snippetColumn) +
                      ", '<mark>', '</mark>', '\xE2\x80\xA6', 16) AS snippet");
    columns.push_back("bm25(" + c.ftsTable + ", " + join(weights, ", ") + ") AS score");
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
  auto bound = [&](const std::optional<std::int64_t>& v, const std::string& column, const char* op) {
    if (!v) return;
    where.push_back(col(column) + op + "?");
    out.params.emplace_back(*v);
  };
  bound(q.after, c.createdAtColumn, " >= ");
  bound(q.before, c.createdAtColumn, " < ");
  if (q.hasTitle == true) where.push_back(col(c.titleColumn) + " IS NOT NULL");
  bound(q.updatedAfter, c.updatedAtColumn, " >= ");
  bound(q.updatedBefore, c.updatedAtColumn, " < ");

  for (const FieldClause& fc : q.fieldClauses) {
    auto entry = std::find_if(c.fieldColumns.begin(), c.fieldColumns.end(),
                              [&](const FieldColumn& f) { return f.field == fc.field; });
    if (fc.values.empty() || entry == c.fieldColumns.end()) continue;
    where.push_back(col(entry->column) + (fc.negated ? " NOT IN (" : " IN (") + placeholders(fc.values.size()) + ")");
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
    where.push_back(per_row ? tag_row_condition(c, tc.mode, tags.size()) : tag_list_condition(c, tc.mode, tags.size()));
    out.params.insert(out.params.end(), tags.begin(), tags.end());
    if (tc.mode == TagMode::and_) out.params.emplace_back(static_cast<std::int64_t>(tags.size()));
  }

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

Result<BuiltSql, InvalidConfig> build_suggest_tags_sql(const SearchConfig& c, std::string_view prefix,
                                                       std::uint32_t limit) {
  if (auto valid = validate_config(c); !valid) return err(valid.error());
  const std::string& a = c.entityAlias;
  const std::string& tag = c.hashtagTagColumn;
  std::string filter = c.entityFilter ? " AND " + *c.entityFilter : "";
  BuiltSql out;
  out.sql = "SELECT t." + tag + " AS tag, COUNT(*) AS count FROM " + c.hashtagTable + " t JOIN " + c.entityTable +
            " " + a + " ON " + a + "." + c.idColumn + " = t." + c.hashtagEntityIdColumn + " WHERE " + a + "." +
            c.deletedAtColumn + " IS NULL" + filter + " AND t." + tag + " LIKE ? || '%' ESCAPE '\\' GROUP BY t." +
            tag + " ORDER BY count DESC, tag ASC LIMIT ?";
  out.params.emplace_back(escape_like(to_lower(prefix)));
  out.params.emplace_back(static_cast<std::int64_t>(limit));
  return out;
}

}  // namespace ostrel::search
