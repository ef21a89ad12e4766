/*
 * Checks the value layer of documents without opening a database: the wire names of kinds, the
 * JSON writers, the query parser, the row reader and the error texts. Several tests walk a table
 * of cases, and most of those print the offending input when one fails. Rows are built in memory
 * from a shared list of column names and a matching list of values, so the row reader can be given
 * types and gaps at will. Texts are compared whole, except for the query parser's errors, where a
 * fragment is enough.
 */
#include "records/document.h"

#include <gtest/gtest.h>

#include <memory>

namespace ostrel::records {
namespace {

TEST(DocumentKindTest, WireNamesAreExact) {
  // A round trip through both directions, so a kind that the writer can spell but the reader
  // cannot, or two kinds sharing one spelling, would fail here.
  for (auto kind : {DocumentKind::log, DocumentKind::page, DocumentKind::draft, DocumentKind::folder})
    EXPECT_EQ(document_kind_from_wire(as_wire(kind)), kind);
  // Near misses in case, outer spaces and plural: the reader neither folds, trims nor matches by
  // prefix, and it reports an unknown name as an empty optional.
  for (const char* name : {"Page", " page", "page ", "", "folders"})
    EXPECT_EQ(document_kind_from_wire(name), std::nullopt) << name;
}

TEST(DocumentJsonTest, WritesAllThirteenKeysInOrder) {
  Document d;
  d.id = "p1";
  d.kind = DocumentKind::page;
  d.parent_id = "f";
  d.position = "a0";
  d.title = "T";
  d.body = "# T\n\"q\"";
  d.rev = "sha256:1";
  d.base = "sha256:0";
  // Times are signed, so an instant before the epoch has to come out as a plain negative number.
  d.created_at = -5;
  d.updated_at = 7;
  d.deleted_at = 9;
  d.device_id = "dev";
  d.lamport = 3;
  EXPECT_EQ(document_json(d),
            R"({"id":"p1","kind":"page","parentId":"f","position":"a0","title":"T","body":"# T\n\"q\"",)"
            R"("rev":"sha256:1","base":"sha256:0","createdAt":-5,"updatedAt":7,"deletedAt":9,"deviceId":"dev",)"
            R"("lamport":3})");
  // Only the kind is set, which shows the two sorts of absence: id, body and deviceId are written
  // as empty strings, the optional fields as null, and no key is left out.
  Document bare;
  bare.kind = DocumentKind::folder;
  EXPECT_EQ(documents_json({bare}),
            R"([{"id":"","kind":"folder","parentId":null,"position":null,"title":null,"body":"","rev":null,)"
            R"("base":null,"createdAt":0,"updatedAt":0,"deletedAt":null,"deviceId":"","lamport":0}])");
  EXPECT_EQ(documents_json({}), "[]");
}

TEST(DocumentQueryTest, ReadsTheFourKeys) {
  struct Case {
    const char* json;
    DocumentQuery expected;
  };
  // An engaged but empty parent stands for an explicit null and asks for the top level, while a
  // parent left unset means no filter by parent at all.
  DocumentQuery top_level;
  top_level.parent.emplace();
  DocumentQuery under_f;
  under_f.parent.emplace("f");
  DocumentQuery full{DocumentKind::draft, std::nullopt, "Work", true};
  // For kind, tag and includeDeleted a null equals a missing key; for parent it does not. Unknown
  // keys are skipped whatever they hold, and the tag keeps its case.
  const Case cases[] = {
      {"{}", {}},
      {R"({"kind":null,"tag":null,"includeDeleted":null})", {}},
      {R"({"parent":null})", top_level},
      {R"({"parent":"f","other":[1,{"x":2}]})", under_f},
      {R"( {"kind":"draft","tag":"Work","includeDeleted":true} )", full},
  };
  for (const Case& c : cases) {
    auto q = parse_document_query(c.json);
    ASSERT_TRUE(q.ok()) << c.json << ": " << q.error();
    EXPECT_EQ(*q, c.expected) << c.json;
  }
}

TEST(DocumentQueryTest, RefusesMalformedQueries) {
  struct Case {
    const char* json;
    const char* message_part;
  };
  // Duplicate keys are refused at any depth tried here, even inside a value that has the wrong
  // type anyway, and so is a second value after the first object.
  const Case cases[] = {
      {R"({"kind":"Page"})", "unknown document kind \"Page\", expected one of log, page, draft, folder"},
      {R"({"tag":"a","tag":"b"})", "duplicate key \"tag\""},
      {R"({"parent":{"x":1,"x":2}})", "duplicate key \"x\""},
      {R"({"includeDeleted":"yes"})", "includeDeleted"},
      {R"({"parent":5})", "parent"},
      {R"({"kind":3})", "kind"},
      {"[]", "expected a JSON object"},
      {"{", "parse error"},
      {"{} {}", "parse error"},
      {"", "parse error"},
  };
  for (const Case& c : cases) {
    auto q = parse_document_query(c.json);
    ASSERT_FALSE(q.ok()) << c.json;
    EXPECT_NE(q.error().find(c.message_part), std::string::npos) << c.json << ": " << q.error();
  }
}

TEST(DocumentRowTest, ReadsColumnsByNameAndNamesTheFirstBadOne) {
  // The columns are deliberately out of their usual order, so a reader going by position would
  // fail. Names and values pair up by index: 0 is lamport, 4 created_at, 7 body and 12 kind, which
  // the cases below rely on.
  const auto names = std::make_shared<const std::vector<std::string>>(
      std::vector<std::string>{"lamport", "device_id", "deleted_at", "updated_at", "created_at", "base", "rev", "body",
                               "title", "position", "parent_id", "id", "kind"});
  using V = store::SqlValue;
  const std::vector<V> good = {V(4),   V("dev"), V(1.5), V(2),   V(1),    V(),      V("r"),
                               V("b"), V(7),     V(),    V("f"), V("d1"), V("page")};
  auto d = row_to_document(store::Row(names, good));
  ASSERT_TRUE(d.ok()) << d.error().message();
  EXPECT_EQ(d->id, "d1");
  EXPECT_EQ(d->parent_id, "f");
  EXPECT_EQ(d->title, std::nullopt);       // an INTEGER title is no title
  EXPECT_EQ(d->deleted_at, std::nullopt);  // nor is a REAL deletion time
  EXPECT_EQ(d->rev, "r");
  EXPECT_EQ(d->lamport, 4);

  struct Case {
    size_t column;
    V value;
    const char* message;
  };
  // Unlike title and deleted_at above, these columns are required, so a null or a wrong type is an
  // error. The message shows the value found inside Some.
  const Case cases[] = {
      {12, V("Page"), "Column error: unknown document kind \"Page\""},
      {12, V(), "Column error: column kind: expected TEXT, got Some(Null)"},
      {7, V(3), "Column error: column body: expected TEXT, got Some(Int(3))"},
      {4, V("soon"), "Column error: column created_at: expected INTEGER, got Some(Text(\"soon\"))"},
      {0, V(), "Column error: column lamport: expected INTEGER, got Some(Null)"},
  };
  for (const Case& c : cases) {
    std::vector<V> values = good;
    values[c.column] = c.value;
    EXPECT_EQ(row_to_document(store::Row(names, values)).error().message(), c.message);
  }
  // With kind alone present and valid, id is the first column reported. None marks a column the
  // row lacks, as opposed to Some(Null) for one that holds null.
  const auto short_names = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{"kind"});
  EXPECT_EQ(row_to_document(store::Row(short_names, {V("log")})).error().message(),
            "Column error: column id: expected TEXT, got None");
}

TEST(DocumentsErrorTest, DisplayTexts) {
  const std::pair<DocumentsError, const char*> cases[] = {
      {DocumentsError::storage("boom"), "Storage error: boom"},
      {DocumentsError(store::StoreError::backend("disk")), "Storage error: Storage backend error: disk"},
      {DocumentsError::column("column x: expected TEXT, got None"), "Column error: column x: expected TEXT, got None"},
      {DocumentsError::not_found("d1"), "Document d1 not found."},
      {DocumentsError::cycle("a", "b\"\\"), R"(Cannot move a under Some("b\"\\"): would create a cycle.)"},
      {DocumentsError::reserved_root("rename", "root-journal"), "Cannot rename reserved root root-journal."},
      {DocumentsError::has_children("f"), "Cannot delete f: it still has children. Move or delete them first."},
      {DocumentsError::invalid_input("journal name must be non-empty"),
       "Invalid input: journal name must be non-empty"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.message(), text);
}

TEST(ReservedRootTest, OnlyTheTwoIdsExactly) {
  EXPECT_TRUE(is_reserved_root("root-journal"));
  EXPECT_TRUE(is_reserved_root("root-drafts"));
  // The whole id must match; neither a shared prefix, a shared ending nor another case makes an id
  // reserved.
  for (const char* id : {"Root-journal", "root-journal ", "root", "", "jrnl:root-journal"})
    EXPECT_FALSE(is_reserved_root(id)) << id;
}

}  // namespace
}  // namespace ostrel::records
