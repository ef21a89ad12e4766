/*
 * Checks the projection of markdown source to rich text: the text itself, the runs that tie it to
 * the source, and the affordance for blocks left as written. One shared table of cases serves two
 * tests, first for exact results and then for offset round trips, so a new case is covered by
 * both. Offsets and lengths are in Unicode scalars on both sides.
 */
#include "editor/rich_projection.h"
#include "editor/scalars.h"

#include <gtest/gtest.h>

namespace ostrel::editor {
namespace rich_projection_test {

using K = RichRunKind;
using C = RichClass;
using A = RichAffordance;

// Copied text keeps its length, so the rich end follows from the source range.
RichRun Copy(uint32_t a, uint32_t b, uint32_t r, C cls, std::optional<uint8_t> level = std::nullopt) {
  return {{a, b}, {r, r + (b - a)}, {}, K::copied, cls, level};
}
// Concealed source takes no room: the rich range is empty and the next run starts at the same
// offset.
RichRun Hide(uint32_t a, uint32_t b, uint32_t r) { return {{a, b}, {r, r}, {}, K::concealed, C::plain, std::nullopt}; }
// The replacement may differ in length from its source, so len is given apart, in scalars. The
// quote bar and its space count as 2 although they take 4 bytes in UTF-8.
RichRun Sub(uint32_t a, uint32_t b, uint32_t r, uint32_t len, C cls, std::string_view text) {
  return {{a, b}, {r, r + len}, text, K::substituted, cls, std::nullopt};
}

// Has to stay above kCases, which reads it while being initialised; objects in one source file are
// initialised in order of definition. It holds 24 scalars, the length given to Sub for "---".
const std::string kRule =
    "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
    "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500";

struct Case {
  std::string source;
  // Decides whether words such as "!high" become pills: the same kind of text stays one plain run
  // when this is false.
  bool capture;
  std::string text;
  std::vector<RichRun> runs;
  A affordance;
};

// Runs follow the source without gaps, and neighbours of the same kind are not merged: "](", "u"
// and ")" are three concealed runs. Images, code fences and tables are one plain copied run, with
// the affordance telling them apart.
const Case kCases[] = {
    {"", false, "", {}, A::none},
    {"# Title", false, "Title", {Hide(0, 2, 0), Copy(2, 7, 0, C::headingText, 1)}, A::none},
    {"**bold** and *it*", false, "bold and it",
     {Hide(0, 2, 0), Copy(2, 6, 0, C::boldContent), Hide(6, 8, 4), Copy(8, 13, 4, C::plain), Hide(13, 14, 9),
      Copy(14, 16, 9, C::italicContent), Hide(16, 17, 11)},
     A::none},
    {"> quote", false, "\u258E quote", {Sub(0, 2, 0, 2, C::quoteBar, "\u258E "), Copy(2, 7, 2, C::quoteText)}, A::none},
    {">", false, "\u258E", {Sub(0, 1, 0, 1, C::quoteBar, "\u258E")}, A::none},
    {"- item", false, "\u2013 item", {Sub(0, 2, 0, 2, C::bulletMarker, "\u2013 "), Copy(2, 6, 2, C::plain)}, A::none},
    {"1. item", false, "1. item", {Copy(0, 3, 0, C::orderedMarker), Copy(3, 7, 3, C::plain)}, A::none},
    {"- [ ] todo", false, "- [ ] todo", {Copy(0, 2, 0, C::taskMarker), Copy(2, 10, 2, C::plain)}, A::none},
    {"---", false, kRule, {Sub(0, 3, 0, 24, C::rule, kRule)}, A::none},
    {"[a](u) `c`", false, "a c",
     {Hide(0, 1, 0), Copy(1, 2, 0, C::linkText), Hide(2, 4, 1), Hide(4, 5, 1), Hide(5, 6, 1), Copy(6, 7, 1, C::plain),
      Hide(7, 8, 2), Copy(8, 9, 2, C::codeContent), Hide(9, 10, 3)},
     A::none},
    {"![cat](a.png)", false, "![cat](a.png)", {Copy(0, 13, 0, C::plain)}, A::image},
    {" ![cat](a.png)\t", false, " ![cat](a.png)\t", {Copy(0, 15, 0, C::plain)}, A::image},
    {"```\nx\n```", false, "```\nx\n```", {Copy(0, 9, 0, C::plain)}, A::codeFence},
    {"| a |\n|---|", false, "| a |\n|---|", {Copy(0, 11, 0, C::plain)}, A::table},
    {"buy milk !high", true, "buy milk !high", {Copy(0, 9, 0, C::plain), Copy(9, 14, 9, C::facetPill)}, A::none},
    {"!a ~b", true, "!a ~b", {Copy(0, 2, 0, C::facetPill), Copy(2, 3, 2, C::plain), Copy(3, 5, 3, C::facetPill)},
     A::none},
    {"a!b !", true, "a!b !", {Copy(0, 5, 0, C::plain)}, A::none},
    {"buy !high", false, "buy !high", {Copy(0, 9, 0, C::plain)}, A::none},
    {"## **\u00E9\U0001F600** x", false, "\u00E9\U0001F600 x",
     {Hide(0, 3, 0), Hide(3, 5, 0), Copy(5, 7, 0, C::boldContent), Hide(7, 9, 2), Copy(9, 11, 2, C::headingText, 2)},
     A::none},
};

TEST(RichProjection, Table) {
  for (const Case& c : kCases) {
    const RichProjection p = rich_projection(c.source, {4, c.capture});
    EXPECT_EQ(p.text, c.text) << c.source;
    EXPECT_EQ(p.runs, c.runs) << c.source;
    EXPECT_EQ(p.affordance, c.affordance) << c.source;
    // Decoding first gives the length in scalars; the byte size would be too large for the
    // accented and emoji cases.
    EXPECT_EQ(p.source_len, decode_utf8(c.source).size()) << c.source;
    EXPECT_EQ(p.rich_len, decode_utf8(c.text).size()) << c.source;
  }
}

TEST(RichProjection, OffsetConversions) {
  const RichProjection p = rich_projection("**bold** and *it*");
  const std::pair<uint32_t, uint32_t> to_rich[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {6, 4}, {7, 4}, {17, 11}, {99, 11}};
  for (auto [x, y] : to_rich) EXPECT_EQ(source_to_rich(p, x), y) << x;
  // Rich offset 4 is both the end of "bold" and the start of " and "; it resolves to 8, past the
  // closing "**". The end, 11, resolves to 17, past the last "*".
  const std::pair<uint32_t, uint32_t> to_source[] = {{0, 2}, {3, 5}, {4, 8}, {10, 15}, {11, 17}, {99, 17}};
  for (auto [y, x] : to_source) EXPECT_EQ(rich_to_source(p, y), x) << y;

  const RichProjection quote = rich_projection("> q");
  // An offset inside a substituted run moves to the run's end on the other side, as the bar has no
  // matching position in "> ". Offset 0, at the run's start, stays 0.
  EXPECT_EQ(source_to_rich(quote, 1), 2u);
  EXPECT_EQ(rich_to_source(quote, 0), 0u);
  EXPECT_EQ(rich_to_source(quote, 1), 2u);
}

// Every source offset lands inside the rich text, and comes back unchanged
// wherever the source is shown as written.
TEST(RichProjection, RoundTripsCopiedOffsets) {
  for (const Case& c : kCases) {
    const RichProjection p = rich_projection(c.source, {4, c.capture});
    for (uint32_t x = 0; x <= p.source_len; ++x) {
      const uint32_t y = source_to_rich(p, x);
      ASSERT_LE(y, p.rich_len) << c.source << " @" << x;
      for (const RichRun& run : p.runs) {
        // The end of a run is left out, since concealed source may follow it: in "**bold**" offset
        // 6 gives rich 4, which comes back past the closing marker.
        if (run.kind == K::copied && run.source.start <= x && x < run.source.end) {
          EXPECT_EQ(rich_to_source(p, y), x) << c.source << " @" << x;
        }
      }
    }
    // Holds even when the source ends in concealed markers, so a caret at the end of the text sits
    // after them.
    EXPECT_EQ(rich_to_source(p, p.rich_len), p.source_len) << c.source;
  }
}

}  // namespace rich_projection_test
}  // namespace ostrel::editor
