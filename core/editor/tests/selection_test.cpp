/*
 * Checks which formatting applies at a caret or selection in markdown source, given in scalar
 * offsets. Inline styles, line-level markers and code fences share one table, and the whole
 * context is compared, so an unexpected flag fails a case too.
 */
#include "editor/selection.h"

#include <gtest/gtest.h>

namespace ostrel::editor {
namespace selection_test {

using C = SelectionContext;
using L = ListKind;

const std::string kFence = "```";

// A caret at either edge of styled content counts as inside: in "**bold**" offsets 2 and 6 are
// bold, 1 is not. A selection that takes in part of a marker, such as 1 to 6, is not bold, yet one
// covering a whole link is in the link.
TEST(SelectionContext, Table) {
  struct Case {
    std::string source;
    Range range;
    // Names only the fields expected to be set; the others keep their defaults.
    C context;
  } cases[] = {
      {"", {0, 0}, {}},
      {"", {4, 9}, {}},
      {"**bold**", {2, 2}, {.bold = true}},
      {"**bold**", {4, 4}, {.bold = true}},
      {"**bold**", {6, 6}, {.bold = true}},
      {"**bold**", {1, 1}, {}},
      {"**bold**", {2, 6}, {.bold = true}},
      {"**bold**", {1, 6}, {}},
      {"***x***", {3, 3}, {.bold = true, .italic = true}},
      {"***x***", {4, 4}, {.bold = true, .italic = true}},
      {"*it*", {2, 2}, {.italic = true}},
      {"~~s~~", {3, 3}, {.strike = true}},
      {"a `c` b", {3, 3}, {.inline_code = true}},
      {"[a](u)", {1, 1}, {.in_link = true}},
      {"[a](u)", {0, 0}, {}},
      {"[a](u)", {6, 6}, {}},
      {"[a](u)", {0, 6}, {.in_link = true}},
      {"[a](u) x", {0, 7}, {}},
      {"## Title", {0, 0}, {.heading_level = 2}},
      {"## Title", {8, 8}, {.heading_level = 2}},
      {" ## Title", {3, 3}, {}},
      {"> q", {3, 3}, {.in_block_quote = true}},
      {">", {0, 0}, {.in_block_quote = true}},
      {"  > q", {4, 4}, {}},
      {"- [ ] task", {7, 7}, {.list_kind = L::task}},
      {"  - x", {4, 4}, {.list_kind = L::bullet}},
      {"* [x] y", {6, 6}, {.list_kind = L::bullet}},
      {"1) x", {3, 3}, {.list_kind = L::ordered}},
      {"1.x", {2, 2}, {}},
      {kFence + "\ncode\n" + kFence, {1, 1}, {}},
      {kFence + "\ncode\n" + kFence, {5, 5}, {.in_code_fence = true}},
      {kFence + "\ncode\n" + kFence, {10, 10}, {.in_code_fence = true}},
      {kFence + "\n# **x**\n" + kFence, {7, 7}, {.in_code_fence = true}},
      {"ab\n# c", {5, 2}, {.heading_level = 1}},  // reversed: a caret at 5
      {"a\n## B", {1, 1}, {}},                      // end of a line belongs to it
      {"## abcdefg", {1000, 1000}, {.heading_level = 2}},
      {"**\u00E9\U0001F600**", {4, 4}, {.bold = true}},
      {"e\u0301 *x*", {4, 4}, {.italic = true}},
      {"e\u0301 *x*", {3, 3}, {}},
  };
  for (const Case& c : cases) {
    // Within a fence, the opening line reports nothing, while the code and the closing line report
    // the fence alone, even where the code looks like a heading. Headings and quotes need their
    // marker at the line start, but list items may be indented.
    EXPECT_EQ(selection_context(c.source, c.range), c.context)
        << c.source << " @" << c.range.start << "," << c.range.end;
  }
}

}  // namespace selection_test
}  // namespace ostrel::editor
