#include <algorithm>

#include "editor/big_buffer.h"
#include "editor/blocks.h"
#include "editor/emphasis.h"
#include "editor/format_lines.h"

namespace ostrel::editor::fmt {

namespace {

bool is_ascii_letter(char32_t c) { return (c | 0x20) >= U'a' && (c | 0x20) <= U'z'; }

char32_t ascii_lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; }

Scalars lower(ScalarView s) {
  Scalars out(s);
  for (char32_t& c : out) c = ascii_lower(c);
  return out;
}

}  // namespace


std::optional<ScalarView> strip_le3_spaces(ScalarView line) {
  size_t k = 0;
  while (k < 3 && k < line.size() && line[k] == U' ') ++k;
  ScalarView rest = line.substr(k);
  if (!rest.empty() && (rest[0] == U' ' || rest[0] == U'\t')) return std::nullopt;
  return rest;
}

size_t leading_cols(ScalarView line, uint32_t tab_width, size_t* count) {
  const size_t w = std::max<uint32_t>(tab_width, 1);
  size_t cols = 0, k = 0;
  for (; k < line.size(); ++k) {
    if (line[k] == U' ') {
      ++cols;
    } else if (line[k] == U'\t') {
      cols = w * (cols / w + 1);
    } else {
      break;
    }
  }
  if (count) *count = k;
  return cols;
}

size_t leading_cols_at(ScalarView s, size_t col, uint32_t tab_width) {
  const size_t w = std::max<uint32_t>(tab_width, 1);
  size_t c = col;
  for (char32_t ch : s) {
    if (ch == U' ') {
      ++c;
    } else if (ch == U'\t') {
      c = w * (c / w + 1);
    } else {
      break;
    }
  }
  return c - col;
}

std::optional<ListMarker> list_marker(ScalarView line, uint32_t tab_width, size_t col) {
  ListMarker m;
  while (m.indent < line.size() && (line[m.indent] == U' ' || line[m.indent] == U'\t')) ++m.indent;
  m.indent_cols = leading_cols_at(line, col, tab_width);
  const ScalarView rest = line.substr(m.indent);
  if (rest.empty()) return std::nullopt;
  m.spaces_only = line.substr(0, m.indent).find(U'\t') == ScalarView::npos;
  size_t marker_len;
  if (rest[0] == U'-' || rest[0] == U'*' || rest[0] == U'+') {
    m.bullet = rest[0];
    marker_len = 1;
  } else {
    size_t d = 0;
    while (d < rest.size() && is_ascii_digit(rest[d])) ++d;
    if (d < 1 || d > 9 || d >= rest.size() || (rest[d] != U')' && rest[d] != U'.')) return std::nullopt;
    const ScalarView digits = rest.substr(0, d);
    const size_t nonzero = digits.find_first_not_of(U'0');
    m.is_one = nonzero != ScalarView::npos && digits.substr(nonzero) == U"1";
    marker_len = d + 1;
  }
  const ScalarView after = rest.substr(marker_len);
  m.is_empty = md_blank(after);
  if (!m.is_empty && after[0] != U' ' && after[0] != U'\t') return std::nullopt;
  m.content_start = m.indent + marker_len + 1;
  const size_t spaces = m.is_empty ? 1 : leading_cols_at(after, col + m.indent_cols + marker_len, tab_width);
  m.content_cols = m.indent_cols + marker_len + (spaces <= 4 ? spaces : 1);
  m.code_content = spaces > 4;
  return m;
}

ItemContent item_content(ScalarView line, uint32_t tab_width, size_t col) {
  ItemContent in;
  std::optional<ListMarker> m;
  // A thematic break ("- --") is no item, after a marker too. Past `kMaxNesting`
  // markers the walk stops (such a line is left as written).
  for (size_t level = 0; level < kMaxNesting && !thematic_break(line) && (m = list_marker(line, tab_width, col)); ++level) {
    in.content_cols.push_back(col + m->content_cols);
    if (m->is_empty) {
      in.empty = m;
      break;
    }
    // The next marker's columns count from just past the character after this one.
    const size_t after = col + m->indent_cols + (m->content_start - 1 - m->indent);
    col = after + leading_cols_at(line.substr(m->content_start - 1, 1), after, tab_width);
    line = line.substr(m->content_start);
    if (m->code_content) {
      in.code = true;
      break;
    }
  }
  in.rest = line;
  in.rest_col = col;
  return in;
}

// "[ ]", "[x]" or "[X]" with a space or tab after it, in an item that is the only one opened on the line.
bool holds_only_task_box(ScalarView line, uint32_t tab_width) {
  const std::optional<ListMarker> m = list_marker(line, tab_width);
  if (!m || m->is_empty || m->code_content) return false;
  const ScalarView box = md_trim_start(line.substr(m->content_start));
  return box.size() > 3 && box[0] == U'[' && contains(U" xX", box[1]) && box[2] == U']' &&
         (box[3] == U' ' || box[3] == U'\t') && md_blank(box.substr(3));
}

std::optional<FenceOpen> strict_fence_open(ScalarView line) {
  const std::optional<ScalarView> s = strip_le3_spaces(line);
  if (!s || s->empty() || ((*s)[0] != U'`' && (*s)[0] != U'~')) return std::nullopt;
  const char32_t ch = (*s)[0];
  size_t run = 0;
  while (run < s->size() && (*s)[run] == ch) ++run;
  if (run < 3) return std::nullopt;
  if (ch == U'`' && contains(s->substr(run), U'`')) return std::nullopt;
  return FenceOpen{ch, run};
}

bool is_fence_close(ScalarView line, char32_t ch, size_t min_run) {
  const std::optional<ScalarView> s = strip_le3_spaces(line);
  if (!s) return false;
  size_t run = 0;
  while (run < s->size() && (*s)[run] == ch) ++run;
  return run > 0 && run >= min_run && md_blank(s->substr(run));
}

// A tab after the "#" run opens a heading too.
bool atx_heading(ScalarView line) {
  const std::optional<ScalarView> s = strip_le3_spaces(line);
  if (!s) return false;
  size_t k = 0;
  while (k < s->size() && (*s)[k] == U'#') ++k;
  return k >= 1 && k <= 6 && (k == s->size() || md_space((*s)[k]));
}

bool thematic_break(ScalarView line) {
  const std::optional<ScalarView> s = strip_le3_spaces(line);
  if (!s) return false;
  const ScalarView t = md_trim_end(*s);
  if (t.empty() || (t[0] != U'*' && t[0] != U'-' && t[0] != U'_')) return false;
  size_t count = 0;
  for (char32_t c : t) {
    if (c == t[0]) {
      ++count;
    } else if (c != U' ' && c != U'\t') {
      return false;
    }
  }
  return count >= 3;
}

bool rule_or_setext(ScalarView line) { return thematic_break(line) || setext_underline(line); }

bool setext_underline(ScalarView line) {
  const std::optional<ScalarView> s = strip_le3_spaces(line);
  if (!s) return false;
  const ScalarView t = md_trim_end(*s);
  if (t.empty() || (t[0] != U'=' && t[0] != U'-')) return false;
  return std::all_of(t.begin(), t.end(), [&](char32_t c) { return c == t[0]; });
}

bool quote_line(ScalarView line) {
  const std::optional<ScalarView> s = strip_le3_spaces(line);
  return s && starts_with(*s, ">");
}

namespace {

// White space inside a tag: a renderer counts a line tab and a form feed too.
bool tag_space(char32_t c) { return c == U' ' || c == U'\t' || c == U'\v' || c == U'\f' || c == U'\r'; }

// After a tag that starts a block only a space, tab, form feed or carriage return may follow: a renderer reads a
// line tab there as text, though inside a tag it is white space.
ScalarView tag_trim_end(ScalarView s) {
  while (!s.empty() && tag_space(s.back()) && s.back() != U'\v') s.remove_suffix(1);
  return s;
}

// The rest of a tag after its name, up to the end of the line: attributes
// (for an open tag), an optional "/" and the closing ">".
bool complete_tag(ScalarView rest, bool closing) {
  size_t k = 0;
  auto skip_space = [&] {
    const size_t from = k;
    while (k < rest.size() && tag_space(rest[k])) ++k;
    return k > from;
  };
  while (!closing) {
    const bool spaced = skip_space();
    if (k >= rest.size() || !spaced || !(is_ascii_letter(rest[k]) || rest[k] == U'_' || rest[k] == U':')) break;
    while (k < rest.size() && (is_ascii_letter(rest[k]) || is_ascii_digit(rest[k]) || contains(U"_.:-", rest[k]))) ++k;
    const size_t before_value = k;
    skip_space();
    if (k >= rest.size() || rest[k] != U'=') {
      k = before_value;
      continue;
    }
    ++k;
    skip_space();
    if (k >= rest.size()) return false;
    if (rest[k] == U'"' || rest[k] == U'\'') {
      const size_t close = rest.find(rest[k], k + 1);
      if (close == ScalarView::npos) return false;
      k = close + 1;
    } else {
      const size_t from = k;
      while (k < rest.size() && !tag_space(rest[k]) && !contains(U"\"'=<>`", rest[k])) ++k;
      if (k == from) return false;
    }
  }
  skip_space();
  if (!closing && k < rest.size() && rest[k] == U'/') ++k;
  return k + 1 == rest.size() && rest[k] == U'>';
}

}  // namespace

