#include "markdown/dayfile.h"
#include "markdown/reconcile.h"
#include "markdown/rev.h"
#include "records/conflict_repo.h"
#include "records/tests/workspace_fixture.h"

namespace ostrel::records::testing {
namespace {

namespace item = markdown::item;
using markdown::ReconcileItem;

constexpr int64_t kNow = 1709300000000;
constexpr const char* kStored = "1970-01-01T00:00:01Z";  // creation time of the seeded entries

std::string rev_of(const std::string& id, const std::string& body, const std::string& at = kStored) {
  return *markdown::compute_rev({id, at, body});
}

class ApplyReconcileTest : public WorkspaceTest {
 protected:
  void SetUp() override {
    for (const char* id : {"ff", "del", "conf"}) ok(service_.create(std::string("db text of ") + id, id, 1000, 1));
  }

  // One decision of each kind, in the order a plan may hold them.
  std::vector<ReconcileItem> full_plan() {
    return {
        item::InSync{"same"},
        item::FfDb{"ff", "file text #Ingested", kStored, rev_of("ff", "db text of ff"), rev_of("ff", "file text #Ingested")},
        item::Create{"new", "# Fresh\nborn #here", "2024-03-01T09:30:00+01:00"},
        item::Conflict{"conf", rev_of("conf", "db text of conf"), rev_of("conf", "base"), rev_of("conf", "theirs"), "theirs", kStored},
        item::Delete{"del"},
        item::FfDisk{"ahead"},
        item::Create{std::nullopt, "no id", std::nullopt},
        item::Unparseable{"broken"},
    };
  }

  std::string column(const std::string& sql) {
    auto rows = rows_of(db_, sql);
    return rows.empty() ? "<none>" : rows[0];
  }
};

TEST_F(ApplyReconcileTest, EveryDecisionKind) {
  const ReconcileApplied counts = ok(service_.apply_reconcile(full_plan(), kNow, 100, "j1"));
  EXPECT_EQ(counts, (ReconcileApplied{1, 1, 1, 1, 1, 1, 2, 3, {}}));

  const std::string ff_rev = rev_of("ff", "file text #Ingested");
  EXPECT_EQ(column("SELECT body, lamport, updated_at, journal_id, rev, base, device_id FROM documents WHERE id = 'ff'"),
            "file text #Ingested|100|" + std::to_string(kNow) + "|j1|" + ff_rev + "|" + rev_of("ff", "db text of ff") +
                "|DEV-1");
  EXPECT_EQ(column("SELECT origin, parent_rev, lamport, recorded_at FROM revisions WHERE rev = '" + ff_rev + "'"),
            "ingest|" + rev_of("ff", "db text of ff") + "|100|" + std::to_string(kNow));

  // The file's creation time is stored in UTC and hashed as such.
  const std::string new_rev = rev_of("new", "# Fresh\nborn #here", "2024-03-01T08:30:00Z");
  EXPECT_EQ(column("SELECT created_at, title, lamport, journal_id, rev, base IS NULL FROM documents WHERE id = 'new'"),
            "1709281800000|Fresh|101|j1|" + new_rev + "|1");
  EXPECT_EQ(column("SELECT deleted_at, lamport, device_id FROM documents WHERE id = 'del'"),
            std::to_string(kNow) + "|102|DEV-1");

  ConflictRepo repo(db_);
  const auto open = must(repo.list_open());
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0], (Conflict{"conf", rev_of("conf", "base"), rev_of("conf", "theirs"), kNow, std::nullopt}));
  EXPECT_EQ(must(repo.revision_body(rev_of("conf", "theirs"))), "theirs");
  EXPECT_EQ(column("SELECT body FROM documents WHERE id = 'conf'"), "db text of conf");

  for (const char* id : {"ff", "new", "conf"}) expect_derived_rows_agree(id);
  EXPECT_EQ(fts_match("hashtags:ingested OR hashtags:here"), (std::vector<std::string>{"ff", "new"}));
}

