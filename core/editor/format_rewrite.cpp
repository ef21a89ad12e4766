#include <algorithm>

#include "editor/blocks.h"
#include "editor/emphasis.h"
#include "editor/format_lines.h"

namespace ostrel::editor::fmt {

namespace {

enum class WsContext : uint8_t { Paragraph, List, Quote, Table };
enum class WsAction : uint8_t { Strip, Backslash, Keep };

bool is_trailing_ws(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r'; }

// The line split before its trailing run of spaces, tabs and carriage returns.
std::pair<ScalarView, ScalarView> split_trailing_ws(ScalarView line) {
  size_t e = line.size();
  while (e > 0 && is_trailing_ws(line[e - 1])) --e;
  return {line.substr(0, e), line.substr(e)};
}

// Ends in two or more spaces, then at most one carriage return.
bool is_hard_break_run(ScalarView trailing) {
  if (!trailing.empty() && trailing.back() == U'\r') trailing.remove_suffix(1);
  return trailing.size() >= 2 && trailing[trailing.size() - 1] == U' ' && trailing[trailing.size() - 2] == U' ';
}

// A line tab or a form feed may end an address for one reader and not for
// another: underscores near them stay.
bool control_space(ScalarView text) { return contains(text, U'\v') || contains(text, U'\f'); }

// Where a "<", an address, a mail address or a bracket pair right after another stands, which text is
// inert depends on finer rules of tags, bare addresses and reference links than the inert mask
// follows: underscores stay.
bool inert_unsure(ScalarView text) {
  for (size_t p = 0; p < text.size(); ++p) {
    const char32_t c = text[p];
    if (c == U'<' || c == U'@' || (c == U':' && text.substr(p + 1, 2) == U"//")) return true;
    if (c == U']' && p + 1 < text.size() && text[p + 1] == U'[') return true;
    if ((c | 0x20) == U'w' && p + 4 <= text.size() && (text[p + 1] | 0x20) == U'w' && (text[p + 2] | 0x20) == U'w' &&
        text[p + 3] == U'.') {
      return true;
    }
  }
  return false;
}

Scalars normalize(ScalarView text, const Mask* extra) {
  if (!contains(text, U'_') || control_space(text) || inert_unsure(text)) return Scalars(text);
  bool ticks_closed = true;
  const Mask full = combined_mask(text, extra, &ticks_closed);
  std::optional<Scalars> out = normalize_emphasis(text, extra, full, ticks_closed);
  return out ? std::move(*out) : Scalars(text);
}

// Start of the closing "#" run of a heading's text: a trailing run of "#"
// that is the whole text or follows a space or tab; the size when none.
size_t closing_run(ScalarView rest) {
  size_t h = rest.size();
  while (h > 0 && rest[h - 1] == U'#') --h;
  if (h < rest.size() && (h == 0 || rest[h - 1] == U' ' || rest[h - 1] == U'\t')) return h;
  return rest.size();
}

bool holds_text(LineClass c) {
  switch (c) {
    case LineClass::Paragraph:
    case LineClass::ListItem:
    case LineClass::ListContinuation:
    case LineClass::Quote:
    case LineClass::LinkRefDef:
    case LineClass::IndentedCode:
    case LineClass::RuleOrSetext:
      return true;
    default:
      return false;
  }
}

// "<pre" in any case at `p`.
bool pre_at(ScalarView text, size_t p) {
  return p + 3 < text.size() && (text[p + 1] | 0x20) == U'p' && (text[p + 2] | 0x20) == U'r' &&
         (text[p + 3] | 0x20) == U'e';
}

enum Known : uint8_t { Unknown, No, Yes };

class Rewriter {
 public:
  Rewriter(const std::vector<Line>& lines, const Classified& cls, uint32_t tab_width)
      : lines_(lines), cls_(cls), tw_(tab_width) {
    // Whether a backtick (or a "<") stands on text line i or on the text lines
    // right before it, and whether "<pre" stands anywhere: one look at each scalar.
    tick_before_.resize(lines.size());
    angle_before_.resize(lines.size());
    bracket_before_.resize(lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
      const ScalarView t = lines[k].text;
      bool tick = false, angle = false, bracket = false;
      for (size_t p = 0; p < t.size(); ++p) {
        tick = tick || t[p] == U'`';
        angle = angle || t[p] == U'<';
        bracket = bracket || t[p] == U'[';
        raw_pre_ = raw_pre_ || (t[p] == U'<' && pre_at(t, p));
      }
      const bool text = holds_text(cls.classes[k]);
      tick_before_[k] = text && ((k > 0 && tick_before_[k - 1]) || tick);
      angle_before_[k] = text && ((k > 0 && angle_before_[k - 1]) || angle);
      bracket_before_[k] = text && ((k > 0 && bracket_before_[k - 1]) || bracket);
      tick_lines_.push_back(tick && text);
    }
    // A backtick anywhere in a run of text lines may open a code span over
    // lines, whose spaces show: the lines there keep their trailing white space.
    for (size_t k = 0; k < lines.size();) {
      size_t e = k;
      bool tick = false;
      for (; e < lines.size() && !md_blank(text(e)) && holds_text(cls.classes[e]); ++e) tick = tick || tick_lines_[e];
      for (size_t j = k; j < e; ++j) tick_lines_[j] = tick;
      k = e + 1;
    }
    // Looks back over lines answered once for all lines, so none walks back far.
    before_paragraph_.resize(lines.size());
    container_above_.resize(lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
      before_paragraph_[k] = k > 0 && cls.classes[k] == LineClass::Paragraph ? before_paragraph_[k - 1] : k;
      if (k == 0 || md_blank(text(k - 1))) continue;
      const ScalarView t = md_trim_start(text(k - 1));
      container_above_[k] = container_above_[k - 1] || t[0] == U'>' || list_marker(t, tw_);
    }
    table_above_.assign(lines.size(), Unknown);
  }

  // Whether the end of line i may fall in a code span, or in a tag where raw "<pre" makes its spaces show.
  bool may_end_inside(size_t i) const {
    return (tick_before_[i] || (raw_pre_ && angle_before_[i])) && !next_blank(i);
  }

  NewTexts run() {
    for (size_t i = 0; i < lines_.size();) i = step(i);
    return std::move(out_);
  }

 private:
  ScalarView text(size_t i) const { return lines_[i].text; }

  // Records a new text for line i unless it equals the line as written.
  void put(size_t i, ScalarView fresh) {
    if (fresh != text(i) && !cls_.held[i]) out_.add(i, fresh);
  }

  // The text with its trailing white space stripped, turned into a backslash
  // or kept, as recorded new text of line i.
  void put_ws(size_t i, ScalarView t, WsAction action) {
    const ScalarView content = split_trailing_ws(t).first;
    // Where raw "<pre" stands, white space in a tag or raw HTML over lines shows.
    if (tick_lines_[i] || (raw_pre_ && angle_before_[i])) return put(i, t);
    switch (action) {
      case WsAction::Strip:
        // Bared, a backslash at the end of a line would break it from the next.
        if (!content.empty() && content.back() == U'\\' && !next_blank(i)) return put(i, t);
        return put(i, content);
      case WsAction::Keep: return put(i, t);
      case WsAction::Backslash:
        // Where raw "<pre" stands, the spaces a backslash break leaves at the next line's start would show;
        // after a backtick the break may fall in a code span, after a "<" in raw HTML (a comment, a
        // declaration, a CDATA section or a tag may run over lines), after a "[" in a link label.
        if (raw_pre_ || tick_before_[i] || angle_before_[i] || bracket_before_[i]) return put(i, t);
        // A backslash after a bare web or mail address would read as part of
        // it, and one after a delimiter run could let that run open emphasis;
        // a tab before the break stays in the text.
        // Nor one after "]:", where a definition's destination may follow on the next line.
        // Before a delimiter row the backslash could add the cell that makes the line its header;
        // on such a row or an empty item's marker it would make the line text, which the lines
        // above may read otherwise then.
        if (ends_in_address(content) || ends_in_delimiter(content) || contains(split_trailing_ws(t).second, U'\t') ||
            content.ends_with(U"]:") || (i + 1 < lines_.size() && delim_row(text(i + 1))) || reads_alone(content)) {
          return put(i, t);
        }
        return put(i, Scalars(content) + U'\\');
    }
  }

  // A delimiter row, an empty item's marker or an HTML start: what a line reads as by its shape alone.
  bool reads_alone(ScalarView content) const {
    const std::optional<ListMarker> m = list_marker(content, tw_);
    return (m && m->is_empty) || delim_row(md_trim_start(content)) || html_block_start(content);
  }

  static bool ends_in_delimiter(ScalarView content) {
    return !content.empty() && (content.back() == U'*' || content.back() == U'_' || content.back() == U'~');
  }

  static bool ends_in_address(ScalarView content) {
    size_t b = content.size();
    while (b > 0 && !md_space(content[b - 1])) --b;
    const ScalarView word = content.substr(b);
    return word.find(U"://") != ScalarView::npos || word.find(U"www.") != ScalarView::npos ||
           word.find(U'@') != ScalarView::npos;
  }

  // Whether a blank line follows line i in the output: the next line is blank,
  // or is a heading or fence opening, which get an empty line before them.
  bool next_blank(size_t i) const {
    if (i + 1 >= lines_.size() || md_blank(text(i + 1))) return true;
    const LineClass next = cls_.classes[i + 1];
    return (next == LineClass::AtxHeading || next == LineClass::FenceOpen) && !cls_.held[i + 1];
  }

  // Whether the paragraph of line i follows a list line directly: it may be
  // lazy text of that list.
  bool after_list(size_t i) const {
    const LineClass c = cls_.classes[before_paragraph_[i]];
    return c == LineClass::ListItem || c == LineClass::ListContinuation || c == LineClass::ListVerbatim;
  }

  WsAction trailing_action(size_t i, WsContext ctx) const {
    const auto [content, trailing] = split_trailing_ws(text(i));
    if (trailing.empty() || i + 1 >= lines_.size() || next_blank(i) || !is_hard_break_run(trailing)) {
      return WsAction::Strip;
    }
    if (cls_.held[i + 1]) return WsAction::Keep;  // it may be text that goes on, or code
    const ScalarView next = text(i + 1);
    if (ctx == WsContext::Table) {
      return atx_heading(next) || strict_fence_open(next) || thematic_break(next) ? WsAction::Strip : WsAction::Keep;
    }
    if (!content.empty() && content.back() == U'\\') return WsAction::Keep;
    // A table follows: the next line heads the delimiter row after it (with
    // as many cells, or no table forms and that row may be rewritten).
    if (table_shape(i + 1)) return WsAction::Keep;
    // In an item a delimiter row may be indented by a tab: the next line may head it.
    if (ctx == WsContext::List && i + 2 < lines_.size() && delim_row(md_trim_start(text(i + 2)))) return WsAction::Keep;
    if (ctx == WsContext::List) return list_trailing_action(next);
    std::optional<ListMarker> m = list_marker(next, tw_);
    // Indented four columns, a marker is text that continues the paragraph.
    if (m && m->indent_cols > 3) return WsAction::Keep;
    if (!m) {
      if (rule_or_setext(next)) {
        if (ctx == WsContext::Paragraph || thematic_break(next)) return WsAction::Strip;
        return WsAction::Keep;  // an underline, or lazy text
      }
      if (quote_line(next)) return ctx == WsContext::Quote ? WsAction::Keep : WsAction::Strip;
      if (strict_fence_open(next) || atx_heading(next)) return WsAction::Strip;
      // Before what may start an HTML block the spaces stay: a break if it is
      // text, nothing if the block interrupts the paragraph.
      if (html_block_start(next)) return WsAction::Keep;
      return ctx == WsContext::Quote ? WsAction::Keep : WsAction::Backslash;
    }
    if (m->is_empty) return WsAction::Keep;
    if (m->bullet || m->is_one) return WsAction::Strip;
    return ctx == WsContext::Paragraph && !after_list(i) ? WsAction::Backslash : WsAction::Keep;
  }

  // A list line after its markers: the marker that ends the walk (an empty
  // one), the text after them, and whether one of them holds code (five or
  // more spaces after it).
  struct Innermost {
    std::optional<ListMarker> stop;
    ScalarView rest;
    bool code = false;
  };
  Innermost innermost(ScalarView line) const {
    const ItemContent c = item_content(line, tw_);
    return {c.empty, c.rest, c.code};
  }

  // Whether a list line's content is a quote, which may hold code or a
  // paragraph going on lazily, or may be a link definition, whose destination
  // takes the spaces along: such a line stays as written.
  static bool keeps_spaces(const Innermost& in) {
    const ScalarView content = md_trim_start(in.rest);
    return !in.stop && (quote_line(content) || (starts_with(content, "[") && content.find(U"]:") != ScalarView::npos));
  }

  // The next line after a paragraph line in a list item: what it is depends
  // on where it stands against the items open, the innermost last.
  WsAction list_trailing_action(ScalarView next) const {
    const size_t c = leading_cols(next, tw_);
    size_t open = items_.size();
    while (open > 0 && c < items_[open - 1]) --open;
    const size_t rel = c - (open > 0 ? items_[open - 1] : 0);
    if (rel > 3) return WsAction::Backslash;  // no block starts there: the text goes on
    const ScalarView t = md_trim_start(next);
    // An item open here may have been closed (an empty one under text): past an
    // outer item's content by four columns, a marker may be text.
    if (open > 1 && c >= items_[0] + 4 && list_marker(t, tw_)) return WsAction::Keep;
    if (thematic_break(t) || atx_heading(t) || strict_fence_open(t)) return WsAction::Strip;
    if (quote_line(t)) return WsAction::Keep;  // it may go on with a quote the line is in
    if (const std::optional<ListMarker> m = list_marker(t, tw_)) {
      if (m->is_empty) return WsAction::Keep;
      return m->bullet || m->is_one ? WsAction::Strip : WsAction::Keep;
    }
    // An underline within the item makes a heading; a lazy one is text.
    if (rule_or_setext(t)) return WsAction::Keep;  // an underline, or lazy text
    if (html_block_start(t) || has_unescaped_pipe(t)) return WsAction::Keep;
    return WsAction::Backslash;
  }

  // Keeps the content columns of the list items open at line i.
  void track_items(size_t i) {
    const LineClass cls = cls_.classes[i];
    if (cls == LineClass::Blank || md_blank(text(i))) {
      // A blank line short of an empty item's content ends that item.
      if (empty_item_ && !items_.empty() && leading_cols(text(i), tw_) < items_.back()) {
        items_.pop_back();
        empty_item_ = false;
      }
      after_blank_ = true;
      return;
    }
    if (cls != LineClass::ListItem && cls != LineClass::ListContinuation) {
      items_.clear();
      after_blank_ = false;
      return;
    }
    const ScalarView line = text(i);
    const size_t c = leading_cols(line, tw_);
    // Lazy text keeps its items open; after a blank line, under an item without text, or starting a
    // block, a line closes those it stands left of.
    // A block starts within three columns of the item it stands in.
    size_t within = items_.size();
    while (within > 0 && c < items_[within - 1]) --within;
    const ScalarView t = md_trim_start(line);
    const bool within_item = c < (within > 0 ? items_[within - 1] : 0) + 4;
    const bool block = within_item && (quote_line(t) || atx_heading(t) || strict_fence_open(t) || thematic_break(t));
    if (cls == LineClass::ListItem || after_blank_ || textless_item_ || block) {
      while (!items_.empty() && c < items_.back()) items_.pop_back();
    }
    after_blank_ = false;
    empty_item_ = false;
    // A heading, a rule or an empty quote leaves no text open either.
    const size_t quoted = std::min(t.find_first_not_of(U"> \t\r"), t.size());
    textless_item_ = within_item && (atx_heading(t) || thematic_break(t) || (quote_line(t) && quoted == t.size()));
    if (cls != LineClass::ListItem) return;
    const ItemContent in = item_content(line, tw_);
    items_.insert(items_.end(), in.content_cols.begin(), in.content_cols.end());
    empty_item_ = in.empty.has_value() || holds_only_task_box(line, tw_);
    textless_item_ = !cls_.item_text[i];
  }

  size_t step(size_t i) {
    const ScalarView line = text(i);
    track_items(i);
    switch (cls_.classes[i]) {
      case LineClass::Blank:
      case LineClass::FenceBody:
      case LineClass::IndentedCode:
      case LineClass::ListVerbatim:
      case LineClass::HtmlBlock:
      case LineClass::TableDelimiter:  // taken with their header
      case LineClass::TableRow:
        break;
      case LineClass::RuleOrSetext:
        // "=" or "-" under no paragraph is text, which its spaces may break from the next line.
        if (!thematic_break(line) && cls_.context[i] != BlockContext::Paragraph && !next_blank(i)) break;
        put(i, split_trailing_ws(line).first);
        break;
      case LineClass::FenceOpen:
      case LineClass::FenceClose:
        put(i, split_trailing_ws(line).first);
        break;
      case LineClass::AtxHeading:
        // A heading opened by "#" and a tab keeps its form; only the end is trimmed.
        // (The tab must stay after the run: a trailing one goes, and the heading is written anew.)
        // Under lines of items or quotes an indented heading may stand in one: its indentation stays.
        put(i, tab_after_hashes(split_trailing_ws(line).first) || (md_space(line[0]) && container_above(i))
                   ? Scalars(split_trailing_ws(line).first)
                   : heading(line));
        break;
      case LineClass::Quote:
        if (i == 0 || cls_.classes[i - 1] != LineClass::Quote) quote_code_ = quote_holds_code(i);
        // After a backtick the line's end may fall in a code span, which keeps the spaces; after a
        // bracket in a link definition's title, which keeps them too.
        if (!quote_code_ && !quote_keeps_break(i) && !may_end_inside(i) && !(bracket_before_[i] && !next_blank(i))) {
          put_ws(i, line, WsAction::Strip);
        }
        break;
      case LineClass::LinkRefDef:
        link_ref_def(i);
        break;
      case LineClass::TableHeader:
        return table(i);
      case LineClass::ListItem:
        list_item(i);
        break;
      case LineClass::ListContinuation:
        // A heading, rule or underline in an item ends no text with a break: it stays as written.
        if (!cls_.protect[i] && !cls_.break_in_inline[i] && !keeps_spaces(innermost(line)) &&
            !atx_heading(md_trim_start(line)) && !rule_or_setext(md_trim_start(line)) && !ends_in_box(line)) {
          put_ws(i, line, trailing_action(i, WsContext::List));
        }
        break;
      case LineClass::Paragraph:
        return paragraph(i);
    }
    return i + 1;
  }

  static bool tab_after_hashes(ScalarView line) {
    const ScalarView t = md_trim_start(line);
    const size_t k = std::min(t.find_first_not_of(U'#'), t.size());
    return k < t.size() && t[k] == U'\t';
  }

  Scalars heading(ScalarView line) const {
    size_t k = 0;
    while (k < line.size() && (line[k] == U' ' || line[k] == U'\t')) ++k;
    size_t level = 0;
    while (k < line.size() && line[k] == U'#') ++k, ++level;
    ScalarView rest = md_trim(line.substr(k));
    // The text without its closing run, unless that text would itself end in
    // what reads as a closing run ("# a # #" shows "a #").
    if (const size_t h = closing_run(rest); h < rest.size()) {
      const ScalarView open = md_trim(rest.substr(0, h));
      if (closing_run(open) == open.size()) rest = open;
    }
    Scalars out(level, U'#');
    if (!rest.empty()) out += U' ' + normalize(rest, nullptr);
    return out;
  }

  // Whether a line right above line i, up to a blank one, opens a quote or
  // an item.
  bool container_above(size_t i) const { return container_above_[i]; }

  // Whether the quote lines from line i on hold code or HTML, whose trailing
  // white space is its own: a fence, HTML, or text indented four columns past
  // the markers.
  bool quote_holds_code(size_t i) const {
    for (; i < lines_.size() && cls_.classes[i] == LineClass::Quote; ++i) {
      ScalarView rest = text(i);
      // Tabs there count from the marker's column: kept as written.
      if (contains(rest, U'\t')) return true;
      // Quote markers and item markers in any order ("> 1. > x"), each level
      // may hold code.
      for (;;) {
        if (is_fence(rest) || html_block_start(rest) || (!md_blank(rest) && leading_cols(rest, tw_) >= 4)) return true;
        if (const std::optional<ScalarView> s = strip_le3_spaces(rest); s && starts_with(*s, ">")) {
          rest = s->substr(1);
          if (!rest.empty() && rest[0] == U' ') rest.remove_prefix(1);
          continue;
        }
        const std::optional<ListMarker> m = list_marker(rest, tw_);
        if (!m || m->is_empty) break;
        if (m->code_content) return true;
        rest = md_trim_start(rest.substr(m->content_start - 1));
      }
    }
    return false;
  }

  bool quote_keeps_break(size_t i) const {
    const ScalarView trailing = split_trailing_ws(text(i)).second;
    if (!is_hard_break_run(trailing) || next_blank(i)) return false;
    const ScalarView next = text(i + 1);
    if (quote_line(next)) return true;
    if (thematic_break(next) || atx_heading(next) || strict_fence_open(next)) return false;
    const std::optional<HtmlStart> h = html_block_start(next);
    if (h && h->kind != HtmlKind::OtherTag) return false;
    // Indented four columns, a marker is lazy text.
    const std::optional<ListMarker> m = list_marker(next, tw_);
    return !m || m->is_empty || m->indent_cols > 3 || (!m->bullet && !m->is_one);
  }

  void link_ref_def(size_t i) {
    const auto [content, trailing] = split_trailing_ws(text(i));
    if (!next_blank(i) && !trailing.empty()) return;
    put(i, content);
  }

  // A box at the end of a line in an item ("- [ ] ", "  0a [x] ") is a task
  // or text by the white space after it and by what stands before it: the
  // line stays as written.
  static bool ends_in_box(ScalarView content) {
    size_t e = content.size();
    while (e > 0 && (md_space(content[e - 1]) || content[e - 1] == U'\v' || content[e - 1] == U'\f')) --e;
    return e >= 3 && content[e - 3] == U'[' && content[e - 1] == U']';
  }

  void list_item(size_t i) {
    // The line is copied only where it changes: a long one would take four
    // times its bytes of fresh memory.
    Scalars changed;
    ScalarView t = text(i);
    if (cls_.bullet_pos[i] && *cls_.bullet_pos[i] < t.size() && t[*cls_.bullet_pos[i]] != U'-') {
      changed = Scalars(t);
      changed[*cls_.bullet_pos[i]] = U'-';
      t = changed;
    }
    const std::optional<ListMarker> m = list_marker(text(i), tw_);
    const Innermost in = innermost(text(i));
    // An item holding indented code, a heading or a rule holds no paragraph text.
    const ScalarView content = md_trim_start(in.rest);
    if (in.code || (!in.stop && (atx_heading(content) || thematic_break(content)))) return put(i, t);
    // A quote or a definition in an item is left as written, as it is elsewhere.
    if (cls_.item_alone[i] && m && !m->is_empty && !keeps_spaces(in)) {
      changed = Scalars(t.substr(0, m->content_start)) + normalize(t.substr(m->content_start), nullptr);
      t = changed;
    }
    // An empty innermost marker ("- 2)") keeps its spaces: no break follows it.
    if (in.stop || cls_.break_in_inline[i] || keeps_spaces(in) || ends_in_box(in.rest)) {
      put(i, t);
    } else {
      put_ws(i, t, trailing_action(i, WsContext::List));
    }
  }

  bool table_shape(size_t k) const {
    if (k + 1 >= lines_.size() || md_blank(text(k)) || item_interrupts(text(k + 1))) return false;
    const std::optional<std::vector<TableAlign>> d = delim_row(text(k + 1));
    return d && d->size() == split_cells(text(k)).size();
  }

  size_t table(size_t h) {
    size_t end = h + 1;
    while (end < lines_.size() &&
           ((end == h + 1 && cls_.classes[end] == LineClass::TableDelimiter) || cls_.classes[end] == LineClass::TableRow)) {
      ++end;
    }
    const std::optional<std::vector<TableAlign>> aligns = h + 1 < lines_.size() ? delim_row(text(h + 1)) : std::nullopt;
    if (!aligns || end < h + 2) return h + 1;  // classification always pairs a header with its delimiter row
    // A control character may or may not be trimmed from a cell: such a table stays as written, and so
    // does one with a row that may be code. Under a line that is not blank, a heading or a fence, the
    // header may be a row of a table above that a renderer reads and the line model does not.
    if (h > 0 && !md_blank(text(h - 1)) && cls_.classes[h - 1] != LineClass::AtxHeading &&
        cls_.classes[h - 1] != LineClass::FenceClose) {
      return end;
    }
    for (size_t k = h; k < end; ++k) {
      if (cls_.held[k]) return end;
      if (std::any_of(text(k).begin(), text(k).end(), [](char32_t c) { return c < 0x20 && c != U'\t' && c != U'\r'; })) {
        return end;
      }
    }
    const size_t cols = aligns->size();
    std::vector<std::vector<Scalars>> rows;
    for (size_t k = h; k < end; ++k) {
      if (k == h + 1) continue;
      std::vector<Scalars> cells = split_cells(text(k));
      for (Scalars& c : cells) c = Scalars(md_trim(c));
      rows.push_back(std::move(cells));
    }
    std::vector<size_t> width(cols, 3);
    for (const auto& row : rows) {
      for (size_t c = 0; c < cols && c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
    }
    auto row_text = [&](const std::vector<Scalars>& row) {
      Scalars s = U"|";
      for (size_t c = 0; c < std::max(cols, row.size()); ++c) {
        const Scalars cell = c < row.size() ? row[c] : Scalars();
        const size_t w = c < cols ? width[c] : std::max<size_t>(cell.size(), 3);
        s += U' ' + cell + Scalars(w - cell.size(), U' ') + U" |";
      }
      return s;
    };
    Scalars delim = U"|";
    for (size_t c = 0; c < cols; ++c) {
      const size_t w = width[c];
      Scalars dashes;
      switch ((*aligns)[c]) {
        case TableAlign::none: dashes = Scalars(w, U'-'); break;
        case TableAlign::left: dashes = U':' + Scalars(w - 1, U'-'); break;
        case TableAlign::center: dashes = U':' + Scalars(w - 2, U'-') + U':'; break;
        case TableAlign::right: dashes = Scalars(w - 1, U'-') + U':'; break;
      }
      delim += U' ' + dashes + U" |";
    }
    size_t r = 0;
    for (size_t k = h; k < end; ++k) put(k, k == h + 1 ? delim : row_text(rows[r++]));
    return end;
  }

  size_t paragraph(size_t i) {
    const size_t n = lines_.size();
    auto in_run = [&](size_t k) {
      const LineClass c = cls_.classes[k];
      return c == LineClass::Paragraph || c == LineClass::IndentedCode || c == LineClass::LinkRefDef;
    };
    size_t end = i + 1;
    while (end < n && in_run(end)) ++end;
    size_t s = i;
    while (s > 0 && (cls_.classes[s - 1] == LineClass::IndentedCode || cls_.classes[s - 1] == LineClass::LinkRefDef)) --s;

    const bool table_ctx = table_context(s);
    const WsContext base = cls_.context[s] == BlockContext::Quote ? WsContext::Quote : WsContext::Paragraph;
    size_t t = n;  // first line in table context
    if (table_ctx) {
      t = s;
    } else {
      for (size_t k = s; k + 1 < end; ++k) {
        if (table_shape(k)) {
          t = k;
          break;
        }
      }
    }
    // Code lines that start the run, before any definition, are code: nothing in them pairs with the text.
    if (cls_.context[s] == BlockContext::None) {
      while (s < i && cls_.classes[s] == LineClass::IndentedCode) ++s;
      t = std::max(t, s);
    }

    // The lines stand one after another in one text: the run is its stretch.
    const ScalarView joined(text(s).data(), lines_[end - 1].end - lines_[s].start);
    Mask extra;
    std::vector<size_t> starts;
    extra.reserve(joined.size());
    for (size_t k = s; k < end; ++k) {
      if (k > s) extra.push_back(0);
      starts.push_back(lines_[k].start - lines_[s].start);
      const bool inert = base == WsContext::Quote || cls_.classes[k] != LineClass::Paragraph || k >= t;
      extra.insert(extra.end(), text(k).size(), inert ? 1 : 0);
    }
    // Delimiters and backticks on a line read as code or a definition may
    // still pair with the text around: underscores stay then. So they do where
    // such a line may end the paragraph, or a line left as written may hold a partner.
    const size_t table_from = t < end ? starts[t - s] : joined.size();
    bool inert_delimiters = inert_unsure(joined);
    for (size_t k = s; k < end; ++k) {
      inert_delimiters = inert_delimiters || cls_.held[k] || cls_.classes[k] != LineClass::Paragraph;
    }
    for (size_t k = 0; base != WsContext::Quote && k < table_from && !inert_delimiters; ++k) {
      inert_delimiters = extra[k] && contains(U"*_~`", joined[k]);
    }
    // One mask serves both texts: asterisks for underscores change none.
    bool ticks_closed = true;
    const Mask line_mask = combined_mask(joined, &extra, &ticks_closed);
    std::optional<Scalars> converted;
    if (!inert_delimiters && contains(joined, U'_') && !control_space(joined)) {
      converted = normalize_emphasis(joined, &extra, line_mask, ticks_closed);
    }
    const ScalarView normalized = converted ? ScalarView(*converted) : joined;
    // Text after definitions is read without them as well: a backtick in a definition pairs with nothing.
    const size_t own_from = starts[i - s];
    const Mask own = i > s ? inline_mask(joined.substr(own_from)) : Mask();

    for (size_t k = i; k < end; ++k) {
      const size_t at = starts[k - s];
      const ScalarView fresh = ScalarView(normalized).substr(at, text(k).size());
      // Lazy text of a quote may go on with a code span the quote opened.
      const size_t line_end = at + text(k).size();
      const bool flag = (k + 1 < end && (line_mask[line_end] != 0 || (i > s && own[line_end - own_from] != 0))) ||
                        (base == WsContext::Quote && may_end_inside(k));
      switch (cls_.classes[k]) {
        case LineClass::IndentedCode: break;
        case LineClass::LinkRefDef: link_ref_def(k); break;
        default:
          if (!flag) {
            put_ws(k, fresh, trailing_action(k, k >= t ? WsContext::Table : base));
          } else {
            put(k, fresh);
          }
          break;
      }
    }
    return end;
  }

  // What line k decides for the walk up from a paragraph: a table above it, none, or nothing yet.
  Known table_decided(size_t k) const {
    switch (cls_.classes[k]) {
      case LineClass::Blank:
      case LineClass::FenceOpen:
      case LineClass::FenceBody:
      case LineClass::FenceClose:
      case LineClass::AtxHeading:
      case LineClass::Quote:
      case LineClass::ListItem:
      case LineClass::ListContinuation:
      case LineClass::ListVerbatim:
      case LineClass::HtmlBlock:
        return No;
      case LineClass::TableHeader:
      case LineClass::TableDelimiter:
      case LineClass::TableRow:
        return Yes;
      case LineClass::RuleOrSetext:
        if (thematic_break(text(k))) return No;
        [[fallthrough]];
      default:
        return table_shape(k) ? Yes : Unknown;
    }
  }

  // Each line's answer is kept: paragraphs one under another walk up over the same lines.
  bool table_context(size_t s) const {
    size_t k = s;
    Known found = Unknown;
    while (k > 0 && found == Unknown) {
      --k;
      found = table_above_[k] != Unknown ? table_above_[k] : table_decided(k);
    }
    if (found == Unknown) found = No;
    for (size_t j = k; j < s; ++j) table_above_[j] = found;
    return found == Yes;
  }

  const std::vector<Line>& lines_;
  const Classified& cls_;
  const uint32_t tw_;
  NewTexts out_;  // in line order: the walk never goes back
  bool quote_code_ = false;   // the quote being walked holds code
  std::vector<size_t> items_;  // content columns of the open list items, the innermost last
  bool after_blank_ = false;
  bool empty_item_ = false;     // the innermost open item holds nothing yet (or only a task box)
  bool textless_item_ = false;  // nor paragraph text (code, a heading, a rule, a task box alone)
  bool raw_pre_ = false;  // a line holds "<pre" in any case
  std::vector<bool> tick_before_;
  std::vector<bool> angle_before_;
  std::vector<bool> bracket_before_;
  std::vector<bool> tick_lines_;  // a backtick stands in the run of text lines around the line
  std::vector<size_t> before_paragraph_;  // the line, or the last one above it that is not paragraph text
  std::vector<bool> container_above_;  // a line right above, up to a blank one, opens a quote or an item
  mutable std::vector<Known> table_above_;  // what the walk up from each line found, once walked
};

}  // namespace

NewTexts rewrite(const std::vector<Line>& lines, const Classified& cls, uint32_t tab_width) {
  return Rewriter(lines, cls, tab_width).run();
}

}  // namespace ostrel::editor::fmt
