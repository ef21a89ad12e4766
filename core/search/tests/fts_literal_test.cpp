// Built statements run against a real FTS5 table: user text matches only as words, never as
// SQL, LIKE or FTS5 syntax.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

#include "configs.h"
#include "search/build_sql.h"

namespace ostrel::search {
namespace {

using Ids = std::vector<std::string>;

// Gives each test its own in-memory database with the same 19 documents, and runs the built
// statements on it. The rows come in near pairs, so that a character taken as syntax would bring
// in a row the test does not expect.
class FtsLiteral : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    // The full-text table keeps its own copy of the text and is tied to documents only by rowid.
    // Its tokenizer folds case and strips diacritics, which is why CAFE finds Café.
    Exec(
        "CREATE TABLE documents(id TEXT PRIMARY KEY, kind TEXT NOT NULL, title TEXT, body TEXT NOT NULL,"
        " created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, deleted_at INTEGER);"
        "CREATE VIRTUAL TABLE documents_fts USING fts5(title, hashtags, body,"
        " tokenize = 'unicode61 remove_diacritics 2');"
        "CREATE TABLE document_tags(document_id TEXT NOT NULL, tag TEXT NOT NULL);");
    // The tags hold wildcard traps: in a LIKE pattern a_b would also match axb, and 100% would
    // also match 100x.
    struct Row {
      const char* id;
      const char* title;
      const char* body;
      std::vector<std::string> tags;
    } rows[] = {
        {"quote", nullptr, "c'est la vie; DROP TABLE documents", {"a_b"}},
        {"percent", nullptr, "100% sure", {"100%"}},
        {"snake", nullptr, "snake_case name", {"axb"}},
        {"path", nullptr, "see C:\\temp\\file now", {"back\\slash"}},
        {"cats_and_dogs", nullptr, "cats and dogs", {}},
        {"cats_dogs", nullptr, "cats dogs", {"backxslash", "100x", "axb"}},
        {"tea_or_coffee", nullptr, "tea or coffee", {}},
        {"tea", nullptr, "tea only", {}},
        {"coffee", nullptr, "coffee only", {}},
        {"near", nullptr, "near the river", {}},
        {"river", nullptr, "the wide river", {}},
        {"near_literal", nullptr, "call NEAR(river the, 1) here", {}},
        {"titled", "river", "plain body text", {}},
        {"title_word", nullptr, "the title river bank", {}},
        {"prefix", nullptr, "prefix* star", {}},
        {"prefixes", nullptr, "prefixes galore", {}},
        {"caret", nullptr, "a caret inside", {}},
        {"minus", nullptr, "minus sign", {}},
        {"cafe", nullptr, "Caf\xC3\xA9 au lait", {}},
    };
    std::int64_t t = 1000;
    for (const Row& r : rows) {
      // A null title is first bound as an empty string, since the parameters carry only integers
      // and strings, and is set to NULL by the next statement.
      Run("INSERT INTO documents(id, kind, title, body, created_at, updated_at) VALUES (?, 'log', ?, ?, ?, ?)",
          {r.id, r.title ? SqlParam(r.title) : SqlParam(std::string()), r.body, t, t});
      if (!r.title) Exec(("UPDATE documents SET title = NULL WHERE id = '" + std::string(r.id) + "'").c_str());
      std::string hashtags;
      for (const std::string& tag : r.tags) {
        Run("INSERT INTO document_tags(document_id, tag) VALUES (?, ?)", {r.id, tag});
        hashtags += tag + " ";
      }
      // The rowid is copied from documents so that a full-text hit can be joined back to its
      // document. The tags go in as one space-separated text.
      Run("INSERT INTO documents_fts(rowid, title, hashtags, body) SELECT rowid, title, ?, body FROM documents"
          " WHERE id = ?",
          {hashtags, r.id});
      // A new time for each row keeps the timestamps distinct.
      ++t;
    }
  }

  void TearDown() override { sqlite3_close(db_); }

  void Exec(const char* sql) {
    char* msg = nullptr;
    ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &msg), SQLITE_OK) << msg;
  }

  // Runs a statement with its bound values; the first column of every row, sorted.
  Ids Run(const std::string& sql, const std::vector<SqlParam>& params) {
    // Compiles only the first statement of the text, so a statement list needs Exec instead.
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_) << " in " << sql;
      return {};
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
      // SQLite numbers bound parameters from 1, so params[0] goes to position 1.
      int at = static_cast<int>(i + 1);
      if (const auto* n = std::get_if<std::int64_t>(&params[i])) {
        sqlite3_bind_int64(stmt, at, *n);
      } else {
        const std::string& s = std::get<std::string>(params[i]);
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the statement does not depend on the
        // caller's string.
        sqlite3_bind_text(stmt, at, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      }
    }
    Ids out;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      // SQLite returns a null pointer for an SQL NULL, which is recorded as an empty string.
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(db_) << " in " << sql;
    sqlite3_finalize(stmt);
    // Sorting makes the comparison independent of the order the statement asks for, so ranking is
    // not tested here.
    std::sort(out.begin(), out.end());
    return out;
  }

  // Takes the whole path of a user's search: parse the text, build the statement, run it. The
  // offset 0 only matters for texts with dates.
  Ids Search(const std::string& text) {
    auto built = build_search_sql(parse_query(text, 0), testing::DocumentsConfig("log"), 100, 0);
    EXPECT_TRUE(built.ok());
    return Run(built->sql, built->params);
  }

  // Hands the prefix straight to the builder; the query parser takes no part.
  Ids SuggestTags(const std::string& prefix) {
    auto built = build_suggest_tags_sql(testing::DocumentsConfig("log"), prefix, 100);
    EXPECT_TRUE(built.ok());
    return Run(built->sql, built->params);
  }

  sqlite3* db_ = nullptr;
};