// The records facade's connection runs no schema trigger, since the service writes every
// full-text row itself: a plan stores the same rows either way.
TEST_F(ApplyReconcileTest, TheSameRowsWithoutTheSchemaTriggers) {
  store::NativeStore quiet = open_workspace(dir_.file("quiet.wheel"));
  must(quiet.set_schema_triggers(false));
  RecordsService service = ok(RecordsService::make(quiet, "DEV-1", journal_table()));
  for (const char* id : {"ff", "del", "conf"}) ok(service.create(std::string("db text of ") + id, id, 1000, 1));
  std::vector<ReconcileItem> plan = full_plan();
  plan.push_back(item::FfDb{"ff", "again #twice", kStored, rev_of("ff", "file text #Ingested"),
                            rev_of("ff", "again #twice")});
  ok(service_.apply_reconcile(plan, kNow, 100, "j1"));
  ok(service.apply_reconcile(plan, kNow, 100, "j1"));
  EXPECT_EQ(snapshot(quiet), snapshot());
  EXPECT_EQ(rows_of(quiet, "SELECT rowid FROM documents_fts WHERE documents_fts MATCH 'hashtags:twice'"),
            rows_of(db_, "SELECT rowid FROM documents WHERE id = 'ff'"));
}

// A full-text row left where a new entry's row lands (its entry removed with the triggers off) is
// replaced, not doubled: only rows past the last one indexed are written without a delete first.
TEST_F(ApplyReconcileTest, ANewEntryReplacesAFullTextRowLeftAtItsRowid) {
  store::NativeStore quiet = open_workspace(dir_.file("quiet.wheel"));
  must(quiet.set_schema_triggers(false));
  RecordsService service = ok(RecordsService::make(quiet, "DEV-1", journal_table()));
  must(quiet.exec("INSERT INTO documents_fts(rowid, title, hashtags, body) VALUES (1, '', 'stale', 'left')"));
  const std::vector<ReconcileItem> plan = {item::Create{"a", "first #one", kStored},
                                           item::Create{"b", "second #two", kStored}};
  ok(service.apply_reconcile(plan, kNow, 1, std::nullopt));
  EXPECT_EQ(rows_of(quiet, "SELECT rowid, hashtags, body FROM documents_fts ORDER BY rowid"),
            (std::vector<std::string>{"1|one|first #one", "2|two|second #two"}));
  EXPECT_EQ(rows_of(quiet, "SELECT rowid FROM documents ORDER BY rowid"), (std::vector<std::string>{"1", "2"}));
}

