/*
 * Feeds JSON texts to the decoders of entries, conflicts, revisions and journals and compares the
 * values or the WireError that come back. One table of entry records, built from a common prefix,
 * serves two tests: the first decodes its rows alone, the second sets them beside a good record in
 * a list, so a row's error has to hold in both places. The remaining tests use literal texts for
 * ids, list handling, conflicts, revisions and origin labels, and shared cases for a shape with
 * one more field. The tests keep no state between them and can run in any order.
 */
#include "Nuvra/Model/entry_codec.h"

#include <gtest/gtest.h>

#include <limits>

#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/wire_json.h"
#include "platform/tests/qt_app.h"
#include "testing/ostrel_json_test_shapes.h"

namespace nuvra {
namespace {

using Kind = WireError::Kind;

// Every record built by record() carries this id, and the tests expect it back from the records
// that decode.
const std::string kUuid = "6f9619ff-8b86-d011-b42d-00cf4fc964ff";

// Puts the required id and both times in front of `fields`, which must not be empty or end in a
// comma, or the text stops being JSON. The two times differ, so taking updatedAt for createdAt
// would show. Both are too large for 32 bits.
std::string record(const std::string& fields) {
  return R"({"id":")" + kUuid + R"(","createdAt":1700000000123,"updatedAt":1700000000999,)" + fields + "}";
}

// A record with `count` extra keys, the fourth repeated at the end when asked.
std::string manyKeys(int count, bool repeat) {
  // With count 40 the keys run from k0 to k39; the repeat then adds k3 with another value, a long
  // way from its first use. A count below 4 would hold no k3 to repeat.
  std::string fields;
  for (int i = 0; i < count; ++i) fields += "\"k" + std::to_string(i) + "\":1,";
  if (repeat) fields += R"("k3":2,)";
  return record(fields + R"("body":"hi")");
}

// Without an error the record must decode to kUuid, 1700000000123 and "hi", so a new good row has
// to come from record() with that body.
struct RecordCase {
  std::string json;
  std::optional<WireError> error;
};

const std::vector<RecordCase>& recordCases() {
  // Null counts as absent: fine for title or tags, a missing key for body. Integers must be
  // written as integers and fit 64 bits: 1e3 is refused though it equals 1000, 9223372036854775808
  // is one too many, and -9223372036854775808 is the lowest that passes. Key names count only at
  // the top level, so a body inside extra is ignored, yet a key repeated inside extra still fails
  // the record. Rows are also pasted into a list, so a new one must give the same error between
  // brackets.
  static const std::vector<RecordCase> cases = {
      {record(R"("body":"hi")"), std::nullopt},
      {record(R"("body":"hi","title":null,"tags":null,"deviceId":null,"lamport":null,"deletedAt":null)"), std::nullopt},
      {record(R"("body":"hi","title":"t","tags":["a","b"],"deviceId":"D","lamport":7,"deletedAt":1,"extra":{"x":[1]})"),
       std::nullopt},
      {R"({"id":"x","createdAt":1,"body":"hi"})", WireError{Kind::missingKey, "updatedAt"}},
      {record(R"("title":"t")"), WireError{Kind::missingKey, "body"}},
      {record(R"("body":null)"), WireError{Kind::missingKey, "body"}},
      {record(R"("body":"hi","tags":[1,2])"), WireError{Kind::wrongType, "tags"}},
      {record(R"("body":"hi","tags":"a")"), WireError{Kind::wrongType, "tags"}},
      {record(R"("body":7)"), WireError{Kind::wrongType, "body"}},
      {record(R"("body":"hi","lamport":1.5)"), WireError{Kind::wrongType, "lamport"}},
      {record(R"("body":"hi","lamport":1e3)"), WireError{Kind::wrongType, "lamport"}},
      {record(R"("body":"hi","lamport":9223372036854775808)"), WireError{Kind::wrongType, "lamport"}},
      {record(R"("body":"hi","lamport":-9223372036854775808)"), std::nullopt},
      {record(R"("body":"hi","body":"again")"), WireError{Kind::duplicateKey, {}}},
      {record(R"("body":"hi","extra":{"k":1,"k":2})"), WireError{Kind::duplicateKey, {}}},
      {"[" + record(R"("body":"hi")") + "]", WireError{Kind::wrongShape, {}}},
      {record(R"("body":"hi")").substr(1), WireError{Kind::invalidJson, {}}},
      {record("\"body\":\"\xff\""), WireError{Kind::invalidJson, {}}},
      {"", WireError{Kind::invalidJson, {}}},
      {std::string(100000, '['), WireError{Kind::invalidJson, {}}},
      {record(R"("body":"hi","tags":[])"), std::nullopt},
      {record(R"("body":"hi","tags":[["a"]])"), WireError{Kind::wrongType, "tags"}},
      {record(R"("body":"hi","tags":[{"a":"b"}],"lamport":"x")"), WireError{Kind::wrongType, "lamport"}},  // the first in key order
      {record(R"("body":"hi","tags":["a",null])"), WireError{Kind::wrongType, "tags"}},
      {record(R"("extra":{"body":"no","tags":5},"more":[{"id":1}],"body":"hi")"), std::nullopt},
      {record(R"("body":{"text":"hi"})"), WireError{Kind::wrongType, "body"}},
      {R"({"id":"x","createdAt":true,"updatedAt":1,"body":"hi"})", WireError{Kind::wrongType, "createdAt"}},
      {"7", WireError{Kind::wrongShape, {}}},
      {manyKeys(40, false), std::nullopt},
      {manyKeys(40, true), WireError{Kind::duplicateKey, {}}},
  };
  return cases;
}

TEST(EntryCodec, DecodesTheEntryAndChecksEveryField) {
  for (const auto& c : recordCases()) {
    // Cut short because one row is 100000 brackets long.
    SCOPED_TRACE(c.json.substr(0, 200));
    const auto decoded = EntryCodec::decode(c.json);
    if (c.error) {
      // Stops the test here when a bad record decodes, since there would be no error to read
      // below.
      ASSERT_FALSE(decoded);
      EXPECT_EQ(decoded.error(), *c.error) << decoded.error().message().toStdString();
    } else {
      // The streamed text is evaluated only when the assertion fails, so error() is not called on
      // a good result.
      ASSERT_TRUE(decoded) << decoded.error().message().toStdString();
      EXPECT_EQ(decoded->id, QString::fromStdString(kUuid));
      EXPECT_EQ(decoded->createdAt, 1'700'000'000'123);
      EXPECT_EQ(decoded->body, "hi");
    }
  }
}

TEST(EntryCodec, IdsAreKeptAsTheRecordSpellsThem) {
  // Upper case, braces and a plain name must come back unchanged; turning ids into UUIDs and back
  // would alter or lose them. The time of -5, before 1970, is valid too.
  for (const char* id : {"6F9619FF-8B86-D011-B42D-00CF4FC964FF", "note-1", "{6f9619ff-8b86-d011-b42d-00cf4fc964ff}"}) {
    const std::string json = std::string(R"({"id":")") + id + R"(","createdAt":-5,"updatedAt":0,"body":"b"})";
    const auto decoded = EntryCodec::decode(json);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->id, QString::fromUtf8(id));
    EXPECT_EQ(decoded->createdAt, -5);
  }
}

TEST(EntryCodec, ListsKeepTheirOrderAndFailWhole) {
  const std::string a = R"({"id":"a","createdAt":2,"updatedAt":2,"body":"A"})";
  const std::string b = R"({"id":"b","createdAt":1,"updatedAt":1,"body":"B"})";
  const auto both = EntryCodec::decodeList("[" + a + "," + b + "]");
  ASSERT_TRUE(both);
  // The outer parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(*both, (QList<JournalEntry>{{"a", 2, "A"}, {"b", 1, "B"}}));
  // Valid JSON that is no array gives an empty list and no error, unlike decodeRevisions, which
  // answers wrongShape for an object.
  for (const std::string& notAnArray : {a, std::string("7"), std::string("null")}) {
    const auto none = EntryCodec::decodeList(notAnArray);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
  }
  // A second element without its required keys, an array left open, and a key repeated inside one
  // element: the good first element does not save the list.
  for (const std::string& bad : {"[" + a + R"(,{"id":"c"}])", "[" + a, std::string(R"([{"id":"a","id":"b"}])")}) {
    EXPECT_FALSE(EntryCodec::decodeList(bad)) << bad;
  }
}

// A list answers as decoding its elements one by one would: each record case placed before and
// after a good record.
TEST(EntryCodec, ListsDecodeTheirElementsAsSingleRecordsDo) {
  const std::string good = R"({"id":"g","createdAt":9,"updatedAt":9,"body":"good","tags":["t"]})";
  for (const auto& c : recordCases()) {
    // Both orders matter: an error must surface whether the good record has already been decoded
    // or is still to come.
    for (const std::string& list : {"[" + good + "," + c.json + "]", "[" + c.json + "," + good + "]"}) {
      SCOPED_TRACE(list.substr(0, 200));
      const auto decoded = EntryCodec::decodeList(list);
      if (c.error) {
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error(), *c.error) << decoded.error().message().toStdString();
      } else {
        ASSERT_TRUE(decoded) << decoded.error().message().toStdString();
        ASSERT_EQ(decoded->size(), 2);
        // Looked up by content, as the place of the good record changes between the two lists.
        EXPECT_TRUE(decoded->contains(JournalEntry{"g", 9, "good"}));
        EXPECT_TRUE(decoded->contains(JournalEntry{QString::fromStdString(kUuid), 1'700'000'000'123, "hi"}));
      }
    }
  }
  // A broken JSON text or a repeated key anywhere outranks an element that fails first.
  const std::string missingBody = R"({"id":"a","createdAt":1,"updatedAt":1})";
  // Going element by element would stop at the first one with missingKey for body; the repeated k
  // in the second must win.
  EXPECT_EQ(EntryCodec::decodeList("[" + missingBody + R"(,{"k":1,"k":2}])").error().kind, Kind::duplicateKey);
  EXPECT_EQ(EntryCodec::decodeList("[" + missingBody + ",").error().kind, Kind::invalidJson);
  // Arrays and objects nested in a top-level object are not taken for entries.
  EXPECT_EQ(EntryCodec::decodeList(R"({"a":[1,{"b":2}],"c":{"id":3}})")->size(), 0);
}

TEST(ConflictWire, DecodesOpenConflictsAndRevisions) {
  // baseRev and resolvedAt may be null or left out, with the same result. The times fall from 5 to
  // 3, and the order of the text is kept.
  const auto conflicts = decodeOpenConflicts(
      R"([{"documentId":"d1","baseRev":null,"theirsRev":"t1","detectedAt":5,"resolvedAt":null},
          {"documentId":"d2","theirsRev":"t2","detectedAt":4},
          {"documentId":"d3","baseRev":"b3","theirsRev":"t3","detectedAt":3}])");
  ASSERT_TRUE(conflicts);
  EXPECT_EQ(*conflicts, QList<OpenConflict>({{"d1", std::nullopt, "t1", 5, std::nullopt},
                                             {"d2", std::nullopt, "t2", 4, std::nullopt},
                                             {"d3", "b3", "t3", 3, std::nullopt}}));
  EXPECT_EQ(decodeOpenConflicts(R"([{"documentId":"d","detectedAt":1}])").error(), (WireError{Kind::missingKey, "theirsRev"}));

