/*
 * Checks which [[id]] and [[id|title]] links are found in a text, and that broken or unclosed ones
 * do not make the search slow. Links are expected in text order, with repeats kept.
 */
#include "markdown/wikilink.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ostrel::markdown {
namespace {

TEST(WikiLinks, Parses) {
  struct Case {
    std::string text;
    std::vector<WikiLink> links;
  };
  // The first bar splits id from title, both are trimmed, and a blank title falls back to the id.
  // A single space is enough for a match, so [[ ]] gives a link with an empty id.
  const Case cases[] = {
      {"See [[p1]] and [[p2|Plans]].", {{"p1", "p1"}, {"p2", "Plans"}}},
      {"[[ p3 | Road map ]]", {{"p3", "Road map"}}},
      {"[[p4|]] [[p4|   ]]", {{"p4", "p4"}, {"p4", "p4"}}},
      {"[[p5]] [[p5]]", {{"p5", "p5"}, {"p5", "p5"}}},
      {"[[a|b|c]]", {{"a", "b|c"}}},
      {"[[]] [[|x]] [[x] [x]] x]]", {}},
      {"[[ ]]", {{"", ""}}},
      {"[[[x]]", {{"[x", "[x"}}},
      {"[[[[a]]]]", {{"[[a", "[[a"}}},
      {"[[a]]]", {{"a", "a"}}},
      {"[[a]b]] [[c]]", {{"c", "c"}}},
      {"[[a|b]c]] [[d|e]]", {{"d", "e"}}},
      {"[[a|[[b]]", {{"a", "[[b"}}},
      {"[[|]] [[x||y]]", {{"x", "|y"}}},
      {"[[a\nb|c\nd]] [[\n e \n]]", {{"a\nb", "c\nd"}, {"e", "e"}}},
      {"[[x\xc2\xa0|\xe2\x80\x83y]]", {{"x", "y"}}},
      {"[[\xc3\xa9t\xc3\xa9]]", {{"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"}}},
      {"[[a\xff" "b]]", {{"a\xef\xbf\xbd" "b", "a\xef\xbf\xbd" "b"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_wiki_links(c.text), c.links) << c.text;
  }
}

// Unclosed openings must not make the search quadratic.
TEST(WikiLinks, HugeInputsStayLinear) {
  constexpr size_t kSize = 1 << 20;
  EXPECT_TRUE(parse_wiki_links(std::string(kSize, '[')).empty());
  std::string bars;
  while (bars.size() < kSize) bars += "[[a|";
  EXPECT_TRUE(parse_wiki_links(bars).empty());
  std::string halves;
  while (halves.size() < kSize) halves += "[[a]";
  // Each "]" here lacks a second one, so no stretch is ever searched.
  EXPECT_TRUE(parse_wiki_links(halves).empty());

  const auto one = parse_wiki_links(std::string(kSize, '[') + "x]]");
  ASSERT_EQ(one.size(), 1u);
  // The match starts at the leftmost pair of brackets, which leaves the other kSize - 2 in the id.
  EXPECT_EQ(one[0].id, std::string(kSize - 2, '[') + "x");

  std::string many;
  while (many.size() < kSize) many += "[[p|t]] ";
  // Each piece is 8 bytes, which divides kSize exactly: 131,072 links.
  EXPECT_EQ(parse_wiki_links(many).size(), kSize / 8);
}

}  // namespace
}  // namespace ostrel::markdown