// On the records facade's connection (no schema trigger), as on a first read: each new entry's
// row is inserted without a lookup, and its full-text row written once, with its hashtags.
TEST_F(ApplyReconcileTest, NewEntriesAreWrittenOnceAndFoundByTagAndWord) {
  int opened = 0;
  const auto quiet_store = [&] {
    store::NativeStore quiet = open_workspace(dir_.file("quiet" + std::to_string(++opened) + ".wheel"));
    must(quiet.set_schema_triggers(false));
    return quiet;
  };
  const std::vector<ReconcileItem> plan = {
      item::Create{"a", "Harbour walk #walk #Outside", kStored},
      item::Create{"b", "Second, #Cafe-bar", kStored},
      item::Create{"c", "no tag at all", kStored},
  };
  const struct {
    const char* needle;
    int statements;
  } cases[] = {
      {"INSERT INTO documents_fts", 3},
      {"DELETE FROM documents_fts", 0},
      {"FROM documents WHERE", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.needle);
    store::NativeStore quiet = quiet_store();
    FailingStore counting(quiet, c.needle, 0);
    RecordsService service = ok(RecordsService::make(counting, "DEV-1", journal_table()));
    EXPECT_EQ(ok(service.apply_reconcile(plan, kNow, 1, std::nullopt)).created, 3u);
    EXPECT_EQ(counting.matches, c.statements);
  }
  store::NativeStore quiet = quiet_store();
  RecordsService service = ok(RecordsService::make(quiet, "DEV-1", journal_table()));
  ok(service.apply_reconcile(plan, kNow, 1, std::nullopt));
  EXPECT_EQ(rows_of(quiet, "SELECT d.id, f.hashtags FROM documents d JOIN documents_fts f ON f.rowid = d.rowid "
                           "ORDER BY d.rowid"),
            (std::vector<std::string>{"a|walk outside", "b|cafe-bar", "c|"}));
  EXPECT_EQ(rows_of(quiet, "SELECT count(*) FROM documents_fts"), std::vector<std::string>{"3"});
  EXPECT_EQ(rows_of(quiet, "SELECT document_id, tag FROM document_tags ORDER BY document_id, rowid"),
            (std::vector<std::string>{"a|walk", "a|outside", "b|cafe-bar"}));
  const auto found = [&](const char* query) {
    return rows_of(quiet,
                   "SELECT d.id FROM documents_fts JOIN documents d ON d.rowid = documents_fts.rowid "
                   "WHERE documents_fts MATCH ? ORDER BY d.id",
                   {query});
  };
  EXPECT_EQ(found("hashtags:outside"), std::vector<std::string>{"a"});
  EXPECT_EQ(found("hashtags:cafe"), std::vector<std::string>{"b"});
  EXPECT_EQ(found("harbour"), std::vector<std::string>{"a"});
}

TEST_F(ApplyReconcileTest, CountedOnlyPlansTouchNothing) {
  FailingStore watching(db_, "no statement has this text");
  RecordsService service = ok(RecordsService::make(watching, "DEV-1", journal_table()));
  const std::vector<ReconcileItem> plan = {item::InSync{"a"}, item::FfDisk{"b"}, item::Unparseable{std::nullopt},
                                           item::Create{std::nullopt, "x", std::nullopt}};
  EXPECT_EQ(ok(service.apply_reconcile(plan, kNow, 5, std::nullopt)), (ReconcileApplied{0, 0, 0, 0, 1, 1, 2, 0, {}}));
  EXPECT_EQ(ok(service.apply_reconcile({}, kNow, 5, std::nullopt)), ReconcileApplied{});
  EXPECT_EQ(watching.statements, 0);
}

