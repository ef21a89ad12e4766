/*
 * Checks emphasis pairing, the mask of inert scalars, the rewriting of underscores to asterisks,
 * and the inline toggles, each against a table of exact results. Pairs, masks and selections all
 * count Unicode scalars, not bytes. A scalar flagged 1 in a mask takes no part in pairing, and a
 * caller can pass a mask of its own to add to the one found in the text.
 */
#include "editor/emphasis.h"

#include <gtest/gtest.h>

namespace ostrel::editor {
namespace {

using P = DelimiterPair;

TEST(Emphasis, DelimPairs) {
  struct Case {
    std::u32string text;
    // Each pair is opener start and end, then closer start and end, ordered by opener. In
    // "***a***" the runs split: one asterisk on the outside (0..1 with 6..7), two inside (1..3
    // with 4..6). Underscores give no pairs here, nor do tilde runs of one or three.
    std::vector<P> pairs;
  } cases[] = {
      {U"**a**", {{0, 2, 3, 5}}},
      {U"*a*", {{0, 1, 2, 3}}},
      {U"*foo**bar**baz*", {{0, 1, 14, 15}, {4, 6, 9, 11}}},
      {U"***a***", {{0, 1, 6, 7}, {1, 3, 4, 6}}},
      {U"a*b*c", {{1, 2, 3, 4}}},
      {U"a_b_c", {}},
      {U"_a_", {}},
      {U"~~a~~", {{0, 2, 3, 5}}},
      {U"~a~", {}},
      {U"~~~a~~~", {}},
      {U"~~a~~ *b*", {{0, 2, 3, 5}, {6, 7, 8, 9}}},
      {U"`**a**`", {}},
      {U"\\*a*", {}},
      {U"\\\\*a*", {{2, 3, 4, 5}}},
      {U"[x](a*b*c)", {}},
      {U"[x][a*b*c]", {}},
      {U"x://a*b*c", {}},
      {U"x@y*z*", {}},
      {U"www.*a*", {}},
      {U"1 < *a* > 0", {}},
      {U"*[a*]", {}},
      {U"[*a*](u)", {{1, 2, 3, 4}}},
      {U"a * b * c", {}},
      // Alphanumeric and punctuation in the Unicode sense.
      {U"\u00E9*a*\u00E9", {{1, 2, 3, 4}}},
      {U"\u2014**a**\u2014", {{1, 3, 4, 6}}},
      {U"\U0001F600 *a*", {{2, 3, 4, 5}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(delim_pairs(c.text), c.pairs) << std::string(c.text.begin(), c.text.end());
  }
}

TEST(Emphasis, InlineMask) {
  struct Case {
    std::u32string text;
    // An escape covers the backslash and its punctuation, but a backslash before a letter covers
    // nothing. A code span closes at a run of equal length, so the single backtick in "a``b`c``"
    // is passed over. Link text stays 0 while its destination is 1, even when the closing
    // parenthesis is absent.
    std::string mask;  // one digit per scalar
  } cases[] = {
      {U"\\\\*", "110"},
      {U"\\a", "00"},
      {U"a``b`c``", "01111111"},
      {U"`a``b", "00000"},
      {U"<a b>c", "111110"},
      {U"a<", "00"},
      {U"[a](b(c))d", "0001111110"},
      {U"[a](b", "00011"},
      {U"[a][b]c", "0001110"},
      {U"x http://a b", "001111111100"},
      {U"a@b www.c", "111011111"},
  };
  for (const Case& c : cases) {
    std::string got;
    for (uint8_t f : inline_mask(c.text)) got += static_cast<char>('0' + f);
    EXPECT_EQ(got, c.mask) << std::string(c.text.begin(), c.text.end());
  }
  // The extra mask is longer than the text: the result still has one flag per scalar of "ab", and
  // the surplus is ignored.
  const Mask extra{0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(combined_mask(U"ab", &extra), (Mask{0, 1}));
}

TEST(Emphasis, NormalizeUnderscores) {
  struct Case {
    std::string text;
    std::string normalized;
  } cases[] = {
      {"_a_ and __b__", "*a* and **b**"},
      {"snake_case_name", "snake_case_name"},
      {"__a*b__*", "__a*b__*"},  // converting would change which runs pair
      {"_a_b", "_a_b"},
      {"_a <[> b_", "_a <[> b_"},  // the bracket is inert only where "<[>" is a tag
      {"`_a_` _b_", "`_a_` *b*"},
      {"\u2014_a_\u2014", "\u2014*a*\u2014"},
      {"\u00E9_a_\u00E9", "\u00E9_a_\u00E9"},
      {"no underscores", "no underscores"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalize_emphasis_masked(c.text, nullptr), c.normalized) << c.text;
  }
  // Only the opening underscore is inert, yet the closing one stays too: a pair is rewritten whole
  // or not at all.
  const Mask first_inert{1, 0, 0};
  EXPECT_EQ(normalize_emphasis_masked("_a_", &first_inert), "_a_");
}

TEST(Emphasis, ToggleInline) {
  using M = InlineMark;
  struct Case {
    std::string source;
    // Ends past the text are clamped, so {1, 99} on "abc" means 1..3. A reversed range acts as a
    // caret at its start: {2, 1} inserts at 2.
    Range range;
    M mark;
    // The new selection covers the same text, shifted by the marks. Marks are removed when they
    // stand just outside the range; selecting them as well, as {0, 7} does on "**abc**", wraps
    // them again.
    EditResult result;
  } cases[] = {
      {"abc", {3, 3}, M::bold, {"abc****", {5, 5}}},
      {"**abc**", {2, 5}, M::bold, {"abc", {0, 3}}},
      {"**abc**", {2, 5}, M::italic, {"*abc*", {1, 4}}},
      {"abc", {1, 99}, M::bold, {"a**bc**", {3, 5}}},
      {"**abc**", {0, 7}, M::bold, {"****abc****", {2, 9}}},
      {"abc", {2, 1}, M::italic, {"ab**c", {3, 3}}},
      {"a", {0, 1}, M::strike, {"~~a~~", {2, 3}}},
      {"`x`", {1, 2}, M::code, {"x", {0, 1}}},
      {"", {5, 9}, M::code, {"``", {1, 1}}},
      {"a\nb", {0, 3}, M::bold, {"**a\nb**", {2, 5}}},
      {"e\u0301\U0001F600", {2, 3}, M::bold, {"e\u0301**\U0001F600**", {4, 5}}},
      {"\xFF", {0, 1}, M::italic, {"*\uFFFD*", {1, 2}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toggle_inline(c.source, c.range, c.mark), c.result) << c.source;
  }
}

}  // namespace
}  // namespace ostrel::editor
