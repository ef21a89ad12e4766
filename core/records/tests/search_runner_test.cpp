// The search runner on a real workspace database (journal, task and documents schemas), and on
// a store with canned rows for the shapes a real schema cannot produce.
#include "records/search_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <limits>
#include <stdexcept>
#include <variant>

#include "search/query.h"
#include "store/migrate.h"
#include "store/native_store.h"
#include "store/schemas.h"

namespace ostrel::records {
namespace {

using store::NativeStore;
using store::Params;
using store::Row;
using store::SqlValue;
using Strings = std::vector<std::string>;

// Unwraps a result or throws its message. GoogleTest reports an uncaught exception as a failure of
// the running test, so setup steps need no checks of their own. The value is moved out of r, which
// lets an opened NativeStore pass straight into make_unique.
template <class T>
T must(store::StoreResult<T> r) {
  if (!r) throw std::runtime_error(r.error().message());
  return std::move(r).value();
}
// The same for search results, whose error is a SearchError with a text field instead of a
// message() call. The argument type picks the overload.
template <class T>
T must(SearchResult<T> r) {
  if (!r) throw std::runtime_error(r.error().text);
  return std::move(r).value();
}
// A status holds no value, so this overload only turns a failed write or migration into an
// exception.
void must(store::StoreStatus r) {
  if (!r) throw std::runtime_error(r.error().message());
}

// Owns a fresh directory for one test and deletes it with everything inside on destruction.
// Databases opened in it should be closed before that.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string, and path_ may be taken from it only after the call succeeds.
    std::string pattern = (std::filesystem::temp_directory_path() / "nuvra-search-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string file(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A row of the documents table together with its tags. Tests fill it by position, so the order of
// the fields matters; those after body have defaults and may be left off.
struct Doc {
  const char* kind;  // "log" or "page"
  std::string id;
  const char* title;  // nullptr for none
  std::string body;
  std::int64_t created = 1000;
  std::int64_t updated = 1000;
  Strings tags = {};
  // Stored as a deleted_at equal to updated; a live row gets NULL there.
  bool deleted = false;
};

// A row of the items table with its tags, filled by position like Doc. A null title or project is
// written as SQL NULL.
struct Item {
  std::string id;
  const char* title;
  std::string body;
  const char* state = "inbox";
  const char* project = nullptr;
  std::int64_t created = 1000;
  std::int64_t updated = 1000;
  Strings tags = {};
  bool deleted = false;
};

// A null pointer becomes SQL NULL, which is not the same as an empty string: a hit from a NULL
// title has no title at all.
SqlValue text_or_null(const char* s) { return s ? SqlValue(s) : SqlValue(); }

// Returns the error for comparison. A result that succeeded yields a marker error instead, so an
// EXPECT_EQ against the expected error fails with "<succeeded>" in its output and error() is not
// called on a success.
template <class T>
SearchError error_of(const SearchResult<T>& r) {
  return r.ok() ? SearchError{SearchError::Kind::RowDecode, "<succeeded>"} : r.error();
}

// Reduces hits to "kind:id" in result order, for example "log:walk", so one comparison covers
// which records were found, their kind and their ranking.
Strings labels(const std::vector<SearchHit>& hits) {
  Strings out;
  for (const SearchHit& h : hits) out.push_back(h.kind + ":" + h.id);
  return out;
}

// A workspace database brought up to date with all three schemas; rows are written through a
// second connection, as the records service would.
class Workspace : public ::testing::Test {
 protected:
  // The migrations run on the writer before the engine opens its own connection to the same file,
  // so the engine starts on a complete schema. A failure in any step throws and fails the test.
  void SetUp() override {
    path_ = dir_.file("workspace.db");
    writer_ = std::make_unique<NativeStore>(must(NativeStore::open(path_)));
    for (store::AppSchema s : {store::AppSchema::nuvra, store::AppSchema::brackwheel, store::AppSchema::documents}) {
      store::SchemaBundle b = store::schema_bundle(s);
      must(store::run_migrations(*writer_, b.migrations, b.meta_table));
    }
    engine_ = std::make_unique<SearchEngine>(std::make_unique<NativeStore>(must(NativeStore::open(path_))));
  }

  // Writes the document, then its tags in two places: one document_tags row per tag, and the
  // hashtags column of the full-text index. Tag filters and free-text matches on hashtags are thus
  // both fed.
  void add(const Doc& d) {
    must(writer_->run(
        "INSERT INTO documents(id, created_at, updated_at, deleted_at, title, body, device_id, lamport, kind)"
        " VALUES (?, ?, ?, ?, ?, ?, 'dev', 0, ?)",
        {d.id, d.created, d.updated, d.deleted ? SqlValue(d.updated) : SqlValue(), text_or_null(d.title), d.body,
         d.kind}));
    // The tags joined by single spaces, so {"otter", "walks"} is indexed as "otter walks".
    std::string hashtags;
    for (const std::string& tag : d.tags) {
      must(writer_->run("INSERT INTO document_tags(document_id, tag) VALUES (?, ?)", {d.id, tag}));
      hashtags += (hashtags.empty() ? "" : " ") + tag;
    }
    // This relies on the insert above having already produced a documents_fts row with the same
    // rowid. Without one the UPDATE would change nothing and still succeed, and hashtags would not
    // be found as text.
    must(writer_->run("UPDATE documents_fts SET hashtags = ? WHERE rowid = (SELECT rowid FROM documents WHERE id = ?)",
                      {hashtags, d.id}));
  }

  // Item tags go to item_tags alone. No hashtag text is written for items, so in these tests an
  // item matches free text through its title or body.
  void add(const Item& i) {
    must(writer_->run(
        "INSERT INTO items(id, body, title, state, project_id, created_at, updated_at, deleted_at)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {i.id, i.body, text_or_null(i.title), i.state, text_or_null(i.project), i.created, i.updated,
         i.deleted ? SqlValue(i.updated) : SqlValue()}));
    for (const std::string& tag : i.tags)
      must(writer_->run("INSERT INTO item_tags(item_id, tag) VALUES (?, ?)", {i.id, tag}));
  }

  // Entries, pages and items that mention a river in their title, hashtags or body.
  void add_rivers() {
    add(Doc{"log", "walk", "River walk", "We walked along the river at dawn.", 1000, 5000, {"walk"}});
    // The only mention of a river is the hashtag, so this entry is found by the word only if
    // hashtags are searched as text.
    add(Doc{"log", "tagged", nullptr, "Notes from the morning.", 1100, 1100, {"river"}});
    add(Doc{"log", "bridge", nullptr, "A river, a bridge and a long long path.", 2000, 2000});
    // Deleted, yet it has the word in its title and twice in its body. If deleted rows were let
    // through, this one would show up in the "river" cases.
    add(Doc{"log", "gone", "River", "river river", 2500, 2500, {}, true});
    add(Doc{"page", "guide", "River", "Notes about the river.", 1500, 9000});
    add(Doc{"page", "lake", "Lake", "Still water.", 1600, 1600});
    add(Item{"bank", "Clean river bank", "Clean river bank", "next", "p1", 3000, 3000, {"outdoor"}});
    add(Item{"swim", "Swim", "swim in the river", "done", nullptr, 4000, 4000});
    // The deleted counterpart among the items. Its update time of 4500 is later than that of both
    // live items, so it would also show in listings by update time.
    add(Item{"old", "River", "river", "next", nullptr, 4500, 4500, {}, true});
  }

  // Declared first and therefore destroyed last: the engine and the writer close their connections
  // before the directory is removed.
  TempDir dir_;
  std::string path_;
  std::unique_ptr<NativeStore> writer_;
  std::unique_ptr<SearchEngine> engine_;
};

// Each case runs one query against one kind and compares the exact order. For paging, "river" over
// logs gives walk, tagged, bridge, so limit 1 with offset 1 leaves only tagged; offset 2 on the
// two matching items leaves nothing. The empty page query puts lake (created 1600) before guide
// (created 1500), although guide was updated much later.
TEST_F(Workspace, SearchesEachKindWithItsFiltersAndRanking) {
  add_rivers();
  struct Case {
    const char* kind;  // "item", "log" or "page"
    const char* query;
    Strings want;  // in result order
    std::uint32_t limit = 50;
    std::uint32_t offset = 0;
  } cases[] = {
      // deleted rows never show
      {"log", "river", {"log:walk", "log:tagged", "log:bridge"}},
      {"page", "river", {"page:guide"}},
      {"item", "river", {"item:bank", "item:swim"}},
      {"item", "river is:done", {"item:swim"}},
      {"item", "river -is:done project:p1", {"item:bank"}},
      {"item", "#outdoor", {"item:bank"}},
      {"log", "river -#walk", {"log:tagged", "log:bridge"}},
      {"log", "has:title river", {"log:walk"}},
      {"log", "#walk OR #river", {"log:tagged", "log:walk"}},  // no free text: newest creation first
      {"page", "", {"page:lake", "page:guide"}},
      {"log", "nothing-like-this", {}},
      {"log", "river", {"log:tagged"}, 1, 1},
      {"item", "river", {}, 50, 2},
      {"item", "river", {}, 0, 0},
  };
  for (const Case& c : cases) {
    // The kind is compared through string_view because == on two const char* would compare
    // addresses. Items have a call of their own; logs and pages share one that takes the kind.
    auto hits = std::string_view(c.kind) == "item"
                    ? engine_->search_items(c.query, 0, c.limit, c.offset)
                    : engine_->search_documents(c.query, c.kind, 0, c.limit, c.offset);
    // This has to be an ASSERT, since the next line dereferences the result.
    ASSERT_TRUE(hits.ok()) << c.query << ": " << hits.error().text;
    EXPECT_EQ(labels(*hits), c.want) << c.kind << " " << c.query;
  }
}

TEST_F(Workspace, HitsCarryTitleSnippetTimesAndKind) {
  add_rivers();
  // The query is in capitals and the body has "dawn": matching ignores case, and the excerpt marks
  // the word as the body spells it.
  std::vector<SearchHit> hits = must(engine_->search_documents("DAWN", "log", 0, 50, 0));
  ASSERT_EQ(hits.size(), 1u);
  // FTS5's bm25 gives better matches lower, negative scores. The exact number depends on the whole
  // index, so only the sign is checked and the score is then cleared to let the hit be compared as
  // a whole.
  EXPECT_LT(hits[0].score, 0);
  hits[0].score = 0;
  EXPECT_EQ(hits[0], (SearchHit{"walk", "River walk", "We walked along the river at <mark>dawn</mark>.", 1000, 5000,
                                0, "log"}));

  // A query with only a tag ranks nothing: the score is exactly 0 and the excerpt has no marks.
  hits = must(engine_->search_items("#outdoor", 0, 50, 0));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0], (SearchHit{"bank", "Clean river bank", "Clean river bank", 3000, 3000, 0, "item"}));

