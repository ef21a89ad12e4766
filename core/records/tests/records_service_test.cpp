/*
 * Runs the record service on a workspace database and checks that each write keeps the document
 * row, its tags, its full-text row and its revision history in step, or changes nothing when it
 * fails. The fixture supplies the service and db_, which reads raw rows and also writes behind the
 * service's back to set up states the service would not produce. The failure tests put a second
 * service over a store that wraps the same db_ and fails on a chosen statement. Times and lamport
 * values are passed in by the caller, so results can be compared exactly.
 */
#include "records/records_service.h"

#include <algorithm>
#include <functional>
#include <map>

#include "markdown/rev.h"
#include "records/conflict_repo.h"
#include "records/documents_repo.h"
#include "records/tests/workspace_fixture.h"

namespace ostrel::records::testing {
namespace {

using model::Record;
using model::RecordQuery;

// The order is kept, so comparing the ids also checks how a listing is sorted.
std::vector<std::string> ids(const std::vector<Record>& records) {
  std::vector<std::string> out;
  for (const Record& r : records) out.push_back(r.id);
  return out;
}

// Drops the value and keeps the error, which lets calls with different result types share one
// table of functions.
template <class T>
RecordsStatus status(Result<T, RecordsError> r) {
  if (!r) return err(std::move(r).error());
  return {};
}

class RecordsServiceTest : public WorkspaceTest {};

TEST_F(RecordsServiceTest, CreateUpdateTombstoneRestoreKeepDerivedRowsInStep) {
  const Record created = ok(service_.create("# Morning\nCoffee #Work and #life", "a1", 1000, 1));
  // The title is the heading's text without its mark. Tags are lowercased and keep the order in
  // which they appear; the heading's own '#' is followed by a space and makes no tag.
  EXPECT_EQ(created.title, "Morning");
  EXPECT_EQ(created.tags, (std::vector<std::string>{"work", "life"}));
  EXPECT_EQ(created.device_id, "DEV-1");
  EXPECT_EQ(ok(service_.get("a1")), created);

  // The steps build on each other and must run in this order. The first does nothing, so the
  // checks also cover the state the creation left. In tombstone the second argument is the
  // deletion time, and none restores the record.
  struct Step {
    const char* name;
    std::function<RecordsStatus()> run;
    std::optional<int64_t> deleted_at;
    const char* body;
    std::vector<std::string> hashtag_match;  // ids found by MATCH 'hashtags:rest'
  } steps[] = {
      {"create", [] { return RecordsStatus(); }, std::nullopt, "# Morning\nCoffee #Work and #life", {}},
      {"update", [&] { return status(service_.update("a1", "Evening #rest, no title", 2000, 2)); },
       std::nullopt, "Evening #rest, no title", {"a1"}},
      {"tombstone", [&] { return service_.tombstone("a1", 3000, 3000, 3); }, 3000, "Evening #rest, no title", {"a1"}},
      {"tombstone again", [&] { return service_.tombstone("a1", 3500, 3500, 4); }, 3500, "Evening #rest, no title", {"a1"}},
      {"restore", [&] { return service_.tombstone("a1", std::nullopt, 4000, 5); }, std::nullopt, "Evening #rest, no title", {"a1"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ok(step.run());
    // A tombstoned record can still be read by id, with its deletion time set, and its full-text
    // row stays findable.
    const Record got = *ok(service_.get("a1"));
    EXPECT_EQ(got.body, step.body);
    EXPECT_EQ(got.deleted_at, step.deleted_at);
    EXPECT_EQ(got.created_at, 1000);
    EXPECT_EQ(got.device_id, "DEV-1");
    expect_derived_rows_agree("a1");
    EXPECT_EQ(fts_match("hashtags:rest"), step.hashtag_match);
  }
  // The update took the old hashtag out of the index along with the old text.
  EXPECT_EQ(fts_match("hashtags:work"), std::vector<std::string>{});
  EXPECT_EQ(fts_match("evening"), std::vector<std::string>{"a1"});
  const Record last = *ok(service_.get("a1"));
  EXPECT_EQ(last.updated_at, 4000);
  EXPECT_EQ(last.lamport, 5);
  // The new body has no heading, so the earlier title is cleared and not carried over.
  EXPECT_EQ(last.title, std::nullopt);
}

TEST_F(RecordsServiceTest, UpdateReturnsTheWrittenRecord) {
  ok(service_.create("first", "a1", 1000, 1));
  const Record updated = ok(service_.update("a1", "# New\n#x", 2000, 9));
  // The returned record has to equal a fresh read, so a caller can use it without fetching again.
  EXPECT_EQ(updated, *ok(service_.get("a1")));
  EXPECT_EQ(updated.title, "New");
  EXPECT_EQ(updated.tags, std::vector<std::string>{"x"});
  EXPECT_EQ(updated.updated_at, 2000);
  EXPECT_EQ(updated.lamport, 9);
}

TEST_F(RecordsServiceTest, CreateInJournal) {
  // The level is read before any write, because a creation may change it for its own commit and
  // must put it back afterwards.
  const std::vector<std::string> level = rows_of(db_, "PRAGMA synchronous");
  const struct {
    const char* id;
    std::optional<std::string> journal;
    const char* stored;  // journal_id as stored
    Durability durability;
  } cases[] = {{"in-j1", "j1", "j1", Durability::synced},
               {"in-root", "root-journal", "NULL", Durability::synced},
               {"in-none", std::nullopt, "NULL", Durability::synced},
               {"held-j1", "j1", "j1", Durability::held_on_disk},
               {"held-none", std::nullopt, "NULL", Durability::held_on_disk}};
  for (const auto& c : cases) {
    ok(service_.create_with_journal("Text #tag", c.id, 1000, 1, c.journal, c.durability));
    // The default journal is stored as NULL whether the caller names root-journal or gives no
    // journal.
    EXPECT_EQ(rows_of(db_, "SELECT journal_id FROM documents WHERE id = ?", {c.id}), std::vector<std::string>{c.stored});
    expect_derived_rows_agree(c.id);
    EXPECT_EQ(rows_of(db_, "PRAGMA synchronous"), level) << c.id << ": the connection's level is set back";
  }
  EXPECT_EQ(fts_match("hashtags:tag"),
            (std::vector<std::string>{"held-j1", "held-none", "in-j1", "in-none", "in-root"}));
  EXPECT_EQ(ids(ok(service_.list({false, std::nullopt, "j1"}))).size(), 2u);
  // Asking for root-journal has to find the rows stored with NULL: in-root, in-none and held-none.
  EXPECT_EQ(ids(ok(service_.list({false, std::nullopt, "root-journal"}))).size(), 3u);
  // A blank body is refused in the journal variant as well, under either durability.
  EXPECT_EQ(service_.create_with_journal(" ", "empty", 1000, 1, "j1", Durability::held_on_disk).error(),
            RecordsError::body_empty());
}

TEST_F(RecordsServiceTest, ListFilters) {
  ok(service_.create_with_journal("one #a", "r1", 100, 1, std::nullopt));
  ok(service_.create_with_journal("two #A #c", "r2", 200, 1, "j1"));
  ok(service_.create_with_journal("three #b", "r3", 300, 1, std::nullopt));
  ok(service_.tombstone("r3", 350, 350, 2));
  // This row is the newest and has a tag in its text, but its kind is page. It must stay out of
  // every result below.
  must(db_.run("INSERT INTO documents (id, body, created_at, updated_at, device_id, lamport, kind) "
               "VALUES ('p1', 'a page #a', 400, 400, 'D', 0, 'page')"));
  using V = std::vector<std::string>;
  // Results come newest first, and deleted records appear only on request. Tags are stored in
  // lower case while the filter is compared as given, so "a" finds the record written with #A and
  // "A" finds nothing. An empty journal id is not the default journal and matches no row.
  const struct {
    RecordQuery query;
    V want;
  } cases[] = {
      {{}, {"r2", "r1"}},
      {{true, std::nullopt, std::nullopt}, {"r3", "r2", "r1"}},
      {{false, "a", std::nullopt}, {"r2", "r1"}},
      {{false, "A", std::nullopt}, {}},
      {{true, "b", std::nullopt}, {"r3"}},
      {{false, std::nullopt, "root-journal"}, {"r1"}},
      {{true, std::nullopt, "root-journal"}, {"r3", "r1"}},
      {{false, "c", "j1"}, {"r2"}},
      {{false, std::nullopt, ""}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids(ok(service_.list(c.query))), c.want)
        << c.query.include_deleted << " " << c.query.tag.value_or("-") << " " << c.query.journal_id.value_or("-");
  }
  // The unknown field x is ignored, even though its value is an array.
  EXPECT_EQ(ids(ok(service_.list(ok(read_record_query(R"({"journalId":"j1","x":[1]})"))))), V{"r2"});
  // One query for each way to be refused: a repeated field, a value of the wrong type, text that
  // is not JSON, and a second value after the first.
  for (const char* bad : {R"({"tag":"a","tag":"b"})", R"({"includeDeleted":"yes"})", "journal", "{} {}"}) {
    auto query = read_record_query(bad);
    ASSERT_FALSE(query.ok()) << bad;
    EXPECT_EQ(query.error().kind, RecordsError::Kind::InvalidJson);
    EXPECT_EQ(query.error().message().rfind("Invalid JSON: ", 0), 0u);
    EXPECT_NE(query.error().message().find("line 1"), std::string::npos) << query.error().message();
  }
  // Column 16 is the closing quote of the second "tag", the point where the repeated name has been
  // read in full.
  EXPECT_EQ(read_record_query(R"({"tag":"a","tag":"b"})").error().message(),
            "Invalid JSON: duplicate field `tag` at line 1 column 16");
  // Another kind's row is out of reach.
  EXPECT_EQ(ok(service_.get("p1")), std::nullopt);
  // An update of another kind's row reports the id as not found, just as if the row did not exist.
  EXPECT_EQ(service_.update("p1", "x", 500, 1).error().message(), "No record with id \"p1\".");
}

TEST_F(RecordsServiceTest, RevisionsCarryOriginParentAndDevice) {
  // Sorted by the time of recording, so a parent comes before the revision made from it.
  auto revisions = [&] {
    return rows_of(db_,
                   "SELECT rev, IFNULL(parent_rev, '-'), device_id, lamport, origin, created_at, recorded_at "
                   "FROM revisions WHERE document_id = 'a1' ORDER BY recorded_at");
  };
  auto row_rev = [&] { return rows_of(db_, "SELECT IFNULL(rev, '-') || ' ' || IFNULL(base, '-') FROM documents WHERE id = 'a1'"); };
  // A rev is computed from the id, the creation time as ISO text and the body. The time of the
  // edit plays no part, so the same text in the same entry gives the same rev.
  const std::string r1 = *markdown::compute_rev({"a1", "1970-01-01T00:00:01Z", "first"});
  const std::string r2 = *markdown::compute_rev({"a1", "1970-01-01T00:00:01Z", "second"});

  ok(service_.create("first", "a1", 1000, 7));
  EXPECT_EQ(revisions(), std::vector<std::string>{r1 + "|-|DEV-1|7|app|1000|1000"});
  ok(service_.update("a1", "first", 2000, 8));  // same text: no new revision
  ok(service_.tombstone("a1", 2500, 2500, 9));
  // Neither the unchanged text nor the deletion adds to the history, because both leave the rev as
  // it was.
  EXPECT_EQ(revisions().size(), 1u);
  EXPECT_EQ(row_rev(), std::vector<std::string>{r1 + " -"});
  ok(service_.update("a1", "second", 3000, 10));
  // The second revision names the first as its parent. It repeats the entry's creation time, 1000,
  // and has the time of the update, 3000, as its recording time.
  EXPECT_EQ(revisions(), (std::vector<std::string>{r1 + "|-|DEV-1|7|app|1000|1000", r2 + "|" + r1 + "|DEV-1|10|app|1000|3000"}));
  EXPECT_EQ(row_rev(), std::vector<std::string>{r2 + " " + r1});

  // A creation over an existing id keeps the stored creation time, which the rev is hashed with.
  const Record again = ok(service_.create("third", "a1", 5000, 11));
  // The returned record shows the time passed in, while the stored row checked next still has
  // 1000.
  EXPECT_EQ(again.created_at, 5000);
  EXPECT_EQ(rows_of(db_, "SELECT created_at, deleted_at IS NULL FROM documents WHERE id = 'a1'"), std::vector<std::string>{"1000|1"});
  // The overwritten text becomes the base, so creating over an existing id extends the history and
  // does not start a new one.
  EXPECT_EQ(row_rev(), std::vector<std::string>{*markdown::compute_rev({"a1", "1970-01-01T00:00:01Z", "third"}) + " " + r2});
}

TEST_F(RecordsServiceTest, FirstRevisionOfARowWithoutOne) {
  // The row is written by SQL and has neither a rev nor a revision, as if it came from somewhere
  // other than this service.
  must(db_.run("INSERT INTO documents (id, body, created_at, updated_at, device_id, lamport) "
               "VALUES ('old', 'kept #t', 500, 500, 'OTHER', 3)"));
  ok(service_.tombstone("old", 900, 900, 4));
  // A deletion is enough to give the row its first revision. That revision is credited to the
  // device stored in the row, OTHER, and not to the service's own DEV-1, and it has no parent.
  EXPECT_EQ(rows_of(db_, "SELECT IFNULL(parent_rev, '-'), device_id, origin FROM revisions WHERE document_id = 'old'"),
            std::vector<std::string>{"-|OTHER|app"});
  // The row now points at the one revision there is. Its base stays empty because that text
  // replaced nothing known.
  EXPECT_EQ(rows_of(db_, "SELECT base IS NULL, rev = (SELECT rev FROM revisions) FROM documents WHERE id = 'old'"),
            std::vector<std::string>{"1|1"});
  expect_derived_rows_agree("old");
}

// A text in the row that no revision holds (written into the table directly) is kept in the history
// before a resolution replaces it, or keeps it.
TEST_F(RecordsServiceTest, ResolvingAConflictFirstKeepsTheLiveTextInTheHistory) {
  // The fixed time is the ISO form of 1000 ms, the creation time given to each entry below.
  const auto rev = [](const char* id, const char* body) {
    return *markdown::compute_rev({id, "1970-01-01T00:00:01Z", body});
  };
  // The cases differ in what the row's rev says about "db side". Through the service the revision
  // already exists. With the old rev kept, the live text must be recorded as a child of "first".
  // With the rev already set to that of "db side", no earlier text is known, so the recorded
  // revision has no parent.
  const struct {
    const char* id;
    const char* written;  // how "db side" reached the row: through the service, or the SQL that wrote it
    std::optional<std::string> body;
    const char* live;
    const char* parent;   // the body of the revision "db side" was written over
    const char* history;  // every revision's body, sorted
  } cases[] = {
      {"held", nullptr, "theirs", "theirs", "first", "db side, first, theirs"},
      {"rev-kept", "UPDATE documents SET body = 'db side' WHERE id = ?", "theirs", "theirs", "first",
       "db side, first, theirs"},
      {"rev-set", "UPDATE documents SET body = 'db side', rev = ? WHERE id = ?", "merged", "merged", "-",
       "db side, first, merged, theirs"},
      {"mine", "UPDATE documents SET body = 'db side', rev = ? WHERE id = ?", std::nullopt, "db side", "-",
       "db side, first, theirs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ok(service_.create("first", c.id, 1000, 1));
    // The SQL that also sets the rev has two parameters and the other has one, so the statement's
    // text decides what is bound.
    if (!c.written) {
      ok(service_.update(c.id, "db side", 1500, 2));
    } else if (std::string_view(c.written).find("rev") != std::string_view::npos) {
      must(db_.run(c.written, {rev(c.id, "db side"), c.id}));
    } else {
      must(db_.run(c.written, {c.id}));
    }
    must(ConflictRepo(db_).write_conflict(c.id, rev(c.id, "first"), rev(c.id, "theirs"), "theirs", 1000, 1600));

    // A body replaces the live text, and none keeps it, as in the case "mine".
    EXPECT_EQ(ok(service_.resolve_conflict(c.id, c.body, 2000, 9)).body, c.live);
    EXPECT_EQ(ok(service_.get(c.id))->body, c.live);
    // Selecting by body also proves that "db side" was recorded once: a second revision with that
    // text would give a second row.
    EXPECT_EQ(rows_of(db_,
                      "SELECT r.body, IFNULL(p.body, '-') FROM revisions r "
                      "LEFT JOIN revisions p ON p.rev = r.parent_rev WHERE r.document_id = ? AND r.body = 'db side'",
                      {c.id}),
              std::vector<std::string>{std::string("db side|") + c.parent});
    // When the chosen text equals theirs, it is listed once, because equal text gives an equal
    // rev. In "mine" their text stays in the history although it was not chosen.
    EXPECT_EQ(rows_of(db_, "SELECT GROUP_CONCAT(body, ', ') FROM (SELECT body FROM revisions WHERE document_id = ? "
                           "ORDER BY body)", {c.id}),
              std::vector<std::string>{c.history});
    EXPECT_EQ(rows_of(db_, "SELECT resolved_at FROM conflicts WHERE document_id = ?", {c.id}),
              std::vector<std::string>{"2000"});
    if (c.body) expect_derived_rows_agree(c.id);
  }
}

TEST_F(RecordsServiceTest, AResolutionThatFailsWritesNothing) {
  ok(service_.create("first", "a1", 1000, 1));
  // The direct edit leaves a live text that no revision holds. The resolution therefore has to
  // record that text as well as the merged one, giving more than one write that can fail partway.
  must(db_.run("UPDATE documents SET body = 'db side' WHERE id = 'a1'"));
  const std::string theirs = *markdown::compute_rev({"a1", "1970-01-01T00:00:01Z", "theirs"});
  must(ConflictRepo(db_).write_conflict("a1", std::nullopt, theirs, "theirs", 1000, 1600));
  const std::vector<std::string> before = snapshot();
  const std::string injected = "Storage error: Storage backend error: injected failure";
  const struct {
    const char* needle;  // the statement that fails; none: the arguments are refused
    const char* id;
    std::string body;
    std::string message;
  } cases[] = {
      {"INSERT INTO revisions", "a1", "merged", injected},
      {"INSERT OR IGNORE INTO revisions", "a1", "merged", injected},
      {"UPDATE conflicts", "a1", "merged", injected},
      {nullptr, "a1", std::string(200001, 'x'), "Body is 200001 characters; the limit is 200000."},
      {nullptr, "nobody", "merged", "No record with id \"nobody\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.needle ? c.needle : c.message);
    // No statement contains "never run", so in those cases the store lets everything through and
    // the refusal comes from the arguments.
    FailingStore failing(db_, c.needle ? c.needle : "never run", 1);
    RecordsService service = ok(RecordsService::make(failing, "DEV-1", journal_table()));
    auto resolved = service.resolve_conflict(c.id, c.body, 2000, 9);
    ASSERT_FALSE(resolved.ok());
    EXPECT_EQ(resolved.error().message(), c.message);
    // Compared with the state before the first case, so anything an earlier case left behind would
    // show here too.
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(RecordsServiceTest, DayDocs) {
  constexpr int64_t kStart = 1709251200000;  // 2024-03-01T00:00:00Z
  // The range includes its start and excludes its end: d1 at kStart and d3 at kEnd - 1 belong to
  // the day, d4 at kEnd does not. The deleted d5 is left out as well.
  constexpr int64_t kEnd = kStart + 86400000;
  ok(service_.create_with_journal("at start", "d1", kStart, 1, std::nullopt));
  ok(service_.create_with_journal("quarter second", "d2", kStart + 250, 1, "j1"));
  ok(service_.create_with_journal("last ms", "d3", kEnd - 1, 1, "j1"));
  ok(service_.create_with_journal("next day", "d4", kEnd, 1, std::nullopt));
  ok(service_.create_with_journal("deleted", "d5", kStart + 5, 1, std::nullopt));
  ok(service_.tombstone("d5", kStart + 6, kStart + 6, 2));

  const struct {
    std::optional<std::string> journal;
    std::vector<std::string> want;
  } cases[] = {{std::nullopt, {"d1", "d2", "d3"}}, {"root-journal", {"d1"}}, {"j1", {"d2", "d3"}}, {"j2", {}}};
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const markdown::DbDoc& doc : ok(service_.list_day_docs(kStart, kEnd, c.journal))) got.push_back(doc.id);
    // Sorted because the order of a day's entries is not what this test pins.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.want) << c.journal.value_or("-");
    // The count must follow the same rules as the listing for every journal filter.
    EXPECT_EQ(ok(service_.count_day_docs(kStart, kEnd, c.journal)), c.want.size()) << c.journal.value_or("-");
  }
  // Both d1 and d2 fall within this second, but only d2 is in j1.
  const auto docs = ok(service_.list_day_docs(kStart, kStart + 1000, "j1"));
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0].created_at, "2024-03-01T00:00:00.25Z");
  EXPECT_EQ(docs[0].rev, *markdown::compute_rev({"d2", "2024-03-01T00:00:00.25Z", "quarter second"}));
}

// The zone an entry was written in is kept with it, first writer's: a save gives it, a create from a
// day file takes it from the block's time, a later create of the same id keeps it. Listings give it.
TEST_F(RecordsServiceTest, AnEntryKeepsTheOffsetItWasWrittenAt) {
  constexpr int64_t kStart = 1709251200000;  // 2024-03-01T00:00:00Z
  // Offsets are in minutes east of UTC, so 540 is +09:00.
  ok(service_.create_with_journal("saved in Tokyo", "t1", kStart, 1, std::nullopt, Durability::synced, 540));
  ok(service_.create_with_journal("offset unknown", "u1", kStart + 1000, 1, std::nullopt));
  // All three times fall within seconds of kStart once converted: 19:00:02 at -05:00 is 00:00:02
  // UTC on the next day. The last item names the same instant as t1, 01:00 at +01:00, but in
  // another zone.
  const std::vector<markdown::ReconcileItem> plan = {
      markdown::item::Create{"n1", "from a file", "2024-02-29T19:00:02.000-05:00"},
      markdown::item::Create{"z1", "from a file in UTC", "2024-03-01T00:00:03Z"},
      markdown::item::Create{"t1", "the same id from elsewhere", "2024-03-01T01:00:00.000+01:00"},
  };
  ok(service_.apply_reconcile(plan, kStart + 5000, 2, std::nullopt));

  // With a known offset the time is listed in local form with three millisecond digits and a
  // numeric zone. A time given with Z counts as a known offset of 0 and is listed as +00:00,
  // unlike u1, whose offset is unknown and which keeps the plain Z form.
  const struct {
    const char* id;
    std::optional<int64_t> offset;
    const char* listed;
  } cases[] = {
      {"t1", 540, "2024-03-01T09:00:00.000+09:00"},
      {"u1", std::nullopt, "2024-03-01T00:00:01Z"},
      {"n1", -300, "2024-02-29T19:00:02.000-05:00"},
      {"z1", 0, "2024-03-01T00:00:03.000+00:00"},
  };
  const auto docs = ok(service_.list_day_docs(kStart - 86400000, kStart + 86400000, std::nullopt));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto record = ok(service_.get(c.id));
    ASSERT_TRUE(record);
    // The later create for t1 came with +01:00, yet the entry keeps the 540 it was first saved
    // with.
    EXPECT_EQ(record->created_offset, c.offset);
    const auto doc = std::find_if(docs.begin(), docs.end(), [&](const markdown::DbDoc& d) { return d.id == c.id; });
    ASSERT_NE(doc, docs.end());
    EXPECT_EQ(doc->created_at, c.listed);
    // The revision is the instant's, whatever zone it is written in.
    EXPECT_EQ(doc->rev, *markdown::compute_rev({c.id, c.listed, record->body}));
  }
  // A row without one takes the offset its day file gives; one kept is never replaced.
  EXPECT_EQ(ok(service_.keep_offsets({{"u1", 60}, {"t1", -300}, {"no such entry", 0}})), 1u);
  // This is the one row counted by the call above: t1 already has an offset, and an id that does
  // not exist is passed over without an error.
  EXPECT_EQ(ok(service_.get("u1"))->created_offset, 60);
  EXPECT_EQ(ok(service_.get("t1"))->created_offset, 540);
}

// The base each entry's block names: what its text replaced, or for a text edited by hand here
// again and again, what it was first made from, which another writer may know; another writer's
// version names what that writer named. A first text names none.
TEST_F(RecordsServiceTest, BasesNameWhatEachTextWasMadeFrom) {
  namespace item = markdown::item;
  constexpr int64_t kAt = 1709251200000;
  const std::string at = *epoch_ms_to_iso(kAt);
  // Text n of an entry is its id followed by n, so a rev can be worked out for each stage without
  // reading it back.
  const auto rev = [&](const std::string& id, int n) {
    return *markdown::compute_rev({id, at, id + " " + std::to_string(n)});
  };
  // The entry "fresh" gets no further text and must therefore be absent from the bases at the end.
  for (const std::string id : {"fresh", "app", "hand", "named"}) ok(service_.create(id + " 0", id, kAt, 1));
  ok(service_.update("app", "app 1", kAt + 1, 2));
  // Each round replaces text n - 1 with text n, as a hand edit of the day file would. After two
  // rounds the rev is that of "hand 2", but the base still names "hand 0" and not the text just
  // before.
  for (int n : {1, 2}) {
    const item::FfDb edit{"hand", "hand " + std::to_string(n), at, rev("hand", n - 1), rev("hand", n)};
    ok(service_.apply_reconcile({edit}, kAt + 1 + n, 2 + n, std::nullopt));
  }
  // The last field is the base the other writer named. It is handed on as it stands, although no
  // revision here has that rev.
  const item::Conflict named{"named", rev("named", 0), rev("named", 1), rev("named", 1), "named 1", at, "sha256:zz"};
  ok(service_.apply_reconcile({named}, kAt + 4, 5, std::nullopt));

  std::map<std::string, std::pair<std::string, std::string>> bases;  // id -> (rev, base)
  // One millisecond is a wide enough range because entries are selected by creation time, which
  // the later edits leave at kAt.
  for (const RevisionBase& b : ok(service_.list_bases(kAt, kAt + 1, std::nullopt))) bases[b.id] = {b.rev, b.base};
  EXPECT_EQ(bases, (std::map<std::string, std::pair<std::string, std::string>>{
                       {"app", {rev("app", 1), rev("app", 0)}},
                       {"hand", {rev("hand", 2), rev("hand", 0)}},
                       {"named", {rev("named", 1), "sha256:zz"}}}));
  EXPECT_TRUE(ok(service_.list_bases(kAt, kAt + 1, "j1")).empty());
}

// A deleted journal's entries went to the default journal with the delete: no write or listing
// that comes after it may give the deleted journal an entry again, or show it empty.
TEST_F(RecordsServiceTest, ADeletedJournalIsRefusedToEveryWriteAndListing) {
  must(db_.run("INSERT INTO journals (id, name, created_at, updated_at, device_id, lamport) "
               "VALUES ('j1', 'Trip', 1, 1, 'D', 1)"));
  ok(service_.create_with_journal("before", "e1", 1000, 1, "j1"));
  // Setting the mark by SQL leaves e1 in the deleted journal. A listing that ignored the mark
  // would therefore return e1 and not just an empty result.
  must(db_.run("UPDATE journals SET deleted_at = 5 WHERE id = 'j1'"));
  const std::vector<markdown::ReconcileItem> plan{
      markdown::item::Create{"e2", "from a file", "2024-03-01T09:30:00Z"}};
  // Both ways of writing and all three ways of reading by journal are tried, and each must give
  // the same error.
  const struct {
    const char* call;
    std::function<RecordsStatus()> run;
  } cases[] = {
      {"create", [&] { return status(service_.create_with_journal("after", "e3", 2000, 2, "j1")); }},
      {"reconcile", [&] { return status(service_.apply_reconcile(plan, 2000, 2, "j1")); }},
      {"list", [&] { return status(service_.list({false, std::nullopt, "j1"})); }},
      {"day docs", [&] { return status(service_.list_day_docs(0, 4000, "j1")); }},
      {"day count", [&] { return status(service_.count_day_docs(0, 4000, "j1")); }},
  };
  for (const auto& c : cases) {
    const RecordsStatus refused = c.run();
    ASSERT_FALSE(refused.ok()) << c.call;
    EXPECT_EQ(refused.error(), RecordsError::journal_deleted("j1")) << c.call;
  }
  EXPECT_EQ(RecordsError::journal_deleted("j1").message(), "The journal \"j1\" was deleted.");
  // Neither e2 nor e3 was stored, so a refused write leaves no row behind, not even one in the
  // default journal.
  EXPECT_EQ(rows_of(db_, "SELECT id FROM documents ORDER BY id"), std::vector<std::string>{"e1"});
  // The default journal goes on as before.
  ok(service_.apply_reconcile(plan, 2000, 2, "root-journal"));
  // The same plan that was refused for j1 goes through here. The entry e1 is not listed, since its
  // row still names the deleted journal.
  EXPECT_EQ(ids(ok(service_.list({false, std::nullopt, "root-journal"}))), std::vector<std::string>{"e2"});
}

TEST_F(RecordsServiceTest, ErrorTexts) {
  RecordTable bad = journal_table();
  bad.tags_table = "doc-tags";
  bad.table = "documents;";
  // Both names are bad at this point, and the main table's name is the one reported. The tags
  // table comes up once that is put right.
  EXPECT_EQ(RecordsService::make(db_, "D", bad).error().message(), "Invalid SQL identifier: \"documents;\".");
  bad.table = "documents";
  EXPECT_EQ(RecordsService::make(db_, "D", bad).error().message(), "Invalid SQL identifier: \"doc-tags\".");
  bad = journal_table();
  bad.revisions_table = "";
  EXPECT_EQ(RecordsService::make(db_, "D", bad).error().message(), "Invalid SQL identifier: \"\".");

  EXPECT_EQ(service_.update("a1", "x", 1, 1).error().message(), "No record with id \"a1\".");
  // The body is checked before the id is looked up: a1 does not exist, but the blank text is what
  // gets reported.
  EXPECT_EQ(service_.update("a1", " \n", 1, 1).error().message(), "Body must not be empty.");
  EXPECT_EQ(service_.tombstone("a1", 1, 1, 1).error().message(), "No record with id \"a1\".");
  EXPECT_EQ(service_.create(std::string(200001, 'x'), "a1", 1, 1).error().message(),
            "Body is 200001 characters; the limit is 200000.");
  EXPECT_EQ(service_.create_with_journal("\t", "a1", 1, 1, "j1").error().message(), "Body must not be empty.");

  // SQLite keeps text that is not a number as text even in an INTEGER column, which is how a row
  // with an unreadable time can exist.
  must(db_.run("INSERT INTO documents (id, body, created_at, updated_at, device_id, lamport) "
               "VALUES ('bad', 'x', 'soon', 1, 'D', 0)"));
  EXPECT_EQ(service_.get("bad").error().message(),
            "Storage error: column created_at: expected INTEGER, got Some(Text(\"soon\"))");
  // One unreadable row fails the whole listing; it is not skipped.
  EXPECT_EQ(service_.list({}).error().message(),
            "Storage error: column created_at: expected INTEGER, got Some(Text(\"soon\"))");
}

TEST_F(RecordsServiceTest, StorageFailuresWriteNothing) {
  // Each row names part of a statement and which of its matches is to fail. Failing the second tag
  // insert matters most, as the first tag is already written by then and has to be undone. The
  // journal rows follow the path where the entry is also assigned to j1.
  const struct {
    const char* needle;
    int nth;
    std::optional<std::string> journal;
    const char* message;
  } cases[] = {
      {"INSERT INTO document_tags", 2, std::nullopt, "Storage error: Storage backend error: injected failure"},
      {"INSERT OR IGNORE INTO revisions", 1, std::nullopt, "Storage error: Storage backend error: injected failure"},
      {"SELECT rev, created_at", 1, std::nullopt, "Storage error: Storage backend error: injected failure"},
      {"INSERT INTO documents_fts", 1, "j1", "Storage error: Storage backend error: injected failure"},
      {"SET journal_id", 1, "j1", "Storage error: Storage backend error: injected failure"},
      {"INSERT INTO document_tags", 2, "j1", "Storage error: Storage backend error: injected failure"},
  };
  const std::vector<std::string> before = snapshot();
  for (const auto& c : cases) {
    FailingStore failing(db_, c.needle, c.nth);
    RecordsService service = ok(RecordsService::make(failing, "DEV-1", journal_table()));
    // Two hashtags are needed so that a second tag insert takes place.
    auto created = service.create_with_journal("a #b #c", "a1", 1000, 1, c.journal);
    ASSERT_FALSE(created.ok()) << c.needle;
    EXPECT_EQ(created.error().message(), c.message) << c.needle;
    // The snapshot was taken before the loop, so it holds for every case only as long as each
    // failed creation is undone completely.
    EXPECT_EQ(snapshot(), before) << c.needle;
  }
}

// Writes beside title and body (the journal, the revision, a deletion) keep the full-text row
// as the service wrote it, hashtags included: entries moved out of a deleted journal are still
// found by their hashtags.
TEST_F(RecordsServiceTest, WritesBesideTitleAndBodyKeepTheFullTextRow) {
  // The repo opens the workspace file through a connection of its own, so its changes reach the
  // full-text row from outside the service.
  DocumentsRepo repo(std::make_unique<store::NativeStore>(must(store::NativeStore::open(dir_.file("workspace.wheel")))),
                     "DEV-1");
  auto journal = repo.create_journal("Work", std::nullopt, "j1", 1, 1);
  ASSERT_TRUE(journal.ok()) << journal.error().message();
  const std::string j1 = journal->id;
  ok(service_.create_with_journal("# Moved\nA note #tag", "m1", 1000, 1, j1));
  ok(service_.create_with_journal("Gone #tag", "g1", 1000, 1, std::nullopt));
  // Two direct updates that leave title and body alone: the first changes the rev and marks the
  // entry deleted, the second takes the mark away.
  must(db_.run("UPDATE documents SET rev = 'other', deleted_at = 5 WHERE id = 'g1'"));
  must(db_.run("UPDATE documents SET deleted_at = NULL WHERE id = 'g1'"));
  auto moved = repo.delete_journal(j1, 50, 2);
  ASSERT_TRUE(moved.ok()) << moved.error().message();
  // The count covers the entries moved out of j1. Only m1 was in it.
  EXPECT_EQ(*moved, 1u);
  // Hashtags have a column of their own in the full-text row. Rebuilding that row from title and
  // body alone would leave the column empty, and neither entry would match.
  EXPECT_EQ(fts_match("hashtags:tag"), (std::vector<std::string>{"g1", "m1"}));
  expect_derived_rows_agree("m1");
  expect_derived_rows_agree("g1");
}

}  // namespace
}  // namespace ostrel::records::testing
