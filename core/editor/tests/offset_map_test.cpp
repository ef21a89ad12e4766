/*
 * Checks how offsets in markdown source line up with offsets in the text left once markers are
 * hidden, and which block kind, heading level and shown text a source yields. The expected
 * segments run in source order without gaps, and each starts where the one before it ended, in
 * both source and visual offsets. Lengths and offsets count Unicode scalars, not bytes, so an
 * accented letter and an emoji take one each.
 */
#include "editor/offset_map.h"

#include <gtest/gtest.h>

namespace ostrel::editor {
namespace offset_map_test {

// Shown text has the same length on both sides: V(5, 6, 4) covers visual 4 to 5.
Segment V(uint32_t a, uint32_t b, uint32_t va) { return {{a, b}, {va, va + (b - a)}, true}; }
// The empty visual range marks where shown text resumes: H(6, 10, 5) sits at 5, and V(10, 14, 5)
// goes on from there.
Segment H(uint32_t a, uint32_t b, uint32_t va) { return {{a, b}, {va, va}, false}; }

const std::string kFence = "```";

TEST(OffsetMap, Table) {
  struct Case {
    std::string source;
    std::vector<Segment> segments;
    uint32_t source_len, visual_len;
  } cases[] = {
      {"", {}, 0, 0},
      {"# Title", {H(0, 2, 0), V(2, 7, 0)}, 7, 5},
      {"#   Title", {H(0, 4, 0), V(4, 9, 0)}, 9, 5},
      {"see [x](u) now", {V(0, 4, 0), H(4, 5, 4), V(5, 6, 4), H(6, 10, 5), V(10, 14, 5)}, 14, 9},
      {"a\nb", {V(0, 1, 0), V(1, 2, 1), V(2, 3, 2)}, 3, 3},
      {kFence + "\n**x**\n" + kFence, {V(0, 3, 0), V(3, 4, 3), V(4, 9, 4), V(9, 10, 9), V(10, 13, 10)}, 13, 13},
      {"[a] (b)", {V(0, 7, 0)}, 7, 7},
      {"[a](b", {V(0, 5, 0)}, 5, 5},
      {"**a** b", {H(0, 2, 0), V(2, 3, 0), H(3, 5, 1), V(5, 7, 1)}, 7, 3},
      {"***a***", {H(0, 1, 0), H(1, 3, 0), V(3, 4, 0), H(4, 6, 1), H(6, 7, 1)}, 7, 1},
      {"**[a](u)**", {H(0, 2, 0), H(2, 3, 0), V(3, 4, 0), H(4, 8, 1), H(8, 10, 1)}, 10, 1},
      // A strike pair opening inside link text stays visible after the link.
      {"[~~a](u) b~~", {H(0, 1, 0), V(1, 4, 0), H(4, 8, 3), V(8, 12, 3)}, 12, 7},
      {"![a](u)", {V(0, 1, 0), H(1, 2, 1), V(2, 3, 1), H(3, 7, 2)}, 7, 2},
      {"**a\nb**", {V(0, 3, 0), V(3, 4, 3), V(4, 7, 4)}, 7, 7},
      {"# **\u00E9\U0001F600**", {H(0, 2, 0), H(2, 4, 0), V(4, 6, 0), H(6, 8, 2)}, 8, 2},
  };
  for (const Case& c : cases) {
    const OffsetMap map = offset_map(c.source);
    // Segments are compared one by one, so the splits matter: "***" is expected as two hidden
    // segments, one per emphasis, not as one merged run.
    EXPECT_EQ(map.segments, c.segments) << c.source;
    EXPECT_EQ(map.source_len, c.source_len) << c.source;
    EXPECT_EQ(map.visual_len, c.visual_len) << c.source;
  }
}

TEST(OffsetMap, Conversions) {
  const OffsetMap map = offset_map("see [x](u) now");
  struct Case {
    uint32_t from, to;
  };
  // Offsets within hidden source collapse to the place where it was cut out, so 6, 9 and 10 all
  // give 5. Offsets past the end clamp to the visual length, 9.
  const Case to_visual[] = {{0, 0}, {4, 4}, {5, 4}, {6, 5}, {9, 5}, {10, 5}, {13, 8}, {14, 9}, {1000, 9}};
  for (const Case& c : to_visual) EXPECT_EQ(map_to_visual(map, c.from), c.to) << c.from;
  // At a cut the result lies after the hidden source: 4 gives 5, past "[", and 5 gives 10, past
  // "](u)".
  const Case to_source[] = {{0, 0}, {3, 3}, {4, 5}, {5, 10}, {8, 13}, {9, 14}, {1000, 14}};
  for (const Case& c : to_source) EXPECT_EQ(map_to_source(map, c.from), c.to) << c.from;

  const OffsetMap empty;
  EXPECT_EQ(map_to_visual(empty, 3), 0u);
  EXPECT_EQ(map_to_source(empty, 3), 0u);
}

TEST(RenderModel, Table) {
  using K = BlockKind;
  struct Case {
    std::string source;
    BlockRender render;
  } cases[] = {
      {"", {K::paragraph, std::nullopt, ""}},
      {"  \n", {K::paragraph, std::nullopt, "  \n"}},
      {"# Title", {K::heading, 1, "Title"}},
      {"## A **b** [c](u)", {K::heading, 2, "A b c"}},
      {"# A\r\nb", {K::heading, 1, "A\r\nb"}},
      {"\n# A", {K::heading, std::nullopt, "\nA"}},
      {"- **a**\n- [ ] b", {K::list, std::nullopt, "- a\n- [ ] b"}},
      {"> *q*", {K::quote, std::nullopt, "> q"}},
      {"| a | b |\n|---|---|", {K::table, std::nullopt, "| a | b |\n|---|---|"}},
      {kFence + "\n**x**\n" + kFence, {K::code, std::nullopt, kFence + "\n**x**\n" + kFence}},
      {"# **\u00E9\U0001F600**", {K::heading, 1, "\u00E9\U0001F600"}},
  };
  for (const Case& c : cases) {
    // Headings lose their "#" marker, while lists and quotes keep theirs and lose only inline
    // markers. A heading after an empty first line is still a heading but reports no level.
    EXPECT_EQ(render_model(c.source), c.render) << c.source;
  }
}

}  // namespace offset_map_test
}  // namespace ostrel::editor
