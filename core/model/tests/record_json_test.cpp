/*
 * Pins down the exact JSON that record_json and records_json write, and what parse_record_query
 * accepts or refuses. Each test walks a table or a few values and compares whole strings, so a
 * change in key order, spacing, escaping or error wording fails here. The make and query helpers
 * only build the inputs and expected values.
 */
#include "model/record_json.h"

#include <gtest/gtest.h>

namespace ostrel::model {
namespace {

// The timestamps are fixed so that the expected strings can spell them out; the negative
// updated_at also covers a time before 1970.
Record make(std::string id, std::optional<int64_t> deleted, std::optional<std::string> device,
            std::optional<int64_t> lamport, std::string body, std::optional<std::string> title,
            std::vector<std::string> tags) {
  Record r;
  r.id = std::move(id);
  r.created_at = 1700000000000;
  r.updated_at = -5;
  r.deleted_at = deleted;
  r.device_id = std::move(device);
  r.lamport = lamport;
  r.body = std::move(body);
  r.title = std::move(title);
  r.tags = std::move(tags);
  return r;
}

// Absent values follow two rules: deletedAt and title are written as null, while deviceId and
// lamport are left out altogether. An empty device string and a lamport of 0 count as present, as
// a2 shows. In a4 the control bytes are escaped but other UTF-8 stays raw, and in a5 the invalid
// byte becomes U+FFFD.
TEST(RecordJson, KeyOrderAndNullRules) {
  struct Case {
    Record record;
    const char* json;
  } cases[] = {
      {make("a1", std::nullopt, "DEV", 7, "# T\n#x #y", "T", {"x", "y"}),
       R"({"id":"a1","createdAt":1700000000000,"updatedAt":-5,"deletedAt":null,"deviceId":"DEV",)"
       R"("lamport":7,"body":"# T\n#x #y","title":"T","tags":["x","y"]})"},
      {make("a2", 42, "", 0, "plain", std::nullopt, {}),
       R"({"id":"a2","createdAt":1700000000000,"updatedAt":-5,"deletedAt":42,"deviceId":"","lamport":0,)"
       R"("body":"plain","title":null,"tags":[]})"},
      {make("a3", std::nullopt, std::nullopt, std::nullopt, "b", std::nullopt, {}),
       R"({"id":"a3","createdAt":1700000000000,"updatedAt":-5,"deletedAt":null,"body":"b","title":null,"tags":[]})"},
      {make("a4", std::nullopt, std::nullopt, 3, "q\"b\\s\tE\xF0\x9F\x98\x80\x01\x1f\b\f\r", std::nullopt, {"\xC3\xA9t\xC3\xA9"}),
       R"({"id":"a4","createdAt":1700000000000,"updatedAt":-5,"deletedAt":null,"lamport":3,)"
       "\"body\":\"q\\\"b\\\\s\\tE\xF0\x9F\x98\x80\\u0001\\u001f\\b\\f\\r\",\"title\":null,\"tags\":[\"\xC3\xA9t\xC3\xA9\"]}"},
      {make("a5", std::nullopt, std::nullopt, std::nullopt, "bad \xFF byte", std::nullopt, {}),
       R"({"id":"a5","createdAt":1700000000000,"updatedAt":-5,"deletedAt":null,)"
       "\"body\":\"bad \xEF\xBF\xBD byte\",\"title\":null,\"tags\":[]}"},
  };
  for (const Case& c : cases) EXPECT_EQ(record_json(c.record), c.json) << c.record.id;
}

TEST(RecordJson, Lists) {
  EXPECT_EQ(records_json({}), "[]");
  const Record a = make("a", std::nullopt, std::nullopt, std::nullopt, "x", std::nullopt, {});
  const Record b = make("b", 1, "D", 2, "y", "Y", {"t"});
  EXPECT_EQ(records_json({a, b}), "[" + record_json(a) + "," + record_json(b) + "]");
}

// The arguments stand in the same order as the elements of the array form, so [false,"t","j"]
// reads as query(false, "t", "j").
RecordQuery query(bool deleted, std::optional<std::string> tag, std::optional<std::string> journal) {
  return RecordQuery{deleted, std::move(tag), std::move(journal)};
}

// A null, a missing key and a missing array element all leave the default. Unknown keys are
// skipped whatever they hold, and names are case-sensitive: "Tag":5 is ignored instead of failing
// as a number.
TEST(RecordQueryJson, ReadsObjectsAndArrays) {
  struct Case {
    const char* text;
    RecordQuery want;
  } cases[] = {
      {"{}", {}},
      {" \n{\"journalId\":\"j1\"}\t", query(false, std::nullopt, "j1")},
      {R"({"includeDeleted":true,"tag":"work","journalId":"root-journal"})", query(true, "work", "root-journal")},
      {R"({"tag":null,"includeDeleted":null,"journalId":null})", {}},
      {R"({"other":[1,{"a":{"b":2}},"x"],"Tag":5})", {}},
      {"[true]", query(true, std::nullopt, std::nullopt)},
      {R"([false,"t","j"])", query(false, "t", "j")},
      {"[null,null]", {}},
      {"[]", {}},
  };
  for (const Case& c : cases) {
    auto got = parse_record_query(c.text);
    ASSERT_TRUE(got.ok()) << c.text << ": " << got.error();
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

// The column is that of the last byte read when the error is found. A repeated key is reported at
// its closing quote, a map or sequence at its opening bracket. A number ends only at the byte
// after it, so [1] gives column 3, while a lone 5 gives column 1. Duplicates are refused even
// inside an ignored field.
TEST(RecordQueryJson, RefusesWithPositionedMessages) {
  struct Case {
    const char* text;
    const char* message;  // exact, or empty when only the position matters
  } cases[] = {
      {R"({"tag":"a","tag":"b"})", "duplicate field `tag` at line 1 column 16"},
      {"{\"x\":{\"b\":1,\n\"b\":2}}", "duplicate field `b` at line 2 column 3"},
      {R"({"includeDeleted":1})", "invalid type: an integer, expected a boolean at line 1 column 20"},
      {R"({"tag":true})", "invalid type: a boolean, expected a string at line 1 column 11"},
      {R"({"journalId":{}})", "invalid type: a map, expected a string at line 1 column 14"},
      {R"({"tag":["a"]})", "invalid type: a sequence, expected a string at line 1 column 8"},
      {"[null,null,null,null]", "invalid length 4, expected a sequence of at most 3 elements at line 1 column 20"},
      {"[1]", "invalid type: an integer, expected a boolean at line 1 column 3"},
      {"5", "invalid type: an integer, expected struct RecordQuery at line 1 column 1"},
      {"\"q\"", "invalid type: a string, expected struct RecordQuery at line 1 column 3"},
      {"{} x", ""},
      {"", ""},
      {"{\"tag\":\"\xFF\"}", ""},
      {"{\"tag\":\"a\"", ""},
  };
  for (const Case& c : cases) {
    auto got = parse_record_query(c.text);
    ASSERT_FALSE(got.ok()) << c.text;
    if (*c.message) {
      EXPECT_EQ(got.error(), c.message) << c.text;
    } else {
      // These messages put a comma after the line number, unlike the exact ones in the table.
      EXPECT_NE(got.error().find("line 1, column"), std::string::npos) << got.error();
    }
  }
}

}  // namespace
}  // namespace ostrel::model