bool html_block_ends(ScalarView line, const HtmlStart& h) {
  const Scalars l = lower(line);
  // A block opened by "<pre", "<script" or "<style" ends at a closing tag of any of the three.
  static constexpr std::u32string_view kRawEnds[] = {U"</pre>", U"</script>", U"</style>"};
  if (std::find(std::begin(kRawEnds), std::end(kRawEnds), h.end_marker) != std::end(kRawEnds)) {
    return std::any_of(std::begin(kRawEnds), std::end(kRawEnds),
                       [&](std::u32string_view e) { return l.find(e) != Scalars::npos; });
  }
  return l.find(h.end_marker) != Scalars::npos;
}

std::optional<HtmlStart> html_block_start(ScalarView line) {
  const std::optional<ScalarView> s = strip_le3_spaces(line);
  if (!s || !starts_with(*s, "<")) return std::nullopt;
  const Scalars l = lower(*s);
  const ScalarView lv(l);
  static constexpr std::pair<std::string_view, std::u32string_view> kPrefixes[] = {
      {"<pre", U"</pre>"}, {"<script", U"</script>"}, {"<style", U"</style>"},
      {"<!--", U"-->"},    {"<?", U"?>"},            {"<![cdata[", U"]]>"},
  };
  for (const auto& [prefix, end] : kPrefixes) {
    if (!starts_with(lv, prefix)) continue;
    // A tag name ("<pre", not "<preview") ends at white space, ">" or the line end.
    const ScalarView after = lv.substr(prefix.size());
    if (is_ascii_letter(prefix.back()) && !after.empty() && after[0] != U'>' && !tag_space(after[0])) continue;
    return HtmlStart{HtmlKind::EndMarker, end};
  }
  // A declaration ("<!DOCTYPE") opens with an upper-case letter for the renderer.
  if (s->size() >= 3 && (*s)[1] == U'!' && (*s)[2] >= U'A' && (*s)[2] <= U'Z') return HtmlStart{HtmlKind::EndMarker, U">"};
  size_t k = 1;
  if (k < lv.size() && lv[k] == U'/') ++k;
  if (k >= lv.size() || !is_ascii_letter(lv[k])) return std::nullopt;
  size_t e = k;
  while (e < lv.size() && (is_ascii_letter(lv[e]) || is_ascii_digit(lv[e]) || lv[e] == U'-')) ++e;
  // The name ends at white space, the line end, ">" or "/>".
  if (e < lv.size() && !tag_space(lv[e]) && lv[e] != U'>' && lv.substr(e, 2) != U"/>") {
    return std::nullopt;
  }
  static constexpr std::u32string_view kBlockTags[] = {
      U"address", U"article",  U"aside",    U"base",     U"basefont", U"blockquote", U"body",   U"caption",
      U"center",  U"col",      U"colgroup", U"dd",       U"details",  U"dialog",     U"dir",    U"div",
      U"dl",      U"dt",       U"fieldset", U"figcaption", U"figure", U"footer",     U"form",   U"frame",
      U"frameset", U"h1",      U"h2",       U"h3",       U"h4",       U"h5",         U"h6",     U"head",
      U"header",  U"hr",       U"html",     U"iframe",   U"legend",   U"li",         U"link",   U"main",
      U"menu",    U"menuitem", U"nav",      U"noframes", U"ol",       U"optgroup",   U"option", U"p",
      U"param",   U"section",  U"summary",  U"table",    U"tbody",      U"td",     U"tfoot",
      U"th",      U"thead",    U"title",    U"tr",       U"track",    U"ul",
  };
  const ScalarView name = lv.substr(k, e - k);
  if (std::find(std::begin(kBlockTags), std::end(kBlockTags), name) != std::end(kBlockTags)) {
    return HtmlStart{HtmlKind::BlockTag, {}};
  }
  // Any other tag starts a block only as a whole open or closing tag alone on its line.
  if (complete_tag(tag_trim_end(lv.substr(e)), lv[1] == U'/')) return HtmlStart{HtmlKind::OtherTag, {}};
  return std::nullopt;
}

// A pipe right after a backslash is text in a table, even after "\\".
bool has_unescaped_pipe(ScalarView line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == U'|' && (i == 0 || line[i - 1] != U'\\')) return true;
  }
  return false;
}

std::vector<Scalars> split_cells(ScalarView line) {
  ScalarView t = md_trim(line);
  if (starts_with(t, "|")) t.remove_prefix(1);
  std::vector<Scalars> cells;
  // A cell runs to the next pipe not escaped; a last pipe closes the last
  // cell, and a lone pipe holds none.
  size_t from = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == U'\\' && i + 1 < t.size() && t[i + 1] == U'|') {
      ++i;
    } else if (t[i] == U'|') {
      cells.emplace_back(t.substr(from, i - from));
      from = i + 1;
    }
  }
  if (from < t.size()) cells.emplace_back(t.substr(from));
  return cells;
}

std::optional<std::vector<TableAlign>> delim_row(ScalarView line) {
  if (!strip_le3_spaces(line) || !contains(line, U'-') || !has_unescaped_pipe(line)) return std::nullopt;
  std::vector<TableAlign> aligns;
  for (const Scalars& raw : split_cells(line)) {
    ScalarView c = md_trim(raw);
    const bool lead = starts_with(c, ":");
    const bool trail = !c.empty() && c.back() == U':';
    // One colon at most on each side, or a renderer sees no delimiter row.
    if (lead) c.remove_prefix(1);
    if (trail && !c.empty()) c.remove_suffix(1);
    if (c.empty() || c.find_first_not_of(U'-') != ScalarView::npos) return std::nullopt;
    aligns.push_back(lead && trail ? TableAlign::center
                     : lead        ? TableAlign::left
                     : trail       ? TableAlign::right
                                   : TableAlign::none);
  }
  return aligns;
}

// A list item that may interrupt a paragraph ("- |") comes before a table's delimiter row.
bool item_interrupts(ScalarView line) {
  const std::optional<ListMarker> m = list_marker(line, 4);
  return m && m->indent_cols <= 3 && !m->is_empty && (m->bullet || m->is_one);
}

