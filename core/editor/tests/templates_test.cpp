/*
 * Checks the insertion of links, images, rules and tables, along with the selection left
 * afterwards. Inline templates wrap the selected text; block templates replace it and set
 * themselves off with blank lines.
 */
#include "editor/templates.h"

#include <gtest/gtest.h>

namespace ostrel::editor {
namespace templates_test {

using T = InsertTemplate;
// Its first "Column" spans 2 to 8, the selection expected after insertion; with "a\n\n" in front
// it moves to 5 to 11.
const std::string kTable = "| Column | Column |\n| --- | --- |\n| Cell | Cell |";

TEST(InsertTemplate, Table) {
  struct Case {
    std::string source;
    Range range;
    T tmpl;
    EditResult result;
  } cases[] = {
      {"see docs", {4, 8}, T::link, {"see [docs](url)", {11, 14}}},
      {"see docs", {4, 4}, T::link, {"see docs", {4, 4}}},
      {"a\nb", {0, 3}, T::link, {"a\nb", {0, 3}}},
      {"", {0, 0}, T::image, {"![alt](url)", {2, 5}}},
      {"cat", {0, 3}, T::image, {"![cat](url)", {7, 10}}},
      {"a\nb", {0, 3}, T::image, {"a\nb", {0, 3}}},
      {"", {0, 0}, T::horizontalRule, {"---\n", {4, 4}}},
      {"a", {1, 1}, T::horizontalRule, {"a\n\n---\n", {7, 7}}},
      {"a\n", {2, 2}, T::horizontalRule, {"a\n\n---\n", {7, 7}}},
      {"a\n\nb", {3, 3}, T::horizontalRule, {"a\n\n---\n\nb", {8, 8}}},
      {"a\n\nb", {2, 2}, T::horizontalRule, {"a\n\n---\n\nb", {7, 7}}},
      {"a\n \t\nb", {4, 4}, T::horizontalRule, {"a\n \t\n---\n\nb", {9, 9}}},
      {"  ", {2, 2}, T::horizontalRule, {"  \n\n---\n", {8, 8}}},
      {"", {0, 0}, T::table, {kTable + "\n", {2, 8}}},
      {"x", {0, 1}, T::table, {kTable + "\n", {2, 8}}},
      {"ab", {1, 1}, T::table, {"a\n\n" + kTable + "\n\nb", {5, 11}}},
      // Offsets count scalars; out-of-range selections are clamped.
      {"\U0001F600 e\u0301", {2, 4}, T::link, {"\U0001F600 [e\u0301](url)", {7, 10}}},
      {"ab", {9, 0}, T::image, {"ab![alt](url)", {4, 7}}},
  };
  for (const Case& c : cases) {
    // A link needs a non-empty selection on one line, or nothing changes; an image without one
    // uses "alt" and selects it. Line breaks already around the caret count towards the blank
    // lines, so "a" and "a\n" give the same rule.
    EXPECT_EQ(insert_template(c.source, c.range, c.tmpl), c.result) << c.source << " " << static_cast<int>(c.tmpl);
  }
}

}  // namespace templates_test
}  // namespace ostrel::editor