  const auto revisions = decodeRevisions(
      R"([{"rev":"r","documentId":"d","parentRev":null,"body":"b","createdAt":1,"recordedAt":2,"deviceId":"D","lamport":3,"origin":"ingest"}])");
  ASSERT_TRUE(revisions);
  EXPECT_EQ(*revisions, QList<Revision>({{"r", "d", std::nullopt, "b", 1, 2, "D", 3, "ingest"}}));
  // deviceId is required in a revision, while an entry record may leave it out or null.
  EXPECT_EQ(decodeRevisions(R"([{"rev":"r","documentId":"d","body":"b","createdAt":1,"recordedAt":2,"lamport":3,"origin":"app"}])")
                .error(),
            (WireError{Kind::missingKey, "deviceId"}));
  EXPECT_EQ(decodeRevisions("{}").error().kind, Kind::wrongShape);
  EXPECT_EQ(decodeRevisions("[]")->size(), 0);
}

// Every field of a conflict, a revision and a journal, each value unlike the others of its type:
// a reader that took one field for another would be caught here.
TEST(ConflictWire, EveryFieldIsReadInItsPlace) {
  // The two ends of the 64-bit range: passing through a double would round the upper one to
  // 9223372036854775808, which no longer fits.
  const auto conflicts = decodeOpenConflicts(R"([{"documentId":"d","baseRev":"b","theirsRev":"t",)"
                                             R"("detectedAt":-9223372036854775808,"resolvedAt":9223372036854775807}])");
  ASSERT_TRUE(conflicts);
  EXPECT_EQ(*conflicts, QList<OpenConflict>({{"d", "b", "t", std::numeric_limits<qint64>::min(),
                                              std::numeric_limits<qint64>::max()}}));
  // In the raw string the backslashes reach the JSON parser as its own escapes; in the expected
  // value below, the C++ compiler resolves them. Both must end as a quote, an é and a line break.
  const auto revisions = decodeRevisions(R"([{"rev":"r","documentId":"d","parentRev":"p","body":"b\"\u00e9\n",)"
                                         R"("createdAt":1,"recordedAt":2,"deviceId":"D","lamport":3,"origin":"o"}])");
  ASSERT_TRUE(revisions);
  EXPECT_EQ(*revisions, QList<Revision>({{"r", "d", "p", "b\"\u00e9\n", 1, 2, "D", 3, "o"}}));
  const auto journal = decodeJournal(R"({"id":"i","name":"N \u00e9","createdAt":1,"updatedAt":2,"deletedAt":3,)"
                                     R"("deviceId":"D","lamport":4})");
  ASSERT_TRUE(journal);
  EXPECT_EQ(*journal, (Journal{"i", "N \u00e9", 1, 2, 3, "D", 4}));
}

