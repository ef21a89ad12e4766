/*
 * Cuts a text into lines and groups neighbouring lines into typed blocks. segment decodes the
 * UTF-8 and hands over to segment_scalars, which takes its lines from line_ranges, picks a kind
 * from the first line of a block and then extends the block downwards. Nothing is kept between
 * calls, and offsets count scalars, not bytes. Fences simply alternate: the next fence line closes
 * an open one, whichever marker either uses.
 */
#include "editor/blocks.h"

#include <algorithm>

namespace ostrel::editor {

std::vector<LineRange> line_ranges(ScalarView text) {
  // Counted first: a text of short lines makes a line every two scalars.
  std::vector<LineRange> lines;
  lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), U'\n')) + 1);
  size_t start = 0;
  for (size_t j = 0; j < text.size(); ++j) {
    if (text[j] == U'\n') {
      lines.push_back({u32(start), u32(j)});
      start = j + 1;
    }
  }
  // The last line has no line feed to end it. Empty text thus gives one line {0, 0}, and "a\n"
  // gives {0, 1} and {2, 2}.
  lines.push_back({u32(start), u32(text.size())});
  return lines;
}

bool is_fence(ScalarView line) {
  ScalarView t = trim_start(line);
  return starts_with(t, "```") || starts_with(t, "~~~");
}

std::vector<uint8_t> fence_states(ScalarView text) {
  std::vector<uint8_t> states;
  bool open = false;
  for (const LineRange& l : line_ranges(text)) {
    if (is_fence(text.substr(l.start, l.end - l.start))) {
      states.push_back(1);
      // A fence never closed leaves all later lines at 2, in step with segment_scalars, which runs
      // such a block to the end.
      open = !open;
    } else {
      states.push_back(open ? 2 : 0);
    }
  }
  return states;
}

int heading_level(ScalarView line) {
  size_t k = 0;
  while (k < line.size() && line[k] == U'#') ++k;
  if (k < 1 || k > 6) return 0;
  if (k < line.size() && line[k] != U' ') return 0;
  return static_cast<int>(k);
}

bool is_list_item(ScalarView line) {
  ScalarView t = trim_start(line);
  if (t.size() >= 2 && (t[0] == U'-' || t[0] == U'*' || t[0] == U'+') && t[1] == U' ') return true;
  size_t k = 0;
  while (k < t.size() && is_ascii_digit(t[k])) ++k;
  // The size test keeps t[k + 1] in range: "12. x" passes with k = 2, a bare "12." does not.
  return k > 0 && k + 1 < t.size() && (t[k] == U'.' || t[k] == U')') && t[k + 1] == U' ';
}

namespace {

bool is_table_delimiter(ScalarView line) {
  if (is_blank(line) || !contains(line, U'-')) return false;
  for (char32_t c : trim(line)) {
    if (c != U' ' && c != U'-' && c != U':' && c != U'|') return false;
  }
  return true;
}

bool starts_quote(ScalarView line) { return starts_with(trim_start(line), ">"); }

}  // namespace

std::vector<Block> segment_scalars(ScalarView text) {
  const std::vector<LineRange> lines = line_ranges(text);
  auto line = [&](size_t i) { return text.substr(lines[i].start, lines[i].end - lines[i].start); };
  const size_t n = lines.size();
  std::vector<Block> blocks;
  size_t i = 0;
  while (i < n) {
    ScalarView cur = line(i);
    if (is_blank(cur)) {
      ++i;
      continue;
    }
    size_t last = i;  // last line of the block
    BlockKind kind;
    // The order of the tests decides mixed lines: "# a | b" is a heading even above a delimiter
    // row, while "- a | b" there starts a table.
    if (is_fence(cur)) {
      kind = BlockKind::code;
      last = n - 1;
      for (size_t j = i + 1; j < n; ++j) {
        if (is_fence(line(j))) {
          last = j;
          break;
        }
      }
    } else if (heading_level(cur) > 0) {
      kind = BlockKind::heading;
    } else if (contains(cur, U'|') && i + 1 < n && is_table_delimiter(line(i + 1))) {
      kind = BlockKind::table;
      while (last + 1 < n && !is_blank(line(last + 1)) && contains(line(last + 1), U'|')) ++last;
    } else if (is_list_item(cur)) {
      kind = BlockKind::list;
      while (last + 1 < n) {
        ScalarView next = line(last + 1);
        if (is_blank(next)) break;
        // Reads next[0], so the blank test must come first. An indented line stays in the list,
        // whatever it holds.
        if (!is_list_item(next) && next[0] != U' ' && next[0] != U'\t') break;
        ++last;
      }
    } else {
      bool quote = starts_quote(cur);
      kind = quote ? BlockKind::quote : BlockKind::paragraph;
      while (last + 1 < n) {
        ScalarView next = line(last + 1);
        if (is_blank(next) || is_fence(next) || heading_level(next) > 0 || is_list_item(next)) break;
        // A quote takes in plain lines below it, but a paragraph stops where a quote starts.
        if (!quote && starts_quote(next)) break;
        ++last;
      }
    }
    blocks.push_back({{u32(lines[i].start), u32(lines[last].end)}, kind});
    i = last + 1;
  }
  return blocks;
}

std::vector<Block> segment(std::string_view source, SegmentOpts) {
  return segment_scalars(decode_utf8(source));
}

}  // namespace ostrel::editor