TEST_F(ApplyReconcileTest, AFailurePartWayLeavesTheDatabaseAsBefore) {
  const std::vector<std::string> before = snapshot();
  const char* needles[] = {"INSERT INTO conflicts", "SET deleted_at", "INSERT INTO documents_fts",
                           "INSERT OR IGNORE INTO revisions"};
  for (const char* needle : needles) {
    FailingStore failing(db_, needle);
    RecordsService service = ok(RecordsService::make(failing, "DEV-1", journal_table()));
    auto applied = service.apply_reconcile(full_plan(), kNow, 100, std::nullopt);
    ASSERT_FALSE(applied.ok()) << needle;
    EXPECT_EQ(applied.error().message(), "Storage error: Storage backend error: injected failure") << needle;
    EXPECT_EQ(snapshot(), before) << needle;
  }
  // An unwritable creation time stops the plan before anything is written.
  const std::vector<ReconcileItem> plan = {item::Delete{"del"}, item::Create{"old", "x", "0000-01-01T00:00:00+01:00"}};
  auto applied = service_.apply_reconcile(plan, kNow, 1, std::nullopt);
  ASSERT_FALSE(applied.ok());
  EXPECT_EQ(applied.error().message().rfind("Storage error: timestamp -62167222800000 \xE2\x86\x92 ISO: ", 0), 0u);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ApplyReconcileTest, RowsTakenFromTheFile) {
  ok(service_.create_with_journal("in j1", "moved", 1000, 1, "j1"));
  ok(service_.tombstone("ff", 2000, 2000, 2));
  const std::string ff_rev = rev_of("ff", "revived");
  const std::vector<ReconcileItem> plan = {
      item::FfDb{"ff", "revived", kStored, std::nullopt, ff_rev},
      item::FfDb{"ff", "revived", kStored, std::nullopt, ff_rev},
      item::Create{"moved", "moved here", "2024-03-01T09:30:00Z"},
      item::Create{"late", "no time", "yesterday"},
  };
  EXPECT_EQ(ok(service_.apply_reconcile(plan, kNow, 7, "root-journal")), (ReconcileApplied{2, 2, 0, 0, 0, 0, 0, 4, {"moved"}}));
  // A soft-deleted row comes back; applying the same version twice stores its revision once.
  EXPECT_EQ(column("SELECT deleted_at IS NULL, body, lamport FROM documents WHERE id = 'ff'"), "1|revived|8");
  EXPECT_EQ(column("SELECT COUNT(*) FROM revisions WHERE document_id = 'ff' AND origin = 'ingest'"), "1");
  // An entry moved in from another day keeps its creation time and leaves its journal. Its
  // revision is hashed with the time it keeps, which the next reconcile of its text computes too:
  // hashed with the file's time, that text would no longer be in sync.
  EXPECT_EQ(column("SELECT created_at, body, journal_id IS NULL FROM documents WHERE id = 'moved'"), "1000|moved here|1");
  const std::string moved_rev = rev_of("moved", "moved here");
  EXPECT_EQ(column("SELECT rev FROM documents WHERE id = 'moved'"), moved_rev);
  EXPECT_EQ(column("SELECT created_at FROM revisions WHERE rev = '" + moved_rev + "'"), "1000");
  const auto day = ok(service_.list_day_docs(0, 2000, std::nullopt));
  markdown::ParsedDayFile file;
  file.blocks.push_back({});
  file.blocks.back().id = "moved";
  file.blocks.back().body = "moved here";
  file.blocks.back().rev = rev_of("moved", "moved here", "2024-03-01T09:30:00Z");
  const auto again = *markdown::reconcile_day(day, file);  // the block's item comes first
  ASSERT_FALSE(again.empty());
  EXPECT_TRUE(std::holds_alternative<item::InSync>(again[0]));
  EXPECT_EQ(column("SELECT created_at FROM documents WHERE id = 'late'"), std::to_string(kNow));
  EXPECT_EQ(column("SELECT rev FROM documents WHERE id = 'late'"),
            rev_of("late", "no time", *epoch_ms_to_iso(kNow)));
  for (const char* id : {"ff", "moved", "late"}) expect_derived_rows_agree(id);
}

// A program that writes the table itself changed the row's text and left its rev: the file's edit,
// which declares that rev, must not overwrite the row. Both texts stay, as in any conflict.
TEST_F(ApplyReconcileTest, AFileEditOfARowChangedWithoutARevisionIsAConflict) {
  must(db_.run("UPDATE documents SET body = 'changed by a script' WHERE id = 'ff'", {}));
  const std::string theirs = rev_of("ff", "edited in the file");
  const std::vector<ReconcileItem> plan = {
      item::FfDb{"ff", "edited in the file", kStored, rev_of("ff", "db text of ff"), theirs},
      item::Create{"new", "made in the file", kStored},
  };
  EXPECT_EQ(ok(service_.apply_reconcile(plan, kNow, 100, std::nullopt)), (ReconcileApplied{0, 1, 0, 1, 0, 0, 0, 1, {}}));
  EXPECT_EQ(column("SELECT body, rev FROM documents WHERE id = 'ff'"),
            "changed by a script|" + rev_of("ff", "db text of ff"));
  EXPECT_EQ(column("SELECT lamport FROM documents WHERE id = 'new'"), "100");
  ConflictRepo repo(db_);
  const auto open = must(repo.list_open());
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0], (Conflict{"ff", rev_of("ff", "db text of ff"), theirs, kNow, std::nullopt}));
  EXPECT_EQ(must(repo.revision_body(theirs)), "edited in the file");
}