  hits = must(engine_->search_documents("river", "log", 0, 50, 0));
  // The entry matched through its hashtag is second, after the title match. It has neither a title
  // nor the word in its body, so its excerpt is plain text without a mark.
  ASSERT_EQ(labels(hits)[1], "log:tagged");
  EXPECT_EQ(hits[1].title, std::nullopt);
  EXPECT_EQ(hits[1].snippet, "Notes from the morning.");  // the excerpt comes from the body only
}

// Without free text the excerpt is the first 200 characters of the body, not bytes.
TEST_F(Workspace, PlainSnippetIsTheBodysFirst200Characters) {
  // 150 characters of two bytes each make 300 bytes. The first 200 characters are therefore these
  // 150 and 50 of the x's, 350 bytes in all, whereas a cut at 200 bytes would keep only 100
  // accented characters.
  std::string accents;
  for (int i = 0; i < 150; ++i) accents += "\xC3\xA9";
  add(Doc{"page", "long", nullptr, accents + std::string(100, 'x'), 1000, 1000, {"long"}});
  std::vector<SearchHit> hits = must(engine_->search_documents("#long", "page", 0, 50, 0));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].snippet, accents + std::string(50, 'x'));
  EXPECT_EQ(hits[0].score, 0);
}

// A title match outranks a hashtag match, which outranks a body match, by the column weights;
// unweighted bm25 would rank these rows the other way round.
TEST_F(Workspace, RankingUsesTheColumnWeights) {
  // Doc keeps only the pointer from kind.c_str(), which stays valid because kind outlives each
  // temporary Doc in the loop body.
  for (std::string kind : {"log", "page"}) {
    add(Doc{kind.c_str(), kind + "-title", "Otter notes from the lake shore", "we saw nothing much today"});
    add(Doc{kind.c_str(), kind + "-tags", nullptr, "we saw nothing much today", 1000, 1000, {"otter", "walks"}});
    add(Doc{kind.c_str(), kind + "-body", nullptr, "an otter by the lake"});
    // The fillers keep "otter" rare. FTS5's bm25 gives a word found in more than half of the rows
    // a weight close to zero; with them, 6 of the 22 documents match and the scores differ
    // clearly.
    for (int i = 0; i < 8; ++i)
      add(Doc{kind.c_str(), kind + "-filler" + std::to_string(i), "Filler", "plain words about nothing"});
  }
  add(Item{"item-title", "Otter notes from the lake shore", "we saw nothing much today"});
  add(Item{"item-body", nullptr, "an otter by the lake"});
  // The same for the items: 2 of 10 rows match.
  for (int i = 0; i < 8; ++i) add(Item{"item-filler" + std::to_string(i), "Filler", "plain words about nothing"});

  struct Case {
    const char* kind;
    Strings want;
    // The weights are spelled out here and not taken from the search configuration, so changing
    // them in the engine makes this test fail.
    const char* sql;  // the same ranking written by hand
  } cases[] = {
      {"log", {"log:log-title", "log:log-tags", "log:log-body"},
       "SELECT e.id, bm25(documents_fts, 4, 2, 1) FROM documents_fts JOIN documents e ON e.rowid = documents_fts.rowid"
       " WHERE e.kind = 'log' AND documents_fts MATCH 'otter'"},
      {"page", {"page:page-title", "page:page-tags", "page:page-body"},
       "SELECT e.id, bm25(documents_fts, 4, 2, 1) FROM documents_fts JOIN documents e ON e.rowid = documents_fts.rowid"
       " WHERE e.kind = 'page' AND documents_fts MATCH 'otter'"},
      {"item", {"item:item-title", "item:item-body"},
       "SELECT i.id, bm25(item_fts, 3, 1) FROM item_fts JOIN items i ON i.rowid = item_fts.rowid"
       " WHERE item_fts MATCH 'otter'"},
  };
  for (const Case& c : cases) {
    // Scores are keyed by id because the statement has no ORDER BY. The order is checked
    // separately through the labels.
    std::map<std::string, double> want;
    for (const Row& row : must(writer_->all(c.sql))) want[*row.value(0).as_text()] = *row.value(1).as_real();
    auto hits = std::string_view(c.kind) == "item" ? engine_->search_items("otter", 0, 50, 0)
                                                   : engine_->search_documents("otter", c.kind, 0, 50, 0);
    ASSERT_TRUE(hits.ok()) << hits.error().text;
    EXPECT_EQ(labels(*hits), c.want);
    // at() throws for an id the statement did not return, so an unexpected hit fails the test
    // instead of being compared with a default 0.
    for (const SearchHit& h : *hits) EXPECT_DOUBLE_EQ(h.score, want.at(h.id)) << h.id;
  }
}

