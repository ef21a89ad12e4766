/*
 * Pins down toggle_block with a table of sources, selections and kinds against the expected text
 * and selection, plus a separate check that an unchanged source keeps its bytes. The rows switch
 * headings, lists, quotes and code fences on and off and turn one list marker into another. They
 * also fix how blank lines differ: a list toggle skips them, while a quote toggle marks them too.
 * Inside a fenced block every kind but the fence itself must leave the text alone.
 */
#include "editor/block_toggle.h"

#include <gtest/gtest.h>

namespace ostrel::editor {
namespace {

using T = BlockToggle;
// Being a std::string, it can be joined to the literals in the cases with +, which two literals
// cannot.
const std::string kFence = "```";

TEST(ToggleBlock, Table) {
  struct Case {
    std::string source;
    // Offsets count scalars, before and after the toggle. Quoting "a\n\nb" over 0 to 4 adds three
    // markers of two scalars, so the end moves from 4 to 10.
    Range range;
    T kind;
    EditResult result;
  } cases[] = {
      // Headings: only the first touched line.
      {"Title", {0, 0}, T::heading2, {"## Title", {3, 3}}},
      {"## Title", {5, 5}, T::heading2, {"Title", {2, 2}}},
      {"## Title", {1, 1}, T::heading1, {"# Title", {2, 2}}},
      {"", {0, 0}, T::heading3, {"### ", {4, 4}}},
      {"##", {2, 2}, T::heading2, {"", {0, 0}}},
      {"a\nb\nc", {0, 5}, T::heading1, {"# a\nb\nc", {2, 7}}},
      {"a\nb", {9, 9}, T::heading6, {"a\n###### b", {10, 10}}},
      // Lists.
      {"a\n\nb", {0, 4}, T::bulletList, {"- a\n\n- b", {2, 8}}},
      {"- a\n\n- b", {0, 8}, T::bulletList, {"a\n\nb", {0, 4}}},
      {"x\n\ny\nz", {0, 6}, T::orderedList, {"1. x\n\n2. y\n3. z", {3, 15}}},
      {"- a\n- b", {0, 7}, T::orderedList, {"1. a\n2. b", {3, 9}}},
      {"- [x] a", {0, 7}, T::bulletList, {"- a", {2, 3}}},
      {"1) a", {0, 0}, T::taskList, {"- [ ] a", {6, 6}}},
      {"7. a", {4, 4}, T::orderedList, {"a", {1, 1}}},
      {"- [ ] a", {1, 1}, T::taskList, {"a", {0, 0}}},
      {"- a\nb", {0, 5}, T::bulletList, {"- a\n- b", {2, 7}}},
      {"a\nb\nc", {0, 4}, T::bulletList, {"- a\n- b\nc", {2, 8}}},  // ends at a line start
      {" \n\t", {0, 3}, T::bulletList, {" \n\t", {0, 3}}},
      // Quotes.
      {"a\n\nb", {0, 4}, T::quote, {"> a\n> \n> b", {2, 10}}},
      {"> a\nb", {0, 5}, T::quote, {"> a\n> b", {0, 7}}},
      {"> a\n> b", {0, 7}, T::quote, {"a\nb", {0, 3}}},
      // Code fences: wrap, then unwrap from the body or from the fence lines.
      {"x", {1, 1}, T::codeFence, {kFence + "\nx\n" + kFence, {5, 5}}},
      {"a\nx\nb", {2, 3}, T::codeFence, {"a\n" + kFence + "\nx\n" + kFence + "\nb", {6, 7}}},
      {kFence + "\nx\n" + kFence, {4, 5}, T::codeFence, {"x", {0, 1}}},
      {kFence + "\nx\n" + kFence, {0, 9}, T::codeFence, {"x", {0, 1}}},
      {kFence + "\nx\n" + kFence + "\nz", {4, 5}, T::codeFence, {"x\nz", {0, 1}}},
      {kFence + "\nx\n" + kFence + "\nz", {5, 11}, T::codeFence, {kFence + "\nx\n" + kFence + "\nz", {5, 11}}},
      {kFence + "\n" + kFence, {0, 7}, T::codeFence, {"", {0, 0}}},
      {kFence + "\n\n" + kFence + "\n", {0, 9}, T::codeFence, {"\n", {0, 1}}},
      {kFence + "\na\nb\n" + kFence, {4, 5}, T::codeFence, {kFence + "\na\nb\n" + kFence, {4, 5}}},
      // Nothing but fences is touched inside a fenced block.
      {kFence + "\nx\n" + kFence, {4, 4}, T::heading1, {kFence + "\nx\n" + kFence, {4, 4}}},
      {"a\n" + kFence + "\nx", {0, 6}, T::bulletList, {"a\n" + kFence + "\nx", {0, 6}}},
      {kFence + "\nx", {5, 5}, T::quote, {kFence + "\nx", {5, 5}}},
      // Clamped and reversed selections; scalar offsets.
      {"ab", {7, 1}, T::quote, {"> ab", {4, 4}}},
      {"e\u0301\U0001F600", {3, 3}, T::heading1, {"# e\u0301\U0001F600", {5, 5}}},
  };
  for (const Case& c : cases) {
    // A failed case does not stop the loop; the source and kind are printed because every case
    // fails on this same line.
    EXPECT_EQ(toggle_block(c.source, c.range, c.kind), c.result) << c.source << " kind " << static_cast<int>(c.kind);
  }
}

TEST(ToggleBlock, UnchangedSourceKeepsItsBytes) {
  // The byte 0xFF is never valid UTF-8, so decoding and encoding again would replace it. A quote
  // toggle in the open fence changes nothing, and the source has to come back as it went in.
  const std::string invalid = kFence + "\n\xFF";
  EXPECT_EQ(toggle_block(invalid, {0, 0}, T::quote).new_source, invalid);
}

}  // namespace
}  // namespace ostrel::editor
