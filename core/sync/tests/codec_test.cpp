/*
 * Pins down the JSON contract of records and envelopes: which texts are accepted, the exact bytes
 * written back, and which part of the message a refusal must contain. Most tests walk a table of
 * cases and print the offending input on failure. Refusals are matched by a fragment of the
 * message, so the rest of the wording may change freely. The last test goes through the JSON merge
 * functions to check the order in which their arguments are read.
 */
#include "sync/codec.h"

#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "sync/json_text.h"
#include "sync/merge_json.h"

namespace ostrel::sync {
namespace {

// Returns a placeholder instead of failing when the error is another alternative, so that the
// caller's search for a fragment fails and prints it.
std::string invalid_json_message(const MergeError& e) {
  const auto* invalid = std::get_if<InvalidJson>(&e);
  return invalid ? invalid->message : "<not InvalidJson>";
}

TEST(RecordJson, WritesKeysInFixedOrderAndCanonicalTextSorted) {
  struct Case {
    const char* input;
    const char* written;
    const char* canonical;
  };
  // The cases cover, in order: input keys in another order, explicit nulls that are read as
  // absent, the two ends of the signed 64-bit range, and a repeated extra key. In the second,
  // deletedAt is still written as null while deviceId and lamport disappear.
  const Case cases[] = {
      {R"({"note":"x","lamport":3,"deviceId":"D","updatedAt":2,"createdAt":1,"id":"r1"})",
       R"({"id":"r1","createdAt":1,"updatedAt":2,"deletedAt":null,"deviceId":"D","lamport":3,"note":"x"})",
       R"({"createdAt":1,"deletedAt":null,"deviceId":"D","id":"r1","lamport":3,"note":"x","updatedAt":2})"},
      {R"({"id":"r1","createdAt":1,"updatedAt":2,"deletedAt":null,"deviceId":null,"lamport":null,"note":"x"})",
       R"({"id":"r1","createdAt":1,"updatedAt":2,"deletedAt":null,"note":"x"})",
       R"({"createdAt":1,"deletedAt":null,"id":"r1","note":"x","updatedAt":2})"},
      // Upper-case keys sort before lower-case ones; nested objects are sorted too.
      {R"({ "id" : "r", "createdAt" : -9223372036854775808, "updatedAt" : 9223372036854775807,
           "deletedAt" : 4, "z" : {"y":1,"b":[{"d":1,"c":2}]}, "Zed" : true, "a" : null })",
       R"({"id":"r","createdAt":-9223372036854775808,"updatedAt":9223372036854775807,"deletedAt":4,"Zed":true,"a":null,"z":{"b":[{"c":2,"d":1}],"y":1}})",
       R"({"Zed":true,"a":null,"createdAt":-9223372036854775808,"deletedAt":4,"id":"r","updatedAt":9223372036854775807,"z":{"b":[{"c":2,"d":1}],"y":1}})"},
      // A key other than the named six given twice: the later value wins.
      {R"({"id":"r","createdAt":1,"updatedAt":2,"n":1,"n":{"k":2}})",
       R"({"id":"r","createdAt":1,"updatedAt":2,"deletedAt":null,"n":{"k":2}})",
       R"({"createdAt":1,"deletedAt":null,"id":"r","n":{"k":2},"updatedAt":2})"},
  };
  for (const Case& c : cases) {
    auto r = record_from_json(c.input);
    // The streamed part is evaluated only when the assertion fails, so r.error() is not called on
    // a successful result.
    ASSERT_TRUE(r.ok()) << c.input << ": " << invalid_json_message(r.error());
    EXPECT_EQ(record_to_json(*r), c.written);
    EXPECT_EQ(stable_repr(*r), c.canonical);
  }
}

TEST(RecordJson, ExtraValuesRoundTrip) {
  struct Case {
    const char* value;
    const char* written;
  };
  // Numbers keep their kind, not their spelling: 1e2 is read as floating point and comes back as
  // 100.0, whereas 100 stays an integer. 18446744073709551615 still fits an unsigned 64-bit
  // integer; one more becomes a double, and its fixed form gets .0 because it is shorter than the
  // exponent form.
  const Case cases[] = {
      {"1e2", "100.0"},
      {"100", "100"},
      {"1.50", "1.5"},
      {"0.1", "0.1"},
      {"-0.0", "-0.0"},
      {"-7", "-7"},
      {"1E300", "1e+300"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "18446744073709551616.0"},  // beyond every integer range
      {"1e20", "1e+20"},
      {R"("q\"b\\s\/\b\t\n\f\r\u0001\u001F\u007f é \ud83d\ude00")",
       "\"q\\\"b\\\\s/\\b\\t\\n\\f\\r\\u0001\\u001f\x7f é \xF0\x9F\x98\x80\""},
      {"[true,false,null,[],{}]", "[true,false,null,[],{}]"},
  };
  for (const Case& c : cases) {
    // The value is spliced in as an extra key, since those are kept as arbitrary Json while the
    // named keys have fixed types.
    auto r = record_from_json(std::string(R"({"id":"r","createdAt":1,"updatedAt":2,"v":)") + c.value + "}");
    ASSERT_TRUE(r.ok()) << c.value;
    EXPECT_EQ(record_to_json(*r),
              std::string(R"({"id":"r","createdAt":1,"updatedAt":2,"deletedAt":null,"v":)") + c.written + "}");
  }
}