// Only the best-ranked matches are read in full; the hits, their order and excerpts stay those of
// ranking every match: with matches of other kinds or deleted ranked first, ties in score broken
// by creation time, and too few live rows among the best so that every match is ranked after all.
// The first matches answer when they are all; else, guessed few by the rowids they took, the rest
// are read and merged with them, or the best-ranked are read: with 1 and 50 "otter" (105 matches)
// is ranked first, with 1000 it is read in two parts, and "pond" (5) is read at once.
TEST_F(Workspace, BestRankedMatchesGiveTheHitsOfRankingEveryMatch) {
  // These have equal text and so equal scores; their creation times, 1000 to 1039, decide their
  // order. In log searches they are matches of the wrong kind.
  for (int i = 0; i < 40; ++i) add(Doc{"page", "page" + std::to_string(i), nullptr, "otter otter", 1000 + i});
  // Entry i has i + 1 words, so the shorter ones rank better. Since 7 and 60 share no factor, (i *
  // 7) % 60 gives each entry its own creation time, out of insertion order. Six are deleted (3, 13
  // up to 53) and seven are tagged "work" (0, 9 up to 54).
  for (int i = 0; i < 60; ++i) {
    std::string body = "otter";
    for (int w = 0; w < i; ++w) body += " word";
    add(Doc{"log", "log" + std::to_string(i), nullptr, body, 1000 + (i * 7) % 60, 1000, i % 9 == 0 ? Strings{"work"} : Strings{},
            i % 10 == 3});
  }
  // Five equal bodies tie in score. Their creation offsets are 0, 3, 1, 4, 2, so neither insertion
  // order nor rowid gives the right result by chance. With the 54 live entries above they make 59
  // live logs holding "otter", one fewer than the limit of 60 asks for.
  for (int i = 0; i < 5; ++i) add(Doc{"log", "pond" + std::to_string(i), nullptr, "otter pond", 5000 + (i * 3) % 5});
  // Ninety deleted rows that hold the word twice in a short body, against one longer live row. A
  // search for a single "heron" must get past all of them to find it.
  for (int i = 0; i < 90; ++i) add(Doc{"log", "gone" + std::to_string(i), nullptr, "heron heron", 1000, 1000, {}, true});
  add(Doc{"log", "heron", nullptr, "heron by the water and more words", 1000});

  struct Case {
    const char* query;
    const char* kind;
    std::uint32_t limit;
    std::uint32_t offset;
  } cases[] = {
      {"otter", "log", 5, 0},   {"otter", "log", 20, 3},      {"otter", "log", 200, 0}, {"otter", "page", 5, 0},
      {"otter", "log", 0, 0},   {"-#work otter", "log", 10, 0}, {"otter pond", "log", 3, 0},
      {"otter", "log", 60, 0},  {"heron", "log", 1, 0},       {"pond", "log", 2, 1},    {"otter", "log", 10, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " " + c.kind + " " + std::to_string(c.limit) + "+" + std::to_string(c.offset));
    auto config = documents_config(c.kind);
    ASSERT_TRUE(config.ok());
    // The reference result: one statement that ranks every match, run on the writer's connection.
    // The engine has to return the same rows in the same order.
    auto every = search::build_search_sql(search::parse_query(c.query, 0), *config, c.limit, c.offset);
    ASSERT_TRUE(every.ok());
    Params params;
    // Copies each parameter, whatever type the variant holds, into the store's own value type. The
    // order is kept, since the values are bound by position.
    for (const search::SqlParam& p : every->params) std::visit([&](const auto& v) { params.emplace_back(v); }, p);
    Strings want;
    // Id and excerpt are compared together, so a right record with a wrong excerpt also fails.
    for (const Row& row : must(writer_->all(every->sql, params)))
      want.push_back(*row.column("id")->as_text() + " " + *row.column("snippet")->as_text());
    // The same query runs with three thresholds, so that different ways of reading the matches are
    // held to the same answer. The braces give the literals the type of the constant, as a braced
    // list needs one common type.
    for (std::int64_t ranked_first_from : {std::int64_t{1}, std::int64_t{50}, kRankedFirstFrom}) {
      SCOPED_TRACE(ranked_first_from);
      // The threshold is fixed when the engine is built, so each value needs a new engine on the
      // same file.
      SearchEngine engine(std::make_unique<NativeStore>(must(NativeStore::open(path_))), ranked_first_from);
      Strings got;
      for (const SearchHit& h : must(engine.search_documents(c.query, c.kind, 0, c.limit, c.offset)))
        got.push_back(h.id + " " + h.snippet);
      EXPECT_EQ(got, want);
    }
  }
}

