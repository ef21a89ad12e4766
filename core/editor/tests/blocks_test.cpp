/*
 * Checks how text is cut into blocks and lines, each table row pairing an input with its exact
 * expected value. Ranges are half-open, and a block's range leaves out the newline that ends it.
 * The later tests stay at line level: line ranges, the state of each line around fences, and the
 * fence, heading and list-item checks on a single line.
 */
#include "editor/blocks.h"

#include <gtest/gtest.h>

namespace ostrel::editor {
namespace {

using K = BlockKind;

TEST(Segment, Table) {
  struct Case {
    std::string source;
    // Blank text gives no blocks. A list keeps its indented line but ends at a blank one: "1)
    // a\n2. b\n\tc" is 0..12 and "3. d" is a new list at 14. An unclosed fence runs to the end of
    // the text, blank lines included.
    std::vector<Block> blocks;
  } cases[] = {
      {"", {}},
      {"  \n\t", {}},
      {"# A\ntext\nmore", {{{0, 3}, K::heading}, {{4, 13}, K::paragraph}}},
      {"para\n# H", {{{0, 4}, K::paragraph}, {{5, 8}, K::heading}}},
      {"- a\n  b\n- c\nd", {{{0, 11}, K::list}, {{12, 13}, K::paragraph}}},
      {"> q\nlazy\n- x", {{{0, 8}, K::quote}, {{9, 12}, K::list}}},
      {"```\ncode\n```\nafter", {{{0, 12}, K::code}, {{13, 18}, K::paragraph}}},
      {"```\ncode\n\nafter", {{{0, 15}, K::code}}},
      {"~~~\nx\n```", {{{0, 9}, K::code}}},  // any fence closes
      {"a | b\n--|--\nc | d\n\nx", {{{0, 17}, K::table}, {{19, 20}, K::paragraph}}},
      {"a | b\n---", {{{0, 5}, K::table}, {{6, 9}, K::paragraph}}},
      {"a | b\n-\t|", {{{0, 9}, K::paragraph}}},  // a tab spoils the delimiter row
      {"text\n| a | b |", {{{0, 14}, K::paragraph}}},
      {"  # x", {{{0, 5}, K::paragraph}}},
      {"####### x", {{{0, 9}, K::paragraph}}},
      {"#", {{{0, 1}, K::heading}}},
      {"1) a\n2. b\n\tc\n\n3. d", {{{0, 12}, K::list}, {{14, 18}, K::list}}},
      {"p\n  > q", {{{0, 1}, K::paragraph}, {{2, 7}, K::quote}}},
      {"> q\n```\nx", {{{0, 3}, K::quote}, {{4, 9}, K::code}}},
      // Offsets count scalars: é as e + U+0301 is two, an emoji one.
      {"# e\u0301\U0001F600\n\nx\r\ny", {{{0, 5}, K::heading}, {{7, 11}, K::paragraph}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(segment(c.source), c.blocks) << c.source;
  }
}

TEST(Lines, RangesAndFenceStates) {
  auto ranges = [](std::u32string_view t) {
    std::vector<std::pair<size_t, size_t>> out;
    for (const LineRange& l : line_ranges(t)) out.emplace_back(l.start, l.end);
    return out;
  };
  using V = std::vector<std::pair<size_t, size_t>>;
  EXPECT_EQ(ranges(U""), (V{{0, 0}}));
  // The carriage return stays in its line, so the first line ends at 2, where the newline is.
  EXPECT_EQ(ranges(U"a\r\nb"), (V{{0, 2}, {3, 4}}));
  // A final newline opens one more line, which is empty.
  EXPECT_EQ(ranges(U"a\n"), (V{{0, 1}, {2, 2}}));
  // 0 is outside a fence, 1 a fence line, 2 inside. The "~~~ z" line closes the backtick fence
  // despite its indentation and trailing text.
  EXPECT_EQ(fence_states(U"x\n```\ny\n ~~~ z\nw"), (std::vector<uint8_t>{0, 1, 2, 1, 0}));
}

TEST(Lines, Tests) {
  struct Case {
    std::u32string line;
    bool fence;
    // The length of the "#" run, 1 to 6, or 0 for no heading; a letter or tab right after the run
    // gives 0.
    int heading;
    bool list_item;
  } cases[] = {
      {U"", false, 0, false},
      {U"```rust", true, 0, false},
      {U"\u3000~~~", true, 0, false},
      {U"``", false, 0, false},
      {U"#", false, 1, false},
      {U"###### h", false, 6, false},
      {U"####### h", false, 0, false},
      {U"#h", false, 0, false},
      {U"#\th", false, 0, false},
      {U" # h", false, 0, false},
      {U"- a", false, 0, true},
      {U"\t+ a", false, 0, true},
      {U"-a", false, 0, false},
      {U"12) a", false, 0, true},
      {U"1.", false, 0, false},
      {U"1. ", false, 0, true},
      {U"a. b", false, 0, false},
  };
  for (const Case& c : cases) {
    std::string shown(c.line.begin(), c.line.end());
    EXPECT_EQ(is_fence(c.line), c.fence) << shown;
    EXPECT_EQ(heading_level(c.line), c.heading) << shown;
    EXPECT_EQ(is_list_item(c.line), c.list_item) << shown;
  }
}

}  // namespace
}  // namespace ostrel::editor