TEST(RecordJson, RefusesMalformedRecords) {
  struct Case {
    std::string text;
    const char* message_part;
  };
  // The record object takes the first of the 128 levels, so 127 of these arrays open and the next
  // is refused. The huge count shows that reading stops at the limit instead of recursing through
  // the input.
  const std::string deep = std::string(R"({"id":"r","createdAt":1,"updatedAt":2,"v":)") +
                           std::string(100000, '[') + std::string(100000, ']') + "}";
  // The column counts characters from 1: in the third case the closing brace is the 38th character
  // and the stray x the 40th. For createdAt, 1e2 is refused although it equals 100, and
  // 9223372036854775808 is one above the signed maximum. A null lamport followed by 1 still counts
  // as a duplicate. The bytes C3 28 are not valid UTF-8, because 28 cannot continue a sequence.
  const Case cases[] = {
      {"", "line 1, column 1"},
      {"not json", "syntax error"},
      {R"({"id":"r","createdAt":1,"updatedAt":2} x)", "line 1, column 40"},
      {R"({"id":"r","createdAt":1,"updatedAt":2}{})", "expected end of input"},
      {R"({"id":"r","createdAt":1})", R"(missing field "updatedAt" at the top level)"},
      {R"({"createdAt":1,"updatedAt":2})", R"(missing field "id")"},
      {R"({"id":"r","createdAt":1.5,"updatedAt":2})", R"("createdAt")"},
      {R"({"id":"r","createdAt":1e2,"updatedAt":2})", R"("createdAt")"},
      {R"({"id":"r","createdAt":9223372036854775808,"updatedAt":2})", R"("createdAt")"},
      {R"({"id":"r","createdAt":1,"updatedAt":"2"})", R"("updatedAt")"},
      {R"({"id":7,"createdAt":1,"updatedAt":2})", R"(expected a string for "id")"},
      {R"({"id":"r","createdAt":1,"updatedAt":2,"lamport":1.0})", R"("lamport")"},
      {R"({"id":"r","createdAt":1,"updatedAt":2,"deletedAt":false})", R"("deletedAt")"},
      {R"({"id":"r","createdAt":1,"updatedAt":2,"deviceId":3})", R"("deviceId")"},
      {R"({"id":"r","id":"r","createdAt":1,"updatedAt":2})", R"(duplicate field "id")"},
      {R"({"id":"r","createdAt":1,"updatedAt":2,"lamport":null,"lamport":1})", R"(duplicate field "lamport")"},
      {R"({"id":"r","createdAt":1,"updatedAt":2,"deletedAt":3,"deletedAt":3})", R"(duplicate field "deletedAt")"},
      {R"(["r",1,2])", "expected a record object"},
      {"{\"id\":\"\xC3\x28\",\"createdAt\":1,\"updatedAt\":2}", "invalid string"},
      {deep, "nested deeper than 128 levels"},
  };
  for (const Case& c : cases) {
    auto r = record_from_json(c.text);
    // Cut to 80 characters because the deeply nested case is over 200000 characters long.
    ASSERT_FALSE(r.ok()) << c.text.substr(0, 80);
    EXPECT_NE(invalid_json_message(r.error()).find(c.message_part), std::string::npos)
        << c.text.substr(0, 80) << " -> " << invalid_json_message(r.error());
  }
}

// Both envelope shapes are written back in the object form. The key "extra" appears twice without
// an error, as repeats are refused just for the keys that are read, and a negative schema version
// is accepted.
TEST(EnvelopeJson, ReadsObjectsAndTripletsAndDropsOtherKeys) {
  auto list = envelopes_from_json(
      R"([{"extra":1,"record":{"id":"a","createdAt":1,"updatedAt":1},"schemaVersion":2,"schemaId":"s","extra":2},)"
      R"(["t",-3,{"id":"b","createdAt":2,"updatedAt":2}]])");
  ASSERT_TRUE(list.ok()) << invalid_json_message(list.error());
  EXPECT_EQ(envelopes_to_json(*list),
            R"([{"schemaId":"s","schemaVersion":2,"record":{"id":"a","createdAt":1,"updatedAt":1,"deletedAt":null}},)"
            R"({"schemaId":"t","schemaVersion":-3,"record":{"id":"b","createdAt":2,"updatedAt":2,"deletedAt":null}}])");
}