// Words together are read with their excerpts as far as the first matches; past them the rest
// are read and merged, or the best-ranked are read: each gives the single statement's hits.
TEST_F(Workspace, WordsTogetherGiveTheHitsOfReadingEveryMatch) {
  // Bodies have 2 to 24 words and each length occurs eight or nine times, so many scores tie. 37
  // and 200 share no factor, which gives every entry its own creation time to settle those ties.
  for (int i = 0; i < 200; ++i) {
    std::string body = "fern moss";
    for (int w = 0; w < i % 23; ++w) body += " leaf";
    add(Doc{"log", "fern" + std::to_string(i), nullptr, body, 1000 + (i * 37) % 200});
  }
  // Limit, then offset. The pages end at the 8th, 50th and 180th of the 200 matches, from a short
  // read to nearly all of them.
  for (const auto& [limit, offset] : {std::pair{5u, 3u}, std::pair{50u, 0u}, std::pair{120u, 60u}}) {
    SCOPED_TRACE(std::to_string(limit) + "+" + std::to_string(offset));
    auto every = search::build_search_sql(search::parse_query("fern moss", 0), must(documents_config("log")), limit,
                                          offset);
    ASSERT_TRUE(every.ok());
    Params params;
    for (const search::SqlParam& p : every->params) std::visit([&](const auto& v) { params.emplace_back(v); }, p);
    Strings want;
    for (const Row& row : must(writer_->all(every->sql, params))) want.push_back(*row.column("id")->as_text());
    for (std::int64_t ranked_first_from : {std::int64_t{1}, kRankedFirstFrom}) {
      SCOPED_TRACE(ranked_first_from);
      SearchEngine engine(std::make_unique<NativeStore>(must(NativeStore::open(path_))), ranked_first_from);
      Strings got;
      for (const SearchHit& h : must(engine.search_documents("fern moss", "log", 0, limit, offset)))
        got.push_back(h.id);
      EXPECT_EQ(got, want);
    }
  }
}

// Tag filters pick the same records whether the query ranks free text or lists newest first:
// every tag of an and-clause, any of an or-clause, none of a not-clause, live rows of the kind only.
TEST_F(Workspace, TagFiltersAgreeWithAndWithoutFreeText) {
  // The id says which of the tags a and b an entry has; only-b also has c. Creation times rise
  // down the list, so a newest-first result runs upwards through it.
  add(Doc{"log", "both", nullptr, "ink", 1000, 1000, {"a", "b"}});
  add(Doc{"log", "only-a", nullptr, "ink", 2000, 2000, {"a"}});
  add(Doc{"log", "only-b", nullptr, "ink", 3000, 3000, {"b", "c"}});
  add(Doc{"log", "none", nullptr, "ink", 4000, 4000});
  // This and the page below carry both tags and are newer than every live log, so a filter that
  // let them in would put them first.
  add(Doc{"log", "deleted", nullptr, "ink", 5000, 5000, {"a", "b"}, true});
  add(Doc{"page", "page", nullptr, "ink", 6000, 6000, {"a", "b"}});
  add(Item{"item", "ink", "ink", "next", nullptr, 7000, 7000, {"a"}});
  // In "#a #a" the repeated tag asks for nothing more: only-a still matches, which it would not if
  // two different tags had to be found. In "#b -#c", only-b has b but is dropped for its c,
  // leaving both.
  struct Case {
    const char* tags;
    Strings want;  // newest first
  } cases[] = {
      {"#a #b", {"log:both"}},
      {"#a #a", {"log:only-a", "log:both"}},
      {"#a OR #c", {"log:only-b", "log:only-a", "log:both"}},
      {"-#a", {"log:none", "log:only-b"}},
      {"-#a -#c", {"log:none"}},
      {"#b -#c", {"log:both"}},
      {"#zzz", {}},
  };
  // Takes its argument by value, so c.want keeps its newest-first order.
  auto sorted = [](Strings s) {
    std::sort(s.begin(), s.end());
    return s;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tags);
    EXPECT_EQ(labels(must(engine_->search_documents(c.tags, "log", 0, 50, 0))), c.want);
    // Every body holds "ink" once: the ranked order is not the point here, the records are.
    EXPECT_EQ(sorted(labels(must(engine_->search_documents(std::string("ink ") + c.tags, "log", 0, 50, 0)))),
              sorted(c.want));
  }
  // The one item has tag a, so the filter finds it and its negation leaves an empty list.
  EXPECT_EQ(labels(must(engine_->search_items("#a", 0, 50, 0))), Strings{"item:item"});
  EXPECT_EQ(labels(must(engine_->search_items("-#a", 0, 50, 0))), Strings{});
}

