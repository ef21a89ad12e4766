/*
 * Checks the compile options through their effect on matches, in byte offsets, and the result for
 * a capture group that took no part.
 */
#include "text/regex.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel::text {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

TEST(Regex, FindsTheLeftmostMatchInBytesUnderItsCompileRules) {
  // String literals are split after \xFF because the b that follows is a hex digit and would
  // become part of the escape. In the first case é takes two bytes, so the match on four letters
  // runs from 2 to 7.
  struct Case {
    const char* name;
    std::string pattern;
    std::string subject;
    std::size_t from;
    std::size_t begin;  // kNone: no match
    std::size_t end;
  } cases[] = {
      {"unicode classes", R"(\p{L}+)", "1 caf\xC3\xA9!", 0, 2, 7},
      {"from a later byte", "a", "aba", 1, 2, 3},
      {"$ only at the very end", "a$", "a\n", 0, kNone, kNone},
      {"$ at a line end with (?m)", "(?m)a$", "a\nb", 0, 0, 1},
      {"LF alone ends a line", "(?m)a$", "a\rb", 0, kNone, kNone},
      {"an ill-formed byte matches no item", "a.b", "a\xFF" "b", 0, kNone, kNone},
      {"no match crosses an ill-formed byte", "[ab]+", "a\xFF" "b", 0, 0, 1},
      {"a match after an ill-formed byte", "b", "\xFF" "b", 0, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Regex re(c.pattern);
    const std::optional<RegexMatch> m = re.find(c.subject, c.from);
    ASSERT_EQ(m.has_value(), c.begin != kNone);
    // An expected miss ends here, as there are no spans to compare.
    if (!m) continue;
    EXPECT_EQ(m->begin(), c.begin);
    EXPECT_EQ(m->end(), c.end);
  }
}

TEST(Regex, AGroupThatTookNoPartIsEmpty) {
  const Regex re("(a)|(b)");
  const std::string subject = "xb";
  // The match stores offsets only, so the same subject has to be passed to group again.
  const std::optional<RegexMatch> m = re.find(subject);
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->has(1));
  EXPECT_EQ(m->group(subject, 1), "");
  EXPECT_TRUE(m->has(2));
  EXPECT_EQ(m->group(subject, 2), "b");
  EXPECT_FALSE(re.matches("xyz"));
}

}  // namespace
}  // namespace ostrel::text