namespace {

// Whether line k has the shape of a table header over line k + 1.
bool table_shape(const std::vector<Line>& lines, size_t k) {
  // The header needs no pipe of its own when the delimiter row has one.
  if (k + 1 >= lines.size() || md_blank(lines[k].text) || item_interrupts(lines[k + 1].text)) return false;
  const std::optional<std::vector<TableAlign>> d = delim_row(lines[k + 1].text);
  return d && d->size() == split_cells(lines[k].text).size();
}

// The text inside the quote markers of `s`, which starts at column `col`;
// `col` becomes the column that text starts at, and `depth` counts the markers.
// A tab right after a marker counts from the marker's column, one of its
// columns taken by the marker: leading white space holding a tab is written
// out in `buf` as the spaces it stands for.
// Past `kMaxNesting` markers the walk stops (such a line is left as written).
ScalarView inside_quotes(ScalarView s, size_t& col, uint32_t tab_width, Scalars& buf, size_t* depth = nullptr) {
  for (size_t level = 0;; ++level) {
    size_t k = 0;
    while (k < s.size() && (s[k] == U' ' || s[k] == U'\t')) ++k;
    if (contains(s.substr(0, k), U'\t')) {
      Scalars spaced(leading_cols_at(s, col, tab_width), U' ');
      spaced += s.substr(k);
      buf = std::move(spaced);
      s = buf;
    }
    const std::optional<ScalarView> q = strip_le3_spaces(s);
    if (!q || !starts_with(*q, ">") || level == kMaxNesting) return s;
    if (depth) ++*depth;
    col += s.size() - q->size() + 1;
    s = q->substr(1);
    if (!s.empty() && s[0] == U' ') {
      s.remove_prefix(1);
      ++col;
    } else if (!s.empty() && s[0] == U'\t') {
      Scalars spaced(leading_cols_at(s.substr(0, 1), col, tab_width) - 1, U' ');
      spaced += s.substr(1);
      buf = std::move(spaced);
      s = buf;
      ++col;
    }
  }
}

// The content columns of the items `in` opens, counted from column `col`.
std::vector<size_t> indents(const ItemContent& in, size_t col) {
  std::vector<size_t> out;
  for (size_t c : in.content_cols) out.push_back(c - col);
  return out;
}

// The content column of the innermost of `items` (ascending) that `lead` columns reach; 0 when none.
size_t reached(const std::vector<size_t>& items, size_t lead) {
  size_t at = 0;
  for (size_t c : items) {
    if (c <= lead) at = c;
  }
  return at;
}

// A link label's text: more than white space, and no bracket not escaped.
bool label_ok(ScalarView label) {
  for (size_t k = 0; k < label.size(); ++k) {
    if (label[k] == U'\\') {
      ++k;
    } else if (label[k] == U'[' || label[k] == U']') {
      return false;
    }
  }
  return !md_blank(label);
}

// What a link definition may still take from the next line.
enum class DefinitionPart : uint8_t { Destination, Title, InTitle, Done };
struct DefinitionTail {
  DefinitionPart part = DefinitionPart::Destination;
  char32_t closer = 0;  // of the title open
};

// What the definition waits for after `rest` (the text after its "]:", or a
// line after it): `Done` once its title is closed, nothing when it cannot be one.
std::optional<DefinitionTail> definition_goes_on(ScalarView rest, DefinitionTail tail) {
  if (tail.part == DefinitionPart::InTitle) {
    for (size_t k = 0; k < rest.size(); ++k) {
      if (rest[k] == U'\\') {
        ++k;
      } else if (rest[k] == tail.closer) {
        if (!md_blank(rest.substr(k + 1))) return std::nullopt;
        return DefinitionTail{DefinitionPart::Done};
      }
    }
    return tail;
  }
  ScalarView s = md_trim_start(rest);
  if (tail.part == DefinitionPart::Destination) {
    if (s.empty()) return tail;
    size_t k = 0;
    if (s[0] == U'<') {
      k = s.find(U'>');
      if (k == ScalarView::npos) return tail;  // an escaped line feed may go on with it
      ++k;
    } else {
      while (k < s.size() && !md_space(s[k])) ++k;
    }
    s = md_trim_start(s.substr(k));
  }
  if (s.empty()) return DefinitionTail{DefinitionPart::Title};
  const char32_t closer = s[0] == U'"' ? U'"' : s[0] == U'\'' ? U'\'' : s[0] == U'(' ? U')' : 0;
  if (!closer) return std::nullopt;
  return definition_goes_on(s.substr(1), {DefinitionPart::InTitle, closer});
}

// Whether a line goes on with the definition above it: a title is optional,
// so a line that opens none is text.
bool continues(ScalarView line, DefinitionTail tail) {
  if (tail.part == DefinitionPart::Done) return false;
  if (tail.part != DefinitionPart::Title) return true;
  const ScalarView s = md_trim_start(line);
  return !s.empty() && contains(U"\"'(", s[0]);
}

// The text after the label of a definition that `s` (a line without its indentation) opens.
std::optional<ScalarView> after_label(ScalarView s) {
  const size_t p = s.find(U"]:");
  if (!starts_with(s, "[") || p == ScalarView::npos || !label_ok(s.substr(1, p - 1))) return std::nullopt;
  return s.substr(p + 2);
}

class Classifier {
 public:
  Classifier(const std::vector<Line>& lines, uint32_t tab_width) : lines_(lines), tw_(tab_width) {
    const size_t n = lines.size();
    reserve_big(out_.classes, n);
    reserve_big(out_.bullet_pos, n);
    reserve_big(out_.context, n);
    out_.classes.assign(n, LineClass::Paragraph);
    out_.bullet_pos.assign(n, std::nullopt);
    out_.item_alone.assign(n, false);
    out_.item_text.assign(n, false);
    out_.protect.assign(n, false);
    out_.break_in_inline.assign(n, false);
    out_.context.assign(n, BlockContext::None);
  }

  Classified run() {
    const size_t n = lines_.size();
    BlockContext c = BlockContext::None;
    for (size_t i = 0; i < n;) {
      out_.context[i] = c;
      i = step(i, c);
    }
    out_.held = held_lines(lines_, out_);
    const bool lone_cr = !rebulleted_.empty() && marker_after_lone_cr();
    for (const auto& [from, to] : rebulleted_) {
      if (!dash_list_near(from, to) && !item_above(from) && !lone_cr) continue;
      for (size_t j = from; j < to; ++j) out_.bullet_pos[j].reset();
    }
    return std::move(out_);
  }

 private:
  ScalarView text(size_t i) const { return lines_[i].text; }
  void set(size_t i, LineClass cls) { out_.classes[i] = cls; }

  // Classifies line i (and the lines its block takes along); returns the next line.
  size_t step(size_t i, BlockContext& c) {
    const size_t n = lines_.size();
    const ScalarView line = text(i);
    if (md_blank(line)) {
      set(i, LineClass::Blank);
      c = BlockContext::None;
      return i + 1;
    }
    if (const std::optional<FenceOpen> f = strict_fence_open(line)) {
      set(i, LineClass::FenceOpen);
      for (size_t j = i + 1; j < n; ++j) {
        if (is_fence_close(text(j), f->ch, f->len)) {
          set(j, LineClass::FenceClose);
          c = BlockContext::None;
          return j + 1;
        }
        set(j, LineClass::FenceBody);
      }
      return n;
    }
    if (atx_heading(line)) {
      set(i, LineClass::AtxHeading);
      c = BlockContext::None;
      return i + 1;
    }
    // Under complete definitions an underline is text: the definitions leave no paragraph to underline.
    // Under an incomplete one it makes a heading. Kept as written either way.
    if (setext_underline(line) && under_definition(i)) {
      set(i, LineClass::LinkRefDef);
      // Under paragraph text they define nothing (a definition cannot interrupt a paragraph): it makes a heading.
      size_t first = i - 1;
      while (first > 0 && out_.classes[first - 1] == LineClass::LinkRefDef) --first;
      const bool complete = out_.context[first] != BlockContext::Paragraph && definition_ &&
                            (definition_->part == DefinitionPart::Title || definition_->part == DefinitionPart::Done);
      definition_.reset();
      c = complete ? BlockContext::Paragraph : BlockContext::None;
      return i + 1;
    }
    // Under no paragraph "=" or "--" is text, which may head a table.
    if (rule_or_setext(line) && (md_trim(line) != U"-" || c == BlockContext::Paragraph) &&
        !(c == BlockContext::None && !thematic_break(line) && table_may_start(i) && table_shape(lines_, i))) {
      set(i, LineClass::RuleOrSetext);
      if (thematic_break(line)) {
        c = BlockContext::None;
      } else if (c == BlockContext::None) {
        c = BlockContext::Paragraph;
      } else if (c == BlockContext::Paragraph) {
        c = BlockContext::None;
      }
      return i + 1;
    }
    // A lone tag other than a block tag cannot interrupt a paragraph: it is text.
    if (const std::optional<HtmlStart> h = html_block_start(line);
        h && !(h->kind == HtmlKind::OtherTag && c == BlockContext::Paragraph)) {
      c = BlockContext::None;
      return html_block(i, *h);
    }
    if (quote_line(line)) {
      set(i, LineClass::Quote);
      c = quote_ends_in_code(i) ? BlockContext::None : BlockContext::Quote;
      return i + 1;
    }
    if (const std::optional<ListMarker> m = list_marker(line, tw_); m && m->indent_cols <= 3) {
      const bool may_start = m->is_empty     ? c != BlockContext::Paragraph
                             : m->bullet     ? true
                                             : c != BlockContext::Paragraph || m->is_one;
      if (may_start) {
        c = BlockContext::None;
        return list_run(i);
      }
    }
    // Text a quote or table may still hold lazily starts no table of its own.
    if (c != BlockContext::Quote && table_may_start(i) && leading_cols(line, tw_) <= 3 && table_shape(lines_, i)) {
      set(i, LineClass::TableHeader);
      set(i + 1, LineClass::TableDelimiter);
      size_t j = i + 2;
      while (j < n && is_table_row(text(j))) set(j++, LineClass::TableRow);
      c = BlockContext::Quote;
      return j;
    }
    // A label holds more than white space ("[]:" defines nothing). Lazy text in a quote defines nothing.
    if (const std::optional<ScalarView> s = strip_le3_spaces(line);
        c != BlockContext::Quote && s && after_label(*s) && !table_shape(lines_, i)) {
      set(i, LineClass::LinkRefDef);
      c = BlockContext::Paragraph;  // a renderer reads definitions as a paragraph first
      definition_ = definition_goes_on(*after_label(*s), {DefinitionPart::Destination});
      if (i + 1 < n && !text(i + 1).empty() && md_blank(text(i + 1)) && leading_cols(text(i + 1), tw_) >= 4) {
        set(i + 1, LineClass::IndentedCode);
        out_.protect[i + 1] = true;
        c = BlockContext::None;  // a blank line all the same: no paragraph goes on past it
        return i + 2;
      }
      return i + 1;
    }
    if (leading_cols(line, tw_) >= 4) {
      set(i, LineClass::IndentedCode);
      out_.protect[i] = true;
      // Text of a paragraph may head a table.
      if (c == BlockContext::Paragraph && table_shape(lines_, i)) c = BlockContext::Quote;
      // Under a definition such a line goes on with it, opens the next one, or is text after it.
      if (under_definition(i) && definition_) {
        const std::optional<ScalarView> next = after_label(md_trim_start(line));
        std::optional<size_t> last;
        if (!continues(line, *definition_) && !next) last = label_end(i, true);
        definition_ = continues(line, *definition_) ? definition_goes_on(line, *definition_)
                      : next ? definition_goes_on(*next, {DefinitionPart::Destination})
                      : last ? definition_goes_on(text(*last).substr(text(*last).find(U"]:") + 2),
                                                  {DefinitionPart::Destination})
                             : std::nullopt;
        if (last) {
          for (size_t k = i + 1; k <= *last; ++k) set(k, LineClass::LinkRefDef);
          return *last + 1;
        }
      } else if (under_definition(i)) {
        definition_.reset();
      }
      return i + 1;
    }
    // A label may run over lines, up to the one holding "]:".
    if (const std::optional<size_t> last = c != BlockContext::Quote ? label_end(i) : std::nullopt) {
      for (size_t k = i; k <= *last; ++k) set(k, LineClass::LinkRefDef);
      const ScalarView t = text(*last);
      definition_ = definition_goes_on(t.substr(t.find(U"]:") + 2), {DefinitionPart::Destination});
      c = BlockContext::Paragraph;
      return *last + 1;
    }
    // A definition's destination or title may stand on the lines after its label, or after lines
    // indented as code that go on with it. A line that heads a table is the table's.
    if (i > 0 && (out_.classes[i - 1] == LineClass::LinkRefDef || under_definition(i)) && definition_ &&
        continues(line, *definition_) && !table_shape(lines_, i)) {
      set(i, LineClass::LinkRefDef);
      definition_ = definition_goes_on(line, *definition_);
      return i + 1;
    }
    set(i, LineClass::Paragraph);
    if (table_shape(lines_, i)) {
      c = BlockContext::Quote;
    } else if (c != BlockContext::Quote) {
      c = BlockContext::Paragraph;
    }
    return i + 1;
  }