// Operator words and punctuation lose their meaning. "title:river" finds the body holding "title
// river" and not the document titled "river", and "tea OR coffee" does not find the rows with only
// one of the two drinks. Texts such as "%" or "*" leave no word to look for and must match nothing
// rather than everything.
TEST_F(FtsLiteral, UserWordsMatchOnlyAsWords) {
  struct Case {
    const char* text;
    Ids want;
  } cases[] = {
      {"c'est", {"quote"}},
      {"vie; DROP TABLE documents", {"quote"}},
      {"'; DELETE FROM documents; --", {}},
      {"100%", {"percent"}},
      {"snake_case", {"snake"}},
      {"C:\\temp\\file", {"path"}},
      {"cats AND dogs", {"cats_and_dogs"}},
      {"tea OR coffee", {"tea_or_coffee"}},
      {"AND", {"cats_and_dogs"}},
      {"OR", {"tea_or_coffee"}},
      {"NEAR", {"near", "near_literal"}},
      {"title:river", {"title_word"}},
      {"-title:river", {"title_word"}},
      {"prefix*", {"prefix"}},
      {"^caret", {"caret"}},
      {"-minus", {"minus"}},
      {"\"sure 100\"", {"percent"}},
      {"say \"unclosed quote", {}},
      {"CAFE", {"cafe"}},
      {"caf\xC3\xA9", {"cafe"}},
      {"%", {}},
      {"_", {}},
      {"\\", {}},
      {"*", {}},
      {"^", {}},
      {"-", {}},
      {":", {}},
      {"NOT", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Search(c.text), c.want) << c.text;
  // All 19 rows are still there, so none of the SQL in the texts above was run.
  EXPECT_EQ(Run("SELECT count(*) FROM documents", {}), Ids{"19"});
}

// Texts the search language would take apart (parentheses) still match literally once escaped.
TEST_F(FtsLiteral, EscapedExpressionsNeverActAsOperators) {
  struct Case {
    const char* text;
    Ids want;
  } cases[] = {
      {"NEAR(river the, 1)", {"near_literal"}},
      {"(tea OR coffee)", {"tea_or_coffee"}},
      {"{title}: river", {"title_word"}},
      {"title : river", {"title_word"}},
  };
  for (const Case& c : cases) {
    // Binds the escaped text directly as the MATCH value, because parse_query would treat the
    // parentheses as a tag group. As an operator, "(tea OR coffee)" would also return the rows
    // "tea" and "coffee".
    EXPECT_EQ(Run("SELECT d.id FROM documents_fts JOIN documents d ON d.rowid = documents_fts.rowid"
                  " WHERE documents_fts MATCH ?",
                  {escape_fts_query(c.text)}),
              c.want)
        << c.text;
  }
}

// Two plain tags must both be present: snake has axb but lacks backxslash, so only cats_dogs is
// left. With OR, one is enough. "sure -#100%" is empty because the only document with the word
// "sure" carries the excluded tag.
TEST_F(FtsLiteral, TagFiltersMatchLiterally) {
  struct Case {
    const char* text;
    Ids want;
  } cases[] = {
      {"#a_b", {"quote"}},
      {"#A_B", {"quote"}},
      {"#100%", {"percent"}},
      {"#axb #backxslash", {"cats_dogs"}},
      {"#axb OR #a_b", {"cats_dogs", "quote", "snake"}},
      {"sure -#100%", {}},
      {"#back\\slash", {"path"}},
      {"#'", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Search(c.text), c.want) << c.text;
}

// "a_" must suggest a_b and not axb, and "%" suggests nothing because no tag starts with that
// character. The empty prefix lists each tag once, although axb is stored for two documents.
TEST_F(FtsLiteral, TagPrefixesMatchLiterally) {
  struct Case {
    const char* prefix;
    Ids want;
  } cases[] = {
      {"100%", {"100%"}},
      {"a_", {"a_b"}},
      {"A_B", {"a_b"}},
      {"back\\", {"back\\slash"}},
      {"%", {}},
      {"_", {}},
      {"'; DROP TABLE documents; --", {}},
      {"", {"100%", "100x", "a_b", "axb", "back\\slash", "backxslash"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SuggestTags(c.prefix), c.want) << c.prefix;
}

}  // namespace
}  // namespace ostrel::search