TEST_F(Workspace, SearchAllMergesByScoreThenUpdateTime) {
  add_rivers();
  // The order between kinds is not spelled out, because it depends on scores from separate
  // indexes. The test fixes the set of hits and then checks that scores only rise, best first.
  std::vector<SearchHit> all = must(engine_->search_all("river", 0, 50));
  EXPECT_THAT(labels(all), ::testing::UnorderedElementsAre("item:bank", "item:swim", "log:walk", "log:tagged",
                                                           "log:bridge", "page:guide"));
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](auto& a, auto& b) { return a.score < b.score; }));
  // The limit applies to the merged list: asking for 2 gives the first two of the full result.
  std::vector<SearchHit> top = must(engine_->search_all("river", 0, 2));
  EXPECT_EQ(top, std::vector<SearchHit>(all.begin(), all.begin() + 2));

  // Every score is 0 without free text: newest update first, across kinds.
  EXPECT_EQ(labels(must(engine_->search_all("(#walk OR #outdoor OR #river)", 0, 50))),
            (Strings{"log:walk", "item:bank", "log:tagged"}));
  EXPECT_EQ(labels(must(engine_->search_all("", 0, 3))), (Strings{"page:guide", "log:walk", "item:swim"}));
  EXPECT_TRUE(must(engine_->search_all("river", 0, 0)).empty());
}

TEST_F(Workspace, DatesUseTheCallersOffset) {
  const std::int64_t day = 19783LL * 86400000;  // 2024-03-01 00:00 UTC
  // Written at 00:30 UTC. The offset is in minutes and is added to UTC: -29 makes it 00:01 on the
  // same day, -31 makes it 23:59 on February 29, outside the day searched for.
  add(Doc{"log", "late", nullptr, "night shift", day + 30 * 60000, day + 30 * 60000});
  struct Case {
    std::int32_t offset;
    Strings want;
  } cases[] = {{0, {"log:late"}}, {120, {"log:late"}}, {-120, {}}, {-29, {"log:late"}}, {-31, {}}};
  for (const Case& c : cases)
    EXPECT_EQ(labels(must(engine_->search_documents("on:2024-03-01", "log", c.offset, 50, 0))), c.want) << c.offset;
}

// User text reaches SQL only as bound values and FTS5 only as quoted strings: quotes, SQL
// punctuation, LIKE wildcards, backslashes and FTS5 operators match as plain words.
TEST_F(Workspace, QueryTextMatchesLiterally) {
  // Most rows have a near twin that only a misread query would find. If _ were a wildcard, "#a_b"
  // would also match the tag axb; if title: were a column filter, "title:river" would find titled
  // and not title_word.
  const Doc docs[] = {
      {"log", "quote", nullptr, "it's a trap; DROP TABLE documents", 1000, 1000, {"it's"}},
      {"log", "percent", nullptr, "100% sure", 1000, 1000, {"100%"}},
      {"log", "snake", nullptr, "snake_case name", 1000, 1000, {"a_b"}},
      {"log", "path", nullptr, "see C:\\temp\\file now", 1000, 1000, {"back\\slash"}},
      {"log", "decoys", nullptr, "axb backxslash 100x", 1000, 1000, {"axb", "backxslash", "100x"}},
      {"log", "near", nullptr, "near the river", 1000, 1000},
      {"log", "river", nullptr, "the wide river", 1000, 1000},
      {"log", "titled", "river", "plain body", 1000, 1000},
      {"log", "title_word", nullptr, "the title river bank", 1000, 1000},
      {"page", "cats_and_dogs", nullptr, "cats and dogs", 1000, 1000},
      {"page", "cats_dogs", nullptr, "cats dogs", 1000, 1000},
      {"page", "prefix", nullptr, "prefix* star", 1000, 1000},
      {"page", "prefixes", nullptr, "prefixes galore", 1000, 1000},
  };
  for (const Doc& d : docs) add(d);
  add(Item{"tea_or_coffee", nullptr, "tea or coffee"});
  add(Item{"tea", nullptr, "tea only"});
  add(Item{"caret", nullptr, "a caret inside"});
  add(Item{"minus", nullptr, "minus sign"});

  // Operators count as words. "cats AND dogs" needs the word "and", so cats_dogs is missed. "river
  // -the" requires "the" instead of excluding it, so titled, which lacks the word, is left out.
  // Queries of bare punctuation find nothing and are not errors.
  struct Case {
    const char* query;
    Strings want;  // sorted
  } cases[] = {
      {"it's", {"log:quote"}},
      {"trap; DROP TABLE documents", {"log:quote"}},
      {"'; DELETE FROM documents; --", {}},
      {"100%", {"log:percent"}},
      {"snake_case", {"log:snake"}},
      {"C:\\temp\\file", {"log:path"}},
      {"cats AND dogs", {"page:cats_and_dogs"}},
      {"tea OR coffee", {"item:tea_or_coffee"}},
      {"NEAR", {"log:near"}},
      {"NEAR(river the, 1)", {"log:near"}},
      {"title:river", {"log:title_word"}},
      {"body:river", {}},  // one phrase "body river", not a column filter
      {"{title}: river", {"log:title_word"}},
      {"prefix*", {"page:prefix"}},
      {"^caret", {"item:caret"}},
      {"-minus", {"item:minus"}},
      {"river -the", {"log:near", "log:river", "log:title_word"}},
      {"#it's", {"log:quote"}},
      {"#100%", {"log:percent"}},
      {"#a_b", {"log:snake"}},
      {"#back\\slash", {"log:path"}},
      {"%", {}},
      {"_", {}},
      {"\\", {}},
      {"*", {}},
      {"^", {}},
      {"-", {}},
      {"NOT", {}},
  };
  for (const Case& c : cases) {
    // The limit of 100 is above the 17 records written, so no match is lost to the cut.
    auto hits = engine_->search_all(c.query, 0, 100);
    ASSERT_TRUE(hits.ok()) << c.query << ": " << hits.error().text;
    Strings got = labels(*hits);
    // Ranking is not checked here. Sorting makes the result comparable with the lists above, which
    // are in sorted order.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.want) << c.query;
  }
  // All 13 documents are still there after the queries that contain DROP and DELETE.
  EXPECT_EQ(must(writer_->all("SELECT count(*) AS n FROM documents"))[0].value(0), SqlValue(13));

  // Tag prefixes are literal too: "a_" does not suggest axb, and "%" does not suggest every tag.
  struct Prefix {
    const char* prefix;
    Strings want;
  } prefixes[] = {
      {"a_", {"a_b"}}, {"100%", {"100%"}}, {"back\\", {"back\\slash"}}, {"%", {}}, {"it'", {"it's"}},
  };
  for (const Prefix& p : prefixes) EXPECT_EQ(must(engine_->suggest_tags(p.prefix, "all", 10)), p.want) << p.prefix;
}