  // Whether line i follows definitions that start a paragraph, or lines indented as code that go on with them.
  bool under_definition(size_t i) const {
    if (i == 0 || (out_.classes[i - 1] != LineClass::LinkRefDef && out_.classes[i - 1] != LineClass::IndentedCode)) {
      return false;
    }
    // Where each walk ended is kept: the lines above never change, and a line
    // under many definitions walks no farther than the one above it.
    if (walk_up_.empty()) walk_up_.assign(lines_.size() + 1, SIZE_MAX);
    size_t j = i;
    while (j > 0 && walk_up_[j] == SIZE_MAX && out_.context[j - 1] == BlockContext::Paragraph &&
           (out_.classes[j - 1] == LineClass::LinkRefDef || out_.classes[j - 1] == LineClass::IndentedCode)) {
      --j;
    }
    const size_t top = walk_up_[j] != SIZE_MAX ? walk_up_[j] : j;
    for (size_t k = j; k <= i; ++k) walk_up_[k] = top;
    return top > 0 && out_.classes[top - 1] == LineClass::LinkRefDef;
  }

  // The line holding "]:" of a label opened on line i and running over the
  // lines after it, none of them blank or starting a block. Under definitions
  // a line indented as code may open one (`indented`).
  std::optional<size_t> label_end(size_t i, bool indented = false) const {
    const std::optional<ScalarView> s = indented ? md_trim_start(text(i)) : strip_le3_spaces(text(i));
    if (!s || !starts_with(*s, "[")) return std::nullopt;
    // The label holds no bracket: a line with one ends the look.
    const ScalarView first = s->substr(1);
    if (!label_ok(first) && !md_blank(first)) return std::nullopt;
    bool blank = md_blank(first);
    for (size_t j = i + 1, scanned = first.size(); j < lines_.size() && scanned < 1000; ++j) {
      const ScalarView line = text(j);
      if (md_blank(line) || starts_block(line) || rule_or_setext(line) || item_interrupts(line) ||
          table_shape(lines_, j - 1)) {
        break;
      }
      const size_t p = line.find(U"]:");
      const ScalarView part = line.substr(0, p);
      if (!label_ok(part) && !md_blank(part)) break;
      blank = blank && md_blank(part);
      if (p != ScalarView::npos) {
        if (blank) break;
        return j;
      }
      scanned += line.size();
    }
    return std::nullopt;
  }

  // Whether the quote is in code after its line i: a fence opened in it and
  // not closed, or text indented as code. No line continues such a quote lazily.
  bool quote_ends_in_code(size_t i) {
    if (i == 0 || out_.classes[i - 1] != LineClass::Quote) {
      quote_fence_.reset();
      quote_html_.reset();
    }
    size_t col = 0, depth = 0;
    Scalars buf;
    const ScalarView rest = inside_quotes(text(i), col, tw_, buf, &depth);
    // HTML in the quote goes on to its end (a blank line, or its end marker), while the quote holding it does.
    if (quote_html_ && depth < quote_html_depth_) quote_html_.reset();
    if (quote_html_) {
      const bool ends = quote_html_->kind == HtmlKind::EndMarker
                            ? html_block_ends(rest, *quote_html_)
                            : md_blank(rest);
      if (ends) quote_html_.reset();
      return true;
    }
    // A line outside the quote that holds the fence ends the fence.
    if (quote_fence_ && depth < quote_fence_depth_) quote_fence_.reset();
    if (quote_fence_) {
      if (is_fence_close(rest, quote_fence_->ch, quote_fence_->len)) quote_fence_.reset();
      return true;
    }
    if (md_blank(rest)) return true;
    const ScalarView content = md_trim_start(rest);
    const size_t inset = rest.size() - content.size();  // columns: leading tabs there are written out
    col += inset;
    // Under an item the quote line above opened, indentation counts from the item's content.
    size_t lead = leading_cols(rest, tw_);
    lead -= reached(item_indents_above(i, depth), lead);
    // A line indented as code goes on with a paragraph the quote holds. So does, where the line
    // stands in that paragraph's block, what cannot interrupt it: an empty item, one numbered other than
    // 1, a tag other than a block tag. An underline there makes it a heading.
    if (const std::optional<bool> in_block = in_quote_paragraph(i, inset, depth)) {
      if (lead >= 4 || (*in_block && !interrupts_paragraph(content))) return false;
      if (*in_block && setext_underline(content)) return true;
      // With fewer quote markers than the paragraph, plain text goes on with it lazily.
      size_t para_col = 0, para_depth = 0;
      Scalars para_buf;
      inside_quotes(text(quote_paragraph_), para_col, tw_, para_buf, &para_depth);
      if (depth < para_depth && quote_goes_on(text(i), 0, para_depth)) return false;
    }
    if (lead < 4) quote_fence_ = strict_fence_open(content);
    quote_fence_depth_ = depth;
    if (const std::optional<HtmlStart> h = html_block_start(content); h && lead < 4) {
      const bool closed = h->kind == HtmlKind::EndMarker && html_block_ends(content, *h);
      if (!closed) quote_html_ = h;
      quote_html_depth_ = depth;
      return true;
    }
    // Nor one whose innermost block holds no text (an empty item, a heading).
    if (quote_fence_ || lead >= 4 || !opens_paragraph(content, col, false)) return true;
    quote_paragraph_ = i;
    return false;
  }

  // Columns from the start of a quote's text to the content of each item the quote line above line i
  // opens at the same depth, the outermost first.
  std::vector<size_t> item_indents_above(size_t i, size_t depth) const {
    if (i == 0 || out_.classes[i - 1] != LineClass::Quote) return {};
    size_t col = 0, above_depth = 0;
    Scalars buf;
    const ScalarView above = inside_quotes(text(i - 1), col, tw_, buf, &above_depth);
    return above_depth == depth ? indents(item_content(above, tw_, col), col) : std::vector<size_t>{};
  }

  // Whether a line (its indentation taken off) ends the paragraph above it, or underlines it.
  bool interrupts_paragraph(ScalarView s) const {
    if (strict_fence_open(s) || atx_heading(s) || rule_or_setext(s) || interrupting_html(s) || quote_line(s)) {
      return true;
    }
    const std::optional<ListMarker> m = list_marker(s, tw_);
    return m && !m->is_empty && (m->bullet || m->is_one);
  }

  // Whether the quote lines above line i (and lazy text after them) hold a paragraph open: absent
  // when not; else whether text `inset` columns into `depth` quote markers on line i stands in the
  // paragraph's block: at the same depth, and not left of the content of an item its first line opens
  // (columns count from where the quote's text starts on each line).
  std::optional<bool> in_quote_paragraph(size_t i, size_t inset, size_t depth) const {
    if (i == 0 || out_.context[i] != BlockContext::Quote || !quote_or_lazy(i - 1)) return std::nullopt;
    size_t first_col = 0, first_depth = 0;
    Scalars buf;
    const ScalarView first = inside_quotes(text(quote_paragraph_), first_col, tw_, buf, &first_depth);
    const ItemContent in = item_content(first, tw_, first_col);
    return first_depth == depth && (in.content_cols.empty() || inset >= in.content_cols.back() - first_col);
  }

