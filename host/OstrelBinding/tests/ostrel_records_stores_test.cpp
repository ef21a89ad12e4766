// The documents, items and search facades through the host binding, on real workspace files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "OstrelBinding/ostrel_records.h"
#include "OstrelBinding/ostrel_store.h"
#include "records_test_support.h"

namespace ostrel::binding::records {
namespace {

using namespace testing;

// Revision ids are hashes; the tests compare where they sit, not their digits.
std::string revsMasked(std::string json) {
  const std::string prefix = "sha256:";
  const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  // Each search starts one character past the last hit. After a replacement that is inside "REV",
  // so the loop moves on and ends once no prefix is left. A prefix without 64 lowercase hex digits
  // behind it stays as it is and makes the comparison fail visibly.
  for (size_t at = json.find(prefix); at != std::string::npos; at = json.find(prefix, at + 1)) {
    const size_t digits = at + prefix.size();
    // The length test has to come first: it keeps begin() + digits + 64 inside the string before
    // all_of reads there. The subtraction cannot wrap, because digits is at most json.size() after
    // a successful find.
    if (json.size() - digits >= 64 && std::all_of(json.begin() + digits, json.begin() + digits + 64, isHex)) {
      json.replace(at, prefix.size() + 64, "REV");
    }
  }
  return json;
}

// ---- Documents facade ---------------------------------------------------------------------

TEST_F(Workspace, DocumentsFacadeBuildsATreeOfDocuments) {
  auto docs = DocumentsFacade::open(path, "dev-1");
  EXPECT_EQ(docs->maxLamport(), 0);
  EXPECT_EQ(docs->list("{}"), "[]");
  // Positions are counted per parent. The folder gets "a0" at the root, p1 gets "a0" again as the
  // first child of f1, and p2 gets "a1" behind it. An empty body leaves title and rev null.
  EXPECT_EQ(docs->create(std::nullopt, "folder", "", "f1", 100, 1),
            R"({"id":"f1","kind":"folder","parentId":null,"position":"a0","title":null,"body":"","rev":null,)"
            R"("base":null,"createdAt":100,"updatedAt":100,"deletedAt":null,"deviceId":"dev-1","lamport":1})");
  EXPECT_EQ(
      revsMasked(docs->createPage("f1", "# Home\nsee #Tag", "p1", 200, 2)),
      R"({"id":"p1","kind":"page","parentId":"f1","position":"a0","title":"Home","body":"# Home\nsee #Tag",)"
      R"("rev":"REV","base":null,"createdAt":200,"updatedAt":200,"deletedAt":null,"deviceId":"dev-1","lamport":2})");
  const std::string p2 = docs->create("f1", "page", "second", "p2", 300, 3);
  EXPECT_NE(p2.find(R"("position":"a1")"), std::string::npos);
  EXPECT_EQ(docs->maxLamport(), 3);

  // The expected lists are glued together from get() and from what create() returned for p2, so
  // this also checks that both calls give the same JSON for a row. Children come in position
  // order, "a0" before "a1".
  EXPECT_EQ(docs->children("f1"), "[" + *docs->get("p1") + "," + p2 + "]");
  EXPECT_EQ(docs->children(std::nullopt), "[" + *docs->get("f1") + "]");
  EXPECT_EQ(docs->list(R"({"parent":null})"), "[" + *docs->get("f1") + "]");
  // The body says #Tag and the filter says "tag": tags are kept in lower case.
  EXPECT_EQ(docs->list(R"({"kind":"page","tag":"tag"})"), "[" + *docs->get("p1") + "]");
  // Without a filter the newest row comes first: p2 at 300, p1 at 200, f1 at 100.
  EXPECT_EQ(docs->list("{}"), "[" + p2 + "," + *docs->get("p1") + "," + *docs->get("f1") + "]");
  EXPECT_EQ(docs->get("nope"), std::nullopt);

  // Asked without an id, the tree includes the root nodes themselves; asked for f1, it starts with
  // the children of f1. A null title turns into an empty string here, unlike in the record JSON.
  EXPECT_EQ(docs->tree(std::nullopt), R"([{"id":"f1","title":"","children":[{"id":"p1","title":"Home","children":[]},)"
                                      R"({"id":"p2","title":"","children":[]}]}])");
  EXPECT_EQ(docs->tree("f1"), R"([{"id":"p1","title":"Home","children":[]},{"id":"p2","title":"","children":[]}])");
  EXPECT_EQ(docs->tree("nope"), "[]");
  // A limit of zero or below gives an empty list, not an error.
  EXPECT_EQ(docs->recentEdits(0), "[]");
  EXPECT_EQ(docs->recentEdits(-3), "[]");
  EXPECT_EQ(docs->recentEdits(1), "[" + p2 + "]");

  // Edits stamp the row with the call's time and Lamport value.
  const std::string before = *docs->get("p1");
  const std::string updated = docs->update("p1", "# Home\nnew", 400, 4);
  EXPECT_NE(updated.find(R"("title":"Home","body":"# Home\nnew","rev":"sha256:)"), std::string::npos);
  EXPECT_NE(updated.find(R"("updatedAt":400,"deletedAt":null,"deviceId":"dev-1","lamport":4})"), std::string::npos);
  // The revision that was current before the edit becomes the new base, which is why the row is
  // read before update() runs. The 71 characters are the 7 of "sha256:" plus 64 hex digits, and
  // the first match is the rev, since base was still null.
  EXPECT_NE(updated.find(R"("base":")" + before.substr(before.find("sha256:"), 71) + "\""), std::string::npos);
  // A rename stores the title untrimmed and does not take it from the "# Home" heading that is
  // still in the body.
  EXPECT_NE(docs->rename("p1", " Kept as is ", 500, 5).find(R"("title":" Kept as is ")"), std::string::npos);
  EXPECT_NE(docs->reorder("p1", std::nullopt, std::nullopt, 600, 6).find(R"("position":"a0")"), std::string::npos);
  // moveNode takes the position it is given, here "zz". The reparent that follows works out its
  // own: p1 holds "a0" under f1, so p2 lands on "a1" and "zz" is gone.
  EXPECT_NE(docs->moveNode("p2", std::nullopt, "zz", 700, 7).find(R"("parentId":null,"position":"zz")"),
            std::string::npos);
  EXPECT_NE(docs->reparent("p2", "f1", 800, 8).find(R"("parentId":"f1","position":"a1")"), std::string::npos);

  // Deleting writes the same time to updatedAt and deletedAt and leaves the row readable through
  // get(), so restore() can bring it back.
  docs->softDelete("p2", 900, 9);
  EXPECT_NE(docs->get("p2")->find(R"("updatedAt":900,"deletedAt":900)"), std::string::npos);
  EXPECT_NE(docs->restore("p2", 950, 10).find(R"("deletedAt":null)"), std::string::npos);

  // Lists that close several levels at once before a sibling follows.
  docs->create("p1", "page", "", "p3", 1000, 11);
  docs->create("p3", "page", "", "p4", 1100, 12);
  EXPECT_EQ(docs->tree("f1"), R"([{"id":"p1","title":" Kept as is ","children":[{"id":"p3","title":"","children":[)"
                              R"({"id":"p4","title":"","children":[]}]}]},{"id":"p2","title":"","children":[]}])");
}

TEST_F(Workspace, DocumentsFacadeErrorsArriveWithTheRepositoryTexts) {
  auto docs = DocumentsFacade::open(path, "dev-1");
  // The folder with one child serves two cases below: it cannot be deleted while c1 is in it, and
  // it cannot move under c1.
  docs->create(std::nullopt, "folder", "", "f1", 1, 1);
  docs->createPage("f1", "child", "c1", 2, 2);
  struct Case {
    const char* name;
    std::function<void()> call;
    DocumentsRepoError expected;
  };
  // The three failing creates all use the id "x", so a single lookup at the end shows that none of
  // them left a row. Kinds are matched by exact case, so "Page" is refused like the empty string.
  const Case cases[] = {
      {"kind in another case", [&] { docs->create(std::nullopt, "Page", "b", "x", 1, 1); },
       DocumentsRepoError::invalidJson("unknown document kind 'Page'")},
      {"empty kind", [&] { docs->create(std::nullopt, "", "b", "x", 1, 1); },
       DocumentsRepoError::invalidJson("unknown document kind ''")},
      {"unknown parent", [&] { docs->createPage("ghost", "b", "x", 1, 1); },
       DocumentsRepoError::store("Document ghost not found.")},
      {"folder with children", [&] { docs->softDelete("f1", 3, 3); },
       DocumentsRepoError::store("Cannot delete f1: it still has children. Move or delete them first.")},
      {"cycle", [&] { docs->reparent("f1", "c1", 3, 3); },
       DocumentsRepoError::store("Cannot move f1 under Some(\"c1\"): would create a cycle.")},
      {"update missing", [&] { docs->update("ghost", "b", 3, 3); },
       DocumentsRepoError::store("Document ghost not found.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DocumentsRepoError> e = thrown<DocumentsRepoError>(c.call);
    // ASSERT stops the test here, because the next line dereferences the optional.
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(*e, c.expected);
  }
  // An unknown kind, text that is no JSON, a tag of the wrong type and a repeated key all end in
  // the same error kind. The message is left open.
  for (const char* query :
       {"{\"kind\":\"note\"}", "not json", "{\"tag\":1}", "{\"kind\":\"page\",\"kind\":\"page\"}"}) {
    const std::optional<DocumentsRepoError> e = thrown<DocumentsRepoError>([&] { docs->list(query); });
    ASSERT_TRUE(e.has_value()) << query;
    EXPECT_EQ(e->kind, DocumentsRepoError::Kind::InvalidJson) << query;
  }
  // The two bounds are in descending order, so no position fits between them. rfind with start 0
  // matches at the very beginning or not at all, which makes it a test for the prefix.
  const std::optional<DocumentsRepoError> order =
      thrown<DocumentsRepoError>([&] { docs->reorder("c1", "a5", "a1", 4, 4); });
  ASSERT_TRUE(order.has_value());
  EXPECT_EQ(order->message.rfind("Storage error: reorder: ", 0), 0u) << order->message;
  EXPECT_EQ(docs->get("x"), std::nullopt);  // nothing was written
  // The failing calls carried Lamport values up to 4, yet the maximum is still the 2 of the child
  // page.
  EXPECT_EQ(docs->maxLamport(), 2);
}

// ---- Items facade -------------------------------------------------------------------------

const char* const kItem = R"({"id":"i1","body":"Buy milk","state":"next","tags":["home","errand"],"people":["ann"],)"
                          R"("createdAt":10,"updatedAt":20,"dueAt":86400000,"energy":"low","unknown":[1]})";

TEST_F(Workspace, ItemsFacadeStoresListsAndCountsItems) {
  auto items = ItemsFacade::open(path);
  EXPECT_EQ(items->maxLamport(), 0);
  EXPECT_EQ(items->get("i1"), std::nullopt);
  items->upsert(kItem);
  // Compared with what was sent, the tags are sorted, the unknown key is dropped, absent fields
  // are null, and deviceId and lamport fall back to "" and 0.
  const std::string stored =
      R"({"id":"i1","body":"Buy milk","title":null,"state":"next","projectId":null,"contextId":null,)"
      R"("dueAt":86400000,"deferAt":null,"energy":"low","timeEstimateMinutes":null,"sortKey":null,)"
      R"("decidedOn":null,"nextOn":null,"waitingOn":null,"tags":["errand","home"],"people":["ann"],)"
      R"("createdAt":10,"updatedAt":20,"completedAt":null,"deletedAt":null,"deviceId":"","lamport":0})";
  EXPECT_EQ(items->get("i1"), stored);
  EXPECT_EQ(items->list("{}"), "[" + stored + "]");
  EXPECT_EQ(items->list(R"({"states":["inbox"]})"), "[]");
  // A filter key the query does not know is ignored, so this still counts the one item tagged
  // home.
  EXPECT_EQ(items->count(R"({"tag":"home","whatever":true})"), 1u);
  EXPECT_EQ(items->countTags(), R"([{"tag":"errand","count":1},{"tag":"home","count":1}])");

  // The item is stored as sent, not re-read.
  std::string changed = stored;
  // The 8 is the length of "Buy milk". softDelete() takes the whole item as JSON instead of an id,
  // so the edited body is saved along with the deletion.
  changed.replace(changed.find("Buy milk"), 8, "Buy oat milk");
  const std::string trashed = items->softDelete(changed, 500, 9);
  EXPECT_NE(trashed.find(R"("body":"Buy oat milk","title":null,"state":"trash")"), std::string::npos);
  EXPECT_NE(trashed.find(R"("updatedAt":500,"completedAt":null,"deletedAt":500,"deviceId":"","lamport":9})"),
            std::string::npos);
  EXPECT_EQ(items->get("i1"), trashed);
  // Tags of trashed items are not counted.
  EXPECT_EQ(items->countTags(), "[]");
  EXPECT_EQ(items->maxLamport(), 9);

  // Restoring puts the item into "inbox"; the state "next" it had before the deletion does not
  // come back.
  const std::string restored = items->restore(trashed, 600, 10);
  EXPECT_NE(restored.find(R"("state":"inbox")"), std::string::npos);
  EXPECT_NE(restored.find(R"("deletedAt":null,"deviceId":"","lamport":10})"), std::string::npos);
}

TEST_F(Workspace, ItemsFacadeRefusesJsonBeforeTouchingTheDatabase) {
  auto items = ItemsFacade::open(path);
  const std::function<void()> calls[] = {
      [&] { items->upsert("not json"); },
      [&] {
        // This item is complete except for the state, which is refused because of its capital
        // letter.
        items->upsert(R"({"id":"x","body":"b","state":"Next","tags":[],"people":[],"createdAt":1,"updatedAt":1})");
      },
      [&] { items->softDelete(R"({"id":"x"})", 1, 1); },
      [&] { items->restore("[]", 1, 1); },
      [&] { items->list(R"({"states":"next"})"); },
      [&] { items->count("{"); },
  };
  for (const auto& call : calls) {
    const std::optional<ItemsRepoError> e = thrown<ItemsRepoError>(call);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->kind, ItemsRepoError::Kind::InvalidJson) << e->message;
  }
  EXPECT_EQ(items->list("{}"), "[]");
}

TEST_F(Workspace, ItemsFacadeRefusesAFileWithANewerTaskSchema) {
  // The stored version is raised through the plain store, so the facade meets the file as a later
  // release would have left it.
  store::SqliteDb::open(path)->allJson("UPDATE brackwheel_meta SET value = '99' WHERE key = 'schema_version'", "[]");
  const std::optional<ItemsRepoError> e = thrown<ItemsRepoError>([&] { ItemsFacade::open(path); });
  ASSERT_TRUE(e.has_value());
  // The text contains the current task schema version, so raising that version means changing this
  // line too.
  EXPECT_EQ(*e, ItemsRepoError::store("File schema v99 is newer than this app (v8)."));
}

// ---- Search facade ------------------------------------------------------------------------

TEST_F(Workspace, SearchFacadeFindsEntriesPagesAndItems) {
  const RecordTable journal{"documents", "document_tags", "document_id", 200000, "log", "documents_fts", "revisions", {}};
  // Each facade writes one record with the word market in it to the same file: as a tag, as a
  // heading and as plain item text.
  RecordsFacade::open(path, "dev-1", journal)->create("walked to the #market", "e1", 1000, 1);
  DocumentsFacade::open(path, "dev-1")->createPage(std::nullopt, "# Market\nstalls", "p1", 2000, 2);
  ItemsFacade::open(path)->upsert(
      R"({"id":"i1","body":"market list","state":"next","tags":["market"],"people":[],"createdAt":3000,"updatedAt":3000})");

  auto search = SearchFacade::open(path);
  std::vector<std::string> kinds;
  for (const SearchHit& hit : search->searchAll("market", 0, 10)) kinds.push_back(hit.kind);
  // Sorting the kinds keeps the ranking between the three sources out of the test.
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<std::string>{"item", "log", "page"}));

  const std::vector<SearchHit> pages = search->searchDocuments("stalls", "page", 0, 10, 0);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].id, "p1");
  EXPECT_EQ(pages[0].title, "Market");
  EXPECT_EQ(pages[0].createdAtMs, 2000);
  EXPECT_EQ(search->searchItems("list", 0, 10, 0).size(), 1u);
  // The last argument skips hits: with one match, skipping one leaves nothing.
  EXPECT_EQ(search->searchItems("list", 0, 10, 1).size(), 0u);
  EXPECT_EQ(search->searchAll("market", 0, 0).size(), 0u);
  // The entry and the item both carry the tag, but it is suggested once.
  EXPECT_EQ(search->suggestTags("ma", "all", 8), (std::vector<std::string>{"market"}));

  const std::optional<SearchError> scope = thrown<SearchError>([&] { search->searchDocuments("x", "Log", 0, 5, 0); });
  ASSERT_TRUE(scope.has_value());
  EXPECT_EQ(*scope, SearchError::invalidScope("Log"));
  EXPECT_EQ(scope->errorDescription(), R"(OstrelBinding.SearchError.InvalidScope(text: "Log"))");
  // An optional compares unequal to a value when it is empty, so this line also fails if nothing
  // was thrown. The scope "items" is not accepted for tag suggestions.
  EXPECT_EQ(thrown<SearchError>([&] { search->suggestTags("m", "items", 5); }), SearchError::invalidScope("items"));

  // Opening a file without any tables succeeds; the missing schema shows up with the first search,
  // as a backend error.
  auto empty = SearchFacade::open(dir.file("fresh.wheel"));
  const std::optional<SearchError> backend = thrown<SearchError>([&] { empty->searchAll("x", 0, 5); });
  ASSERT_TRUE(backend.has_value());
  EXPECT_EQ(backend->kind, SearchError::Kind::Backend);
}

}  // namespace
}  // namespace ostrel::binding::records
