#include "model/json_write.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testing/ostrel_json_test_shapes.h"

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

// A field added to a declared shape and to the struct is written in its place, with no other
// edit; the host's reader test reads the same texts back.
TEST(JsonShape, AFieldAddedToTheShapeIsWrittenInItsPlace) {
  using abi::json::testing::NotedConflict;
  struct Conflict {
    std::string document_id;
    std::optional<std::string> base_rev;
    std::string theirs_rev;
    std::int64_t detected_at = 0;
    std::optional<std::int64_t> resolved_at;
    std::optional<std::string> note;
  };
  for (const auto& c : abi::json::testing::kNotedConflicts) {
    SCOPED_TRACE(c.json);
    const auto text = [](std::optional<std::string_view> s) {
      return s ? std::optional<std::string>(*s) : std::nullopt;
    };
    const Conflict conflict{std::string(c.document_id), text(c.base_rev), std::string(c.theirs_rev), c.detected_at,
                            c.resolved_at, text(c.note)};
    std::string out;
    write_shaped<NotedConflict>(out, abi::json::fields_of<NotedConflict>(conflict));
    EXPECT_EQ(out, c.json);
  }
}

}  // namespace
}  // namespace ostrel::model
