/*
 * Checks that the strict JSON parser refuses a key repeated within one object at any depth and
 * names that key in the error, and how very deep nesting and malformed UTF-8 are handled.
 */
#include "records/json_strict.h"

#include <gtest/gtest.h>

namespace ostrel::records {
namespace {

TEST(JsonStrict, RefusesRepeatedKeysAtAnyDepth) {
  // The key b occurs three times here, but each time in a different object, so nothing is
  // repeated.
  EXPECT_TRUE(parse_json_strict(R"({"a":{"b":1},"c":[{"b":2},{"b":3}]})").ok());
  EXPECT_EQ(parse_json_strict(R"({"a":1,"a":1})").error(), "duplicate key \"a\"");
  EXPECT_EQ(parse_json_strict(R"([{"a":{"b":1,"b":2}}])").error(), "duplicate key \"b\"");
}

TEST(JsonStrict, DeepNestingAndBadBytes) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_TRUE(parse_json_strict(deep).ok());
  EXPECT_FALSE(parse_json_strict("\"\xFF\"").ok());
  EXPECT_EQ(dump_compact(OrderedJson("a\xFF")), "\"a\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace ostrel::records
