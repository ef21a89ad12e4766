/*
 * Checks the text and the bound parameters of the SQL that the search builders return; no
 * statement is run here. A query text goes through parse_query, the parsed form and one of the
 * shared table descriptions go to a builder, and the result is compared mostly as a whole string.
 * Parameters are compared in order because each "?" takes its value by position. The later tests
 * cover the pieces the builders rely on: word escaping, weight formatting, name checks and the
 * time needed for very long input.
 */
#include "search/build_sql.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "configs.h"
#include "search/chips.h"

namespace ostrel::search {
namespace {

using testing::DocumentsConfig;
using testing::ItemsConfig;
using P = std::vector<SqlParam>;

// Parses with offset 0, so dates in the text are UTC days. A failed build is reported through
// EXPECT and answered with an empty BuiltSql, because ASSERT cannot be used in a function that
// returns a value; the caller's comparison then fails too, without reading a missing value.
BuiltSql Search(const std::string& text, const SearchConfig& config, std::uint32_t limit = 50,
                std::uint32_t offset = 0) {
  auto built = build_search_sql(parse_query(text, 0), config, limit, offset);
  EXPECT_TRUE(built.ok()) << text;
  return built.ok() ? built.value() : BuiltSql{};
}

// The column index 2 in snippet() and the weights 4, 2, 1 in bm25() come from DocumentsConfig.
// bm25 gives better matches lower numbers, hence the ascending sort, with newer records first
// among equal scores.
TEST(BuildSearchSql, FullTextShape) {
  SearchConfig logs = DocumentsConfig("log");
  // With this flag the statement ends its conditions at MATCH. Left unset, as for "page" below, it
  // gains the rowid subselect, which repeats the deletion and kind conditions but binds nothing
  // more.
  logs.mostRowsKept = true;
  // The match text is bound first and already quoted; 50 and 0 are the helper's default limit and
  // offset.
  EXPECT_EQ(Search("hello", logs),
            (BuiltSql{"SELECT e.id AS id, e.title AS title, e.created_at AS created_at, e.updated_at AS updated_at, "
                      "snippet(documents_fts, 2, '<mark>', '</mark>', '\xE2\x80\xA6', 16) AS snippet, "
                      "bm25(documents_fts, 4, 2, 1) AS score FROM documents_fts JOIN documents e ON e.rowid = "
                      "documents_fts.rowid WHERE e.deleted_at IS NULL AND e.kind = 'log' AND documents_fts MATCH ? "
                      "ORDER BY score ASC, e.created_at DESC LIMIT ? OFFSET ?",
                      P{"\"hello\"", 50, 0}}));
  // A kind with few records lists them before the matches are joined to them.
  EXPECT_EQ(Search("hello", DocumentsConfig("page")).sql,
            "SELECT e.id AS id, e.title AS title, e.created_at AS created_at, e.updated_at AS updated_at, "
            "snippet(documents_fts, 2, '<mark>', '</mark>', '\xE2\x80\xA6', 16) AS snippet, "
            "bm25(documents_fts, 4, 2, 1) AS score FROM documents_fts JOIN documents e ON e.rowid = "
            "documents_fts.rowid WHERE e.deleted_at IS NULL AND e.kind = 'page' AND documents_fts MATCH ? AND "
            "+documents_fts.rowid IN (SELECT e.rowid FROM documents e WHERE e.deleted_at IS NULL AND e.kind = "
            "'page') ORDER BY score ASC, e.created_at DESC LIMIT ? OFFSET ?");
}

// Without free text the full-text table is left out: the snippet is the first 200 characters of
// the body, the score is a constant 0 and only the creation time sorts. The two plain hashtags
// become one clause, so a record must have 2 distinct tags out of (a, b). That gives the
// parameters a, b, 2, then c for the negated tag, then limit 20 and offset 40.
TEST(BuildSearchSql, PlainShapeWithTags) {
  EXPECT_EQ(Search("#a #b -#c", DocumentsConfig("log"), 20, 40),
            (BuiltSql{"SELECT e.id AS id, e.title AS title, e.created_at AS created_at, e.updated_at AS updated_at, "
                      "substr(e.body, 1, 200) AS snippet, 0 AS score FROM documents e WHERE e.deleted_at IS NULL AND "
                      "e.kind = 'log' AND (SELECT COUNT(DISTINCT tag) FROM document_tags WHERE document_id = e.id "
                      "AND tag IN (?,?)) = ? AND NOT EXISTS (SELECT 1 FROM document_tags WHERE document_id = e.id "
                      "AND tag IN (?)) ORDER BY e.created_at DESC LIMIT ? OFFSET ?",
                      P{"a", "b", 2, "c", 20, 40}}));
}

// The query is built by hand so that it can hold what a builder must cope with: repeated tags, a
// tag clause and a field clause without values, and a field that has no column. The last three add
// neither a condition nor a parameter.
TEST(BuildSearchSql, ConditionsInOrder) {
  ParsedQuery q{.fts = "x",
                .tagClauses = {{TagMode::and_, {"a", "a", "b"}},
                               {TagMode::or_, {"c", "c"}},
                               {TagMode::not_, {}},
                               {TagMode::not_, {"d"}}},
                .hasTitle = true,
                .after = 1,
                .before = 2,
                .fieldClauses = {{"is", {"done", "open"}, true}, {"nope", {"x"}, false}, {"project", {}, false}},
                .updatedAfter = 3,
                .updatedBefore = 4};
  auto built = build_search_sql(q, ItemsConfig(), 10, 5);
  ASSERT_TRUE(built.ok());
  const std::string& sql = built->sql;
  // Both searches find the first occurrence, so the cut starts at the outer WHERE and stops before
  // the sort. The leading space belongs to the search text and therefore to the expected string.
  std::string where = sql.substr(sql.find(" WHERE "), sql.find(" ORDER BY ") - sql.find(" WHERE "));
  EXPECT_EQ(where,
            " WHERE i.deleted_at IS NULL AND item_fts MATCH ? AND i.created_at >= ? AND i.created_at < ? AND "
            "i.title IS NOT NULL AND i.updated_at >= ? AND i.updated_at < ? AND i.state NOT IN (?,?) AND "
            "i.id IN (SELECT item_id FROM item_tags WHERE tag IN (?,?) GROUP BY item_id HAVING COUNT(DISTINCT tag) = "
            "?) AND i.id IN (SELECT item_id FROM item_tags WHERE tag IN (?,?)) AND NOT EXISTS (SELECT 1 FROM "
            "item_tags WHERE item_id = i.id AND tag IN (?))");
  // The required tags a, a, b are reduced to a, b and counted as 2. A count of 3 could never be
  // reached by COUNT(DISTINCT tag) and would match no record. In the "or" clause a repeat changes
  // nothing, and c stays bound twice. has:title needs no parameter, so 3 and 4 follow directly on
  // 1 and 2.
  EXPECT_EQ(built->params, (P{"\"x\"", 1, 2, 3, 4, "done", "open", "a", "b", 2, "c", "c", "d", 10, 5}));
  // The weights 3, 1 and the snippet column 1 show that these values follow the configuration
  // instead of being fixed for one table.
  EXPECT_NE(sql.find("bm25(item_fts, 3, 1) AS score"), std::string::npos);
  EXPECT_NE(sql.find("snippet(item_fts, 1,"), std::string::npos);
}

// DocumentsConfig maps no fields, so is:done is dropped and the search runs as if it had not been
// typed; only the limit 1 and the offset 0 are bound. It neither fails nor forces an empty result.
TEST(BuildSearchSql, FieldsNeedAColumn) {
  auto built = build_search_sql(parse_query("is:done", 0), DocumentsConfig("page"), 1, 0);
  ASSERT_TRUE(built.ok());
  EXPECT_EQ(built->sql.find("state"), std::string::npos);
  EXPECT_EQ(built->params, (P{1, 0}));
}

// Quotes and control characters are removed from words, and here nothing remains, so the builder
// must choose the plain shape over a MATCH with no words. The largest limit and offset also check
// the widening: 4294967295 has to arrive as a positive 64-bit number, since as a signed 32-bit one
// it would be -1, which SQLite reads as no limit.
TEST(BuildSearchSql, FreeTextWithoutUsableWordIsPlain) {
  for (const char* text : {"\"\"", "\" \"\"", "\x01\x1F", "\xC2\x85\xC2\x9F\x7F"}) {
    BuiltSql b = Search(text, DocumentsConfig("log"), UINT32_MAX, UINT32_MAX);
    EXPECT_NE(b.sql.find("0 AS score"), std::string::npos) << text;
    EXPECT_EQ(b.params, (P{INT64_C(4294967295), INT64_C(4294967295)}));
  }
}

// Each word is wrapped in double quotes, which makes OR, NEAR, "col:", "^", "-" and "*" ordinary
// text to the full-text engine. Quotes typed by the user are removed first, so a typed phrase
// becomes separate words, and a word with nothing left disappears. In the case that yields "abcd"
// the literal is split because a C++ hex escape takes in every hex digit that follows, and b and c
// are such digits.
TEST(EscapeFtsQuery, Table) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"foo OR \"bar baz\"", "\"foo\" \"OR\" \"bar\" \"baz\""},
      {"  a\xE3\x80\x80\tb ", "\"a\" \"b\""},
      {"NEAR(a b, 2) col:x ^y -z w*", "\"NEAR(a\" \"b,\" \"2)\" \"col:x\" \"^y\" \"-z\" \"w*\""},
      {"it's; DROP TABLE t; --", "\"it's;\" \"DROP\" \"TABLE\" \"t;\" \"--\""},
      {"a\x01" "b\xC2\x80" "c\"d", "\"abcd\""},
      {"\"\" \x7F", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(escape_fts_query(c.in), c.want) << c.in;
}

// Weights are written into the SQL text itself, as the bm25() calls above show, so their spelling
// matters. The table expects short decimals without an exponent, for example 0.00001 for 1e-5, and
// no sign on negative zero.
TEST(FmtWeight, Table) {
  struct Case {
    double w;
    const char* want;
  } cases[] = {
      {3.0, "3"},
      {0.5, "0.5"},
      {-2.0, "-2"},
      {1.5, "1.5"},
      {0.25, "0.25"},
      {0.1, "0.1"},
      {0.0, "0"},
      {-0.0, "0"},
      {1e20, "100000000000000000000"},
      {1e-5, "0.00001"},
      {std::nan(""), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(fmt_weight(c.w), c.want) << c.w;
  // The smallest positive double must survive being written and read back, so a fixed number of
  // decimals would not do: it would round this value to 0.
  EXPECT_EQ(std::strtod(fmt_weight(std::numeric_limits<double>::denorm_min()).c_str(), nullptr),
            std::numeric_limits<double>::denorm_min());
}

// The typed prefix is lower-cased, and the LIKE wildcards and the escape character itself get a
// backslash. So A_b is bound as a\_b and matches a real underscore, where a bare one would match
// any character. The Greek case shows that lower-casing covers more than ASCII and uses the final
// form of sigma at the end of a word.
TEST(BuildSuggestTagsSql, Statement) {
  auto items = build_suggest_tags_sql(ItemsConfig(), "A_b", 8);
  ASSERT_TRUE(items.ok());
  EXPECT_EQ(items.value(),
            (BuiltSql{"SELECT t.tag AS tag, COUNT(*) AS count FROM item_tags t JOIN items i ON i.id = t.item_id WHERE "
                      "i.deleted_at IS NULL AND t.tag LIKE ? || '%' ESCAPE '\\' GROUP BY t.tag ORDER BY count DESC, "
                      "tag ASC LIMIT ?",
                      P{"a\\_b", 8}}));
  auto logs = build_suggest_tags_sql(DocumentsConfig("log"), "100%\\x", 3);
  ASSERT_TRUE(logs.ok());
  EXPECT_NE(logs->sql.find("WHERE e.deleted_at IS NULL AND e.kind = 'log' AND t.tag LIKE"), std::string::npos);
  EXPECT_EQ(logs->params, (P{"100\\%\\\\x", 3}));
  auto greek = build_suggest_tags_sql(ItemsConfig(), "\xCE\x9F\xCE\xA3", 1);
  EXPECT_EQ(greek->params, (P{"\xCE\xBF\xCF\x82", 1}));
}

// Where the kept records are most rows, the tags of all rows are counted less those of the rows
// not kept: deleted ones and, with a filter, those of any other value or none.
TEST(BuildSuggestTagsSql, CountsAllRowsLessThoseNotKept) {
  // Suppose a tag is on 10 rows, 3 of which are not kept: the first part yields 10, the second -3,
  // and SUM gives 7. HAVING drops tags that reach 0. The ids are joined by UNION, which removes
  // repeats, so a row that is both deleted and of another kind is subtracted once. The prefix is
  // bound twice because both parts filter by it.
  SearchConfig logs = DocumentsConfig("log");
  logs.mostRowsKept = true;
  auto built = build_suggest_tags_sql(logs, "Wo", 8);
  ASSERT_TRUE(built.ok());
  EXPECT_EQ(built.value(),
            (BuiltSql{"SELECT tag, SUM(n) AS count FROM (SELECT tag AS tag, COUNT(*) AS n FROM document_tags WHERE "
                      "tag LIKE ? || '%' ESCAPE '\\' GROUP BY tag UNION ALL SELECT t.tag, -COUNT(*) FROM (SELECT id "
                      "AS id FROM documents WHERE deleted_at >= -9e999 UNION SELECT id FROM documents WHERE kind < "
                      "'log' UNION SELECT id FROM documents WHERE kind > 'log' UNION SELECT id FROM documents WHERE "
                      "kind IS NULL) x CROSS JOIN document_tags t ON t.document_id = x.id WHERE t.tag LIKE ? || '%' "
                      "ESCAPE '\\' GROUP BY t.tag) GROUP BY tag HAVING count > 0 ORDER BY count DESC, tag ASC "
                      "LIMIT ?",
                      P{"wo", "wo", 8}}));
  // Without an entity filter only the deleted rows are subtracted. The literal -9e999 overflows to
  // minus infinity, so the comparison holds for any deletion time, while NULL, the mark of a row
  // that is not deleted, never satisfies it.
  SearchConfig items = ItemsConfig();
  items.mostRowsKept = true;
  EXPECT_NE(build_suggest_tags_sql(items, "", 1)->sql.find("FROM (SELECT id AS id FROM items WHERE deleted_at >= "
                                                            "-9e999) x CROSS JOIN item_tags t"),
            std::string::npos);
}

// The best-ranked matches alone are read in full only for free text whose other filters keep
// most rows, on a configuration that keeps most rows.
TEST(BuildTopRankedSql, OnlyForFreeTextOverMostRows) {
  // The builder returns a result that holds an optional: an invalid configuration is an error,
  // while a query this statement does not suit is a success without a value. A negated tag still
  // qualifies; a required tag, a date bound, has:title or a field clause does not.
  SearchConfig logs = DocumentsConfig("log");
  logs.mostRowsKept = true;
  struct Case {
    const char* query;
    bool ranked;
  } cases[] = {
      {"river", true},           {"river -#work", true},   {"river #work", false},
      {"#work", false},          {"", false},              {"\"\"", false},       {"river after:2024-01-02", false},
      {"river has:title", false}, {"river before:2024-01-02", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    auto built = build_top_ranked_sql(parse_query(c.query, 0), logs, 50, 10, 164);
    ASSERT_TRUE(built.ok());
    ASSERT_EQ(built->has_value(), c.ranked);
    // The same query on a configuration without the flag must give no statement, whatever its
    // filters are.
    auto plain = build_top_ranked_sql(parse_query(c.query, 0), DocumentsConfig("log"), 50, 10, 164);
    EXPECT_FALSE(plain->has_value());
    if (!c.ranked) continue;
    const std::vector<SqlParam>& params = (*built)->params;
    // The words are bound twice, at positions 0 and 2, around the number 164. Limit and offset are
    // checked from the end because filters add parameters in between, as "work" does for the
    // second query.
    EXPECT_EQ(params.at(0), SqlParam("\"river\""));
    EXPECT_EQ(params.at(1), SqlParam(std::int64_t{164}));
    EXPECT_EQ(params.at(2), SqlParam("\"river\""));
    EXPECT_EQ(params.at(params.size() - 2), SqlParam(std::int64_t{50}));
    EXPECT_EQ(params.back(), SqlParam(std::int64_t{10}));
  }
  SearchConfig items = ItemsConfig();
  items.mostRowsKept = true;
  EXPECT_FALSE(build_top_ranked_sql(parse_query("river is:next", 0), items, 5, 0, 74)->has_value());
  EXPECT_TRUE(build_top_ranked_sql(parse_query("river", 0), items, 5, 0, 74)->has_value());
}

// The first matches are read from a rowid on, as many as asked or all of them, for the same
// queries whose matches may be ranked first; the words bind before the filters, the rows after.
TEST(BuildFirstMatchesSql, ReadsMatchesFromARowidOn) {
  SearchConfig logs = DocumentsConfig("log");
  logs.mostRowsKept = true;
  // The binding order differs from the argument order: 60 is passed first of the three numbers but
  // bound last, after the tag. The -1 must arrive unchanged, as it asks for all matches.
  auto built = build_first_matches_sql(parse_query("river -#work", 0), logs, 60, 7, -1);
  ASSERT_TRUE(built.ok() && built->has_value());
  EXPECT_EQ((*built)->params, (P{"\"river\"", 7, -1, "work", 60}));
  for (const char* query : {"river #work", "#work", "river after:2024-01-02"})
    EXPECT_FALSE(build_first_matches_sql(parse_query(query, 0), logs, 60, 0, 164)->has_value()) << query;
  EXPECT_FALSE(build_first_matches_sql(parse_query("river", 0), DocumentsConfig("log"), 60, 0, 164)->has_value());
}

// The matches of the free text alone, counted no further than asked; none without free text.
TEST(BuildMatchCountSql, CountsTheFreeTextsMatchesUpToALimit) {
  // The tag and the date are in the query but leave no trace in the statement. The LIMIT has to
  // sit in the inner SELECT: there it ends the counting at 1000 matches, while on the outer one it
  // would only limit the single row that COUNT returns.
  auto built = build_match_count_sql(parse_query("river #work after:2024-01-02", 0), DocumentsConfig("log"), 1000);
  ASSERT_TRUE(built.ok() && built->has_value());
  EXPECT_EQ(**built, (BuiltSql{"SELECT COUNT(*) AS n FROM (SELECT 1 FROM documents_fts WHERE documents_fts MATCH ? "
                               "LIMIT ?)",
                               P{"\"river\"", 1000}}));
  EXPECT_FALSE(build_match_count_sql(parse_query("#work", 0), DocumentsConfig("log"), 1000)->has_value());
}


// Table and column names and the entity filter become part of the SQL text, since names cannot be
// bound as parameters. Names must therefore be bare identifiers, and the filter must have the form
// alias.column = 'value' with a value that is not empty. The reported value is the offending text;
// for a field mapping that is the column, not the field's name.
TEST(ValidateConfig, RefusesUnsafeNames) {
  struct Case {
    void (*mutate)(SearchConfig&);
    const char* field;
    const char* value;
  } cases[] = {
      {[](SearchConfig& c) { c.entityTable = "docs;drop"; }, "entityTable", "docs;drop"},
      {[](SearchConfig& c) { c.entityAlias = ""; }, "entityAlias", ""},
      {[](SearchConfig& c) { c.idColumn = "1id"; }, "idColumn", "1id"},
      {[](SearchConfig& c) { c.ftsTable = "fts t"; }, "ftsTable", "fts t"},
      {[](SearchConfig& c) { c.hashtagTagColumn = "t\xC3\xA4g"; }, "hashtagTagColumn", "t\xC3\xA4g"},
      {[](SearchConfig& c) { c.bodyColumn = "x"; c.titleColumn = "a.b"; }, "titleColumn", "a.b"},
      {[](SearchConfig& c) { c.entityFilter = "e.kind='log'"; }, "entityFilter", "e.kind='log'"},
      {[](SearchConfig& c) { c.entityFilter = "kind = 'log'"; }, "entityFilter", "kind = 'log'"},
      {[](SearchConfig& c) { c.entityFilter = "e.kind = log"; }, "entityFilter", "e.kind = log"},
      {[](SearchConfig& c) { c.entityFilter = "e.kind = 'log' OR 1 = 1"; }, "entityFilter", "e.kind = 'log' OR 1 = 1"},
      {[](SearchConfig& c) { c.entityFilter = "e.kind = ''"; }, "entityFilter", "e.kind = ''"},
      {[](SearchConfig& c) { c.entityFilter = "e.k.x = 'a'"; }, "entityFilter", "e.k.x = 'a'"},
      {[](SearchConfig& c) { c.fieldColumns.push_back({"x", "state x"}); }, "fieldColumns", "state x"},
  };
  for (const Case& c : cases) {
    SearchConfig config = DocumentsConfig("log");
    // Each case starts from a fresh configuration that passes on its own, as checked at the end,
    // so the one change is what causes the refusal.
    c.mutate(config);
    auto check = validate_config(config);
    ASSERT_FALSE(check.ok()) << c.value;
    EXPECT_EQ(check.error(), (InvalidConfig{c.field, c.value}));
    // Even an empty query is refused with the same error, so the builder checks the configuration
    // regardless of which parts the query would use.
    auto search = build_search_sql({}, config, 1, 0);
    ASSERT_FALSE(search.ok());
    EXPECT_EQ(search.error(), check.error());
    EXPECT_FALSE(build_suggest_tags_sql(config, "", 1).ok());
  }
  EXPECT_EQ((InvalidConfig{"entityTable", "docs;drop"}).message(),
            "invalid SearchConfig entityTable: docs;drop is not an allowed SQL identifier/predicate");
  EXPECT_TRUE(validate_config(DocumentsConfig("log")).ok());
  EXPECT_TRUE(validate_config(ItemsConfig()).ok());
}

// Long pasted texts: every step stays near linear, so a huge query cannot stall the caller.
TEST(LongQueries, AreHandledWhole) {
  // The text holds 200000 tokens, all different, so removing repeats cannot shrink the lists and
  // each lookup meets its largest size.
  constexpr int kCount = 100000;
  std::string text;
  for (int i = 0; i < kCount; ++i) text += "#t" + std::to_string(i) + " is:v" + std::to_string(i) + " ";
  // Quadratic steps took about a minute here; the test's time limit catches them coming back.
  ParsedQuery q = parse_query(text, 0);
  auto built = build_search_sql(q, ItemsConfig(), 10, 0);
  std::vector<SearchFacet> facets = {{.key = "tag", .label = "Tag", .sigil = "#", .freeform = true}};
  CrystallizeResult hydrated = hydrate_chips(facets, text);
  // Every hashtag already has a chip from the step before, so this pass has to find each one among
  // 100000 chips and add none. The is: tokens match no facet here and stay in the text.
  CrystallizeResult crystallized = crystallize_tokens(facets, text, hydrated.chips);
  ASSERT_EQ(q.tagClauses.size(), 1u);
  EXPECT_EQ(q.tagClauses[0].tags.size(), std::size_t{kCount});
  ASSERT_EQ(q.fieldClauses.size(), 1u);
  EXPECT_EQ(q.fieldClauses[0].values.size(), std::size_t{kCount});
  ASSERT_TRUE(built.ok());
  // 100000 tags and 100000 field values, plus the tag count, the limit and the offset.
  EXPECT_EQ(built->params.size(), std::size_t{2 * kCount + 3});
  EXPECT_EQ(crystallized.chips.size(), std::size_t{kCount});
}

// Accepts ASCII letters, digits and underscores, not empty and not starting with a digit. Dots,
// quotes and letters outside ASCII are refused.
TEST(IsBareIdentifier, Table) {
  for (const char* ok : {"a", "_", "_a1", "Zz_9"}) EXPECT_TRUE(is_bare_identifier(ok)) << ok;
  for (const char* bad : {"", "1a", "a-b", "a b", "a.b", "\"a\"", "\xC3\xA9"}) EXPECT_FALSE(is_bare_identifier(bad)) << bad;
}

}  // namespace
}  // namespace ostrel::search
