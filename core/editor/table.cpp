/*
 * Turns pipe-table source into a grid and back, and edits the grid in between. Parsing splits
 * lines at unescaped pipes and unescapes the cells; serializing normalizes and escapes them again,
 * then pads every column to its widest cell. Row 0 of the cells is the header, while the delimiter
 * line survives only as the alignments, whose count sets the number of columns. Each edit checks
 * its indices first and then changes a squared copy, so the table passed in stays as it was.
 */
#include "editor/table.h"

#include <algorithm>

#include "editor/scalars.h"

namespace ostrel::editor {

namespace {

using Row = std::vector<std::string>;

std::string decode_cell(ScalarView text) {
  Scalars out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a backslash directly before a pipe is dropped: "a\|b" becomes "a|b", while "a\b" keeps
    // its backslash.
    if (text[i] == U'\\' && i + 1 < text.size() && text[i + 1] == U'|') continue;
    out.push_back(text[i]);
  }
  return encode_utf8(out);
}

// Working on bytes is enough here, since the byte of "|" cannot occur inside a multi-byte UTF-8
// sequence.
std::string escape_cell(std::string_view text) {
  std::string out;
  for (char ch : text) {
    if (ch == '|') out.push_back('\\');
    out.push_back(ch);
  }
  return out;
}

// Absent for a line indented by four spaces or a tab and for one without a pipe. "| a | b |"
// splits into four pieces, the outer two empty; these are dropped, so that "a | b" gives the same
// two cells.
std::optional<std::vector<std::string>> split_row(ScalarView line) {
  if (starts_with(line, "    ") || starts_with(line, "\t")) return std::nullopt;
  const ScalarView t = trim(line);
  if (!contains(t, U'|')) return std::nullopt;
  std::vector<ScalarView> pieces;
  size_t start = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == U'|' && (i == 0 || t[i - 1] != U'\\')) {
      pieces.push_back(t.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(t.substr(start));
  if (t.front() == U'|') pieces.erase(pieces.begin());
  // A final pipe that is escaped belongs to the last cell, so that piece has to stay.
  if (t.back() == U'|' && (t.size() < 2 || t[t.size() - 2] != U'\\') && !pieces.empty()) pieces.pop_back();
  std::vector<std::string> cells;
  for (ScalarView piece : pieces) cells.push_back(decode_cell(trim(piece)));
  return cells;
}

// The leading colon is cut off before the trailing one is looked for, so a lone ":" is not read as
// both; it leaves no dashes and is rejected. ":-:" is center, "--" is none.
std::optional<TableAlign> align_of(std::string_view cell) {
  const bool lead = !cell.empty() && cell.front() == ':';
  std::string_view dashes = cell.substr(lead ? 1 : 0);
  const bool trail = !dashes.empty() && dashes.back() == ':';
  if (trail) dashes.remove_suffix(1);
  if (dashes.empty() || dashes.find_first_not_of('-') != std::string_view::npos) return std::nullopt;
  if (lead && trail) return TableAlign::center;
  if (lead) return TableAlign::left;
  if (trail) return TableAlign::right;
  return TableAlign::none;
}

uint32_t char_width(char32_t c) {
  if ((c >= 0x300 && c <= 0x36F) || (c >= 0x20D0 && c <= 0x20FF)) return 0;
  if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) || (c >= 0xAC00 && c <= 0xD7A3) ||
      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFD)) {
    return 2;
  }
  return 1;
}

// Padding follows display width, not byte length, so wide and accented text lines up. For an odd
// remainder the extra space of a centered cell goes after it: a pad of 3 puts 1 before and 2
// after.
std::string pad_cell(const std::string& text, size_t width, TableAlign align) {
  const size_t w = table_display_width(text);
  const size_t pad = width > w ? width - w : 0;
  size_t before = 0;
  if (align == TableAlign::center) before = pad / 2;
  if (align == TableAlign::right) before = pad;
  return std::string(before, ' ') + text + std::string(pad - before, ' ');
}

