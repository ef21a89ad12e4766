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

}  // namespace
}  // namespace ostrel::model