  // A quote line, or text a quote may hold lazily.
  bool quote_or_lazy(size_t k) const {
    switch (out_.classes[k]) {
      case LineClass::Quote:
        return true;
      case LineClass::Paragraph:
      case LineClass::IndentedCode:
        return out_.context[k] == BlockContext::Quote;
      case LineClass::RuleOrSetext:
        return out_.context[k] == BlockContext::Quote && !thematic_break(text(k));
      default:
        return false;
    }
  }

  bool table_may_start(size_t i) const {
    if (i == 0) return true;
    const LineClass prev = out_.classes[i - 1];
    if (prev == LineClass::Blank || prev == LineClass::FenceClose || prev == LineClass::AtxHeading) return true;
    return prev == LineClass::RuleOrSetext &&
           (thematic_break(text(i - 1)) || (i >= 2 && out_.classes[i - 2] == LineClass::Paragraph));
  }

  static bool interrupting_html(ScalarView line) {
    const std::optional<HtmlStart> h = html_block_start(line);
    return h && h->kind != HtmlKind::OtherTag;
  }

  bool is_table_row(ScalarView line) const {
    // A lone pipe holds no cell: it ends the table.
    // Any other line goes on with the table, pipes or not.
    return !md_blank(line) && md_trim(line) != U"|" && leading_cols(line, tw_) <= 3 && !strict_fence_open(line) &&
           !atx_heading(line) && !thematic_break(line) && !quote_line(line) && !list_marker(line, tw_) &&
           !html_block_start(line);
  }

  size_t html_block(size_t i, const HtmlStart& h) {
    const size_t n = lines_.size();
    size_t last = i;
    if (h.kind == HtmlKind::EndMarker) {
      if (!html_block_ends(text(i), h)) {
        last = n - 1;
        for (size_t j = i + 1; j < n; ++j) {
          if (html_block_ends(text(j), h)) {
            last = j;
            break;
          }
        }
      }
    } else {
      // The block ends at a blank line, fence-like lines in it being HTML.
      for (size_t j = i + 1; j < n && !md_blank(text(j)); ++j) last = j;
    }
    for (size_t j = i; j <= last; ++j) {
      set(j, LineClass::HtmlBlock);
      out_.protect[j] = true;
    }
    return last + 1;
  }

  struct RunFence {
    FenceOpen open;
    size_t col = 0;  // code lines indented less end the item, and the code with it
  };

  // A code fence opened after the list markers of a line ("- ```", "1. - ~~~").
  std::optional<RunFence> fence_after_markers(ScalarView line) const {
    // The code's lines belong to the item from its content column on: after
    // the marker and the spaces that follow it.
    const ItemContent in = item_content(line, tw_);
    if (in.empty || in.code || in.content_cols.empty()) return std::nullopt;
    if (const std::optional<FenceOpen> f = strict_fence_open(in.rest)) return RunFence{*f, in.content_cols.back()};
    return std::nullopt;
  }

  // A code fence opened by a line at the content column of an item.
  // The line stands in the innermost open item whose content column it reaches.
  std::optional<RunFence> fence_in_item(ScalarView line, const std::vector<size_t>& items) const {
    size_t count = 0;
    const size_t w = leading_cols(line, tw_, &count);
    auto it = std::find_if(items.rbegin(), items.rend(), [&](size_t col) { return w >= col; });
    if (it == items.rend() || w >= *it + 4) return std::nullopt;
    const size_t cc = *it;
    if (const std::optional<FenceOpen> f = strict_fence_open(line.substr(count))) return RunFence{*f, cc};
    return std::nullopt;
  }

  static bool starts_block(ScalarView line) {
    return strict_fence_open(line) || atx_heading(line) || quote_line(line) || html_block_start(line);
  }

  // Whether an item's line leaves a paragraph open that a next line may
  // continue: not when the innermost of its markers ("- -", "1. *") is empty.
  // Nor when it holds code (five or more columns after a marker, or a fence),
  // only a task box, or a quote without text.
  // The line starts at column `col`; a task box counts only at the start of a line.
  // Items and quotes nest in a loop; past `kMaxNesting` markers the answer is
  // no (such a line is left as written).
  bool opens_paragraph(ScalarView line, size_t col = 0, bool line_start = true) const {
    Scalars buf;
    for (size_t depth = 0; depth <= kMaxNesting;) {
      const ItemContent in = item_content(line, tw_, col);
      if (in.empty || in.code || (line_start && holds_only_task_box(line, tw_))) return false;
      const ScalarView content = md_trim_start(in.rest);
      if (!starts_with(content, ">")) {
        return !atx_heading(in.rest) && !thematic_break(in.rest) && !html_block_start(content) &&
               !strict_fence_open(content);
      }
      size_t quotes = 0;
      const std::optional<QuoteText> q =
          quote_text(content, in.rest_col + leading_cols_at(in.rest, in.rest_col, tw_), {}, buf, &quotes);
      if (!q) return false;
      depth += in.content_cols.size() + quotes;
      line = q->content;
      col = q->col;
      line_start = false;
    }
    return false;
  }

  // Whether a line end the line model does not see (a lone carriage return) starts a line that may
  // hold a list item or a quote: a renderer may read a list going on there, or a new one, across blank
  // lines too.
  bool marker_after_lone_cr() const {
    return std::any_of(lines_.begin(), lines_.end(), [](const Line& line) {
      const ScalarView t = line.text;
      for (size_t p = t.find(U'\r'); p != ScalarView::npos && p + 1 < t.size(); p = t.find(U'\r', p + 1)) {
        const ScalarView piece = md_trim_start(t.substr(p + 1));
        if (!piece.empty() && (piece[0] == U'-' || piece[0] == U'+' || piece[0] == U'*' || piece[0] == U'>' ||
                               (piece[0] >= U'0' && piece[0] <= U'9'))) {
          return true;
        }
      }
      return false;
    });
  }

  // Whether a list item stands in the lines right above line `from`, in a
  // quote too: the run's items may go on with its list.
  bool item_above(size_t from) const {
    for (size_t k = from; k-- > 0 && !md_blank(text(k));) {
      // A heading, a rule or a fence ends every list (and may get an empty line around).
      const LineClass c = out_.classes[k];
      if (!out_.held[k] && (c == LineClass::AtxHeading || c == LineClass::RuleOrSetext || c == LineClass::FenceOpen ||
                            c == LineClass::FenceClose)) {
        return false;
      }
      ScalarView t = text(k);
      while (!t.empty() && (t[0] == U' ' || t[0] == U'\t' || t[0] == U'>')) t.remove_prefix(1);
      if (list_marker(t, tw_)) return true;
    }
    return false;
  }

  // Whether a bulleted list may stand next to the run [from, to), with only
  // blank lines or text that may continue a list between: the run's items
  // written with "-" would join a list of "-", or leave one of their own
  // bullet that a renderer reads as going on with them. So may a line left as
  // written there: it keeps its bullet.
  bool dash_list_near(size_t from, size_t to) const {
    auto dashed = [&](size_t k) {
      const std::optional<ListMarker> m = list_marker(text(k), tw_);
      return m && m->bullet;
    };
    // Text after a blank line, and every other block, closes the lists before it.
    // Indented, a block may sit inside an item (headings and tables lose
    // their indentation when rewritten, so count as unindented).
    auto passes = [&](size_t k) {
      if (out_.held[k]) return true;  // it may be anything
      switch (out_.classes[k]) {
        case LineClass::Blank:
        case LineClass::ListItem:
        case LineClass::ListContinuation:
        case LineClass::ListVerbatim:
          return true;
        case LineClass::AtxHeading:
        case LineClass::TableHeader:
        case LineClass::TableDelimiter:
        case LineClass::TableRow:
          return false;
        case LineClass::Paragraph:
        case LineClass::LinkRefDef:
          if (k > 0 && out_.classes[k - 1] != LineClass::Blank) return true;
          [[fallthrough]];
        default:
          return leading_cols(text(k), tw_) > 0;
      }
    };
    // An item left as written keeps its bullet, and so its list keeps all of them; indented four
    // columns it is in a list of its own only right under an item whose content it stands in.
    auto held_item = [&](size_t k) {
      const std::optional<ListMarker> m = out_.held[k] ? list_marker(text(k), tw_) : std::nullopt;
      if (!m || !m->bullet) return false;
      const std::optional<ListMarker> above = k > 0 ? list_marker(text(k - 1), tw_) : std::nullopt;
      return m->indent_cols <= 3 || !above || above->content_cols > m->indent_cols;
    };
    for (size_t k = from; k < to; ++k) {
      if (held_item(k)) return true;
    }
    for (size_t k = to; k < lines_.size() && passes(k); ++k) {
      if (held_item(k) || (out_.classes[k] != LineClass::Blank && dashed(k))) return true;
    }
    for (size_t k = from; k-- > 0 && passes(k + 1) && passes(k);) {
      if (held_item(k) || (out_.classes[k] != LineClass::Blank && dashed(k))) return true;
    }
    return false;
  }

