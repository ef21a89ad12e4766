/*
 * Turns headings, list markers, quotes and code fences on or off over the lines a selection
 * touches, and carries the selection over to the new text. `toggle_block` decodes the UTF-8 source
 * into a `Doc`, finds the lines and picks the helper for the kind. Headings, lists and quotes
 * build one `Row` per line for `apply_rows`; fences are added or cut as whole lines. Offsets count
 * scalars, not bytes. A toggle that doesn't apply returns the source as it was.
 */
#include "editor/block_toggle.h"

#include <algorithm>
#include <optional>

#include "editor/blocks.h"
#include "editor/scalars.h"

namespace ostrel::editor {

namespace {

// The replacement of one line.
struct Row {
  Scalars text;
  size_t old_prefix = 0;  // leading scalars of the old line replaced or removed
  size_t new_prefix = 0;  // leading scalars of the new line inserted
};

// `source` is a view, so the caller's text must outlive this. A line's `end` stops before its line
// feed, and `lines` and `fences` share an index.
struct Doc {
  std::string_view source;
  Scalars chars;
  std::vector<LineRange> lines;
  std::vector<uint8_t> fences;  // fence state per line
  ScalarView line(size_t i) const { return ScalarView(chars).substr(lines[i].start, lines[i].end - lines[i].start); }
};

// Needs at least one digit, then `.` or `)`, then a space; the length counts all three, so "12. a"
// gives 4 and "12." gives none.
std::optional<size_t> ordered_marker_len(ScalarView line) {
  size_t k = 0;
  while (k < line.size() && is_ascii_digit(line[k])) ++k;
  if (k > 0 && k + 1 < line.size() && (line[k] == U'.' || line[k] == U')') && line[k + 1] == U' ') return k + 2;
  return std::nullopt;
}

bool has_task_marker(ScalarView line) {
  return starts_with(line, "- [ ] ") || starts_with(line, "- [x] ") || starts_with(line, "- [X] ");
}

bool has_bullet_marker(ScalarView line) {
  return starts_with(line, "- ") || starts_with(line, "* ") || starts_with(line, "+ ");
}

// Length of the list marker at the very start of the line, 0 for none.
size_t list_marker_len(ScalarView line) {
  // Tasks come first: "- [ ] a" also starts with "- ", and a length of 2 would leave "[ ] a"
  // behind.
  if (has_task_marker(line)) return 6;
  if (has_bullet_marker(line)) return 2;
  return ordered_marker_len(line).value_or(0);
}

EditResult unchanged(const Doc& d, size_t s, size_t e) { return {std::string(d.source), {u32(s), u32(e)}}; }

// Replaces the lines from `first` on, one per row, and keeps the text around them. `rows` must not
// be empty, as the region's end is read from its last row.
EditResult apply_rows(const Doc& d, size_t first, const std::vector<Row>& rows, size_t s, size_t e) {
  const size_t region_start = d.lines[first].start;
  const size_t region_end = d.lines[first + rows.size() - 1].end;
  Scalars out(ScalarView(d.chars).substr(0, region_start));
  std::vector<size_t> row_start;
  for (size_t k = 0; k < rows.size(); ++k) {
    if (k > 0) out.push_back(U'\n');
    row_start.push_back(out.size());
    out += rows[k].text;
  }
  const size_t new_region_end = out.size();
  out += ScalarView(d.chars).substr(region_end);

  // A caret keeps its distance from the old prefix's end; one inside that prefix lands right after
  // the new one. With "1. ab" at 10 turned into "- ab", offset 14 is column 4, keeps 1 and becomes
  // 10 + 2 + 1 = 13.
  auto map = [&](size_t x) -> size_t {
    if (x < region_start) return x;
    if (x > region_end) return x - region_end + new_region_end;
    size_t k = 0;
    while (k + 1 < rows.size() && x > d.lines[first + k].end) ++k;
    const Row& row = rows[k];
    const size_t col = x - d.lines[first + k].start;
    const size_t kept = col > row.old_prefix ? col - row.old_prefix : 0;
    return std::min(row_start[k] + row.new_prefix + kept, row_start[k] + row.text.size());
  };
  return {encode_utf8(out), {u32(map(s)), u32(map(e))}};
}

// Drops the lines `open` and `close`, with the line feed after the first and, when there is a
// body, the one before the second. `close` must come after `open`.
EditResult unwrap_fence(const Doc& d, size_t open, size_t close, size_t s, size_t e) {
  const size_t g = d.lines[open].start;
  const size_t open_len = d.lines[open].end - g;
  const size_t body_start = d.lines[open].end + 1;
  // With no body line, `body_start` is already the closing line's start; one less would make
  // `body_len` wrap around.
  const size_t body_end = std::max<size_t>(body_start, d.lines[close].start - 1);
  const size_t body_len = body_end - body_start;
  const size_t close_end = d.lines[close].end;
  const size_t close_len = close_end - d.lines[close].start;
  const ScalarView c(d.chars);
  Scalars out(c.substr(0, g));
  out += c.substr(body_start, body_len);
  out += c.substr(close_end);

  auto map = [&](size_t x) -> size_t {
    if (x < g) return x;
    if (x <= d.lines[open].end) return g;
    if (x < body_end) return x - (open_len + 1);
    if (x <= close_end) return g + body_len;
    // The line feed before the closing line goes with it when a body line stands between, empty or not.
    return x - (open_len + 1) - close_len - (close > open + 1 ? 1 : 0);
  };
  return {encode_utf8(out), {u32(map(s)), u32(map(e))}};
}

EditResult toggle_heading(const Doc& d, size_t first, int target, size_t s, size_t e) {
  if (d.fences[first] != 0) return unchanged(d, s, e);
  const ScalarView line = d.line(first);
  const int level = heading_level(line);
  size_t old_prefix = 0;
  // The space after the hashes goes too, except in a line of hashes alone, where level + 1 would
  // pass its end.
  if (level > 0) old_prefix = line.size() > static_cast<size_t>(level) ? level + 1 : level;
  Row row;
  row.old_prefix = old_prefix;
  // The same level again gives plain text; another level only swaps the hashes, so "## ab" with
  // target 1 becomes "# ab".
  if (level == target) {
    row.text = line.substr(old_prefix);
  } else {
    row.text.assign(static_cast<size_t>(target), U'#');
    row.text.push_back(U' ');
    row.text += line.substr(old_prefix);
    row.new_prefix = static_cast<size_t>(target) + 1;
  }
  return apply_rows(d, first, {row}, s, e);
}

EditResult toggle_list(const Doc& d, size_t first, size_t last, BlockToggle kind, size_t s, size_t e) {
  bool all_blank = true;
  bool all_marked = true;
  for (size_t i = first; i <= last; ++i) {
    if (d.fences[i] != 0) return unchanged(d, s, e);
    const ScalarView line = d.line(i);
    if (is_blank(line)) continue;
    all_blank = false;
    // A task line doesn't count as a bullet, so bulletList turns "- [ ] a" into "- a" and not into
    // plain text.
    const bool marked = kind == BlockToggle::taskList      ? has_task_marker(line)
                        : kind == BlockToggle::orderedList ? ordered_marker_len(line).has_value()
                                                           : has_bullet_marker(line) && !has_task_marker(line);
    all_marked = all_marked && marked;
  }
  if (all_blank) return unchanged(d, s, e);

  std::vector<Row> rows;
  size_t counter = 0;
  for (size_t i = first; i <= last; ++i) {
    const ScalarView line = d.line(i);
    Row row;
    if (is_blank(line)) {
      row.text = line;
      rows.push_back(std::move(row));
      continue;
    }
    const size_t k = list_marker_len(line);
    row.old_prefix = k;
    // One line without the marker is enough to mark them all; markers of another kind are
    // replaced, and numbers run from 1, skipping blank lines.
    if (!all_marked) {
      std::string marker = kind == BlockToggle::taskList      ? "- [ ] "
                           : kind == BlockToggle::orderedList ? std::to_string(++counter) + ". "
                                                              : "- ";
      row.text.assign(marker.begin(), marker.end());
      row.new_prefix = marker.size();
    }
    row.text += line.substr(k);
    rows.push_back(std::move(row));
  }
  return apply_rows(d, first, rows, s, e);
}

EditResult toggle_quote(const Doc& d, size_t first, size_t last, size_t s, size_t e) {
  bool all_quoted = true;
  for (size_t i = first; i <= last; ++i) {
    if (d.fences[i] != 0) return unchanged(d, s, e);
    // Blank lines count here, unlike in lists, and get the quote marker too.
    all_quoted = all_quoted && starts_with(d.line(i), "> ");
  }
  std::vector<Row> rows;
  for (size_t i = first; i <= last; ++i) {
    const ScalarView line = d.line(i);
    Row row;
    if (all_quoted) {
      row.text = line.substr(2);
      row.old_prefix = 2;
    } else if (starts_with(line, "> ")) {
      row.text = line;
    } else {
      row.text = U"> ";
      row.text += line;
      row.new_prefix = 2;
    }
    rows.push_back(std::move(row));
  }
  return apply_rows(d, first, rows, s, e);
}

EditResult toggle_fence(const Doc& d, size_t first, size_t last, size_t s, size_t e) {
  // Fence states as used here: 0 is outside, 1 a fence line, 2 a line between them.
  auto all_inside = [&](size_t from, size_t to) {  // lines [from, to)
    for (size_t i = from; i < to; ++i) {
      if (d.fences[i] != 2) return false;
    }
    return true;
  };
  if (last > first && d.fences[first] == 1 && d.fences[last] == 1 && all_inside(first + 1, last)) {
    return unwrap_fence(d, first, last, s, e);
  }
  // The selection may also fill the body exactly, with the fence lines just outside it; the bounds
  // are tested before those neighbours are read.
  if (all_inside(first, last + 1) && first > 0 && last + 1 < d.lines.size() && d.fences[first - 1] == 1 &&
      d.fences[last + 1] == 1) {
    return unwrap_fence(d, first - 1, last + 1, s, e);
  }
  // Selecting only part of a block's body ends here and changes nothing.
  for (size_t i = first; i <= last; ++i) {
    if (d.fences[i] != 0) return unchanged(d, s, e);
  }
  const ScalarView c(d.chars);
  Scalars out(c.substr(0, d.lines[first].start));
  out += U"```\n";
  out += c.substr(d.lines[first].start, d.lines[last].end - d.lines[first].start);
  out += U"\n```";
  out += c.substr(d.lines[last].end);
  // The opening row adds four scalars, counting its line feed; the closing one comes after both
  // ends.
  return {encode_utf8(out), {u32(s + 4), u32(e + 4)}};
}

}  // namespace

EditResult toggle_block(std::string_view source, Range range, BlockToggle kind) {
  Doc d;
  d.source = source;
  d.chars = decode_utf8(source);
  d.lines = line_ranges(d.chars);
  d.fences = fence_states(d.chars);
  const size_t n = d.chars.size();
  const size_t s = std::min<size_t>(range.start, n);
  const size_t e = std::min(std::max<size_t>(range.end, s), n);

  auto line_of = [&](size_t x) {
    size_t i = 0;
    while (i + 1 < d.lines.size() && d.lines[i].end < x) ++i;
    return i;
  };
  const size_t first = line_of(s);
  size_t last = line_of(e);
  // A selection ending at column 0 leaves that line out: in "ab\ncd", 0 to 3 covers only the first
  // line. With `s < e` a bare caret keeps its line.
  if (s < e && last > first && e == d.lines[last].start) --last;

  switch (kind) {
    case BlockToggle::heading1:
    case BlockToggle::heading2:
    case BlockToggle::heading3:
    case BlockToggle::heading4:
    case BlockToggle::heading5:
    case BlockToggle::heading6:
      // The level comes from the enumerator's value, so heading1 must be 0 and the others follow
      // in order.
      return toggle_heading(d, first, static_cast<int>(kind) + 1, s, e);
    case BlockToggle::bulletList:
    case BlockToggle::orderedList:
    case BlockToggle::taskList:
      return toggle_list(d, first, last, kind, s, e);
    case BlockToggle::quote:
      return toggle_quote(d, first, last, s, e);
    case BlockToggle::codeFence:
      return toggle_fence(d, first, last, s, e);
  }
  return unchanged(d, s, e);
}

}  // namespace ostrel::editor