// A file text under the revision it declares is an old copy of the database's when the entry's
// history holds that revision, and another writer's version, in conflict, when it does not.
TEST_F(ApplyReconcileTest, ADeclaredTextTheHistoryHoldsIsBehindAndAnyOtherIsAConflict) {
  ok(service_.update("ff", "db text of ff, later", 2000, 2));
  const std::string now = rev_of("ff", "db text of ff, later"), old = rev_of("ff", "db text of ff");
  const std::string theirs = rev_of("conf", "another writer's");
  const std::vector<ReconcileItem> plan = {
      item::Conflict{"ff", now, old, old, "db text of ff", kStored},
      item::Conflict{"conf", rev_of("conf", "db text of conf"), theirs, theirs, "another writer's", kStored},
  };
  EXPECT_EQ(ok(service_.apply_reconcile(plan, kNow, 100, std::nullopt)), (ReconcileApplied{0, 0, 0, 1, 1, 0, 0, 0, {}}));
  EXPECT_EQ(column("SELECT body FROM documents WHERE id = 'ff'"), "db text of ff, later");
  const auto open = must(ConflictRepo(db_).list_open());
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].document_id, "conf");
}

// Where the revisions alone find both sides changed, the entry's history tells an edit: a text
// edited again under the revision its file gave the database, and another writer's version on top
// of the database's, which is marked as made elsewhere. A version over a base this side went on
// from by hand is a conflict, found on the base its writer named.
TEST_F(ApplyReconcileTest, TheEntrysHistoryTellsAnEditFromAConflict) {
  const std::string ff_first = rev_of("ff", "db text of ff"), ff_once = rev_of("ff", "edited once");
  const std::string del_first = rev_of("del", "db text of del"), del_here = rev_of("del", "edited here");
  ok(service_.apply_reconcile({item::FfDb{"ff", "edited once", kStored, ff_first, ff_once},
                               item::FfDb{"del", "edited here", kStored, del_first, del_here}},
                              kNow, 1, std::nullopt));
  const std::string ff_twice = rev_of("ff", "edited twice"), elsewhere = rev_of("del", "elsewhere");
  const std::string conf_db = rev_of("conf", "db text of conf"), theirs = rev_of("conf", "theirs");
  const std::vector<ReconcileItem> plan = {
      item::Conflict{"ff", ff_once, ff_first, ff_twice, "edited twice", kStored},
      item::Conflict{"conf", conf_db, theirs, theirs, "theirs", kStored, conf_db},
      item::Conflict{"del", del_here, elsewhere, elsewhere, "elsewhere", kStored, del_first},
  };
  EXPECT_EQ(ok(service_.apply_reconcile(plan, kNow + 1, 100, std::nullopt)),
            (ReconcileApplied{2, 0, 0, 1, 0, 0, 0, 2, {}}));
  EXPECT_EQ(column("SELECT body, base FROM documents WHERE id = 'ff'"), "edited twice|" + ff_first);
  EXPECT_EQ(column("SELECT device_id FROM revisions WHERE rev = '" + ff_twice + "'"), "DEV-1");
  EXPECT_EQ(column("SELECT body, base FROM documents WHERE id = 'conf'"), "theirs|" + conf_db);
  EXPECT_EQ(column("SELECT device_id FROM revisions WHERE rev = '" + theirs + "'"), "elsewhere");
  const auto open = must(ConflictRepo(db_).list_open());
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0], (Conflict{"del", del_first, elsewhere, kNow + 1, std::nullopt}));
  EXPECT_EQ(column("SELECT parent_rev FROM revisions WHERE rev = '" + elsewhere + "'"), del_first);
}

