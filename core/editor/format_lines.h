// The formatter's line model: the markdown block tests it applies to single
// lines, the classification pass and the rewriting pass.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/scalars.h"
#include "editor/types.h"

namespace ostrel::editor::fmt {

// Quote and list markers one line may open and still be read here: walks over
// a line's markers stop past this many, and a line that opens more is left as
// written (held_lines), so no input sets how deep they go.
inline constexpr size_t kMaxNesting = 32;

struct Line {
  ScalarView text;  // without its line feed; a carriage return stays
  uint32_t start = 0;
  uint32_t end = 0;
};

enum class LineClass : uint8_t {
  Blank,
  FenceOpen,
  FenceBody,
  FenceClose,
  IndentedCode,
  AtxHeading,
  RuleOrSetext,
  Quote,
  LinkRefDef,
  TableHeader,
  TableDelimiter,
  TableRow,
  ListItem,
  ListContinuation,
  ListVerbatim,
  HtmlBlock,
  Paragraph,
};

// What is open before a line: a paragraph a next line may continue, or a
// quote (or table) that a plain line continues lazily.
enum class BlockContext : uint8_t { None, Paragraph, Quote };

struct ListMarker {
  size_t indent = 0;       // leading spaces and tabs
  size_t indent_cols = 0;  // the same in columns
  size_t content_start = 0;  // just after the marker and one more scalar
  size_t content_cols = 0;   // column of the item's content: after the marker and one to four spaces
  bool code_content = false;  // five or more spaces after the marker: the content is indented code
  std::optional<char32_t> bullet;  // absent for an ordered item
  bool spaces_only = false;
  bool is_one = false;    // ordered item numbered 1 (or 01, ...)
  bool is_empty = false;  // only white space after the marker
};

struct Classified {
  std::vector<LineClass> classes;
  std::vector<std::optional<uint32_t>> bullet_pos;  // bullet to turn into "-"
  std::vector<bool> item_alone;
  std::vector<bool> item_text;  // an item's line leaves a paragraph open: a line left of it may be lazy text
  std::vector<bool> protect;  // text kept as is; blank lines between two kept
  std::vector<bool> break_in_inline;
  std::vector<BlockContext> context;  // in force before the line
  std::vector<bool> held;  // left as written: a renderer may read it as code (held_lines)
};

struct FenceOpen {
  char32_t ch = 0;
  size_t len = 0;
};

// Block structure is decided as a CommonMark renderer reads it: only spaces,
// tabs and a carriage return before the line feed count as white space there
// (a no-break space or a form feed is text).
inline bool md_space(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r'; }
inline bool md_blank(ScalarView line) {
  for (char32_t c : line) {
    if (!md_space(c)) return false;
  }
  return true;
}
inline ScalarView md_trim_start(ScalarView s) {
  size_t b = 0;
  while (b < s.size() && md_space(s[b])) ++b;
  return s.substr(b);
}
inline ScalarView md_trim_end(ScalarView s) {
  size_t e = s.size();
  while (e > 0 && md_space(s[e - 1])) --e;
  return s.substr(0, e);
}
inline ScalarView md_trim(ScalarView s) { return md_trim_end(md_trim_start(s)); }

std::optional<ScalarView> strip_le3_spaces(ScalarView line);
size_t leading_cols(ScalarView line, uint32_t tab_width, size_t* count = nullptr);
// Columns the leading spaces and tabs of `s` take when it starts at column `col`.
size_t leading_cols_at(ScalarView s, size_t col, uint32_t tab_width);
// The marker at the start of `line`, which starts at column `col` (tab stops
// count from the line's start); its columns are counted from `col`.
std::optional<ListMarker> list_marker(ScalarView line, uint32_t tab_width, size_t col = 0);

// What a list line holds after the markers that open items on it ("- 1. x"):
// the walk stops at an empty marker or at one whose content is indented code.
struct ItemContent {
  std::optional<ListMarker> empty;  // the empty innermost marker ("- 2)")
  ScalarView rest;                  // the text after the markers walked
  bool code = false;                // the innermost item's content is indented code
  std::vector<size_t> content_cols;  // of each item opened on the line, the innermost last
  size_t rest_col = 0;               // the column `rest` starts at
};
// `line` starts at column `col`.
ItemContent item_content(ScalarView line, uint32_t tab_width, size_t col = 0);
// Whether an item's line holds only a task box, which a renderer takes out of the item's text, leaving it empty.
bool holds_only_task_box(ScalarView line, uint32_t tab_width);
std::optional<FenceOpen> strict_fence_open(ScalarView line);
bool is_fence_close(ScalarView line, char32_t ch, size_t min_run);
bool atx_heading(ScalarView line);
bool thematic_break(ScalarView line);
bool rule_or_setext(ScalarView line);
bool setext_underline(ScalarView line);
bool quote_line(ScalarView line);

enum class HtmlKind : uint8_t { EndMarker, BlockTag, OtherTag };
struct HtmlStart {
  HtmlKind kind = HtmlKind::OtherTag;
  std::u32string_view end_marker;  // for EndMarker
};
std::optional<HtmlStart> html_block_start(ScalarView line);
// Whether `line` holds the end marker of an HTML block of kind EndMarker.
bool html_block_ends(ScalarView line, const HtmlStart& h);

bool has_unescaped_pipe(ScalarView line);
std::vector<Scalars> split_cells(ScalarView line);
std::optional<std::vector<TableAlign>> delim_row(ScalarView line);
bool item_interrupts(ScalarView line);

Classified classify(const std::vector<Line>& lines, uint32_t tab_width);
// Lines a renderer may read otherwise than the classes say: as code, indented
// past markers by four columns or a tab, or after a fence that is not at the
// margin, up to a line that may close it (blank lines included); HTML not
// plainly at the margin, up to its end marker; a line with a line tab or form
// feed, a NUL, a lone carriage return, a delimiter row without pipes, or a tag
// other versions of the standard read otherwise; a line that opens more than
// kMaxNesting markers; and the lines whose reading such a line leaves open:
// those after it up to a blank line, then indented ones up to a line at the
// margin, and the paragraph above one that may be an underline, a delimiter
// row or such a tag.
std::vector<bool> held_lines(const std::vector<Line>& lines, const Classified& cls);

// The new texts of rewritten lines in line order, laid end to end in UTF-8: a
// large document rewrites many lines, and a string (or scalars) each would
// take several times the room.
class NewTexts {
 public:
  void add(size_t line, ScalarView fresh) {
    append_utf8(text_, fresh);
    entries_.push_back({text_.size(), u32(line)});
  }
  size_t size() const { return entries_.size(); }
  size_t line(size_t k) const { return entries_[k].line; }
  std::string_view text(size_t k) const {
    const size_t from = k > 0 ? entries_[k - 1].end : 0;
    return std::string_view(text_).substr(from, entries_[k].end - from);
  }

 private:
  struct Entry {
    size_t end = 0;  // of the line's text
    uint32_t line = 0;
  };
  std::string text_;
  std::vector<Entry> entries_;
};

// The lines that get a new text; every other line stays as written. The lines
// are views of one text, one after another with a line feed between.
NewTexts rewrite(const std::vector<Line>& lines, const Classified& cls, uint32_t tab_width);

}  // namespace ostrel::editor::fmt