// A field added to a declared shape and to the struct is read in its place, with no other edit;
// the texts are those the core's writer test writes from the same values.
TEST(ConflictWire, AFieldAddedToTheShapeIsRead) {
  using ostrel::abi::json::testing::NotedConflict;
  // The receiving side of NotedConflict: the five values of an OpenConflict, and note.
  struct NotedConflictValue {
    QString documentId;
    std::optional<QString> baseRev;
    QString theirsRev;
    qint64 detectedAt = 0;
    std::optional<qint64> resolvedAt;
    std::optional<QString> note;
  };
  // Passes the length along, since a string_view need not end in a zero byte.
  const auto text = [](std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); };
  // Keeps an absent value apart from an empty text.
  const auto optionalText = [&](std::optional<std::string_view> s) {
    return s ? std::optional(text(*s)) : std::nullopt;
  };
  for (const auto& c : ostrel::abi::json::testing::kNotedConflicts) {
    SCOPED_TRACE(std::string(c.json));
    // decodeShaped is given parsed JSON, so only the fields are judged here, not the text.
    const auto read = decodeShaped<NotedConflict, NotedConflictValue>(nlohmann::json::parse(c.json));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->documentId, text(c.document_id));
    EXPECT_EQ(read->baseRev, optionalText(c.base_rev));
    EXPECT_EQ(read->theirsRev, text(c.theirs_rev));
    EXPECT_EQ(read->detectedAt, c.detected_at);
    EXPECT_EQ(read->resolvedAt, c.resolved_at);
    EXPECT_EQ(read->note, optionalText(c.note));
  }
  // An optional field may be absent, as baseRev is here, but one that is present must have the
  // right type.
  const auto mistyped = decodeShaped<NotedConflict, NotedConflictValue>(
      nlohmann::json::parse(R"({"documentId":"d","theirsRev":"t","detectedAt":5,"note":1})"));
  EXPECT_EQ(mistyped.error(), (WireError{Kind::wrongType, "note"}));
}

TEST(ConflictWire, OriginLabels) {
  // Three origins have a label of their own; others are shown as they stand. The match respects
  // case, so "App" stays "App" and does not become "You".
  const struct {
    const char* origin;
    const char* label;
  } cases[] = {{"app", "You"}, {"ingest", "On disk"}, {"conflict-resolution", "Resolved"}, {"App", "App"}, {"sync", "sync"}};
  for (const auto& c : cases) {
    Revision r;
    r.origin = c.origin;
    EXPECT_EQ(r.originLabel(), c.label);
  }
}

}  // namespace
}  // namespace nuvra