  // Whether the items of one list in the run [i, end) are some top items and
  // some not: rewriting only the top ones would split that list.
  bool splits_a_list(size_t i, size_t end, const std::vector<std::optional<ListMarker>>& markers) const {
    struct Open {
      size_t cc, list;
    };
    std::vector<Open> open;
    std::vector<int> top_kind;  // per list: 0 none yet, 1 top items, 2 others
    bool empty_item = false;  // the last item holds nothing yet (or only a task box)
    for (size_t j = i; j < end; ++j) {
      const auto& m = markers[j - i];
      // A blank line ends an item that holds nothing: the next marker is of its list.
      if (!m && empty_item && md_blank(text(j)) && !open.empty()) open.back().cc = SIZE_MAX;
      if (!m) {
        empty_item = empty_item && md_blank(text(j));
        continue;
      }
      empty_item = !opens_item_content(text(j)) || holds_only_task_box(text(j), tw_);
      std::optional<size_t> closed;
      while (!open.empty() && m->indent_cols < open.back().cc) {
        closed = open.back().list;
        open.pop_back();
      }
      const size_t list = closed ? *closed : top_kind.size();
      if (!closed) top_kind.push_back(0);
      const int kind = m->indent_cols <= 3 && m->spaces_only ? 1 : 2;
      if (top_kind[list] != 0 && top_kind[list] != kind) return true;
      top_kind[list] = kind;
      open.push_back({m->content_cols, list});
    }
    return false;
  }

  // HTML that the innermost item of a list line, or a quote there (`quoted`), opens and that goes on
  // past the line.
  std::optional<HtmlStart> item_html(ScalarView line, bool& quoted) const {
    quoted = false;
    if (line.find(U'<') == ScalarView::npos) return std::nullopt;
    const ItemContent in = item_content(line, tw_);
    const ScalarView s = md_trim_start(in.rest);
    if (in.empty || in.code) return std::nullopt;
    if (!starts_with(s, ">")) return html_runs_on(s) ? html_block_start(s) : std::nullopt;
    size_t col = in.rest_col + leading_cols_at(in.rest, in.rest_col, tw_);
    Scalars buf;
    const ScalarView inside = inside_quotes(s, col, tw_, buf);
    quoted = html_runs_on(inside);
    return quoted ? html_block_start(inside) : std::nullopt;
  }

  // Whether HTML starts on a line and goes on past it: not when its end marker stands there too.
  static bool html_runs_on(ScalarView s) {
    const std::optional<HtmlStart> h = html_block_start(s);
    return h && (h->kind != HtmlKind::EndMarker || !html_block_ends(s, *h));
  }

  // Whether `delim`, a list line's content, is a delimiter row under line j - 1 of as many cells.
  bool heads_table(size_t j, ScalarView delim) const {
    const std::optional<std::vector<TableAlign>> d = delim_row(delim);
    if (!d) return false;
    const ScalarView above = text(j - 1);
    const ScalarView header = list_marker(above, tw_) ? item_content(above, tw_).rest : above;
    return d->size() == split_cells(header).size();
  }

  // Whether the text in a quote, starting at column `col`, opens with a list marker or a tag.
  bool quote_marker_or_tag(ScalarView s, size_t col) const {
    Scalars buf;
    const ScalarView rest = md_trim_start(inside_quotes(s, col, tw_, buf));
    return list_marker(rest, tw_) || html_block_start(rest);
  }

  // Whether a quote line, starting at column `col`, goes on with the paragraph the quote holds.
  // The paragraph stands inside `depth` quote markers; outside them only plain text goes on with it.
  bool quote_goes_on(ScalarView s, size_t col, size_t depth) const {
    Scalars buf;
    size_t d = 0;
    const ScalarView rest = inside_quotes(s, col, tw_, buf, &d);
    if (md_blank(rest) || d > depth) return false;
    const ScalarView content = md_trim_start(rest);
    if (leading_cols(rest, tw_) >= 4) return true;
    return !interrupts_paragraph(content) && (d == depth || (!list_marker(content, tw_) && !html_block_start(content)));
  }

  // Whether a quote line, starting at column `col`, underlines the paragraph inside `depth` quote markers.
  bool quote_underlines(ScalarView s, size_t col, size_t depth) const {
    Scalars buf;
    size_t d = 0;
    const ScalarView rest = inside_quotes(s, col, tw_, buf, &d);
    return d == depth && leading_cols(rest, tw_) < 4 && setext_underline(md_trim_start(rest));
  }

  // The text of line k inside its item and quote markers.
  ScalarView inner_text(size_t k, Scalars& buf) const {
    const ScalarView line = text(k);
    const ScalarView s = list_marker(line, tw_) ? item_content(line, tw_).rest : line;
    size_t col = 0;
    return inside_quotes(md_trim_start(s), col, tw_, buf);
  }

  // Whether quote line j is a delimiter row with as many cells as the text of the line above.
  bool quote_heads_table(size_t j) const {
    Scalars buf, above;
    const ScalarView row = inner_text(j, buf);
    if (leading_cols(row, tw_) >= 4) return false;  // text the paragraph goes on with
    const std::optional<std::vector<TableAlign>> d = delim_row(md_trim_start(row));
    return d && d->size() == split_cells(inner_text(j - 1, above)).size();
  }

  // How many quote markers open `s`.
  size_t quote_depth(ScalarView s) const {
    Scalars buf;
    size_t col = 0, depth = 0;
    inside_quotes(s, col, tw_, buf, &depth);
    return depth;
  }

  // The text of a quote starting at column `col` (with the column it starts
  // at), when a paragraph may start there: not blank, code, a fence or HTML.
  // Its text counts from the content of the innermost of `items` it reaches
  // (columns into the quote of the items the quote line above opened).
  struct QuoteText {
    ScalarView content;
    size_t col = 0;
  };
  std::optional<QuoteText> quote_text(ScalarView s, size_t col, const std::vector<size_t>& items, Scalars& buf,
                                      size_t* depth = nullptr) const {
    const ScalarView rest = inside_quotes(s, col, tw_, buf, depth);
    const ScalarView content = md_trim_start(rest);
    size_t lead = leading_cols(rest, tw_);
    lead -= reached(items, lead);
    if (md_blank(rest) || lead >= 4 || strict_fence_open(content) || html_block_start(content)) return std::nullopt;
    return QuoteText{content, col + rest.size() - content.size()};
  }

  // Whether a quote, starting at column `col`, ends in paragraph text (`items` as for quote_text).
  bool quote_holds_text(ScalarView s, size_t col, const std::vector<size_t>& items = {}) const {
    Scalars buf;
    const std::optional<QuoteText> q = quote_text(s, col, items, buf);
    return q && opens_paragraph(q->content, q->col, false);
  }

  // Columns from the start of a quote's text to the content of each item that line k of a list opens
  // in a quote at `depth` (after the line's own markers), the outermost first. Four columns past the
  // content `cc` of the item it stands in, a ">" opens no quote.
  std::vector<size_t> quote_item_indents(size_t k, size_t depth, size_t cc) const {
    if (!list_marker(text(k), tw_) && leading_cols(text(k), tw_) >= cc + 4) return {};
    const ItemContent item = item_content(text(k), tw_);
    size_t col = item.rest_col + leading_cols_at(item.rest, item.rest_col, tw_);
    const ScalarView s = md_trim_start(item.rest);
    if (item.empty || !starts_with(s, ">")) return {};
    size_t d = 0;
    Scalars buf;
    const ScalarView inside = inside_quotes(s, col, tw_, buf, &d);
    return d == depth ? indents(item_content(inside, tw_, col), col) : std::vector<size_t>{};
  }

  // Whether the innermost item of an item's line holds a quote.
  bool in_quote(ScalarView line) const { return starts_with(md_trim_start(item_content(line, tw_).rest), ">"); }

  // Whether the innermost item of an item's line holds something.
  bool opens_item_content(ScalarView line) const { return !item_content(line, tw_).empty; }