TEST(EnvelopeJson, RefusesMalformedLists) {
  const std::string rec = R"({"id":"a","createdAt":1,"updatedAt":1})";
  struct Case {
    std::string text;
    const char* message_part;
  };
  // The paths show where the fault lies: a record is at /0/record in the object form but at /0/2
  // in the array form, being its third element. An array envelope must have exactly three
  // elements, so both two and four are refused.
  const Case cases[] = {
      {"{}", "expected an array of envelopes at the top level"},
      {"[1]", "expected an envelope object at /0"},
      {R"([{"schemaId":"s","schemaVersion":1}])", R"(missing field "record" at /0)"},
      {R"([{"schemaId":"s","schemaVersion":1.5,"record":)" + rec + "}]", R"("schemaVersion" at /0)"},
      {R"([{"schemaId":"s","schemaId":"s","schemaVersion":1,"record":)" + rec + "}]",
       R"(duplicate field "schemaId" at /0)"},
      {R"([{"schemaId":"s","schemaVersion":1,"record":)" + rec + R"(,"record":)" + rec + "}]",
       R"(duplicate field "record" at /0)"},
      {R"([{"schemaId":"s","schemaVersion":1,"record":{"id":"a","createdAt":1,"createdAt":1,"updatedAt":1}}])",
       R"(duplicate field "createdAt" at /0/record)"},
      {R"([["s",1,{"id":"a","id":"a","createdAt":1,"updatedAt":1}]])", R"(duplicate field "id" at /0/2)"},
      {R"([["s",1]])", "expected an envelope array of 3 elements, got 2 at /0"},
      {R"([["s",1,)" + rec + ",4]]", "got 4"},
      {R"([[1,1,)" + rec + "]]", R"("schemaId")"},
  };
  for (const Case& c : cases) {
    auto r = envelopes_from_json(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_NE(invalid_json_message(r.error()).find(c.message_part), std::string::npos)
        << c.text << " -> " << invalid_json_message(r.error());
  }
}

TEST(EnvelopeJson, SiblingsMustBeArraysOfEnvelopeArrays) {
  EXPECT_TRUE(envelope_lists_from_json("[[],[]]").ok());
  // In turn: text after the value, an object in place of the outer array, an object in place of a
  // sibling list, and an envelope without its version and record.
  const char* bad[] = {"[]x", "{}", "[{}]", R"([[],[{"schemaId":"s"}]])"};
  for (const char* text : bad) EXPECT_FALSE(envelope_lists_from_json(text).ok()) << text;
  // The path counts from the outer array: /1/0 is the first envelope of the second sibling list.
  auto r = envelope_lists_from_json(R"([[],[{"schemaId":"s"}]])");
  EXPECT_NE(invalid_json_message(r.error()).find("at /1/0"), std::string::npos);
}

// The three functions share one signature, so a single table of function pointers can drive them.
TEST(EntryPoints, FirstUnreadableArgumentNamesTheError) {
  const std::string rec = R"({"id":"a","createdAt":1,"updatedAt":1})";
  struct Case {
    Result<std::string, MergeError> (*fn)(std::string_view, std::string_view);
    std::string first, second;
    const char* message_part;
  };
  // Where both arguments are unreadable, their messages differ, so the expected fragment proves
  // which one was reported. With "[1]" for both, the local list fails on an envelope at /0, while
  // siblings would fail on a missing array at /0. The other cases pair a readable first argument
  // with a bad second one.
  const Case cases[] = {
      {merge_records_json, "{", "{\"id\":1}", "unexpected end of input"},
      {merge_records_json, rec, "{\"id\":1}", "expected a string for \"id\""},
      {merge_envelope_lists_json, "{}", "[", "expected an array of envelopes"},
      {merge_envelope_lists_json, "[]", "[", "unexpected end of input"},
      {plan_replica_merge_json, "[1]", "[1]", "expected an envelope object at /0"},
      {plan_replica_merge_json, "[]", "[1]", "expected an array of envelopes at /0"},
  };
  for (const Case& c : cases) {
    auto r = c.fn(c.first, c.second);
    ASSERT_FALSE(r.ok()) << c.first << " | " << c.second;
    EXPECT_NE(invalid_json_message(r.error()).find(c.message_part), std::string::npos)
        << c.first << " | " << c.second << " -> " << invalid_json_message(r.error());
  }
}

}  // namespace
}  // namespace ostrel::sync
