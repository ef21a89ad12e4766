// GFM task-list items ("- [ ] label") read line by line, and one box flipped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/types.h"

namespace ostrel::editor {

// After leading white space: "-", "*" or "+", a space, "[", a space, "x" or
// "X", "]" and a space; the rest is the label. Only the start is examined.
bool is_task_line(std::string_view line);

// The items of a text made only of task lines and blank lines; absent when
// another line is present or when there is no item.
std::optional<std::vector<TaskListItem>> parse_task_list(std::string_view source);

// The source with the box of its index-th task line (counted from 0 over all
// lines) flipped; unchanged when there is no such line.
std::string toggle_task_line(std::string_view source, int32_t index);

}  // namespace ostrel::editor