// Needs a width of at least 2, or the unsigned subtraction wraps; the serializer passes 3 or more,
// and a centered column of 3 gives ":-:".
std::string delimiter_cell(TableAlign align, size_t width) {
  switch (align) {
    case TableAlign::left: return ":" + std::string(width - 1, '-');
    case TableAlign::center: return ":" + std::string(width - 2, '-') + ":";
    case TableAlign::right: return std::string(width - 1, '-') + ":";
    case TableAlign::none: break;
  }
  return std::string(width, '-');
}

// Every row exactly as wide as the alignments, so edits never index past a
// row built by hand.
GfmTable squared(const GfmTable& table) {
  GfmTable t = table;
  for (Row& row : t.cells) row.resize(t.align.size());
  return t;
}

// `to` is the item's index in the finished list, as the item is taken out before it is put back:
// moving 0 to 2 in a, b, c gives b, c, a.
template <class T>
void move_item(std::vector<T>& items, size_t from, size_t to) {
  T item = std::move(items[from]);
  items.erase(items.begin() + static_cast<ptrdiff_t>(from));
  items.insert(items.begin() + static_cast<ptrdiff_t>(to), std::move(item));
}

bool in(int32_t i, size_t lo, size_t hi) {  // lo <= i < hi
  return i >= 0 && static_cast<size_t>(i) >= lo && static_cast<size_t>(i) < hi;
}

}  // namespace

std::optional<GfmTable> parse_gfm_table(std::string_view source) {
  const Scalars text = decode_utf8(source);
  std::vector<ScalarView> pieces;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == U'\n') {
      pieces.push_back(ScalarView(text).substr(start, i - start));
      start = i + 1;
    }
  }
  if (pieces.size() < 2) return std::nullopt;
  std::optional<Row> header = split_row(pieces[0]);
  // A line holding just "|" splits into no cells at all, which cannot head a table.
  if (!header || header->empty()) return std::nullopt;
  const std::optional<Row> delimiters = split_row(pieces[1]);
  // The delimiter line must match the header cell for cell; body rows may differ in length and are
  // resized below.
  if (!delimiters || delimiters->size() != header->size()) return std::nullopt;
  GfmTable table;
  for (const std::string& cell : *delimiters) {
    const std::optional<TableAlign> align = align_of(cell);
    if (!align) return std::nullopt;
    table.align.push_back(*align);
  }
  table.cells.push_back(std::move(*header));
  for (size_t i = 2; i < pieces.size(); ++i) {
    std::optional<Row> row = split_row(pieces[i]);
    if (!row) return std::nullopt;
    row->resize(table.align.size());
    table.cells.push_back(std::move(*row));
  }
  return table;
}

std::string serialize_gfm_table(const GfmTable& table) {
  const size_t cols = table.align.size();
  std::vector<Row> prepared;
  std::vector<size_t> width(cols, 3);
  for (const Row& row : table.cells) {
    Row out(cols);
    for (size_t i = 0; i < cols && i < row.size(); ++i) {
      // The width is measured after escaping because the added backslash takes up a column in the
      // source: "a|b" is written as "a\|b" and needs 4.
      out[i] = escape_cell(table_normalize_cell_text(row[i]));
      width[i] = std::max<size_t>(width[i], table_display_width(out[i]));
    }
    prepared.push_back(std::move(out));
  }
  auto line = [&](auto cell_text) {
    std::string s = "|";
    for (size_t i = 0; i < cols; ++i) s += " " + cell_text(i) + " |";
    return s;
  };
  std::vector<std::string> lines;
  for (const Row& row : prepared) {
    lines.push_back(line([&](size_t i) { return pad_cell(row[i], width[i], table.align[i]); }));
    // The size is 1 only just after the header was added, which puts the delimiter line second.
    if (lines.size() == 1) lines.push_back(line([&](size_t i) { return delimiter_cell(table.align[i], width[i]); }));
  }
  // A table without any rows still yields its delimiter line.
  if (lines.empty()) lines.push_back(line([&](size_t i) { return delimiter_cell(table.align[i], width[i]); }));
  std::string out;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) out += '\n';
    out += lines[k];
  }
  return out;
}