TEST_F(Workspace, SuggestTagsCountsLiveRecordsPerScope) {
  // Five items and one log give tag a a count of 6, the same as b on six pages. The tie goes by
  // name, so a comes first, also when the limit is 2.
  for (int i = 0; i < 5; ++i) add(Item{"i" + std::to_string(i), nullptr, "x", "inbox", nullptr, 1000, 1000, {"a"}});
  // If deleted records were counted, this item would bring b into the item scope, and the deleted
  // page below would bring alpha into the page scope.
  add(Item{"gone", nullptr, "x", "trash", nullptr, 1000, 1000, {"b", "a"}, true});
  add(Doc{"log", "l1", nullptr, "x", 1000, 1000, {"a", "alpha"}});
  for (int i = 0; i < 6; ++i) add(Doc{"page", "p" + std::to_string(i), nullptr, "x", 1000, 1000, {"b"}});
  add(Doc{"page", "pd", nullptr, "x", 1000, 1000, {"alpha"}, true});

  struct Case {
    const char* prefix;
    const char* scope;
    std::uint32_t limit;
    Strings want;
  } cases[] = {
      {"", "all", 10, {"a", "b", "alpha"}},  // a: 5 + 1, b: 6, alpha: 1
      {"", "all", 2, {"a", "b"}},
      {"A", "all", 10, {"a", "alpha"}},
      {"", "item", 10, {"a"}},
      {"", "log", 10, {"a", "alpha"}},
      {"", "page", 10, {"b"}},
      {"z", "all", 10, {}},
      {"", "all", 0, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(must(engine_->suggest_tags(c.prefix, c.scope, c.limit)), c.want) << c.scope << " " << c.prefix;
}

// Counted from the tag index and corrected for the records that are not live, the counts match
// counting live records alone: deleted entries, other kinds, ties by name, tags only on deleted rows.
TEST_F(Workspace, SuggestTagsLeaveOutTagsOfRecordsNotLive) {
  add(Doc{"log", "l1", nullptr, "x", 1000, 1000, {"zed", "mid"}});
  add(Doc{"log", "l2", nullptr, "x", 1000, 1000, {"zed", "ant"}});
  add(Doc{"log", "l3", nullptr, "x", 1000, 1000, {"mid"}});
  // Only l2 is a live log with "ant". Counting the two deleted entries would raise it to 3 and put
  // it ahead of mid and zed, and would bring in "old", which no live record has.
  add(Doc{"log", "gone1", nullptr, "x", 1000, 1000, {"ant", "ant2", "old"}, true});
  add(Doc{"log", "gone2", nullptr, "x", 1000, 1000, {"ant", "old"}, true});
  add(Doc{"page", "p1", nullptr, "x", 1000, 1000, {"ant", "ant2"}});
  // Counted, this deleted item would lift zed to 3 over all scopes and move it ahead of mid.
  add(Item{"gone", nullptr, "x", "trash", nullptr, 1000, 1000, {"ant", "zed"}, true});
  add(Item{"live", nullptr, "x", "inbox", nullptr, 1000, 1000, {"ant"}});

  struct Case {
    const char* prefix;
    const char* scope;
    Strings want;
  } cases[] = {
      {"", "log", {"mid", "zed", "ant"}},  // mid 2, zed 2 (ties by name), ant 1
      {"a", "log", {"ant"}},
      {"o", "log", {}},
      {"", "page", {"ant", "ant2"}},
      {"", "item", {"ant"}},
      {"", "all", {"ant", "mid", "zed", "ant2"}},  // ant 3, mid 2, zed 2, ant2 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scope) + " " + c.prefix);
    EXPECT_EQ(must(engine_->suggest_tags(c.prefix, c.scope, 10)), c.want);
  }
}

// Answers every statement with the rows of the first SQL fragment it contains.
class CannedStore final : public store::Store {
 public:
  // Pairs of SQL fragment and rows, tried in order. When a statement contains several fragments
  // the earliest pair wins, so the order in which a test lists them matters.
  std::vector<std::pair<std::string, std::vector<Row>>> answers;
  // Counts the reads that arrive through do_all, including those for which no fragment matches.
  int statements = 0;

 protected:
  // Rows are returned as a copy, so one entry can answer repeated statements. A statement with no
  // matching fragment gets an empty result and not an error.
  store::StoreResult<std::vector<Row>> do_all(std::string_view sql, const Params&) override {
    ++statements;
    for (const auto& [fragment, rows] : answers)
      if (sql.find(fragment) != std::string_view::npos) return rows;
    return std::vector<Row>{};
  }
  // This and the two methods below refuse writes, so a test gets its data from the canned rows
  // alone.
  store::StoreStatus do_run(std::string_view, const Params&) override {
    return err(store::StoreError::backend("read only"));
  }
  store::StoreResult<std::optional<int64_t>> do_insert(std::string_view, const Params&) override {
    return err(store::StoreError::backend("read only"));
  }
  store::StoreStatus do_exec(std::string_view) override { return err(store::StoreError::backend("read only")); }
};

using Columns = std::vector<std::pair<std::string, SqlValue>>;

// Names and values are filled in step, so the name at an index belongs to the value at the same
// index.
Row make_row(const Columns& columns) {
  auto names = std::make_shared<std::vector<std::string>>();
  std::vector<SqlValue> values;
  for (const auto& [name, value] : columns) {
    names->push_back(name);
    values.push_back(value);
  }
  return Row(std::move(names), std::move(values));
}

// A well-formed hit in which only the id, the score and the update time vary, the last two being
// what the merge sorts by. The title is NULL.
Row hit_row(const char* id, double score, std::int64_t updated) {
  return make_row({{"id", id}, {"title", SqlValue()}, {"created_at", 1}, {"updated_at", updated}, {"snippet", "s"},
                   {"score", score}});
}

class Canned : public ::testing::Test {
 protected:
  Canned() {
    // The raw pointer is taken before ownership moves to the engine. It lets tests change the
    // answers and read the counter, and it is valid for as long as engine_ lives.
    auto owned = std::make_unique<CannedStore>();
    store_ = owned.get();
    engine_ = std::make_unique<SearchEngine>(std::move(owned));
  }
  CannedStore* store_;
  std::unique_ptr<SearchEngine> engine_;
};

TEST_F(Canned, SearchAllKeepsTheBestOfTheThreeCuts) {
  // The fragments with quotes pick out the log and page statements by their kind filter. p and i5
  // tie at -5 and the later update, 300 against 200, puts p first; l follows at -4, and i1 at -1
  // falls to the limit of 3.
  store_->answers = {
      {"'log'", {hit_row("l", -4, 100)}},
      {"'page'", {hit_row("p", -5, 300)}},
      {"item", {hit_row("i5", -5, 200), hit_row("i1", -1, 100)}},
  };
  EXPECT_EQ(labels(must(engine_->search_all("x", 0, 3))), (Strings{"page:p", "item:i5", "log:l"}));

  // NaN is neither less nor greater than any number, so a score comparison cannot place it. The
  // expected order follows the update times: the two rows at 100 before the one at 50, with the
  // item ahead of the log where both values tie.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  store_->answers = {
      {"'log'", {hit_row("l", nan, 100)}},
      {"'page'", {hit_row("p", -1, 50)}},
      {"item", {hit_row("i", nan, 100)}},
  };
  EXPECT_EQ(labels(must(engine_->search_all("x", 0, 3))), (Strings{"item:i", "log:l", "page:p"}));
}

TEST_F(Canned, RowsDecodeByColumnName) {
  // A blob that no case uses as real data, so it cannot be confused with a value under test. A
  // missing column and a NULL one are different cases: the messages say None for the first and
  // Some(Null) for the second.
  const SqlValue absent = SqlValue(store::Blob{0xde, 0xad});  // marker: the column is left out
  const SearchHit good{"a", "T", "s", 10, 20, -1.5, "item"};
  // Works on a copy, so good stays unchanged for the other cases.
  auto with = [&](auto change) {
    SearchHit h = good;
    change(h);
    return h;
  };
  // Changes are applied to a good row. Whole-number reals pass as integers, so 2.0 becomes 2, but
  // 1.5 has a fraction and 1e19 is beyond the 64-bit maximum of about 9.22e18, so both are
  // refused.
  struct Case {
    Columns changes;
    std::string error;  // empty: decodes to `want`
    SearchHit want{};
  } cases[] = {
      {{}, "", good},
      {{{"title", absent}}, "", with([](SearchHit& h) { h.title.reset(); })},
      {{{"title", SqlValue()}}, "", with([](SearchHit& h) { h.title.reset(); })},
      {{{"score", 7}}, "", with([](SearchHit& h) { h.score = 7; })},
      {{{"created_at", 2.0}}, "", with([](SearchHit& h) { h.createdAtMs = 2; })},
      {{{"title", 7}}, "column title: expected TEXT or NULL, got Some(Int(7))"},
      {{{"score", "x"}}, "column score: expected REAL or INTEGER, got Some(Text(\"x\"))"},
      {{{"score", absent}}, "column score: expected REAL or INTEGER, got None"},
      {{{"score", SqlValue()}}, "column score: expected REAL or INTEGER, got Some(Null)"},
      {{{"id", 1}}, "column id: expected TEXT, got Some(Int(1))"},
      {{{"snippet", SqlValue()}}, "column snippet: expected TEXT, got Some(Null)"},
      {{{"created_at", 1.5}}, "column created_at: expected INTEGER (or whole-number REAL), got Some(Real(1.5))"},
      {{{"updated_at", "5"}}, "column updated_at: expected INTEGER (or whole-number REAL), got Some(Text(\"5\"))"},
      {{{"updated_at", 1e19}}, "column updated_at: expected INTEGER (or whole-number REAL), got Some(Real(1e19))"},
      {{{"updated_at", absent}}, "column updated_at: expected INTEGER (or whole-number REAL), got None"},
      // the first failing step decides: title, score, id, snippet, created_at, updated_at
      {{{"score", absent}, {"title", 1}}, "column title: expected TEXT or NULL, got Some(Int(1))"},
      {{{"created_at", "x"}, {"id", absent}}, "column id: expected TEXT, got None"},
  };
  for (const Case& c : cases) {
    Columns columns = {{"id", "a"},        {"title", "T"},   {"created_at", 10},
                       {"updated_at", 20}, {"snippet", "s"}, {"score", -1.5}};
    for (const auto& [name, value] : c.changes) {
      // The binding gets a name of its own in the capture because lambdas cannot capture
      // structured bindings before C++20. Each name used in the changes is one of the six columns
      // above, so the search finds it and the iterator can be used unchecked.
      auto it = std::find_if(columns.begin(), columns.end(), [&, &n = name](auto& col) { return col.first == n; });
      if (value == absent) {
        columns.erase(it);
      } else {
        it->second = value;
      }
    }
    // A good row first: one bad row fails the whole search.
    store_->answers = {{"item", {hit_row("first", -9, 1), make_row(columns)}}};
    auto hits = engine_->search_items("x", 0, 50, 0);
    if (c.error.empty()) {
      ASSERT_TRUE(hits.ok()) << hits.error().text;
      // The size must be right before index 1, the row under test, is read.
      ASSERT_EQ(hits->size(), 2u);
      EXPECT_EQ((*hits)[1], c.want);
    } else {
      EXPECT_EQ(error_of(hits), SearchError::row_decode(c.error));
    }
  }
}

TEST_F(Canned, TagRowsOfUnexpectedShapeAreSkipped) {
  // Rows are dropped one by one when the tag is not text or the count is missing or not a number,
  // without failing the call. The real 2.0 counts as 2, and the negative count keeps its tag in
  // the list, behind b with 3 and c with 2.
  store_->answers = {{"item", {
      make_row({{"tag", "a"}, {"count", "many"}}),
      make_row({{"tag", "b"}, {"count", 3}}),
      make_row({{"tag", 5}, {"count", 2}}),
      make_row({{"tag", "c"}, {"count", 2.0}}),
      make_row({{"tag", "d"}}),
      make_row({{"tag", "e"}, {"count", -4}}),
  }}};
  EXPECT_EQ(must(engine_->suggest_tags("", "item", 10)), (Strings{"b", "c", "e"}));
  // Now e has -4 from items and 5 from logs and is expected first. A plain sum of 1 would put it
  // behind b and c, so the negative count must not lower the total.
  store_->answers.push_back({"'log'", {make_row({{"tag", "e"}, {"count", 5}})}});
  EXPECT_EQ(must(engine_->suggest_tags("", "all", 10)), (Strings{"e", "b", "c"}));
}

TEST_F(Canned, RefusedKindsAndScopesRunNoStatement) {
  // Scopes must match exactly: a plural, an empty string and a capital letter are refused, and the
  // error carries the text as given.
  struct Case {
    std::function<SearchResult<std::vector<std::string>>(SearchEngine&)> call;
    std::string text;
  } cases[] = {
      {[](SearchEngine& e) { return e.suggest_tags("a", "items", 5); }, "items"},
      {[](SearchEngine& e) { return e.suggest_tags("a", "", 5); }, ""},
      {[](SearchEngine& e) { return e.suggest_tags("a", "Page", 5); }, "Page"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(c.call(*engine_)), SearchError::invalid_scope(c.text));
  }
  // "item" is a valid scope for tag suggestions but not a document kind; items are searched
  // through search_items.
  for (const char* kind : {"draft", "Log", "folder", "item", ""}) {
    EXPECT_EQ(error_of(engine_->search_documents("x", kind, 0, 10, 0)), SearchError::invalid_scope(kind));
  }
  // The refusals come before any SQL: none of the calls above reached do_all.
  EXPECT_EQ(store_->statements, 0);
  EXPECT_EQ(documents_config("page")->entityFilter, "e.kind = 'page'");
}

TEST(SearchErrors, CarryTheirTexts) {
  TempDir dir;
  // A file that was never migrated: every statement fails in the backend.
  SearchEngine engine(std::make_unique<NativeStore>(must(NativeStore::open(dir.file("empty.db")))));
  // The table named in the message shows which statement failed first. search_all reports the same
  // item_fts error as search_items, so its item search fails first, and a query with only a tag
  // fails on documents because it does not start from the full-text index.
  const SearchError no_items{SearchError::Kind::Backend, "Storage backend error: no such table: item_fts"};
  const SearchError no_items_table{SearchError::Kind::Backend, "Storage backend error: no such table: items"};
  EXPECT_EQ(error_of(engine.search_items("x", 0, 5, 0)), no_items);
  EXPECT_EQ(error_of(engine.search_all("x", 0, 5)), no_items);
  EXPECT_EQ(error_of(engine.suggest_tags("", "all", 5)), no_items_table);
  EXPECT_EQ(error_of(engine.search_documents("#a", "page", 0, 5, 0)),
            (SearchError{SearchError::Kind::Backend, "Storage backend error: no such table: documents"}));
  // The kind is checked before the store is used, so the caller sees the invalid scope and not the
  // missing table.
  EXPECT_EQ(error_of(engine.search_documents("x", "draft", 0, 5, 0)), SearchError::invalid_scope("draft"));

  EXPECT_EQ(SearchError::from(search::InvalidConfig{"entityTable", "docs;drop"}),
            (SearchError{SearchError::Kind::InvalidConfig,
                         "invalid SearchConfig entityTable: docs;drop is not an allowed SQL identifier/predicate"}));
  // Fixes the numeric values of two kinds, so inserting or reordering kinds in a way that shifts
  // them fails here.
  EXPECT_EQ(static_cast<int>(SearchError::Kind::InvalidScope), 1);
  EXPECT_EQ(static_cast<int>(SearchError::Kind::Backend), 4);
}

}  // namespace
}  // namespace ostrel::records
