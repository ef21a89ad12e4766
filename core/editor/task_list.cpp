/*
 * Recognizes task lines by a fixed six-scalar prefix after any leading white space. One line
 * parser serves both the listing of items and the flipping of a box. A flip replaces one scalar
 * with another, so the scalar offsets of the text do not move.
 */
#include "editor/task_list.h"

#include "editor/scalars.h"

namespace ostrel::editor {

namespace {

struct TaskLine {
  size_t state = 0;  // index of the state scalar within the line
  bool checked = false;
  ScalarView label;
};

std::optional<TaskLine> parse_line(ScalarView line) {
  const size_t b = skip_white_space(line);
  const ScalarView t = line.substr(b);
  if (t.size() < 6) return std::nullopt;
  if ((t[0] != U'-' && t[0] != U'*' && t[0] != U'+') || t[1] != U' ' || t[2] != U'[') return std::nullopt;
  if ((t[3] != U' ' && t[3] != U'x' && t[3] != U'X') || t[4] != U']' || t[5] != U' ') return std::nullopt;
  // The state index counts from the start of the full line, indent included: for "  - [x] a", b is
  // 2 and the state is at 5.
  return TaskLine{b + 3, t[3] != U' ', t.substr(6)};
}

std::vector<ScalarView> split_lines(ScalarView text) {
  std::vector<ScalarView> pieces;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == U'\n') {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return pieces;
}

}  // namespace

bool is_task_line(std::string_view line) { return parse_line(decode_utf8(line)).has_value(); }

std::optional<std::vector<TaskListItem>> parse_task_list(std::string_view source) {
  const Scalars text = decode_utf8(source);
  std::vector<TaskListItem> items;
  for (ScalarView piece : split_lines(text)) {
    if (is_blank(piece)) continue;
    const std::optional<TaskLine> task = parse_line(piece);
    if (!task) return std::nullopt;
    items.push_back({task->checked, encode_utf8(task->label)});
  }
  if (items.empty()) return std::nullopt;
  return items;
}

std::string toggle_task_line(std::string_view source, int32_t index) {
  // Returning the source itself, not a re-encoded copy, keeps its bytes even where they are not
  // valid UTF-8.
  if (index < 0) return std::string(source);
  Scalars text = decode_utf8(source);
  size_t offset = 0;
  int32_t count = 0;
  for (ScalarView piece : split_lines(text)) {
    if (const std::optional<TaskLine> task = parse_line(piece)) {
      if (count++ == index) {
        // The pieces are views into this text, so the box is changed in place and the loop is left
        // at once.
        text[offset + task->state] = task->checked ? U' ' : U'x';
        return encode_utf8(text);
      }
    }
    // The extra 1 stands for the line feed, which the pieces leave out.
    offset += piece.size() + 1;
  }
  return std::string(source);
}

}  // namespace ostrel::editor
