/*
 * Checks the reading of markdown task items and the switching of one item's box by index. Parsing
 * a whole block is strict, while toggling works on mixed text and returns it unchanged when the
 * index matches no task.
 */
#include "editor/task_list.h"

#include <gtest/gtest.h>

namespace ostrel::editor {
namespace {

using Items = std::vector<TaskListItem>;

TEST(TaskList, Parse) {
  struct Case {
    std::string source;
    std::optional<Items> items;
  } cases[] = {
      {"- [ ] a\n- [x] b", Items{{false, "a"}, {true, "b"}}},
      {"  * [X] c", Items{{true, "c"}}},
      {"+ [ ] ", Items{{false, ""}}},
      {"- [ ] a\n\n- [x] b\n", Items{{false, "a"}, {true, "b"}}},
      {"- [ ] a \r\n\u3000- [ ] \u00E9", Items{{false, "a \r"}, {false, "\u00E9"}}},
      {"- [ ] a\nplain", std::nullopt},
      {"- a", std::nullopt},
      {"", std::nullopt},
      {" \n\t", std::nullopt},
  };
  for (const Case& c : cases) {
    // Blank lines are skipped, but one other line without a box voids the whole list, as does
    // having no items. Item text is kept as written after the marker, including a trailing space
    // and "\r".
    EXPECT_EQ(parse_task_list(c.source), c.items) << c.source;
  }
}

TEST(TaskList, IsTaskLine) {
  struct Case {
    std::string line;
    bool task;
  } cases[] = {
      {"- [x] done", true}, {"\t+ [ ] x\nmore", true}, {"1. [x] done", false}, {"-[ ] a", false},
      {"- [] a", false},    {"- [y] a", false},        {"- [ ]a", false},       {"", false},
  };
  // Only the first line decides, so text after a newline does no harm.
  for (const Case& c : cases) {
    EXPECT_EQ(is_task_line(c.line), c.task) << c.line;
  }
}

TEST(TaskList, Toggle) {
  const std::string text = "x\n- [ ] a\n  - [X] b";
  struct Case {
    std::string source;
    int32_t index;
    std::string result;
  } cases[] = {
      {text, 1, "x\n- [ ] a\n  - [ ] b"},
      {text, 0, "x\n- [x] a\n  - [X] b"},
      {text, 2, text},
      {text, -1, text},
      {"```\n- [ ] a\n```\n- [ ] b\n", 1, "```\n- [ ] a\n```\n- [x] b\n"},
      {"\u00E9\n\U0001F600 - [ ] no\n- [ ] \U0001F600", 0, "\u00E9\n\U0001F600 - [ ] no\n- [x] \U0001F600"},
      {"\xFF\n- [ ] a", 5, "\xFF\n- [ ] a"},
  };
  for (const Case& c : cases) {
    // The index counts task lines from 0, not all lines. Those in a code fence count too, so "b"
    // after the fenced "a" is 1, while a box in mid-line is not counted.
    EXPECT_EQ(toggle_task_line(c.source, c.index), c.result) << c.source << " #" << c.index;
  }
}

}  // namespace
}  // namespace ostrel::editor