std::optional<GfmTable> table_set_cell(const GfmTable& table, int32_t row, int32_t col, std::string_view text) {
  if (!in(row, 0, table.cells.size()) || !in(col, 0, table.align.size())) return std::nullopt;
  GfmTable t = squared(table);
  // The text is stored unescaped; pipes get their backslash only on serializing.
  t.cells[static_cast<size_t>(row)][static_cast<size_t>(col)] = table_normalize_cell_text(text);
  return t;
}

std::optional<GfmTable> table_insert_row(const GfmTable& table, int32_t index) {
  // The upper bound is one past the last row, so a new row can be appended: with a header and two
  // body rows, 1 to 3 are accepted.
  if (!in(index, 1, table.cells.size() + 1)) return std::nullopt;
  GfmTable t = squared(table);
  t.cells.insert(t.cells.begin() + index, Row(t.align.size()));
  return t;
}

std::optional<GfmTable> table_delete_row(const GfmTable& table, int32_t index) {
  if (!in(index, 1, table.cells.size())) return std::nullopt;
  GfmTable t = squared(table);
  t.cells.erase(t.cells.begin() + index);
  return t;
}

std::optional<GfmTable> table_insert_column(const GfmTable& table, int32_t index) {
  if (!in(index, 0, table.align.size() + 1)) return std::nullopt;
  GfmTable t = squared(table);
  // The alignments and every row must change at the same index, or cells would end up under
  // another column's alignment.
  t.align.insert(t.align.begin() + index, TableAlign::none);
  for (Row& row : t.cells) row.insert(row.begin() + index, std::string());
  return t;
}

std::optional<GfmTable> table_delete_column(const GfmTable& table, int32_t index) {
  if (table.align.size() < 2 || !in(index, 0, table.align.size())) return std::nullopt;
  GfmTable t = squared(table);
  t.align.erase(t.align.begin() + index);
  for (Row& row : t.cells) row.erase(row.begin() + index);
  return t;
}

std::optional<GfmTable> table_move_row(const GfmTable& table, int32_t from, int32_t to) {
  // Keeping both indices at 1 or above also stops a body row from taking the header's place.
  if (!in(from, 1, table.cells.size()) || !in(to, 1, table.cells.size())) return std::nullopt;
  GfmTable t = squared(table);
  move_item(t.cells, static_cast<size_t>(from), static_cast<size_t>(to));
  return t;
}

std::optional<GfmTable> table_move_column(const GfmTable& table, int32_t from, int32_t to) {
  if (!in(from, 0, table.align.size()) || !in(to, 0, table.align.size())) return std::nullopt;
  GfmTable t = squared(table);
  move_item(t.align, static_cast<size_t>(from), static_cast<size_t>(to));
  for (Row& row : t.cells) move_item(row, static_cast<size_t>(from), static_cast<size_t>(to));
  return t;
}

std::optional<GfmTable> table_set_column_align(const GfmTable& table, int32_t index, TableAlign align) {
  if (!in(index, 0, table.align.size())) return std::nullopt;
  GfmTable t = squared(table);
  t.align[static_cast<size_t>(index)] = align;
  return t;
}

std::string table_normalize_cell_text(std::string_view text) {
  const Scalars c = decode_utf8(text);
  Scalars out;
  for (size_t i = 0; i < c.size(); ++i) {
    // Only tabs and line breaks are merged; spaces beside them stay, so "a \n\tb" keeps two spaces
    // between the letters.
    if (c[i] == U'\t' || c[i] == U'\n' || c[i] == U'\r') {
      while (i + 1 < c.size() && (c[i + 1] == U'\t' || c[i + 1] == U'\n' || c[i + 1] == U'\r')) ++i;
      out.push_back(U' ');
    } else {
      out.push_back(c[i]);
    }
  }
  return encode_utf8(trim(out));
}

uint32_t table_display_width(std::string_view text) {
  uint32_t width = 0;
  for (char32_t c : decode_utf8(text)) width += char_width(c);
  return width;
}

}  // namespace ostrel::editor