  size_t list_run(size_t i) {
    const size_t n = lines_.size();
    // Content columns of the items open, the outermost first: a line left of
    // them all is outside the list. Markers after the first on a line open items too.
    std::vector<size_t> items = item_content(text(i), tw_).content_cols;
    size_t cc = items.back();
    bool open = opens_paragraph(text(i));
    // The paragraph open is in a quote: a line outside that quote is no text
    // of it, and a marker there starts an item.
    bool quoted = open && in_quote(text(i));
    bool quote_item = quoted && quote_marker_or_tag(md_trim_start(item_content(text(i), tw_).rest), 0);
    size_t depth = quoted ? quote_depth(md_trim_start(item_content(text(i), tw_).rest)) : 0;  // of that quote
    size_t para_cc = cc;  // content column of the item holding that paragraph
    // A table or HTML in the innermost item, or in a quote there: its lines are no paragraph text.
    bool quote_only = false;  // what holds no text is in a quote, and goes on with it
    std::optional<HtmlStart> held_html = item_html(text(i), quote_only);  // that is HTML, to its end marker
    bool no_text = held_html.has_value();
    // The quote markers a line needs to go on with what is in a quote: with fewer, the inner quotes end
    // and what follows the markers is read afresh.
    size_t no_text_quotes = quote_only ? quote_depth(md_trim_start(item_content(text(i), tw_).rest)) : 0;
    bool in_table = false;  // what holds no text is a table, which a line that is no row of it ends
    size_t item_line = i;  // the line that opened the innermost item
    bool defines = text(i).find(U"]:") != ScalarView::npos;  // a line of the run so far holds "]:"
    // Lines of a fenced code block in an item are code, not list structure.
    std::optional<RunFence> fence = fence_after_markers(text(i));
    bool holds_fence = fence.has_value();
    size_t end = n;
    for (size_t j = i + 1; j < n;) {
      const ScalarView line = text(j);
      defines = defines || line.find(U"]:") != ScalarView::npos;
      if (fence && !md_blank(line)) {
        if (leading_cols(line, tw_) >= fence->col) {
          if (is_fence_close(md_trim_start(line), fence->open.ch, fence->open.len)) {
            fence.reset();
            open = false;
          }
          ++j;
          continue;
        }
        // A line left of the code ends the item, and the code with it; it
        // may still stand in an outer item.
        fence.reset();
        const size_t w = leading_cols(line, tw_);
        while (!items.empty() && w < items.back()) items.pop_back();
        no_text = false;
        if (!list_marker(line, tw_) && items.empty()) {
          end = j;
          break;
        }
        open = false;
      }
      if (md_blank(line)) {
        size_t k = j + 1;
        while (k < n && md_blank(text(k))) ++k;
        if (fence) {
          j = k;  // blank lines in code are code, up to where the item ends
          continue;
        }
        // An item with nothing in it (or only a task box) ends at a blank line short of its content column,
        // any one of the run.
        const ScalarView above = text(j - 1);
        size_t least = cc;
        for (size_t b = j; b < k; ++b) least = std::min(least, leading_cols(text(b), tw_));
        if (item_line == j - 1 && (!opens_item_content(above) || holds_only_task_box(above, tw_)) && least < cc &&
            !items.empty()) {
          items.pop_back();
          cc = items.empty() ? 0 : items.back();
          no_text = false;
        }
        // Past every item, a marker indented four columns is code.
        const std::optional<ListMarker> after = k < n ? list_marker(text(k), tw_) : std::nullopt;
        const bool next_item = after && (!items.empty() || after->indent_cols <= 3);
        if (k == n || (!next_item && (items.empty() || leading_cols(text(k), tw_) < items.front()))) {
          end = j;
          break;
        }
        // An item holding only definitions is empty once a renderer takes them out, and a second blank
        // line ends it: such a list stays as written.
        holds_fence = holds_fence || (defines && k - j >= 2);
        // HTML that runs to an end marker goes on over blank lines, in the item; in a quote it ends.
        no_text = no_text && !quote_only && !in_table && held_html && held_html->kind == HtmlKind::EndMarker;
        open = false;
        j = k;
        continue;
      }
      // The innermost item's HTML or table goes on; a table up to a block start or a lone pipe, what is in
      // a quote while the quote does (HTML up to its end marker).
      if (const size_t w = leading_cols(line, tw_); no_text && w >= cc) {
        const ScalarView t = md_trim_start(line);
        if (quote_only ? starts_with(t, ">") && w < cc + 4 && quote_depth(t) >= no_text_quotes
                       : !in_table || is_table_row(t)) {
          if (held_html && held_html->kind == HtmlKind::EndMarker &&
              html_block_ends(t, *held_html)) {
            no_text = false;
          }
          ++j;
          continue;
        }
        no_text = false;
      }
      if (thematic_break(line) && (items.empty() || leading_cols(line, tw_) < items.front())) {
        end = j;
        break;
      }
      // Under definitions alone "---" is text, or else it underlines them: left to the renderer, the list
      // stays as written.
      if (const size_t w = leading_cols(line, tw_); open && !quoted && defines && w >= cc && w < cc + 4 &&
                                                    setext_underline(md_trim_start(line))) {
        holds_fence = true;
        ++j;
        continue;
      }
      // A rule (or underline) within three columns of the item it stands in closes the items right of it.
      if (const size_t w = leading_cols(line, tw_); thematic_break(md_trim_start(line)) && !items.empty() &&
                                                    w >= items.front()) {
        while (w < items.back()) items.pop_back();
        cc = items.back();
        no_text = false;
        if (w < cc + 4) {
          open = false;
          ++j;
          continue;
        }
        holds_fence = true;  // code or text: the list stays as written
      }
      const std::optional<ListMarker> m = list_marker(line, tw_);
      if (m && (m->is_empty || !(m->bullet || m->is_one)) && open && !quoted && m->indent_cols >= para_cc) {
        // An empty item, or one numbered other than 1, cannot interrupt a paragraph: this is its text,
        // or "-" underlines it.
        marker_text_.push_back(j);
        // Under definitions alone "-" is text: whether they are alone is left to the renderer.
        if (setext_underline(md_trim_start(line)) && m->indent_cols < cc + 4) {
          open = defines;
          holds_fence = holds_fence || defines;
        }
        ++j;
        continue;
      }
      // Four columns past the content of the item it stands in (or past the
      // margin) a marker is no item: code, or text of the paragraph open. Such
      // a list stays as written.
      const auto container =
          m ? std::find_if(items.rbegin(), items.rend(), [&](size_t col) { return m->indent_cols >= col; }) : items.rend();
      const bool deep = m && m->indent_cols >= (container == items.rend() ? 0 : *container) + 4;
      holds_fence = holds_fence || deep;
      if (m && !deep) {
        while (!items.empty() && m->indent_cols < items.back()) items.pop_back();
        const std::vector<size_t> opened = item_content(line, tw_).content_cols;
        items.insert(items.end(), opened.begin(), opened.end());
        cc = items.back();
        open = opens_paragraph(line);
        quoted = open && in_quote(line);
        quote_item = quoted && quote_marker_or_tag(md_trim_start(item_content(line, tw_).rest), 0);
        depth = quoted ? quote_depth(md_trim_start(item_content(line, tw_).rest)) : 0;
        para_cc = cc;
        item_line = j;
        held_html = item_html(line, quote_only);
        no_text = held_html.has_value();
        no_text_quotes = quote_only ? quote_depth(md_trim_start(item_content(line, tw_).rest)) : 0;
        in_table = false;
        fence = fence_after_markers(line);
        holds_fence = holds_fence || fence;
        ++j;
        continue;
      }
      if ((fence = fence_in_item(line, items))) {
        holds_fence = true;
        ++j;
        continue;
      }
      const size_t w = leading_cols(line, tw_);
      if (items.empty() || w < items.front()) {
        // Left of every item only lazy text goes on, and a block start is none.
        if (!open || starts_block(line)) {
          end = j;
          break;
        }
      } else {
        const ScalarView s = md_trim_start(line);
        // A tag other than a block tag starts HTML where no paragraph is open to take it as text. Four
        // columns past the item it stands in nothing does.
        const auto reach = std::find_if(items.rbegin(), items.rend(), [&](size_t col) { return w >= col; });
        const bool html = w < (reach == items.rend() ? 0 : *reach) + 4 && html_block_start(s) &&
                          (interrupting_html(s) || !open || quoted || w < para_cc);
        // Short of the innermost item's content, a line that is no lazy text closes the items it stands left of.
        const bool f = strict_fence_open(s).has_value();
        if (w < cc && (!open || atx_heading(s) || thematic_break(s) || starts_with(s, ">") || html || f)) {
          while (w < items.back()) items.pop_back();
          cc = items.back();
          no_text = false;
        }
        if (starts_with(s, ">") && w < cc + 4) {
          // A quote's paragraph takes lazy lines too; left of the item holding it a quote marker opens
          // another quote. Whether a marker or tag goes on with the text of an item in the quote, or
          // underlines it, is left to the renderer: the list stays as written.
          const bool within = open && quoted && w >= para_cc;
          const bool goes_on = within && quote_goes_on(s, w, depth);
          const bool underline = within && !goes_on && quote_underlines(s, w, depth);
          if (((goes_on && quote_marker_or_tag(s, w)) || underline) && quote_item) holds_fence = true;
          const bool heading = underline && !quote_item;
          open = quoted = goes_on || (!heading && quote_holds_text(s, w, quote_item_indents(j - 1, quote_depth(s), cc)));
          // A delimiter row under the quote's text makes a table of it, whose rows go on with the quote.
          if (goes_on && quote_heads_table(j)) {
            open = quoted = false;
            holds_fence = no_text = quote_only = true;
            no_text_quotes = depth;
            held_html.reset();
          }
          if (!goes_on) {
            quote_item = open && quote_marker_or_tag(s, w);
            depth = quote_depth(s);
          }
          para_cc = cc;
        } else if (atx_heading(s) || thematic_break(s) || starts_with(s, ">") || html) {
          // HTML in an item runs to its own end: the list stays as written.
          if (html && w < cc + 4) {
            holds_fence = true;
            no_text = html_runs_on(s);
            in_table = quote_only = false;
            held_html = html_block_start(s);
          }
          open = open && w >= cc + 4;
        } else if (open && !quoted && w >= cc && w < cc + 4 && heads_table(j, s)) {
          // A table in an item: no text goes on lazily, and the list stays as written.
          holds_fence = no_text = in_table = true;
          quote_only = false;
          held_html.reset();
          open = false;
        } else if (open && !quoted && setext_underline(s) && w >= cc && w < cc + 4) {
          // It underlines the item's paragraph: a heading. Under definitions alone it is text, and
          // whether they are alone is left to the renderer: the list stays as written.
          open = defines;
          holds_fence = holds_fence || defines;
        } else {
          quoted = quoted && open;
          if (!open) para_cc = cc;
          open = open ? (!f || w >= cc + 4) : (w < cc + 4 && !f && !no_text);
        }
      }
      ++j;
    }
    classify_run(i, end, holds_fence);
    return end;
  }

