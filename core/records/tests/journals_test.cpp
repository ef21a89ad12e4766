/*
 * Exercises journals first through a repository on a database, then through functions that work on
 * plain lists and JSON. A created journal is a row plus a folder document with the same id, so
 * creating, renaming and deleting must change both or neither. The default journal can exist as a
 * row alone, and entries with no journal id count as its own. Tests act through repo, and use raw
 * SQL to set up states or to read rows that the repository hides.
 */
#include "records/journals.h"

#include <gtest/gtest.h>

#include "records/documents_repo.h"
#include "records/tests/documents_fixture.h"

namespace ostrel::records {
namespace {

using testing::DocumentsDb;
using testing::failure;
using testing::must;

using Journals = DocumentsDb;

// Only id and name vary, since the mount and owner tests do not depend on the times, device or
// lamport value.
Journal journal(std::string id, std::string name) { return {std::move(id), std::move(name), 1, 1, {}, "d", 1}; }

// The default row has fixed values, zero times and the device "system", so a second call must
// leave the same JSON.
TEST_F(Journals, EnsureDefaultCreatesOnceAndUndeletes) {
  must(repo->ensure_default_journal());
  const std::string fresh = R"([{"id":"root-journal","name":"Journal","createdAt":0,"updatedAt":0,"deletedAt":null,)"
                            R"("deviceId":"system","lamport":0}])";
  EXPECT_EQ(journals_json(must(repo->list_journals())), fresh);
  must(repo->ensure_default_journal());
  EXPECT_EQ(journals_json(must(repo->list_journals())), fresh);

  // Renames and deletes the row behind the repository's back. The next ensure call must bring it
  // back under the name "Daily", not reset it to "Journal".
  must(raw->run("UPDATE journals SET name = 'Daily', deleted_at = 9 WHERE id = 'root-journal'"));
  EXPECT_TRUE(must(repo->list_journals()).empty());
  EXPECT_EQ(must(repo->get_journal("root-journal")), std::nullopt);
  must(repo->ensure_default_journal());
  EXPECT_EQ(must(repo->get_journal("root-journal"))->name, "Daily");
  // Ensuring the default journal creates no folder document, unlike create_journal.
  EXPECT_EQ(column("SELECT COUNT(*) FROM documents"), std::vector<std::string>{"0"});
}

// The time 100 and lamport 7 passed to create_journal end up in the journal row, and the trimmed
// name becomes the title of the folder.
TEST_F(Journals, CreateTrimsTheNameAndMountsAFolder) {
  must(repo->create(std::nullopt, DocumentKind::folder, "", "mounts", 1, 1));
  const Journal j = must(repo->create_journal("  Work\xC2\xA0\n", "mounts", "j1", 100, 7));
  EXPECT_EQ(j, (Journal{"j1", "Work", 100, 100, std::nullopt, "dev-1", 7}));
  EXPECT_EQ(must(repo->list_journals()), std::vector<Journal>{j});
  const Document folder = *must(repo->get("j1"));
  EXPECT_EQ(folder.kind, DocumentKind::folder);
  EXPECT_EQ(folder.parent_id, "mounts");
  // Positions are counted among siblings: j1 is the first child of "mounts" and gets "a0", while
  // j2 at the top level follows "mounts" itself and gets "a1".
  EXPECT_EQ(folder.position, "a0");
  EXPECT_EQ(folder.title, "Work");
  EXPECT_EQ(folder.rev, std::nullopt);
  EXPECT_EQ(must(repo->create_journal("Top", std::nullopt, "j2", 200, 8)).name, "Top");
  EXPECT_EQ(must(repo->get("j2"))->position, "a1");
}

// The setup prepares a deleted parent, a deleted journal j1 whose row still holds its id, and an
// existing document under a reserved id. Each failing call must leave the documents as they were.
TEST_F(Journals, FailedCreateWritesNothing) {
  must(repo->create(std::nullopt, DocumentKind::folder, "", "gone", 1, 1));
  must(repo->soft_delete("gone", 2, 2));
  must(repo->create_journal("Old", std::nullopt, "j1", 3, 3));
  must(repo->delete_journal("j1", 4, 4));
  const Document drafts = must(repo->create(std::nullopt, DocumentKind::folder, "# Drafts", "root-drafts", 5, 5));
  // Deleted documents are included, so a folder revived or half written by a failed create would
  // show in the comparison.
  const std::string before =
      documents_json(must(repo->list(parse_document_query(R"({"includeDeleted":true})").value())));

  struct Case {
    const char* name;
    std::optional<std::string> parent;
    const char* id;
    const char* message;
  };
  const Case cases[] = {
      {"   ", std::nullopt, "j2", "Invalid input: journal name must be non-empty"},
      {"\xE3\x80\x80\t", std::nullopt, "j2", "Invalid input: journal name must be non-empty"},
      {"Work", "gone", "j2", "Document gone not found."},
      {"Work", "nope", "j2", "Document nope not found."},
      {"Work", std::nullopt, "root-drafts", "Cannot rename reserved root root-drafts."},
      {"Again", std::nullopt, "j1", "Storage error: Storage backend error: UNIQUE constraint failed: journals.id"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure(repo->create_journal(c.name, c.parent, c.id, 9, 9)), c.message) << c.id;
    EXPECT_EQ(documents_json(must(repo->list(parse_document_query(R"({"includeDeleted":true})").value()))), before)
        << c.id;
  }
  EXPECT_EQ(must(repo->get("root-drafts")), drafts);
  // Raw SQL also sees deleted rows, which proves that no j2 or root-drafts journal was inserted.
  EXPECT_EQ(column("SELECT id FROM journals"), std::vector<std::string>{"j1"});
}

// Entries a and b have no journal, so both root ids report 2. Deleted entries c and e are left
// out, j1 keeps only d, and an unknown id gives 0 rather than an error.
TEST_F(Journals, CountsLiveEntries) {
  must(repo->create_journal("Work", std::nullopt, "j1", 1, 1));
  insert_entry("a", std::nullopt);
  insert_entry("b", std::nullopt);
  insert_entry("c", std::nullopt, 5);
  insert_entry("d", "j1");
  insert_entry("e", "j1", 5);
  must(repo->create(std::nullopt, DocumentKind::page, "", "p", 1, 1));  // not an entry
  const std::pair<const char*, uint64_t> cases[] = {{"root-journal", 2}, {"root-drafts", 2}, {"j1", 1}, {"x", 0}};
  for (const auto& [id, n] : cases) EXPECT_EQ(must(repo->count_journal_entries(id)), n) << id;
}

// Moving an entry clears its journal id and stamps it with the time, device and lamport of the
// delete.
TEST_F(Journals, DeleteMovesEveryEntryToTheDefaultJournal) {
  must(repo->ensure_default_journal());
  must(repo->create_journal("Work", std::nullopt, "j1", 1, 1));
  for (const char* id : {"e1", "e2", "e3"}) insert_entry(id, "j1");
  insert_entry("e4", "j1", 3);
  // Belongs to another journal and must keep its own stamp, which shows that the update is limited
  // to j1.
  insert_entry("other", "j2");

  // The result counts deleted entries too: e1 to e3 plus e4. The default journal then reports 3,
  // because e4 moves but stays deleted.
  EXPECT_EQ(must(repo->delete_journal("j1", 50, 6)), 4u);
  EXPECT_EQ(column("SELECT id || '|' || IFNULL(journal_id, '-') || '|' || updated_at || '|' || device_id || '|' || "
                   "lamport FROM documents WHERE kind = 'log' ORDER BY id"),
            (std::vector<std::string>{"e1|-|50|dev-1|6", "e2|-|50|dev-1|6", "e3|-|50|dev-1|6", "e4|-|50|dev-1|6",
                                      "other|j2|5|other|1"}));
  EXPECT_EQ(must(repo->count_journal_entries("j1")), 0u);
  EXPECT_EQ(must(repo->count_journal_entries("root-journal")), 3u);
  EXPECT_EQ(must(repo->get_journal("j1")), std::nullopt);
  EXPECT_EQ(must(repo->list_journals()).size(), 1u);
  // The journal row is kept and marked deleted, so it is still readable by SQL although
  // get_journal finds nothing.
  EXPECT_EQ(column("SELECT deleted_at || '|' || updated_at || '|' || device_id || '|' || lamport FROM journals "
                   "WHERE id = 'j1'"),
            std::vector<std::string>{"50|50|dev-1|6"});
  EXPECT_EQ(must(repo->get("j1"))->deleted_at, 50);
  // A second delete fails because the folder is already deleted, so it cannot restamp anything.
  EXPECT_EQ(failure(repo->delete_journal("j1", 60, 7)), "Document j1 not found.");
}

// Both "busy" and "bare" own an entry, so a delete that moved entries before finding the obstacle,
// without undoing it, would be noticed.
TEST_F(Journals, RefusedDeleteChangesNothing) {
  must(repo->ensure_default_journal());
  must(repo->create(std::nullopt, DocumentKind::folder, "", "root-drafts", 1, 1));
  must(repo->create_journal("Busy", std::nullopt, "busy", 1, 1));
  must(repo->create("busy", DocumentKind::page, "", "child", 1, 1));
  insert_entry("e", "busy");
  must(repo->create_journal("Bare", std::nullopt, "bare", 1, 1));
  // Leaves a live journal row with a deleted folder. The delete must then report the document as
  // not found and keep the row live.
  must(raw->run("UPDATE documents SET deleted_at = 2 WHERE id = 'bare'"));
  insert_entry("f", "bare");
  // IFNULL is needed because joining text with NULL gives NULL in SQL, which would hide the whole
  // row. The updated_at column catches documents that were merely restamped.
  const auto snapshot = [&] {
    return column(
        "SELECT id || '|' || IFNULL(journal_id, '-') || '|' || IFNULL(deleted_at, '-') || '|' || "
        "updated_at FROM documents UNION ALL SELECT id || '|' || IFNULL(deleted_at, '-') FROM journals");
  };
  const auto before = snapshot();
  // root-journal has no folder here and is still refused as reserved, so for deletes the reserved
  // check comes before the lookup.
  const std::pair<const char*, const char*> cases[] = {
      {"root-journal", "Cannot delete reserved root root-journal."},
      {"root-drafts", "Cannot delete reserved root root-drafts."},
      {"busy", "Cannot delete busy: it still has children. Move or delete them first."},
      {"bare", "Document bare not found."},
      {"nope", "Document nope not found."},
  };
  for (const auto& [id, message] : cases) {
    EXPECT_EQ(failure(repo->delete_journal(id, 9, 9)), message);
    EXPECT_EQ(snapshot(), before) << id;
  }
}

// Renaming keeps the creation time at 1 and stamps the update with 5 and lamport 6, on a journal
// that was created with lamport 1.
TEST_F(Journals, RenameChangesTheJournalAndItsFolder) {
  must(repo->ensure_default_journal());
  must(repo->create_journal("Work", std::nullopt, "j1", 1, 1));
  const std::optional<Journal> renamed = must(repo->rename_journal("j1", "Home", 5, 6));
  ASSERT_TRUE(renamed);
  EXPECT_EQ(*renamed, (Journal{"j1", "Home", 1, 5, std::nullopt, "dev-1", 6}));
  EXPECT_EQ(must(repo->list_journals()).back().name, "Home");
  EXPECT_EQ(must(repo->get("j1"))->title, "Home");

  // For renames the lookup comes first: without a folder the default journal is not found, and
  // only once a folder with that id exists is it refused as reserved.
  EXPECT_EQ(failure(repo->rename_journal("root-journal", "X", 5, 6)), "Document root-journal not found.");
  must(repo->create(std::nullopt, DocumentKind::folder, "", "root-journal", 1, 1));
  EXPECT_EQ(failure(repo->rename_journal("root-journal", "X", 5, 6)), "Cannot rename reserved root root-journal.");
  EXPECT_EQ(must(repo->get_journal("root-journal"))->name, "Journal");

  // A folder with no journal row is renamed, and the missing journal is reported as none.
  must(repo->create(std::nullopt, DocumentKind::folder, "", "plain", 1, 1));
  EXPECT_EQ(must(repo->rename_journal("plain", "P", 5, 6)), std::nullopt);
  EXPECT_EQ(must(repo->get("plain"))->title, "P");
}

// SQLite keeps text that is not a number as text even in an INTEGER column, so the insert succeeds
// and the fault appears on reading. One bad row fails the whole list instead of being skipped.
TEST_F(Journals, ABadJournalRowFailsTheRead) {
  must(raw->run("INSERT INTO journals VALUES ('j', 'J', 'soon', 1, NULL, 'd', 1)"));
  EXPECT_EQ(failure(repo->list_journals()),
            "Column error: column created_at: expected INTEGER, got Some(Text(\"soon\"))");
  // Repairs created_at first, since otherwise the read would stop there again and never report
  // device_id.
  must(raw->run("UPDATE journals SET created_at = 1, device_id = x'05'"));
  EXPECT_EQ(failure(repo->get_journal("j")), "Column error: column device_id: expected TEXT, got Some(Blob([5]))");
}

// With no journals listed, the default journal and drafts are still offered.
TEST(ReservedMountsTest, RootsJournalsAndDrafts) {
  EXPECT_EQ(mounts_json(reserved_mounts({})),
            R"([{"id":"root-journal","title":"Journal","owner":{"app":"nuvra","label":"Nuvra"}},)"
            R"({"id":"root-drafts","title":"Drafts","owner":{"app":"drafts","label":"Drafts"}}])");
  // Listed journals keep their order and drafts come last. An empty name falls back to "Journal"
  // for title and owner, whereas " Trip " is passed on with its spaces.
  EXPECT_EQ(reserved_mounts({journal("root-journal", "Journal"), journal("j1", ""), journal("j2", " Trip ")}),
            (std::vector<ReservedMount>{{"root-journal", "Journal", nuvra_owner()},
                                        {"j1", "Journal", nuvra_owner()},
                                        {"j2", " Trip ", {"nuvra", " Trip "}},
                                        {"root-drafts", "Drafts", drafts_owner()}}));
  EXPECT_EQ(reserved_mounts({journal("j1", "Work")}).size(), 2u);  // the default journal only when listed
}

// The order of the checks matters. root-drafts keeps its fixed owner even when a journal with that
// id is listed, while a listed "jrnl:x" takes the name from the list and the bare prefix gives the
// default owner. Ids are case-sensitive, so "J1" has no owner.
TEST(ReservedMountsTest, NodeOwners) {
  const std::vector<Journal> listed = {journal("j1", "Work"), journal("jrnl:x", "X"), journal("root-drafts", "D")};
  struct Case {
    const char* id;
    std::vector<Journal> journals;
    std::optional<ReservedOwner> owner;
  };
  const Case cases[] = {
      {"root-journal", {}, nuvra_owner()},
      {"root-drafts", listed, drafts_owner()},
      {"jrnl:anything", {}, nuvra_owner()},
      {"x", {}, std::nullopt},
      {"j1", listed, ReservedOwner{"nuvra", "Work"}},
      {"jrnl:x", listed, ReservedOwner{"nuvra", "X"}},
      {"J1", listed, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(reserved_node_owner(c.id, c.journals), c.owner) << c.id;
  EXPECT_EQ(owner_json(nuvra_owner()), R"({"app":"nuvra","label":"Nuvra"})");
}

// Keys may come in any order and unknown ones are ignored. A missing deletedAt and a null one both
// mean not deleted, and empty names or negative times are accepted.
TEST(JournalJsonTest, ReadsJournalLists) {
  auto list = parse_journal_list(
      R"([{"lamport":3,"deviceId":"d","updatedAt":2,"createdAt":1,"name":"N","id":"a","extra":[1]},)"
      R"({"id":"b","name":"","createdAt":-1,"updatedAt":0,"deletedAt":null,"deviceId":"","lamport":0},)"
      R"({"id":"c","name":"C","createdAt":1,"updatedAt":1,"deletedAt":9,"deviceId":"d","lamport":1}])");
  ASSERT_TRUE(list.ok()) << list.error();
  EXPECT_EQ(*list, (std::vector<Journal>{{"a", "N", 1, 2, std::nullopt, "d", 3},
                                         {"b", "", -1, 0, std::nullopt, "", 0},
                                         {"c", "C", 1, 1, 9, "d", 1}}));
  // Writing uses a fixed key order and spells out the null deletedAt, even though the input for
  // this journal left it out.
  EXPECT_EQ(journal_json(list->front()),
            R"({"id":"a","name":"N","createdAt":1,"updatedAt":2,"deletedAt":null,"deviceId":"d","lamport":3})");

  // Each refusal names the first field at fault, in the shape's order.
  const struct {
    const char* json;
    const char* message;
  } bad[] = {
      {R"([{"id":"a","name":"N","createdAt":1,"updatedAt":2,"deviceId":"d"}])", R"(missing field "lamport")"},
      {R"([{"id":"a","id":"b","name":"N","createdAt":1,"updatedAt":2,"deviceId":"d","lamport":1}])",
       R"(duplicate key "id")"},
      {R"([{"id":"a","name":"N","createdAt":"1","updatedAt":2,"deviceId":"d","lamport":1}])",
       R"(invalid type for "createdAt": expected an integer, got string)"},
      {R"([{"id":"a","name":null,"createdAt":1,"updatedAt":2,"deviceId":"d","lamport":1}])",
       R"(missing field "name")"},
      {R"([{"id":"a","name":"N","createdAt":1,"updatedAt":2,"deletedAt":"x","deviceId":7,"lamport":1.5}])",
       R"(invalid type for "deletedAt": expected an integer, got string)"},
      {R"({"id":"a"})", "expected an array of journals, got object"},
      {"[1]", "expected a journal object, got number"},
      {"[",
       "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal"},
  };
  // A null in a required field counts as missing. Where deletedAt, deviceId and lamport are all
  // wrong, only deletedAt is reported, and a repeated key is refused rather than letting the last
  // one win.
  for (const auto& c : bad) {
    SCOPED_TRACE(c.json);
    const auto list = parse_journal_list(c.json);
    ASSERT_FALSE(list.ok());
    EXPECT_EQ(list.error(), c.message);
  }
  // An empty array is a valid list, not an error.
  EXPECT_EQ(parse_journal_list("[]").value(), std::vector<Journal>{});
}

}  // namespace
}  // namespace ostrel::records
