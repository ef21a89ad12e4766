// The records library through its host binding, against real workspace databases.
#include "OstrelBinding/ostrel_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "OstrelBinding/ostrel_store.h"
#include "exported_symbols.h"
#include "program_path.h"
#include "records_test_support.h"

namespace ostrel::binding::records {
namespace {

using namespace testing;

// The message of the core panic a call ends with.
std::string panicOf(const std::function<void()>& f) {
  // The outcome comes back as text, so a failed comparison prints what happened instead of a bare
  // false. Exceptions of other types pass through and fail the test on their own.
  try {
    f();
  } catch (const BindingInternalError& e) {
    if (e.kind() == BindingInternalError::Kind::corePanic) return e.what();
    return "another binding error";
  }
  return "no panic";
}

// ---- Records facade -----------------------------------------------------------------------

TEST_F(Workspace, RecordsFacadeWritesAndReadsEntriesAsRecordJson) {
  auto records = RecordsFacade::open(path, "dev-1", kJournalTable);
  // Title and tags are derived from the body: the heading gives "Title", and #Work is stored as
  // "work". The quotes in the body come back escaped.
  EXPECT_EQ(records->create("# Title\nhi #Work \"q\"", "e1", 1000, 7),
            R"({"id":"e1","createdAt":1000,"updatedAt":1000,"deletedAt":null,"deviceId":"dev-1","lamport":7,)"
            R"("body":"# Title\nhi #Work \"q\"","title":"Title","tags":["work"]})");
  EXPECT_EQ(records->createInJournal("plain", "e2", 2000, 8, "root-journal", std::nullopt),
            R"({"id":"e2","createdAt":2000,"updatedAt":2000,"deletedAt":null,"deviceId":"dev-1","lamport":8,)"
            R"("body":"plain","title":null,"tags":[]})");
  EXPECT_EQ(records->get("missing"), std::nullopt);

  // An update derives title and tags anew. The new text has no heading, so the title falls back to
  // null, and "work" gives way to "x". createdAt keeps its 1000.
  EXPECT_EQ(records->update("e1", "new #x", 3000, 9),
            R"({"id":"e1","createdAt":1000,"updatedAt":3000,"deletedAt":null,"deviceId":"dev-1","lamport":9,)"
            R"("body":"new #x","title":null,"tags":["x"]})");
  // Deletion is a mark on the row: get() still returns the entry with its body, and updatedAt
  // moves to the time of the deletion.
  records->softDelete("e2", 4000, 10);
  EXPECT_EQ(records->get("e2"),
            R"({"id":"e2","createdAt":2000,"updatedAt":4000,"deletedAt":4000,"deviceId":"dev-1","lamport":10,)"
            R"("body":"plain","title":null,"tags":[]})");
  // Updating a deleted entry keeps it deleted.
  EXPECT_NE(records->update("e2", "again", 4500, 11).find(R"("deletedAt":4000)"), std::string::npos);

  EXPECT_EQ(records->list("{}"), "[" + *records->get("e1") + "]");
  // Deleted entries are listed on request, and e2 stands before the older e1.
  EXPECT_EQ(records->list(R"({"includeDeleted":true})"), "[" + *records->get("e2") + "," + *records->get("e1") + "]");
  // The tag in a query is compared as sent. Stored tags are lower case, so "X" finds nothing where
  // "x" finds e1.
  EXPECT_EQ(records->list(R"({"tag":"X"})"), "[]");
  records->restore("e2", 5000, 12);
  // By now e2 is live again, but its text is "again" without a tag, so the filter still leaves e1
  // alone.
  EXPECT_EQ(records->list(R"({"tag":"x"})"), "[" + *records->get("e1") + "]");
  EXPECT_NE(records->get("e2")->find(R"("updatedAt":5000,"deletedAt":null)"), std::string::npos);
}

TEST_F(Workspace, RecordsFacadeScopesEntriesByJournal) {
  auto journals = JournalsFacade::open(path, "dev-1");
  // The journal has to exist before entries are filed under "j1".
  journals->create("Work", std::nullopt, "j1", 1, 1);
  auto records = RecordsFacade::open(path, "dev-1", kJournalTable);
  records->createInJournal("in work", "w1", 1000, 1, "j1", std::nullopt);
  records->createInJournal("in root", "r1", 2000, 2, std::nullopt, std::nullopt);
  // 90000000 ms lies past the first day, which ends at 86400000. The entry names no journal and is
  // counted under root-journal further down, just like r1 with its explicit nullopt.
  records->create("late", "r2", 90000000, 3);

  // Collecting the ids in a set leaves the order of the listing out of the comparison.
  auto ids = [](const std::vector<DbDoc>& docs) {
    std::set<std::string> out;
    for (const DbDoc& d : docs) out.insert(d.id);
    return out;
  };
  // Without a journal the listing covers all journals, so both entries of the first day appear.
  EXPECT_EQ(ids(records->listDayDocs(0, 86400000, std::nullopt)), (std::set<std::string>{"w1", "r1"}));
  EXPECT_EQ(ids(records->listDayDocs(0, 86400000, "root-journal")), (std::set<std::string>{"r1"}));
  const std::vector<DbDoc> work = records->listDayDocs(0, 86400000, "j1");
  // The entry is read before it is edited further down. Its rev is needed later as the expected
  // base, and the size check guards the indexing.
  ASSERT_EQ(work.size(), 1u);
  EXPECT_EQ(work[0].createdAt, "1970-01-01T00:00:01Z");
  EXPECT_TRUE(work[0].rev.has_value() && work[0].rev->rfind("sha256:", 0) == 0);
  EXPECT_EQ(records->countDayDocs(0, 86400000, "j1"), 1u);
  // The range now reaches to 100000000 and takes in r2 at 90000000, which gives two entries in the
  // root journal.
  EXPECT_EQ(records->countDayDocs(0, 100000000, "root-journal"), 2u);
  // Only an entry whose text replaced another names a base.
  records->update("w1", "in work, edited", 3000, 4);
  // The base is the revision w1 had when it was first listed, and rev is the one it has now, so
  // the row is listed again for the comparison. The edit at 3000 does not move w1 out of the day.
  const std::vector<RevisionBase> bases = records->listBases(0, 86400000, "j1");
  ASSERT_EQ(bases.size(), 1u);
  EXPECT_EQ(bases[0].id, "w1");
  EXPECT_EQ(bases[0].base, *work[0].rev);
  EXPECT_EQ(bases[0].rev, *records->listDayDocs(0, 86400000, "j1")[0].rev);
  // The entries in the root journal were written once and not edited, so they have no base to
  // report.
  EXPECT_TRUE(records->listBases(0, 86400000, "root-journal").empty());
  // An offset crosses to the row that keeps none yet, and comes back in its listing.
  EXPECT_EQ(records->keepOffsets({{"w1", 60}, {"nobody", 0}}), 1u);
  // The offset is in minutes: 60 turns 00:00:01Z into 01:00:01+01:00, the same instant. The
  // unknown id "nobody" is passed over without an error, which is why the count above is 1.
  EXPECT_EQ(records->listDayDocs(0, 86400000, "j1")[0].createdAt, "1970-01-01T01:00:01.000+01:00");

  EXPECT_EQ(records->list(R"({"journalId":"j1"})"), "[" + *records->get("w1") + "]");
  EXPECT_EQ(records->list(R"({"journalId":"root-journal"})"),
            "[" + *records->get("r2") + "," + *records->get("r1") + "]");
  EXPECT_EQ(journals->countEntries("j1"), 1u);
  EXPECT_EQ(journals->countEntries("root-journal"), 2u);
}

TEST_F(Workspace, RecordsFacadeAppliesAReconcilePlanAsAWhole) {
  auto records = RecordsFacade::open(path, "dev-1", kJournalTable);
  // An empty plan is valid and leaves all the counters at their defaults.
  EXPECT_EQ(records->applyReconcile({}, 1, 1, std::nullopt), ReconcileApplied{});
  // d1 is there for the plan to delete, and k1 for a create that meets an id already taken.
  records->create("old", "d1", 1000, 1);
  records->create("kept", "k1", 1000, 1);

  const std::vector<ReconcileItem> plan = {
      markdown::reconcile_item::Create{"n1", "new body", "1970-01-01T00:00:05Z"},
      markdown::reconcile_item::Create{std::nullopt, "no id", std::nullopt},
      markdown::reconcile_item::Delete{"d1"},
      markdown::reconcile_item::InSync{"x"},
      markdown::reconcile_item::FfDisk{"y"},
      markdown::reconcile_item::Create{"k1", "moved in", "1970-01-01T00:00:09Z"},
  };
  // The numbers hang together: three creates are split into 2 created and 1 skipped, and the 2
  // created plus 1 deleted use up 3 Lamport values. InSync and FfDisk are counted but use none,
  // and their ids x and y need no row. k1 existed before, so it is reported in keptCreatedAt.
  ReconcileApplied expected;
  expected.created = 2;
  expected.skipped = 1;
  expected.deleted = 1;
  expected.inSync = 1;
  expected.ffDisk = 1;
  expected.lamportsConsumed = 3;
  expected.keptCreatedAt = {"k1"};
  // The arguments 7000 and 50 are the time of the call and the first Lamport value to hand out;
  // n1, first in the plan, gets 50.
  EXPECT_EQ(records->applyReconcile(plan, 7000, 50, std::nullopt), expected);
  // createdAt comes from the plan, 5 seconds giving 5000, while updatedAt is the time of the call.
  // The Z in the plan's time is kept as createdOffset 0.
  EXPECT_EQ(records->get("n1"),
            R"({"id":"n1","createdAt":5000,"updatedAt":7000,"deletedAt":null,"deviceId":"dev-1","lamport":50,)"
            R"("body":"new body","title":null,"tags":[],"createdOffset":0})");
  EXPECT_NE(records->get("d1")->find(R"("deletedAt":7000)"), std::string::npos);
}

TEST_F(Workspace, RecordsFacadeErrorsArriveTypedWithTheirTexts) {
  auto records = RecordsFacade::open(path, "dev-1", kJournalTable);
  // A second facade on the same file with a limit of 3, so the four characters of "four" are one
  // too many.
  RecordTable small = kJournalTable;
  small.maxBodyChars = 3;
  auto tight = RecordsFacade::open(path, "dev-1", small);
  // Both names are invalid, and the expected error names tagsFkCol, which pins down which of the
  // two is reported.
  RecordTable bad = kJournalTable;
  bad.tagsFkCol = "bad-name";
  bad.ftsTable = "also bad";
  // A file without the tables of a workspace. It can be opened; the create is what fails.
  const std::string fresh = dir.file("empty.wheel");

  struct Case {
    const char* name;
    std::function<void()> call;
    RecordsError expected;
  };
  // Where a call has two faults, the expected error fixes which one is reported: blank text comes
  // before the unknown id. Column 16 in the duplicate key error is the closing quote of the second
  // "tag": the first pair with its comma fills columns 2 to 11, and the repeated key runs from 12
  // to 16.
  const Case cases[] = {
      {"blank body, unknown id", [&] { records->update("nope", " \n\t", 1, 1); }, RecordsError::bodyEmpty()},
      {"unknown id", [&] { records->update("nope", "text", 1, 1); }, RecordsError::notFound("nope")},
      {"delete unknown", [&] { records->softDelete("nope", 1, 1); }, RecordsError::notFound("nope")},
      {"resolve unknown", [&] { records->resolveConflict("nope", std::nullopt, 1, 1); },
       RecordsError::notFound("nope")},
      {"too large", [&] { tight->create("four", "t1", 1, 1); }, RecordsError::tooLarge(4, 3)},
      {"bad table name", [&] { RecordsFacade::open(path, "d", bad); }, RecordsError::invalidIdentifier("bad-name")},
      {"repeated query key", [&] { records->list(R"({"tag":"a","tag":"b"})"); },
       RecordsError::invalidJson("duplicate field `tag` at line 1 column 16")},
      {"no schema", [&] { RecordsFacade::open(fresh, "d", kJournalTable)->create("x", "e", 1, 1); },
       RecordsError::store("Storage backend error: no such table: documents")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<RecordsError> e = thrown<RecordsError>(c.call);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(*e, c.expected);
  }
  // The directories do not exist, and SQLite creates a missing file but no missing directories, so
  // this error comes from opening itself.
  const std::optional<RecordsError> unopenable =
      thrown<RecordsError>([&] { RecordsFacade::open(dir.file("no/such/dir/x.wheel"), "d", kJournalTable); });
  ASSERT_TRUE(unopenable.has_value());
  // The message is checked by its beginning, leaving open what follows.
  EXPECT_EQ(unopenable->message.rfind("Storage backend error: unable to open database file", 0), 0u)
      << unopenable->message;

  // Descriptions follow one pattern: the type, the case, then the fields in parentheses with
  // quotes in strings escaped. A case without fields has no parentheses, and what() gives the same
  // form of text.
  EXPECT_EQ(RecordsError::tooLarge(5, 3).errorDescription(), "OstrelBinding.RecordsError.TooLarge(size: 5, limit: 3)");
  EXPECT_EQ(RecordsError::notFound("a\"b").errorDescription(), R"(OstrelBinding.RecordsError.NotFound(id: "a\"b"))");
  EXPECT_STREQ(RecordsError::bodyEmpty().what(), "OstrelBinding.RecordsError.BodyEmpty");
  // An empty JSON array is accepted as a query here and filters nothing. With no entry written,
  // the result is an empty list.
  EXPECT_EQ(records->list("[]"), "[]");  // nothing was written by the failures
}

TEST_F(Workspace, ArgumentsThatDoNotConvertAreCorePanicsNamingTheArgument) {
  auto records = RecordsFacade::open(path, "dev-1", kJournalTable);
  // The byte 0xFF cannot occur in UTF-8, so the string fails to convert and the operation behind
  // the call does not run.
  const std::string bad = "ok\xFF";
  EXPECT_EQ(panicOf([&] { records->create("fine", bad, 1, 1); }).rfind("Failed to convert arg 'id':\n", 0), 0u);
  // The message names the argument as the core spells it, journal_id. The other arguments are
  // valid, so the name shows which one was refused.
  EXPECT_EQ(panicOf([&] {
              records->createInJournal("fine", "i", 1, 1, bad, std::nullopt);
            }).rfind("Failed to convert arg 'journal_id':\n", 0),
            0u);
  auto journals = JournalsFacade::open(path, "dev-1");
  EXPECT_EQ(panicOf([&] { journals->get(bad); }).rfind("Failed to convert arg 'id':\n", 0), 0u);
  // The facade still works.
  EXPECT_EQ(records->get("i"), std::nullopt);
}

// What a host that lowered its arguments badly gets back: the call status of a raw call.
struct RawCall {
  // Code 0 and an empty buffer are the state before a call; the callee fills in both when it
  // fails.
  CoreCallStatus status{0, {0, 0, nullptr}};
  // The panic message, with its buffer released.
  std::string message() {
    // The bytes are copied before the buffer goes back to the library that allocated it. Call this
    // once per failed call: status still points to the buffer after it has been freed.
    std::string text(reinterpret_cast<const char*>(status.errorBuf.data), status.errorBuf.len);
    // Freeing reports through a status of its own, so the code of the call under test stays as it
    // was.
    CoreCallStatus s{0, {0, 0, nullptr}};
    ostrel_records_buffer_free(status.errorBuf, &s);
    return text;
  }
};

// Builds an argument buffer in the library's own memory from host bytes. The tests pass the result
// straight into a call and do not free it afterwards. The status of the allocation is not checked
// here.
CoreBuffer bufferOf(const std::vector<uint8_t>& bytes) {
  CoreCallStatus s{0, {0, 0, nullptr}};
  return ostrel_records_buffer_from_bytes(CoreBytes{static_cast<int32_t>(bytes.size()), bytes.data()}, &s);
}

TEST_F(Workspace, MalformedCompoundArgumentsFailTheWholeCallByName) {
  auto records = RecordsFacade::open(path, "dev-1", kJournalTable);
  // The valid delete in the plan below is aimed at this entry, so it shows whether a part of the
  // plan went through.
  records->create("kept", "e1", 1, 1);

  // One plan item with the case index 8, after a valid delete: nothing of the plan is applied.
  RawCall plan;
  const std::vector<uint8_t> items = {0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0, 2, 'e', '1', 0, 0, 0, 8};
  // The raw call gets a clone of the handle, so the facade keeps its own reference and can still
  // be used for the check at the end.
  ostrel_records_fn_method_recordsfacade_apply_reconcile(records->cloneHandle(), bufferOf(items), 5, 5, bufferOf({0}),
                                                         &plan.status);
  // Code 2 marks a core panic, as opposed to an error of the facade's own type. The message has
  // the same form as the ones the facade methods raise for a single argument.
  EXPECT_EQ(plan.status.code, 2);
  EXPECT_EQ(plan.message(), "Failed to convert arg 'plan':\nInvalid ReconcileItem enum value: 8");
  // Compound arguments are converted in full before the work starts, so e1 is not deleted although
  // its item came first and was valid.
  EXPECT_EQ(records->get("e1")->find("\"deletedAt\":null") != std::string::npos, true);

  // A table set with a byte left over.
  RawCall open;
  const std::vector<uint8_t> table = {0, 0, 0, 1, 't', 0, 0, 0, 1, 'g', 0, 0, 0, 1, 'c', 0, 0, 0, 9, 0, 0, 0, 0, 0xFF};
  const std::string p = path;
  // The path is a real workspace, which leaves the table argument as the reason for the failure.
  const uint64_t handle = ostrel_records_fn_constructor_recordsfacade_open(
      bufferOf(std::vector<uint8_t>(p.begin(), p.end())), bufferOf({'d'}), bufferOf(table), &open.status);
  // A failed constructor returns handle 0, so there is nothing to free.
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(open.status.code, 2);
  EXPECT_EQ(open.message(), "Failed to convert arg 'table':\njunk data left in buffer after lifting (count: 1)");
}

// ---- Conflicts facade ---------------------------------------------------------------------

TEST_F(Workspace, ConflictFacadeRecordsListsAndResolvesConflicts) {
  auto records = RecordsFacade::open(path, "dev-1", kJournalTable);
  // Conflicts refer to entry rows through foreign keys, so both entries must be there before a
  // conflict is recorded for them.
  records->create("mine", "e1", 1000, 1);
  records->create("mine too", "e2", 1000, 2);
  auto conflicts = ConflictFacade::open(path);
  // With no conflicts the list is an empty array, while lookups of a single conflict or revision
  // give nullopt instead of an error.
  EXPECT_EQ(conflicts->listOpen(), "[]");
  EXPECT_EQ(conflicts->get("e1"), std::nullopt);
  EXPECT_EQ(conflicts->revisionBody("sha256:none"), std::nullopt);

  // The two times are kept apart: 500 is when the other text was created, 9000 when the conflict
  // was noticed. The first becomes the revision's createdAt, the second its recordedAt and the
  // conflict's detectedAt.
  conflicts->record("e1", std::nullopt, "sha256:t1", "theirs", 500, 9000);
  conflicts->record("e2", "sha256:base", "sha256:t2", "theirs 2", 600, 9000);
  EXPECT_EQ(
      conflicts->listOpen(),
      R"([{"documentId":"e2","baseRev":"sha256:base","theirsRev":"sha256:t2","detectedAt":9000,"resolvedAt":null},)"
      R"({"documentId":"e1","baseRev":null,"theirsRev":"sha256:t1","detectedAt":9000,"resolvedAt":null}])");
  EXPECT_EQ(conflicts->revisionBody("sha256:t1"), "theirs");
  // The history holds both sides. The text from outside comes first, with device "external",
  // Lamport 0 and origin "ingest"; the revision written when the entry was created follows with
  // origin "app".
  const std::string revisions = conflicts->listRevisions("e1");
  EXPECT_EQ(
      revisions.rfind(R"([{"rev":"sha256:t1","documentId":"e1","parentRev":null,"body":"theirs",)"
                      R"("createdAt":500,"recordedAt":9000,"deviceId":"external","lamport":0,"origin":"ingest"},)",
                      0),
      0u)
      << revisions;
  EXPECT_NE(revisions.find(R"("origin":"app"})"), std::string::npos);

  // The last call wins even with an earlier time, so resolvedAt ends up at 9400 and not 9500.
  // Marking a document without a conflict does nothing and raises no error.
  conflicts->markResolved("e1", 9500);
  conflicts->markResolved("e1", 9400);
  conflicts->markResolved("no-conflict", 1);
  EXPECT_EQ(conflicts->get("e1"),
            R"({"documentId":"e1","baseRev":null,"theirsRev":"sha256:t1","detectedAt":9000,"resolvedAt":9400})");
  EXPECT_EQ(conflicts->listOpen().find("\"e1\""), std::string::npos);

  // Resolving through the records facade stores the text given, or keeps the entry's without one.
  EXPECT_NE(records->resolveConflict("e2", "theirs 2", 9600, 12).find(R"("body":"theirs 2")"), std::string::npos);
  // Without a text the entry keeps "theirs 2" from the call before. Resolving a second time is
  // allowed and moves resolvedAt from 9600 to 9700.
  EXPECT_NE(records->resolveConflict("e2", std::nullopt, 9700, 13).find(R"("body":"theirs 2")"), std::string::npos);
  EXPECT_EQ(conflicts->listOpen(), "[]");
  EXPECT_NE(conflicts->get("e2")->find(R"("resolvedAt":9700)"), std::string::npos);

  // Recording again reopens it; an existing revision is kept as it was.
  conflicts->record("e1", std::nullopt, "sha256:t1", "other text", 1, 9900);
  // The document still has one conflict row: detectedAt moves to 9900 and resolvedAt is cleared.
  EXPECT_EQ(conflicts->get("e1"),
            R"({"documentId":"e1","baseRev":null,"theirsRev":"sha256:t1","detectedAt":9900,"resolvedAt":null})");
  // Revisions are stored once per rev, so the "other text" sent with a known rev is dropped.
  EXPECT_EQ(conflicts->revisionBody("sha256:t1"), "theirs");

  // A document without an entry row breaks the foreign keys; neither row remains.
  const std::optional<RecordsError> e =
      thrown<RecordsError>([&] { conflicts->record("ghost", std::nullopt, "sha256:g", "x", 1, 1); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->kind, RecordsError::Kind::Store);
  // record() writes a revision and a conflict together. The failing key takes back both, so a
  // revision cannot be left behind without its conflict.
  EXPECT_EQ(conflicts->revisionBody("sha256:g"), std::nullopt);
  EXPECT_EQ(conflicts->get("ghost"), std::nullopt);
}

// ---- Journals facade ----------------------------------------------------------------------

TEST_F(Workspace, JournalsFacadeKeepsJournalsAndTheirReservedNodes) {
  auto journals = JournalsFacade::open(path, "dev-1");
  // Opening the facade does not create the default journal; the list stays empty until
  // ensureDefault(). The reserved mounts are known even before that.
  EXPECT_EQ(journals->list(), "[]");
  EXPECT_EQ(journals->reservedMounts(),
            R"([{"id":"root-journal","title":"Journal","owner":{"app":"nuvra","label":"Nuvra"}},)"
            R"({"id":"root-drafts","title":"Drafts","owner":{"app":"drafts","label":"Drafts"}}])");
  // The second call must change nothing: the list further down holds the default journal once.
  journals->ensureDefault();
  journals->ensureDefault();
  // The default journal's folder, as the documents tree holds it.
  DocumentsFacade::open(path, "dev-1")->create(std::nullopt, "folder", "", "root-journal", 1, 1);
  // The default journal reports time 0 and device "system", not the time 1 and "dev-1" of the
  // folder created just above.
  const std::string root =
      R"({"id":"root-journal","name":"Journal","createdAt":0,"updatedAt":0,"deletedAt":null,"deviceId":"system","lamport":0})";
  EXPECT_EQ(journals->list(), "[" + root + "]");

  const std::string work =
      R"({"id":"j1","name":"Work","createdAt":100,"updatedAt":100,"deletedAt":null,"deviceId":"dev-1","lamport":3})";
  // The name is trimmed before it is stored, so "  Work \n" becomes "Work".
  EXPECT_EQ(journals->create("  Work \n", std::nullopt, "j1", 100, 3), work);
  EXPECT_EQ(journals->get("j1"), work);
  EXPECT_EQ(journals->get("nope"), std::nullopt);
  EXPECT_EQ(journals->list(), "[" + root + "," + work + "]");
  // A journal owns its node under its own name. An id starting with "jrnl:" has an owner even
  // though no such journal was created, labelled with the app's name. An ordinary page id has
  // none.
  EXPECT_EQ(journals->reservedNodeOwner("j1"), R"({"app":"nuvra","label":"Work"})");
  EXPECT_EQ(journals->reservedNodeOwner("jrnl:zzz"), R"({"app":"nuvra","label":"Nuvra"})");
  EXPECT_EQ(journals->reservedNodeOwner("page-1"), std::nullopt);

  const std::string renamed = journals->rename("j1", "Office", 200, 4);
  EXPECT_EQ(renamed.rfind(R"({"id":"j1",)", 0), 0u);
  // rename() returns the row as stored, so a caller need not read it again.
  EXPECT_EQ(*journals->get("j1"), renamed);

  auto records = RecordsFacade::open(path, "dev-1", kJournalTable);
  records->createInJournal("a", "a", 1, 1, "j1", std::nullopt);
  records->createInJournal("b", "b", 1, 1, "j1", std::nullopt);
  // One live and one deleted entry make the two counts below differ.
  records->softDelete("b", 2, 2);
  EXPECT_EQ(journals->countEntries("j1"), 1u);
  // The result counts both entries of the journal, including the deleted one, while countEntries()
  // above leaves that one out. Afterwards the root journal counts 1: the live entry has moved
  // there.
  EXPECT_EQ(journals->softDelete("j1", 300, 5), 2u);
  EXPECT_EQ(journals->get("j1"), std::nullopt);
  EXPECT_EQ(journals->countEntries("root-journal"), 1u);

  struct Case {
    const char* name;
    std::function<void()> call;
    std::string message;
  };
  // The "delete twice" case relies on j1 having been deleted above. The texts are what
  // DocumentsRepoError::store() is given; the comparison builds the full error from them.
  const Case cases[] = {
      {"blank name", [&] { journals->create(" \t", std::nullopt, "j2", 1, 1); },
       "Invalid input: journal name must be non-empty"},
      {"rename root", [&] { journals->rename("root-journal", "X", 1, 1); },
       "Cannot rename reserved root root-journal."},
      {"delete root", [&] { journals->softDelete("root-journal", 1, 1); }, "Cannot delete reserved root root-journal."},
      {"delete twice", [&] { journals->softDelete("j1", 1, 1); }, "Document j1 not found."},
      {"rename a page", [&] { journals->rename("missing", "X", 1, 1); }, "Document missing not found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DocumentsRepoError> e = thrown<DocumentsRepoError>(c.call);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(*e, DocumentsRepoError::store(c.message));
  }
}

TEST_F(Workspace, JournalsFacadeRefusesAFileWithANewerSchema) {
  // The journals check the version in nuvra_meta, while the items facade reads its own from
  // brackwheel_meta.
  store::SqliteDb::open(path)->allJson("UPDATE nuvra_meta SET value = '99' WHERE key = 'schema_version'", "[]");
  const std::optional<DocumentsRepoError> e = thrown<DocumentsRepoError>([&] { JournalsFacade::open(path, "d"); });
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->kind, DocumentsRepoError::Kind::Store);
  // Just this part of the text is compared, so the test survives a change of the current schema
  // version.
  EXPECT_NE(e->message.find("newer than this app"), std::string::npos) << e->message;
}

// ---- Handles, threads, the interface ------------------------------------------------------

TEST_F(Workspace, TwoThreadsWithTheirOwnFacadesWriteTheSameFile) {
  constexpr int kPerThread = 1000;
  // Sized before the threads start, with one slot for each, so the writers do not touch the same
  // element and need no lock.
  std::vector<std::string> failures(2);
  // Each thread opens its own facade on the shared file. The thread number in front of the ids
  // keeps them apart, "0-5" from "1-5", while times and Lamport values repeat between the two. The
  // exception is caught inside because one that leaves a std::thread function ends the whole
  // program.
  auto writer = [&](int t) {
    try {
      auto records = RecordsFacade::open(path, "dev-" + std::to_string(t), kJournalTable);
      for (int i = 0; i < kPerThread; ++i)
        records->createInJournal("entry #t" + std::to_string(t), std::to_string(t) + "-" + std::to_string(i), 1000 + i,
                                 i, std::nullopt, std::nullopt);
    } catch (const std::exception& e) {
      failures[t] = e.what();
    }
  };
  std::thread a(writer, 0), b(writer, 1);
  // Both joins must come before failures and the file are read.
  a.join();
  b.join();
  EXPECT_EQ(failures, (std::vector<std::string>{"", ""}));
  auto records = RecordsFacade::open(path, "dev-2", kJournalTable);
  const std::string all = records->list("{}");
  std::size_t count = 0;
  // Counts entries by their "id" key. The leading quote is part of the search text, so "deviceId"
  // does not match.
  for (std::size_t at = all.find("\"id\":"); at != std::string::npos; at = all.find("\"id\":", at + 1)) ++count;
  EXPECT_EQ(count, 2u * kPerThread);
}

TEST_F(Workspace, HandlesCloneAndFreeInAnyOrder) {
  // Each order releases the same three references: the opened object's, a clone adopted by a
  // second host object, and a clone freed directly.
  const int orders[][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& order : orders) {
    std::shared_ptr<RecordsFacade> first = RecordsFacade::open(path, "dev-1", kJournalTable);
    auto second = std::make_shared<RecordsFacade>(first->cloneHandle());
    // A bare number that no host object owns, so step 2 has to free it by hand.
    uint64_t loose = second->cloneHandle();
    // A clone has the same value as its source. It stands for one more reference to the same core
    // object, and each reference must be released once.
    EXPECT_EQ(loose, first->handle());
    for (int step : order) {
      // Dropping the shared_ptr destroys the host object and with it the reference it held.
      if (step == 0) first.reset();
      if (step == 1) second.reset();
      if (step == 2) {
        CoreCallStatus status{0, {0, 0, nullptr}};
        ostrel_records_fn_free_recordsfacade(loose, &status);
        EXPECT_EQ(status.code, 0);
        loose = 0;
      }
      // Whatever is still held keeps working.
      if (first) {
        // The lookup goes through the core after each step, so a release that took down the shared
        // object too early would show here.
        EXPECT_EQ(first->get("x"), std::nullopt);
      }
      if (second) {
        EXPECT_EQ(second->get("x"), std::nullopt);
      }
    }
  }
  // A facade built without a handle must be stopped by the binding, before a call reaches the
  // core. ADD_FAILURE covers the path where get() returns normally.
  RecordsFacade stale{RecordsFacade::NoHandle{}};
  try {
    stale.get("x");
    ADD_FAILURE() << "a facade without a handle made a call";
  } catch (const BindingInternalError& e) {
    EXPECT_EQ(e.kind(), BindingInternalError::Kind::unexpectedStaleHandle);
  }
}

TEST(RecordsBinding, LibraryExportsExactlyItsDeclaredEntryPoints) {
  // These three belong to the library as a whole and are not in the check table, so they are
  // listed by hand.
  std::set<std::string> expected = {"ostrel_records_buffer_free", "ostrel_records_buffer_from_bytes",
                                    "ostrel_records_contract_version"};
  std::set<std::string> classes;
  int functions = 0, methods = 0, constructors = 0;
  // The expected names are built from the table that the interface check uses, so the table and
  // the exported symbols are held against each other.
  for (const abi::CheckEntry& e : abi::records::check_order) {
    // A free function has an empty class and so no underscore in front: "name" as against
    // "class_name".
    const std::string name = std::string(e.cls) + (e.cls.empty() ? "" : "_") + std::string(e.name);
    const char* kind = e.kind == abi::EntryKind::Function ? "func_"
                       : e.kind == abi::EntryKind::Method ? "method_"
                                                          : "constructor_";
    (e.kind == abi::EntryKind::Function ? functions : e.kind == abi::EntryKind::Method ? methods : constructors)++;
    // Each entry point has two symbols, the function and its checksum.
    expected.insert("ostrel_records_fn_" + std::string(kind) + name);
    expected.insert("ostrel_records_checksum_" + std::string(kind) + name);
    if (!e.cls.empty()) classes.insert(std::string(e.cls));
  }
  // Each class brings two more symbols, for cloning and freeing its handles, which have no entry
  // in the table.
  for (const std::string& c : classes) {
    expected.insert("ostrel_records_fn_clone_" + c);
    expected.insert("ostrel_records_fn_free_" + c);
  }
  EXPECT_EQ(classes, (std::set<std::string>{"conflictfacade", "documentsfacade", "itemsfacade", "journalsfacade",
                                            "recordsfacade", "searchfacade"}));
  // Fixed counts catch an entry that vanishes from the table and the library together. 91 entries
  // with two symbols each, 6 classes with two each and the 3 from the start make 197 names, as
  // long as none repeat. A new entry point means updating them.
  EXPECT_EQ(functions, 25);
  EXPECT_EQ(methods, 60);
  EXPECT_EQ(constructors, 6);
  // The sets must be equal, so a symbol exported by accident fails the test just like a missing
  // one.
  EXPECT_EQ(exportedSymbols(besideProgram(OSTREL_RECORDS_LIBRARY)), expected);
}

TEST(RecordsBinding, InterfaceCheckPassesWithTheMarkdownBindings) {
  // Has to run first: the lines below look at the results of the initialization. A result of 0
  // means the check passed.
  ensureRecordsInitialized();
  EXPECT_EQ(initializationResult(bindingOf<abi::records::Library>()), 0);
  // The addresses are compared, so the records binding must point to the very same markdown
  // binding that is checked on the next line, not to a copy.
  EXPECT_EQ(bindingOf<abi::records::Library>().prerequisite, &bindingOf<abi::markdown::Library>());
  EXPECT_EQ(initializationResult(bindingOf<abi::markdown::Library>()), 0);
}

}  // namespace
}  // namespace ostrel::binding::records