  // Whether a list line's content (after its markers, and quote markers and
  // the items in them) may start an HTML block or a fence.
  bool opens_html(ScalarView line) const {
    for (size_t level = 0; level <= kMaxNesting; ++level) {
      const ItemContent in = item_content(line, tw_);
      if (in.empty) return false;
      const ScalarView s = md_trim_start(in.rest);
      if (html_block_start(s) || (level > 0 && is_fence(s))) return true;
      if (!starts_with(s, ">")) return false;
      line = s.substr(1);
    }
    return false;
  }

  // A list holding code or HTML stays as written: their lines are not list text.
  void classify_run(size_t i, size_t end, bool holds_fence) {
    bool verbatim = holds_fence;
    for (size_t j = i; j < end && !verbatim; ++j) verbatim = is_fence(text(j)) || opens_html(text(j));
    if (verbatim) {
      for (size_t j = i; j < end; ++j) set(j, LineClass::ListVerbatim);
      return;
    }
    // An item holding only link definitions is empty once a renderer takes
    // them out, and then a second blank line ends it: in a list with "]:"
    // anywhere, blank lines stay as written.
    bool defines = false;
    for (size_t j = i; j < end && !defines; ++j) defines = text(j).find(U"]:") != ScalarView::npos;
    std::vector<std::optional<ListMarker>> markers(end - i);
    for (size_t j = i; j < end; ++j) {
      const ScalarView line = text(j);
      if (md_blank(line)) {
        // Under an item with nothing in it yet, a blank line's indentation
        // decides whether the item goes on: such lines stay as written.
        const bool after_empty = j > i && (out_.classes[j - 1] == LineClass::ListItem
                                               ? !opens_item_content(text(j - 1)) || holds_only_task_box(text(j - 1), tw_)
                                               : out_.protect[j - 1] && md_blank(text(j - 1)));
        const bool kept = defines || after_empty;
        set(j, kept ? LineClass::ListContinuation : LineClass::Blank);
        out_.protect[j] = kept;
      } else if (!thematic_break(md_trim_start(line)) &&
                 !std::binary_search(marker_text_.begin(), marker_text_.end(), j) &&
                 (markers[j - i] = list_marker(line, tw_))) {
        set(j, LineClass::ListItem);
        out_.item_text[j] = opens_paragraph(line);
        out_.protect[j] = item_content(line, tw_).code;  // blank lines in its code are code
      } else {
        set(j, LineClass::ListContinuation);
        // A definition's destination or title may go on over its lines.
        out_.protect[j] = leading_cols(line, tw_) >= 4 || starts_with(trim_start(line), "<") || defines;
      }
    }

    // One bullet character for a run of top-level items that all share another.
    size_t above = i;
    while (above > 0 && md_blank(text(above - 1))) --above;
    const bool after_hyphen_line = above > 0 && md_trim(text(above - 1)) == U"-";
    std::optional<char32_t> bullet;
    bool uniform = true;
    for (size_t j = i; j < end; ++j) {
      const auto& m = markers[j - i];
      // A list opened on an item's own line ("* * a", "1. - a") has siblings
      // below that would change with its neighbours.
      uniform = uniform && (!m || m->is_empty || !list_marker(text(j).substr(m->content_start), tw_));
      if (!m || !m->bullet) continue;
      if (!bullet) bullet = m->bullet;
      uniform = uniform && *m->bullet == *bullet;
      // An empty item right under text may be that text's last line, and
      // "-" would underline it.
      // (A heading or a fence before it gets an empty line between.)
      uniform = uniform && !(m->is_empty && j > 0 && !md_blank(text(j - 1)) &&
                             out_.classes[j - 1] != LineClass::AtxHeading && out_.classes[j - 1] != LineClass::FenceClose);
    }
    if (!after_hyphen_line && bullet && *bullet != U'-' && uniform) {
      std::vector<size_t> top;
      for (size_t j = i; j < end; ++j) {
        const auto& m = markers[j - i];
        if (m && m->bullet && m->indent_cols <= 3 && m->spaces_only) top.push_back(j);
      }
      if (splits_a_list(i, end, markers)) top.clear();
      // "* |" would read as a table delimiter row once written "- |", and
      // "* --" as a thematic break. The same with a break's backslash taken
      // off, so that a second pass decides alike.
      const bool makes_other_block = std::any_of(top.begin(), top.end(), [&](size_t j) {
        Scalars dashed(text(j));
        dashed[markers[j - i]->indent] = U'-';
        ScalarView bare = md_trim_end(dashed);
        if (!bare.empty() && bare.back() == U'\\') bare.remove_suffix(1);
        return delim_row(dashed).has_value() || delim_row(bare).has_value() || thematic_break(dashed) ||
               thematic_break(bare);
      });
      if (!makes_other_block) {
        for (size_t j : top) out_.bullet_pos[j] = u32(markers[j - i]->indent);
        if (!top.empty()) rebulleted_.push_back({i, end});
      }
    }

    // Each stretch of text lines, from an item's line or after a blank line:
    // where a line break falls inside a code span or a tag.
    auto text_line = [&](size_t k) { return out_.classes[k] == LineClass::ListContinuation && !md_blank(text(k)); };
    for (size_t j = i; j < end; ++j) {
      const bool item = out_.classes[j] == LineClass::ListItem;
      const bool after_text = j > i && (out_.classes[j - 1] == LineClass::ListItem || text_line(j - 1));
      if (!item && (!text_line(j) || after_text)) continue;
      size_t m = j + 1;
      while (m < end && text_line(m)) ++m;
      if (item) out_.item_alone[j] = m == j + 1;
      if (m == j + 1) continue;
      Scalars joined;
      std::vector<size_t> breaks;
      for (size_t k = j; k < m; ++k) {
        if (k > j) {
          breaks.push_back(joined.size());
          joined.push_back(U'\n');
        }
        joined += text(k);
      }
      const Mask mask = inline_mask(joined);
      for (size_t k = 0; k < breaks.size(); ++k) out_.break_in_inline[j + k] = mask[breaks[k]] != 0;
      // A quote opened under the text starts text of its own: where a break falls inside is read from
      // there too. Past a few such quotes every break stays as written.
      // So does text under an item's line that holds code, and under a heading or rule.
      auto quoted = [&](size_t k) { return starts_with(md_trim_start(text(k)), ">"); };
      for (size_t q = j + 1, quotes = 0; q < m; ++q) {
        const ScalarView above = md_trim_start(text(q - 1));
        const bool after_block = (q == j + 1 && item && out_.protect[j]) || atx_heading(above) || thematic_break(above);
        if (!after_block && (!quoted(q) || quoted(q - 1))) continue;
        if (++quotes > 8) {
          for (size_t k = q; k + 1 < m; ++k) out_.break_in_inline[k] = true;
          break;
        }
        const size_t from = breaks[q - j - 1] + 1;
        const Mask own = inline_mask(ScalarView(joined).substr(from));
        for (size_t k = q; k + 1 < m; ++k) {
          if (own[breaks[k - j] - from]) out_.break_in_inline[k] = true;
        }
      }
    }
  }

  const std::vector<Line>& lines_;
  const uint32_t tw_;
  Classified out_;
  std::optional<FenceOpen> quote_fence_;  // open in the quote being walked
  size_t quote_fence_depth_ = 0;  // of the quote holding it
  std::optional<HtmlStart> quote_html_;  // open in the quote being walked
  size_t quote_html_depth_ = 0;
  size_t quote_paragraph_ = 0;  // the quote line that opened the last paragraph in a quote
  std::optional<DefinitionTail> definition_;  // what the last definition may still take
  std::vector<std::pair<size_t, size_t>> rebulleted_;  // runs whose bullets become "-"
  std::vector<size_t> marker_text_;  // lines whose marker is paragraph text, ascending
  mutable std::vector<size_t> walk_up_;  // where under_definition's walk up from each line ended
};

}  // namespace

Classified classify(const std::vector<Line>& lines, uint32_t tab_width) { return Classifier(lines, tab_width).run(); }

}  // namespace ostrel::editor::fmt