// Ten years of day files as the app writes them, over a database the app filled: entries saved and
// revised in the app, and entries first taken in from the files. Read again, with some entries
// edited in their files, nothing is a conflict: every row the app wrote holds the text of its rev.
TEST_F(ApplyReconcileTest, TenYearsOfTheAppsOwnFilesRaiseNoConflict) {
  constexpr int64_t kDay = 86'400'000;
  constexpr int64_t kFirst = 1420070400000;  // 2015-01-01T00:00:00Z
  constexpr int kDays = 3653;
  const char* bodies[] = {"Morning pages.  \nCoffee first. #coffee", "**Standup**\nUnblocked the build; all green.",
                          "Walked by the river \u00e9t\u00e9 \U0001F30A #walk #Outside", "a\r\nb\t\n\n\nc"};
  const auto id_of = [](int day, int n) { return "e-" + std::to_string(day) + "-" + std::to_string(n); };
  const auto created = [&](int day, int n) { return kFirst + day * kDay + 3'600'000 * (7 + 5 * n); };
  must(db_.exec("PRAGMA synchronous = OFF"));  // thousands of commits; what they write is what counts here
  // The app saved the first half of the days, and revised some of those entries.
  for (int day = 0; day < kDays / 2; ++day) {
    for (int n = 0; n < 1 + day % 3; ++n) {
      ok(service_.create(bodies[(day + n) % 4], id_of(day, n), created(day, n), day));
      if (day % 7 == 0) ok(service_.update(id_of(day, n), "revised in the app #" + std::to_string(day), kNow, day));
    }
  }
  const auto stored_body = [&](const std::string& id, int n) {
    const auto rows = rows_of(db_, "SELECT body FROM documents WHERE id = ?", {id});
    return rows.empty() ? std::string(bodies[n % 4]) : rows[0];
  };
  // What the app writes of a day: its entries as the database holds them, local times at +01:00.
  // `edited`: another program then added a line to each body and left the rest as it was.
  const auto day_file = [&](int day, bool edited) {
    markdown::SerializeDayFileInput input;
    input.date = epoch_ms_to_iso(kFirst + day * kDay)->substr(0, 10);
    input.generated_at = input.date + "T23:00:00+01:00";
    for (int n = 0; n < 1 + day % 3; ++n) {
      const std::string id = id_of(day, n);
      const std::string body = stored_body(id, n);
      const std::string at = *epoch_ms_to_iso(created(day, n) + 3'600'000);
      const std::string local = at.substr(0, at.size() - 1) + "+01:00";
      input.blocks.push_back({id, local, local, *markdown::compute_rev({id, local, body}), std::nullopt,
                              markdown::extract_hashtags(body), edited ? body + "\nAdded elsewhere." : body});
    }
    return markdown::serialize_day_file(input);
  };
  const auto read_folder = [&](bool edit_some) {
    ReconcileApplied sum;
    for (int day = 0; day < kDays; ++day) {
      const int64_t start = kFirst + day * kDay;
      const auto docs = ok(service_.list_day_docs(start, start + kDay, std::nullopt));
      const std::string text = day_file(day, edit_some && day % 5 == 0);
      const auto plan = markdown::reconcile_day(docs, markdown::parse_day_file(text));
      const ReconcileApplied applied = ok(service_.apply_reconcile(*plan, kNow, 1, std::nullopt));
      sum.ingested += applied.ingested;
      sum.created += applied.created;
      sum.conflicts += applied.conflicts;
      sum.in_sync += applied.in_sync;
    }
    return sum;
  };
  const ReconcileApplied first = read_folder(false);
  EXPECT_EQ(first.conflicts, 0u);
  EXPECT_EQ(first.ingested, 0u);
  EXPECT_GT(first.created, 0u);
  EXPECT_GT(first.in_sync, 0u);
  const ReconcileApplied second = read_folder(true);
  EXPECT_EQ(second.conflicts, 0u);
  EXPECT_EQ(second.created, 0u);
  EXPECT_GT(second.ingested, 1000u);
  EXPECT_TRUE(must(ConflictRepo(db_).list_open()).empty());
}

}  // namespace
}  // namespace ostrel::records::testing
