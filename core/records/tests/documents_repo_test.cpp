/*
 * Drives the documents repository against a real workspace file and checks what each call returns
 * and what it leaves in the tables. The fixture's second connection, raw, reads the tag and
 * full-text rows directly and plants states such as looping parents, unknown kinds and missing
 * positions. Write calls end with the time in milliseconds and the lamport value, and tests often
 * give them different numbers so that a swap would show. The order of the create calls matters,
 * because each new document takes the next order key among its siblings.
 */
#include "records/documents_repo.h"

#include <gtest/gtest.h>

#include <functional>

#include "markdown/rev.h"
#include "records/tests/documents_fixture.h"

namespace ostrel::records {
namespace {

using testing::DocumentsDb;
using testing::failure;
using testing::must;

// Builds the expected revision from an instant already written as text, so the tests do not depend
// on the millisecond conversion they are checking.
std::string rev_of(const std::string& id, const std::string& at, const std::string& body) {
  return markdown::compute_rev({id, at, body}).value();
}

// Nested ids and titles, e.g. "a(b,c(d))"; titles shown only when not empty, after ":".
// The siblings in forest[i, end), each with its subtree.
std::string shape(const std::vector<AssembledNode>& forest, size_t i, size_t end) {
  std::string out;
  // The forest is a flat list with each parent ahead of its subtree, and size counts the node
  // itself, so adding it lands on the next sibling. For t(sub(deep),p1) the sizes are 4, 2, 1, 1:
  // the children of t lie in [1, 4), and from sub at 1 the step of 2 reaches p1 at 3. A size of 0
  // would keep the loop from ending.
  for (; i < end; i += forest[i].size) {
    const AssembledNode& n = forest[i];
    if (!out.empty()) out += ",";
    out += n.id + (n.title.empty() ? "" : ":" + n.title);
    // The children start right after the node and end where its subtree ends; the check on
    // children keeps a leaf from printing empty brackets.
    if (n.children != 0) out += "(" + shape(forest, i + 1, i + n.size) + ")";
  }
  return out;
}
std::string shape(const std::vector<AssembledNode>& forest) { return shape(forest, 0, forest.size()); }

std::vector<std::string> ids(const std::vector<Document>& docs) {
  std::vector<std::string> out;
  for (const Document& d : docs) out.push_back(d.id);
  return out;
}

using Repo = DocumentsDb;

TEST(DocumentRevTest, MatchesTheRevisionOfTheUtcInstant) {
  // The fraction loses its trailing zeros and vanishes for whole seconds: 1500 gives 01.5, and 120
  // ms gives .12. Negative times round down to the earlier second, so -1 is 59.999 of the day
  // before. The last two cases are the latest and earliest instants that have a four-digit year
  // from 0000 to 9999.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {1500, "1970-01-01T00:00:01.5Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {-86'400'000, "1969-12-31T00:00:00Z"},
      {1'700'000'000'120, "2023-11-14T22:13:20.12Z"},
      {253'402'300'799'999, "9999-12-31T23:59:59.999Z"},
      {-62'167'219'200'000, "0000-01-01T00:00:00Z"},
  };
  for (const auto& [ms, at] : cases) EXPECT_EQ(must(document_rev("d", ms, "body")), rev_of("d", at, "body")) << ms;
}

TEST(DocumentRevTest, RefusesInstantsWithoutAnRfc3339Form) {
  // The first and fourth cases lie one millisecond outside the accepted range. Failures come in
  // two wordings: past year 9999, or at the far negative extreme, the time is out of range, while
  // a moderately early time fails only when written as text. Just the start of each message is
  // compared, since the reason after it is not fixed here.
  const std::pair<int64_t, const char*> cases[] = {
      {253'402'300'800'000, "Storage error: timestamp 253402300800000 out of range: "},
      {INT64_MAX, "Storage error: timestamp 9223372036854775807 out of range: "},
      {INT64_MIN, "Storage error: timestamp -9223372036854775808 out of range: "},
      {-62'167'219'200'001, "Storage error: timestamp -62167219200001 \xE2\x86\x92 ISO: "},
      {-377'705'116'800'000, "Storage error: timestamp -377705116800000 \xE2\x86\x92 ISO: "},
  };
  for (const auto& [ms, prefix] : cases) EXPECT_EQ(failure(document_rev("d", ms, "b")).rfind(prefix, 0), 0u) << ms;
}

TEST_F(Repo, CreateAppendsAfterTheLastSiblingAndDerivesTitleRevAndTags) {
  // The heading becomes the title, and #Work and #work fold into one tag. The time 1000 is stored
  // as both creation and update time, and the revision is built from it as one second past the
  // epoch.
  const Document page =
      must(repo->create(std::nullopt, DocumentKind::page, "# Plan\nsee #Work and #home #work", "p1", 1000, 7));
  EXPECT_EQ(page.position, "a0");
  EXPECT_EQ(page.title, "Plan");
  EXPECT_EQ(page.rev, rev_of("p1", "1970-01-01T00:00:01Z", page.body));
  EXPECT_EQ(page.base, std::nullopt);
  EXPECT_EQ(page.created_at, 1000);
  EXPECT_EQ(page.updated_at, 1000);
  EXPECT_EQ(page.device_id, "dev-1");
  EXPECT_EQ(page.lamport, 7);
  EXPECT_EQ(must(repo->get("p1")), page);
  EXPECT_EQ(column("SELECT tag FROM document_tags WHERE document_id = 'p1' ORDER BY tag"),
            (std::vector<std::string>{"home", "work"}));
  // The full-text row lists the tags in order of first appearance, work before home, whereas the
  // query on the tag table sorts them.
  EXPECT_EQ(column("SELECT title || '|' || hashtags FROM documents_fts WHERE documents_fts MATCH 'home'"),
            std::vector<std::string>{"Plan|work home"});

  // Siblings share one run of keys whatever their kind, so the folder follows the page's a0 with
  // a1. A folder carries no revision, and an empty body gives no title rather than an empty one.
  const Document folder = must(repo->create(std::nullopt, DocumentKind::folder, "", "f", 2000, 8));
  EXPECT_EQ(folder.position, "a1");
  EXPECT_EQ(folder.rev, std::nullopt);
  EXPECT_EQ(folder.title, std::nullopt);
  EXPECT_EQ(must(repo->create(std::nullopt, DocumentKind::folder, "# Named", "g", 2000, 8)).title, "Named");
  // Keys are counted per parent, so the first child of f starts again at a0.
  EXPECT_EQ(must(repo->create("f", DocumentKind::draft, "x", "c1", 3000, 9)).position, "a0");
  EXPECT_EQ(must(repo->create("f", DocumentKind::draft, "y", "c2", 3000, 9)).position, "a1");
}

TEST_F(Repo, CreateRefusesAMissingOrDeletedParentAndWritesNothing) {
  // A deleted parent is treated just like one that never existed, even though its row is still
  // there.
  must(repo->create(std::nullopt, DocumentKind::folder, "", "f", 1, 1));
  must(repo->soft_delete("f", 2, 2));
  EXPECT_EQ(failure(repo->create("f", DocumentKind::page, "x", "p", 3, 3)), "Document f not found.");
  EXPECT_EQ(failure(repo->create("nope", DocumentKind::page, "x", "p", 3, 3)), "Document nope not found.");
  // The parent is fine here; the create fails because no revision can be computed for a time
  // without a text form.
  EXPECT_EQ(failure(repo->create(std::nullopt, DocumentKind::page, "x", "p", INT64_MAX, 3))
                .rfind("Storage error: timestamp 9223372036854775807 out of range: ", 0),
            0u);
  EXPECT_EQ(
      failure(repo->create(std::nullopt, DocumentKind::page, "bad \xFF byte", "p", 3, 3)).rfind("Storage error: ", 0),
      0u);
  // None of the four refused creates left a row, so the single one counted is the deleted folder.
  EXPECT_EQ(must(repo->get("p")), std::nullopt);
  EXPECT_EQ(column("SELECT COUNT(*) FROM documents"), std::vector<std::string>{"1"});
}

TEST_F(Repo, UpdateChainsRevisionsAndRewritesDerivedRows) {
  const Document created = must(repo->create(std::nullopt, DocumentKind::page, "one #a", "p", 1000, 1));
  const Document changed = must(repo->update("p", "# Two\n#b", 2000, 2));
  // The previous revision becomes the base, which links each version to the one it replaced.
  EXPECT_EQ(changed.base, created.rev);
  EXPECT_EQ(changed.rev, rev_of("p", "1970-01-01T00:00:01Z", "# Two\n#b"));  // created_at, not now
  EXPECT_EQ(changed.title, "Two");
  EXPECT_EQ(changed.created_at, 1000);
  EXPECT_EQ(changed.updated_at, 2000);
  // The old tag a is gone from both tables: an update replaces the derived rows instead of adding
  // to them.
  EXPECT_EQ(column("SELECT tag FROM document_tags WHERE document_id = 'p'"), std::vector<std::string>{"b"});
  EXPECT_EQ(column("SELECT hashtags FROM documents_fts"), std::vector<std::string>{"b"});

  // The revision depends on id, creation time and body, none of which changed, so it stays the
  // same and the base becomes equal to it. The base still moves forward; it does not keep the
  // revision of the first body.
  const Document same = must(repo->update("p", "# Two\n#b", 3000, 3));
  EXPECT_EQ(same.base, same.rev);
  EXPECT_EQ(same.rev, changed.rev);

  // Updating a folder derives its title from the body as for a page, but still leaves both
  // revision and base empty.
  must(repo->create(std::nullopt, DocumentKind::folder, "", "f", 1000, 1));
  const Document folder = must(repo->update("f", "# Folder", 2000, 2));
  EXPECT_EQ(folder.rev, std::nullopt);
  EXPECT_EQ(folder.base, std::nullopt);
  EXPECT_EQ(folder.title, "Folder");
}

TEST_F(Repo, WritesToAJournalEntryKeepItsJournalAndCreationTime) {
  insert_entry("e1", "j1");
  // Clearing the stored revision forces the update below to work out the base for itself.
  must(raw->run("UPDATE documents SET rev = NULL WHERE id = 'e1'"));
  const Document entry = *must(repo->get("e1"));
  EXPECT_EQ(entry.kind, DocumentKind::log);
  EXPECT_EQ(entry.parent_id, std::nullopt);
  EXPECT_EQ(entry.position, std::nullopt);
  EXPECT_EQ(entry.device_id, "other");

  // Without a stored rev, the base is the revision of the stored body.
  const Document updated = must(repo->update("e1", "new body", 50, 4));
  // The expected base uses the entry's creation time, 5 ms, and its old body, not the update time
  // 50 or the new text.
  EXPECT_EQ(updated.base, rev_of("e1", "1970-01-01T00:00:00.005Z", "entry body"));
  EXPECT_EQ(column("SELECT journal_id || '|' || created_at FROM documents WHERE id = 'e1'"),
            std::vector<std::string>{"j1|5"});

  // Creating over an existing id overwrites the row but not its creation time or journal.
  const Document again = must(repo->create(std::nullopt, DocumentKind::page, "over", "e1", 60, 5));
  // The returned document carries the time passed in, 60, while the row keeps 5, so a caller that
  // needs the stored creation time has to read the row again.
  EXPECT_EQ(again.created_at, 60);
  EXPECT_EQ(column("SELECT kind || '|' || journal_id || '|' || created_at FROM documents WHERE id = 'e1'"),
            std::vector<std::string>{"page|j1|5"});
}

TEST_F(Repo, RenameSetsTheTitleExactly) {
  const Document page = must(repo->create(std::nullopt, DocumentKind::page, "# Old", "p", 1, 1));
  // The title is neither trimmed nor derived from the body. The revision stays as it was because
  // it does not cover the title.
  const Document renamed = must(repo->rename("p", "  New  ", 2, 2));
  EXPECT_EQ(renamed.title, "  New  ");
  EXPECT_EQ(renamed.body, page.body);
  EXPECT_EQ(renamed.rev, page.rev);
  // An empty title is stored as an empty string, distinct from no title, and the full-text row
  // follows it.
  EXPECT_EQ(must(repo->rename("p", "", 3, 3)).title, "");
  EXPECT_EQ(must(repo->get("p"))->title, "");
  EXPECT_EQ(column("SELECT title FROM documents_fts"), std::vector<std::string>{""});
}

TEST_F(Repo, ReservedRootsRefuseEveryChange) {
  // Pairs the word the refusal message uses with the call that should produce it; every call is
  // reduced to its failure text so that all six share one type.
  struct Op {
    const char* action;
    std::function<std::string(const std::string&)> run;
  };
  const std::vector<Op> ops = {
      {"update", [&](const std::string& id) { return failure(repo->update(id, "x", 9, 9)); }},
      {"rename", [&](const std::string& id) { return failure(repo->rename(id, "x", 9, 9)); }},
      {"move", [&](const std::string& id) { return failure(repo->move_node(id, std::nullopt, "a5", 9, 9)); }},
      {"reorder", [&](const std::string& id) { return failure(repo->reorder(id, std::nullopt, std::nullopt, 9, 9)); }},
      {"delete", [&](const std::string& id) { return failure(repo->soft_delete(id, 9, 9)); }},
      {"restore", [&](const std::string& id) { return failure(repo->restore(id, 9, 9)); }},
  };
  for (const char* id : {"root-journal", "root-drafts"}) {
    // No root exists yet on this pass, and a missing row is reported ahead of the reserved id.
    for (const Op& op : ops) EXPECT_EQ(op.run(id), "Document " + std::string(id) + " not found.") << op.action;
    // Creating a reserved root is allowed; only changes to an existing one are refused.
    const Document root = must(repo->create(std::nullopt, DocumentKind::folder, "", id, 1, 1));
    for (const Op& op : ops) EXPECT_EQ(op.run(id), "Cannot " + std::string(op.action) + " reserved root " + id + ".");
    // Comparing the whole document shows that none of the six refused calls touched even the
    // update time or lamport value.
    EXPECT_EQ(must(repo->get(id)), root);
  }
}

TEST_F(Repo, MoveRefusesCyclesAndMissingParents) {
  // Builds the chain a, b, c, with c innermost, plus a deleted folder as a target that must not be
  // found.
  must(repo->create(std::nullopt, DocumentKind::folder, "", "a", 1, 1));
  must(repo->create("a", DocumentKind::folder, "", "b", 1, 1));
  must(repo->create("b", DocumentKind::page, "", "c", 1, 1));
  must(repo->create(std::nullopt, DocumentKind::folder, "", "gone", 1, 1));
  must(repo->soft_delete("gone", 2, 2));
  EXPECT_EQ(failure(repo->move_node("a", "b", std::nullopt, 3, 3)),
            R"(Cannot move a under Some("b"): would create a cycle.)");
  // The check walks up from the target: c leads to b and then to a, the document being moved. A
  // test of the direct parent alone would miss this case.
  EXPECT_EQ(failure(repo->move_node("a", "c", std::nullopt, 3, 3)),
            R"(Cannot move a under Some("c"): would create a cycle.)");
  EXPECT_EQ(failure(repo->move_node("a", "a", std::nullopt, 3, 3)),
            R"(Cannot move a under Some("a"): would create a cycle.)");
  EXPECT_EQ(failure(repo->move_node("a", "gone", std::nullopt, 3, 3)), "Document gone not found.");
  EXPECT_EQ(failure(repo->move_node("nope", std::nullopt, std::nullopt, 3, 3)), "Document nope not found.");
  // The update time is still 1, so the refused moves wrote nothing to the row.
  EXPECT_EQ(must(repo->get("a"))->updated_at, 1);

  // Parent links that loop above the target end the walk as a cycle.
  must(raw->run("UPDATE documents SET parent_id = 'y' WHERE id = 'gone'"));
  // y and gone are now each other's parent, and y is live, so it passes as a target. The walk from
  // y never meets c, which is not on the loop, and must therefore stop on its own.
  must(
      raw->run("INSERT INTO documents (id, kind, parent_id, body, created_at, updated_at, device_id, lamport) "
               "VALUES ('y', 'folder', 'gone', '', 1, 1, 'd', 1)"));
  EXPECT_EQ(failure(repo->move_node("c", "y", std::nullopt, 3, 3)),
            R"(Cannot move c under Some("y"): would create a cycle.)");
}

TEST_F(Repo, MovePlacesAfterTheLastSiblingOrAtTheGivenKey) {
  // x, y and z take a0, a1 and a2. The first move of z finds a3 on f as the last key and gives a4.
  // In the second, z itself is left out, a3 is last again, and the result stays a4 instead of
  // growing to a5.
  for (const char* id : {"x", "y", "z"}) must(repo->create(std::nullopt, DocumentKind::page, "", id, 1, 1));
  must(repo->create(std::nullopt, DocumentKind::folder, "", "f", 1, 1));  // a3
  // z is the last top-level page but f follows it; re-append z at the top level.
  EXPECT_EQ(must(repo->move_node("z", std::nullopt, std::nullopt, 2, 2)).position, "a4");
  // f is now before z's a4; moving z where it is last skips z itself.
  EXPECT_EQ(must(repo->move_node("z", std::nullopt, std::nullopt, 3, 3)).position, "a4");
  const Document moved = must(repo->move_node("x", "f", std::nullopt, 4, 4));
  EXPECT_EQ(moved.parent_id, "f");
  EXPECT_EQ(moved.position, "a0");
  EXPECT_EQ(moved.updated_at, 4);
  // A key given by the caller is stored exactly as passed, without a check of its form. It sorts
  // after a0, so y follows x among the children.
  EXPECT_EQ(must(repo->move_node("y", "f", "not a key", 5, 5)).position, "not a key");
  EXPECT_EQ(ids(must(repo->children("f"))), (std::vector<std::string>{"x", "y"}));
  // An empty parent in a move means the top level, not "leave the parent alone".
  EXPECT_EQ(must(repo->move_node("x", std::nullopt, std::nullopt, 6, 6)).parent_id, std::nullopt);
}

TEST_F(Repo, ReorderPlacesBetweenTwoKeys) {
  must(repo->create(std::nullopt, DocumentKind::page, "", "p", 1, 1));
  struct Case {
    std::optional<std::string> after, before;
    const char* result;
  };
  // The arguments are order keys, not ids. With neither given the result is the first key, a0, and
  // a key ahead of a0 is Zz because capitals sort before small letters. An empty string counts as
  // a given but invalid key, unlike an absent one.
  const Case cases[] = {
      {std::nullopt, std::nullopt, "a0"},
      {"a0", "a1", "a0V"},
      {std::nullopt, "a0", "Zz"},
      {"a1", "a0", "Storage error: reorder: a1 >= a0"},
      {"", std::nullopt, "Storage error: reorder: invalid order key: empty"},
  };
  for (const Case& c : cases) {
    auto r = repo->reorder("p", c.after, c.before, 2, 2);
    EXPECT_EQ(r.ok() ? *r->position : r.error().message(), c.result);
  }
  // The last two cases failed, so the position is still the one from the third.
  EXPECT_EQ(must(repo->get("p"))->position, "Zz");
}

TEST_F(Repo, SoftDeleteNeedsNoLiveChildrenAndKeepsTheRowReadable) {
  must(repo->create(std::nullopt, DocumentKind::folder, "", "f", 1, 1));
  must(repo->create("f", DocumentKind::page, "#t", "c", 1, 1));
  EXPECT_EQ(failure(repo->soft_delete("f", 2, 2)),
            "Cannot delete f: it still has children. Move or delete them first.");
  // Once its only child is deleted, f has no live children left and can be deleted too.
  must(repo->soft_delete("c", 3, 4));
  must(repo->soft_delete("f", 5, 6));
  EXPECT_EQ(failure(repo->soft_delete("f", 7, 7)), "Document f not found.");

  const Document deleted = *must(repo->get("c"));
  // The deletion time also becomes the update time, and the lamport value 4 is stored separately
  // from the time 3.
  EXPECT_EQ(deleted.deleted_at, 3);
  EXPECT_EQ(deleted.updated_at, 3);
  EXPECT_EQ(deleted.lamport, 4);
  EXPECT_TRUE(must(repo->children(std::nullopt)).empty());
  EXPECT_TRUE(must(repo->list({})).empty());
  DocumentQuery all;
  all.include_deleted = true;
  // The latest update comes first: f was deleted at 5 and c at 3.
  EXPECT_EQ(ids(must(repo->list(all))), (std::vector<std::string>{"f", "c"}));
  // The tag rows outlive the deletion, so a deleted document can still be found by its tag when
  // deleted ones are included.
  all.tag = "t";
  EXPECT_EQ(ids(must(repo->list(all))), std::vector<std::string>{"c"});

  // A child comes back under its still-deleted parent; restoring a live document only stamps it.
  const Document restored = must(repo->restore("c", 8, 9));
  EXPECT_EQ(restored.deleted_at, std::nullopt);
  EXPECT_EQ(restored.parent_id, "f");
  EXPECT_EQ(must(repo->restore("c", 10, 11)).updated_at, 10);
  EXPECT_EQ(failure(repo->restore("nope", 1, 1)), "Document nope not found.");
}

TEST_F(Repo, ListFiltersAndOrders) {
  must(repo->create(std::nullopt, DocumentKind::folder, "", "f", 30, 1));
  must(repo->create(std::nullopt, DocumentKind::page, "#Work", "b", 10, 1));
  must(repo->create(std::nullopt, DocumentKind::page, "#work", "a", 20, 1));
  must(repo->create("f", DocumentKind::draft, "", "d", 40, 1));
  // The reorder gives b the key Zz and also raises its update time to 50, which puts it first in
  // both orders tested below.
  must(repo->reorder("b", std::nullopt, "a0", 50, 1));  // b first among the top level
  // Written through the raw connection so that a loses its position while its update time stays at
  // 20.
  must(raw->run("UPDATE documents SET position = NULL WHERE id = 'a'"));

  const auto query = [](const char* json) { return parse_document_query(json).value(); };
  struct Case {
    const char* json;
    std::vector<std::string> ids;
  };
  // The order depends on whether a parent is given. Without one, update times 50, 40, 30 and 20
  // give b, d, f, a; with one, positions decide, so a with none comes before b at Zz and f at a0.
  // Stored tags are in lower case and the filter is compared as given, so Work finds nothing.
  const Case cases[] = {
      {"{}", {"b", "d", "f", "a"}},             // latest update first
      {R"({"parent":null})", {"a", "b", "f"}},  // no position first
      {R"({"parent":"f"})", {"d"}},
      {R"({"kind":"page"})", {"b", "a"}},
      {R"({"tag":"work"})", {"b", "a"}},
      {R"({"tag":"Work"})", {}},
      {R"({"kind":"page","parent":null,"tag":"work"})", {"a", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ids(must(repo->list(query(c.json)))), c.ids) << c.json;
  EXPECT_EQ(ids(must(repo->children(std::nullopt))), (std::vector<std::string>{"a", "b", "f"}));
}

TEST_F(Repo, RecentEditsAndMaxLamport) {
  // With no rows the maximum is 0, not an error or an empty value.
  EXPECT_EQ(must(repo->max_lamport()), 0);
  must(repo->create(std::nullopt, DocumentKind::folder, "", "f", 30, 4));
  must(repo->create(std::nullopt, DocumentKind::page, "", "p", 10, 9));
  must(repo->create(std::nullopt, DocumentKind::draft, "", "d", 20, 2));
  insert_entry("e", std::nullopt);
  EXPECT_EQ(must(repo->max_lamport()), 9);
  // A limit of zero or below gives an empty list, neither an error nor an unlimited one.
  EXPECT_TRUE(must(repo->recent_edits(0)).empty());
  EXPECT_TRUE(must(repo->recent_edits(-5)).empty());
  // The folder is left out even though its update time, 30, is the latest. The rest go by update
  // time, 20, 10 and 5, and not by lamport value, which would put p first.
  EXPECT_EQ(ids(must(repo->recent_edits(10))), (std::vector<std::string>{"d", "p", "e"}));
  EXPECT_EQ(ids(must(repo->recent_edits(1))), std::vector<std::string>{"d"});
}

TEST_F(Repo, TreeNestsLiveDocumentsByOrderKey) {
  must(repo->create(std::nullopt, DocumentKind::folder, "# Top", "t", 1, 1));
  must(repo->create("t", DocumentKind::page, "# One", "p1", 1, 1));
  must(repo->create("t", DocumentKind::folder, "", "sub", 1, 1));
  must(repo->create("sub", DocumentKind::page, "", "deep", 1, 1));
  must(repo->create(std::nullopt, DocumentKind::folder, "", "gone", 1, 1));
  must(repo->create("gone", DocumentKind::page, "", "orphan", 1, 1));
  must(repo->reorder("sub", std::nullopt, "a0", 2, 2));  // before p1
  // Done by raw SQL because soft_delete refuses a folder with live children; it leaves orphan live
  // beneath a deleted parent.
  must(raw->run("UPDATE documents SET deleted_at = 3 WHERE id = 'gone'"));
  insert_entry("e", std::nullopt);  // an entry has no position and sorts first

  // Orphan is missing although it is live, because a node appears only when its chain of parents
  // can be followed from the top.
  EXPECT_EQ(shape(must(repo->tree(std::nullopt))), "e,t:Top(sub(deep),p1:One)");
  // Asking for a subtree gives the children of the named node and not the node itself.
  EXPECT_EQ(shape(must(repo->tree("t"))), "sub(deep),p1:One");
  EXPECT_EQ(shape(must(repo->tree("sub"))), "deep");
  // A deleted root, a live document under a deleted one and an unknown id all give an empty forest
  // instead of an error.
  for (const char* id : {"gone", "orphan", "nope"}) EXPECT_TRUE(must(repo->tree(id)).empty()) << id;
}

TEST_F(Repo, OneBadRowFailsTheWholeRead) {
  must(repo->create(std::nullopt, DocumentKind::page, "", "p", 1, 1));
  // The kind differs from a valid one only in its capital letter, and the row is live and at the
  // top level, so the reads below all meet it.
  must(
      raw->run("INSERT INTO documents (id, kind, body, created_at, updated_at, device_id, lamport) "
               "VALUES ('bad', 'Page', '', 1, 1, 'd', 1)"));
  const std::string message = "Column error: unknown document kind \"Page\"";
  EXPECT_EQ(failure(repo->list({})), message);
  EXPECT_EQ(failure(repo->children(std::nullopt)), message);
  EXPECT_EQ(failure(repo->tree(std::nullopt)), message);
  // Although recent edits leave out folders, a row of unknown kind is not silently dropped; it
  // reaches the row reader and fails there.
  EXPECT_EQ(failure(repo->recent_edits(5)), message);
  EXPECT_EQ(failure(repo->get("bad")), message);
  // Mends the kind first, so that the bad creation time is the fault that gets reported.
  must(raw->run("UPDATE documents SET kind = 'page', created_at = 'soon' WHERE id = 'bad'"));
  EXPECT_EQ(failure(repo->get("bad")), "Column error: column created_at: expected INTEGER, got Some(Text(\"soon\"))");
}

TEST_F(Repo, AFailedWriteLeavesTheRowAsItWas) {
  const Document page = must(repo->create(std::nullopt, DocumentKind::page, "#a", "p", 1, 1));
  // The row is written before the tags; losing the tag table fails the write after that.
  must(raw->exec("DROP TABLE document_tags"));
  EXPECT_EQ(failure(repo->update("p", "changed #b", 2, 2)).rfind("Storage error: Storage backend error: ", 0), 0u);
  // The whole document is compared, so body, revision, times and lamport value must all have been
  // rolled back together with the failed tag write.
  EXPECT_EQ(must(repo->get("p")), page);
  // The full-text row still holds the old tag, which shows that it shares the fate of the document
  // row.
  EXPECT_EQ(column("SELECT hashtags FROM documents_fts"), std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace ostrel::records
