#include "model/json_write.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace ostrel::model {
namespace {

std::string as_json(std::string_view s) {
  std::string out;
  append_json_string(out, s);
  return out;
}

TEST(JsonString, EscapesAndReplacesIllFormedUtf8) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string json;
  } cases[] = {
      {"", "\"\""},
      {"plain \x7F", "\"plain \x7F\""},
      {"\"\\/\b\f\n\r\t\x01\x1f", R"("\"\\/\b\f\n\r\t\u0001\u001f")"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\""},
      {"a\xFF" "b", "\"a" + fffd + "b\""},
      {"\x80\x80", "\"" + fffd + fffd + "\""},               // lone continuation bytes, one each
      {"\xC0\xAF", "\"" + fffd + fffd + "\""},               // overlong lead
      {"\xE0\x80\xAF", "\"" + fffd + fffd + fffd + "\""},    // overlong three-byte form
      {"\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\""},    // surrogate
      {"\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\""},  // above U+10FFFF
      {"\xE2\x82" "x", "\"" + fffd + "x\""},                 // cut sequence: one replacement
      {"x\xF0\x9F\x98", "\"x" + fffd + "\""},                // cut at the end
      {"\xE2\x82\"", "\"" + fffd + "\\\"\""},                // the byte that cut it is kept
  };
  for (const Case& c : cases) EXPECT_EQ(as_json(c.in), c.json) << c.in;
}

TEST(JsonString, WellFormedTextMatchesTheJsonLibrary) {
  std::string all;
  for (int c = 1; c < 0x80; ++c) all += static_cast<char>(c);
  all += "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80";
  EXPECT_EQ(as_json(all), nlohmann::json(all).dump());
  EXPECT_EQ(nlohmann::json::parse(as_json(all)).get<std::string>(), all);
}

// A field added to a declared shape and to the struct is written in its place, with no other edit.
TEST(JsonShape, AFieldAddedToTheShapeIsWrittenInItsPlace) {
  using abi::json::Key;
  using abi::json::Kind;
  using ConflictWithNote = abi::json::Shape<
      Key<"documentId", Kind::text>, Key<"baseRev", Kind::text_or_null>, Key<"theirsRev", Kind::text>,
      Key<"detectedAt", Kind::integer>, Key<"resolvedAt", Kind::integer_or_null>, Key<"note", Kind::text_or_left_out>>;
  struct Conflict {
    std::string document_id;
    std::optional<std::string> base_rev;
    std::string theirs_rev;
    std::int64_t detected_at = 0;
    std::optional<std::int64_t> resolved_at;
    std::optional<std::string> note;
  };
  const Conflict noted{"d", std::nullopt, "t", 5, 6, "seen"};
  std::string out;
  write_shaped<ConflictWithNote>(out, abi::json::fields_of<ConflictWithNote>(noted));
  EXPECT_EQ(out, R"({"documentId":"d","baseRev":null,"theirsRev":"t","detectedAt":5,"resolvedAt":6,"note":"seen"})");
  out.clear();
  const Conflict plain{"d", "b", "t", 5, {}, {}};
  write_shaped<ConflictWithNote>(out, abi::json::fields_of<ConflictWithNote>(plain));
  EXPECT_EQ(out, R"({"documentId":"d","baseRev":"b","theirsRev":"t","detectedAt":5,"resolvedAt":null})");
}

}  // namespace
}  // namespace ostrel::model
