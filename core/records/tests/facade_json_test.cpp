// The JSON texts the records, conflicts and journals facades return, byte for byte, over every
// field of each shape: absent values as null or left out, escapes, text beyond ASCII and both
// ends of 64 bits (the store refuses text that is not UTF-8, so none reaches these writers). The
// expected texts are those of the hand-written writers these replaced; the host reads exactly these.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "records/facades.h"
#include "records/tests/workspace_fixture.h"

namespace ostrel::records {
namespace {

using testing::journal_table;
using testing::must;

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Every class of character the writer treats apart.
const std::string kOdd = "q\" b\\ t\t n\n r\r f\f b\b c\x01\x1f d\x7f \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 /";
const std::string kOddJson =
    R"(q\" b\\ t\t n\n r\r f\f b\b c\u0001\u001f d)" "\x7f \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 /";
const std::string kDevice = "DEV \xC3\xA9";

std::string why(const RecordsError& e) { return e.message(); }
std::string why(const DocumentsRepoError& e) { return e.message; }

// The value of a successful call; a failure throws, which fails the test with its reason.
template <class T, class E>
T ok(Result<T, E> r) {
  if (!r) throw std::runtime_error(why(r.error()));
  return std::move(r).value();
}
template <class E>
void ok(Result<void, E> r) {
  if (!r) throw std::runtime_error(why(r.error()));
}

class FacadeJson : public ::testing::Test {
 protected:
  store::testing::TempDir dir_;
  std::string path_ = dir_.file("workspace.wheel");
  store::NativeStore db_ = testing::open_workspace(path_);
};

TEST_F(FacadeJson, RecordsAreWrittenAsBefore) {
  auto records = ok(RecordsFacade::open(path_, kDevice, journal_table()));
  ok(records->create("plain", "a-1", 5, 1));
  ok(records->create("# T\xC3\xAFtle " + kOdd + "\n#work #Zwei", "a-2", 6, 2));
  // A row whose device and clock are not text and integer, times at both ends; another deleted,
  // at the top of the clock.
  must(db_.run("UPDATE documents SET created_at = ?, updated_at = ?, device_id = X'01', lamport = 'none' "
               "WHERE id = 'a-1'",
               {kMin, kMax}));
  must(db_.run("UPDATE documents SET deleted_at = -1, lamport = ? WHERE id = 'a-2'", {kMax}));

  const std::string a1 = R"({"id":"a-1","createdAt":-9223372036854775808,"updatedAt":9223372036854775807,)"
                         R"("deletedAt":null,"body":"plain","title":null,"tags":[]})";
  const std::string title = "T\xC3\xAFtle " + kOddJson.substr(0, kOddJson.find("\\n"));  // the first line's
  const std::string a2 = R"({"id":"a-2","createdAt":6,"updatedAt":6,"deletedAt":-1,"deviceId":")" + kDevice +
                         R"(","lamport":9223372036854775807,"body":"# T)" "\xC3\xAF" "tle " + kOddJson +
                         R"(\n#work #Zwei","title":")" + title + R"(","tags":["work","zwei"]})";
  EXPECT_EQ(ok(records->get("a-1")), a1);
  EXPECT_EQ(ok(records->get("a-2")), a2);
  EXPECT_EQ(ok(records->list(R"({"includeDeleted":true})")), "[" + a2 + "," + a1 + "]");
  EXPECT_EQ(ok(records->list(R"({"tag":"none"})")), "[]");
}

TEST_F(FacadeJson, ConflictsAndRevisionsAreWrittenAsBefore) {
  auto records = ok(RecordsFacade::open(path_, "DEV", journal_table()));
  ok(records->create("mine", "d-1", 1, 1));
  ok(records->create("mine", "d-2", 1, 2));
  auto conflicts = ok(ConflictFacade::open(path_));
  ok(conflicts->record("d-1", std::nullopt, "sha256:t1", kOdd, kMin, kMax));
  ok(conflicts->record("d-2", "sha256:b" + kOdd, "sha256:t2", "", 0, -1));
  ok(conflicts->mark_resolved("d-2", kMin));
  must(db_.run("DELETE FROM revisions WHERE origin = 'app'"));  // the entries' own, not under test here
  must(db_.run("UPDATE revisions SET device_id = ?, lamport = ?, origin = 'app' WHERE rev = 'sha256:t2'",
               {kOdd, kMin}));

  const std::string open1 =
      R"({"documentId":"d-1","baseRev":null,"theirsRev":"sha256:t1","detectedAt":9223372036854775807,)"
      R"("resolvedAt":null})";
  EXPECT_EQ(ok(conflicts->list_open()), "[" + open1 + "]");
  EXPECT_EQ(ok(conflicts->get("d-1")), open1);
  EXPECT_EQ(ok(conflicts->get("d-2")), R"({"documentId":"d-2","baseRev":"sha256:b)" + kOddJson +
                                           R"(","theirsRev":"sha256:t2","detectedAt":-1,)"
                                           R"("resolvedAt":-9223372036854775808})");
  EXPECT_EQ(ok(conflicts->get("d-3")), std::nullopt);
  EXPECT_EQ(ok(conflicts->list_revisions("d-1")),
            R"([{"rev":"sha256:t1","documentId":"d-1","parentRev":null,"body":")" + kOddJson +
                R"(","createdAt":-9223372036854775808,"recordedAt":9223372036854775807,"deviceId":"external",)"
                R"("lamport":0,"origin":"ingest"}])");
  EXPECT_EQ(ok(conflicts->list_revisions("d-2")),
            R"([{"rev":"sha256:t2","documentId":"d-2","parentRev":"sha256:b)" + kOddJson +
                R"(","body":"","createdAt":0,"recordedAt":-1,"deviceId":")" + kOddJson +
                R"(","lamport":-9223372036854775808,"origin":"app"}])");
  EXPECT_EQ(ok(conflicts->list_revisions("d-3")), "[]");
}

TEST_F(FacadeJson, JournalsAreWrittenAsBefore) {
  auto journals = ok(JournalsFacade::open(path_, kDevice));
  ok(journals->ensure_default());
  const std::string name = "  N " + kOdd + " \xF0\x9F\x93\x93 ";  // stored trimmed
  const std::string created = ok(journals->create(name, std::nullopt, "j-1", kMax, kMin));
  const std::string j1 = R"({"id":"j-1","name":"N )" + kOddJson + " \xF0\x9F\x93\x93" +
                         R"(","createdAt":9223372036854775807,"updatedAt":9223372036854775807,"deletedAt":null,)"
                         R"("deviceId":")" + kDevice + R"(","lamport":-9223372036854775808})";
  EXPECT_EQ(created, j1);
  EXPECT_EQ(ok(journals->get("j-1")), j1);
  EXPECT_EQ(ok(journals->list()), R"([{"id":"root-journal","name":"Journal","createdAt":0,"updatedAt":0,)"
                                   R"("deletedAt":null,"deviceId":"system","lamport":0},)" + j1 + "]");
}

}  // namespace
}  // namespace ostrel::records
