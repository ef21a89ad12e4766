// Lines whose reading by a renderer the line model cannot settle: code that
// indentation or a fence in a container may make of them, HTML that may run
// on at the top level, characters and tags other readers take otherwise, and
// the lines whose reading such a line leaves open.
// Each new doubt the differential checks found there was one more rule of
// container columns; these lines are left as written instead.
#include <algorithm>

#include "editor/format_lines.h"

namespace ostrel::editor::fmt {

namespace {

// Whether the markers that open a line (quotes, bullets, numbers) leave a run
// of four columns of white space, or a tab, where code may start.
bool code_indent(ScalarView t) {
  size_t p = 0;
  for (;;) {
    size_t run = 0;
    for (; p < t.size() && (t[p] == U' ' || t[p] == U'\t'); ++p) {
      if (t[p] == U'\t') return true;
      ++run;
    }
    if (run >= 4) return true;
    if (p >= t.size()) return false;
    auto spaced = [&](size_t q) { return q == t.size() || t[q] == U' ' || t[q] == U'\t'; };
    if (t[p] == U'>') {
      ++p;
    } else if ((t[p] == U'-' || t[p] == U'*' || t[p] == U'+') && spaced(p + 1)) {
      ++p;
    } else {
      size_t q = p;
      while (q < t.size() && q - p < 9 && t[q] >= U'0' && t[q] <= U'9') ++q;
      if (q == p || q >= t.size() || (t[q] != U'.' && t[q] != U')') || !spaced(q + 1)) return false;
      p = q + 1;
    }
  }
}

struct FenceRun {
  char32_t ch = 0;
  size_t len = 0;
  size_t at = 0;           // where the run starts in the line
  bool marked = false;     // quote or list markers stand before the run
  bool bare = false;       // only white space follows the run: it may close a fence
};

// Where a line goes on after the quote and list markers that open it, and whether there are any.
size_t after_markers(ScalarView t, bool* marked) {
  size_t p = 0;
  for (;;) {
    for (; p < t.size() && (t[p] == U' ' || t[p] == U'\t' || t[p] == U'>'); ++p) {
      if (t[p] == U'>') *marked = true;
    }
    size_t q = p;
    if (q < t.size() && (t[q] == U'-' || t[q] == U'*' || t[q] == U'+')) {
      ++q;
    } else {
      while (q < t.size() && t[q] >= U'0' && t[q] <= U'9') ++q;
      if (q == p || q >= t.size() || (t[q] != U'.' && t[q] != U')')) return p;
      ++q;
    }
    if (q < t.size() && t[q] != U' ' && t[q] != U'\t') return p;
    p = q;
    *marked = true;
  }
}

// Whether a line opens more quote and list markers than are read here.
bool too_deep(ScalarView t) {
  bool marked = false;
  const ScalarView run = t.substr(0, after_markers(t, &marked));
  return static_cast<size_t>(std::count_if(run.begin(), run.end(), [](char32_t c) { return contains(U">-*+.)", c); })) >
         kMaxNesting;
}

// A run of three or more backticks or tildes after the markers that open the line.
std::optional<FenceRun> fence_like(ScalarView t) {
  bool marked = false;
  const size_t p = after_markers(t, &marked);
  if (p >= t.size() || (t[p] != U'`' && t[p] != U'~')) return std::nullopt;
  size_t e = p;
  while (e < t.size() && t[e] == t[p]) ++e;
  if (e - p < 3) return std::nullopt;
  return FenceRun{t[p], e - p, p, marked, md_blank(t.substr(e))};
}

// A tag whose kind of HTML block renderers of different CommonMark versions read otherwise, after
// the markers that open the line: "textarea" may run to its closing tag, "search" may interrupt a
// paragraph; either may also be text or a tag that interrupts nothing.
std::optional<HtmlStart> version_tag_at(ScalarView s) {
  auto tag = [&](std::u32string_view name) {
    if (s.size() < name.size()) return false;
    for (size_t k = 0; k < name.size(); ++k) {
      if ((s[k] >= U'A' && s[k] <= U'Z' ? s[k] + 32 : s[k]) != name[k]) return false;
    }
    return name.size() == s.size() || contains(U" \t\r>/", s[name.size()]);
  };
  if (tag(U"<textarea")) return HtmlStart{HtmlKind::EndMarker, U"</textarea>"};
  if (tag(U"<search") || tag(U"</search")) return HtmlStart{HtmlKind::BlockTag, {}};
  return std::nullopt;
}

std::optional<HtmlStart> version_tag(ScalarView t) {
  bool marked = false;
  return version_tag_at(t.substr(after_markers(t, &marked)));
}

// An HTML block of the kind that runs to an end marker, after the markers that open the line.
std::optional<HtmlStart> html_like(ScalarView t) {
  bool marked = false;
  const ScalarView s = t.substr(after_markers(t, &marked));
  if (s.empty() || s[0] != U'<') return std::nullopt;
  std::optional<HtmlStart> h = html_block_start(s);
  if (!h || h->kind != HtmlKind::EndMarker) h = version_tag_at(s);
  if (!h || h->kind != HtmlKind::EndMarker) return std::nullopt;
  return h;
}

// Whether a line, after quote markers, holds only what an underline or a delimiter row may hold.
bool may_underline(ScalarView t) {
  bool dash = false;
  for (const char32_t c : t) {
    if (c == U'-' || c == U'=') {
      dash = true;
    } else if (c != U':' && c != U'|' && c != U'>' && c != U' ' && c != U'\t' && c != U'\v' && c != U'\f' &&
               c != U'\r') {
      return false;
    }
  }
  return dash;
}

// Whether a line holds only markers, or markers and a task box: under it a white-space line's spaces
// may keep an empty item open, wherever the line model places the line.
bool empty_item(ScalarView t) {
  t = md_trim_end(t);
  bool marked = false;
  ScalarView rest = md_trim(t.substr(std::min(after_markers(t, &marked), t.size())));
  if (rest.size() == 3 && rest[0] == U'[' && rest[2] == U']' && contains(U" xX", rest[1])) rest = {};
  return marked && rest.empty();
}

// Whether a quote line holds only an underline right under text outside a quote: whether it underlines
// that text as lazy text of a quote, or is text of a new quote, depends on what the quote above holds.
bool quoted_underline(ScalarView above, ScalarView t) {
  const std::optional<ScalarView> s = strip_le3_spaces(t);
  const std::optional<ScalarView> a = strip_le3_spaces(above);
  return s && starts_with(*s, ">") && !(a && starts_with(*a, ">")) && setext_underline(md_trim(s->substr(1)));
}

// The line after the quote and list markers that open it.
ScalarView inside_markers(ScalarView line) {
  bool marked = false;
  return line.substr(std::min(after_markers(line, &marked), line.size()));
}

// A delimiter row the line model misses: ":-", "-:" or ":-:" alone on a line
// or in a quote or item, a one-column table without pipes.
bool odd_delimiter_row(ScalarView line) {
  ScalarView t = md_trim(inside_markers(line));
  if (t.empty()) return false;
  const bool colon = t.front() == U':' || t.back() == U':';
  if (t.front() == U':') t.remove_prefix(1);
  if (!t.empty() && t.back() == U':') t.remove_suffix(1);
  return colon && !t.empty() && t.find_first_not_of(U'-') == ScalarView::npos;
}

// The pieces of a line a lone carriage return ends for a renderer, after the first.
std::vector<ScalarView> pieces_after_cr(ScalarView t) {
  std::vector<ScalarView> out;
  for (size_t p = t.find(U'\r'); p != ScalarView::npos && p + 1 < t.size(); p = t.find(U'\r', p + 1)) {
    out.push_back(t.substr(p + 1, t.find(U'\r', p + 1) - (p + 1)));
  }
  return out;
}

// What a line holds of the characters the doubts look for, found in one look at each.
struct Marks {
  bool control = false;  // a line tab or a form feed
  bool nul = false;
  bool angle = false;
  bool colon = false;
  bool quote = false;
  bool lone_cr = false;  // a carriage return before the line's end
};

Marks marks(ScalarView t) {
  Marks m;
  for (size_t p = 0; p < t.size(); ++p) {
    if (t[p] > U'>') continue;  // past every character looked for
    switch (t[p]) {
      case U'\v': case U'\f': m.control = true; break;
      case U'\0': m.nul = true; break;
      case U'<': m.angle = true; break;
      case U':': m.colon = true; break;
      case U'>': m.quote = true; break;
      case U'\r': m.lone_cr = m.lone_cr || p + 1 < t.size(); break;
      default: break;
    }
  }
  return m;
}

// A NUL reads as U+FFFD, a lone carriage return ends a line and an odd
// delimiter row makes a table: the line model sees none of them.
bool read_otherwise(ScalarView t, const Marks& m) { return m.nul || m.lone_cr || (m.colon && odd_delimiter_row(t)); }

// Whether a line, or a piece of it after a lone carriage return, may be an underline or a delimiter row.
bool may_underline_piece(ScalarView t, const Marks& m) {
  if (may_underline(t)) return true;
  if (!m.lone_cr) return false;
  if (may_underline(t.substr(0, t.find(U'\r')))) return true;
  for (const ScalarView piece : pieces_after_cr(t)) {
    if (may_underline(piece)) return true;
  }
  return false;
}

}  // namespace

std::vector<bool> held_lines(const std::vector<Line>& lines, const Classified& cls) {
  const size_t n = lines.size();
  std::vector<bool> held(n, false);
  // A line tab or a form feed is white space to some of a renderer's rules and text to others: what
  // the lines from there up to a blank line are depends on which. Under an empty item a white-space
  // line's spaces may keep the item open.
  bool control = false;
  size_t to_end = n;  // from here every line is held
  std::vector<bool> reaches_above(n, false);  // a line that may end the paragraph above it or underline it
  for (size_t i = 0; i < n; ++i) {
    const ScalarView t = lines[i].text;
    const Marks m = marks(t);
    const bool blank = md_blank(t);
    control = !blank && (control || m.control);
    held[i] = control || (!blank && code_indent(t)) || too_deep(t) || read_otherwise(t, m) ||
              (m.angle && version_tag(t)) ||
              (i > 0 && !t.empty() && blank && empty_item(lines[i - 1].text)) ||
              (m.quote && i > 0 && !md_blank(lines[i - 1].text) && quoted_underline(lines[i - 1].text, t));
    // Such a tag may or may not interrupt the paragraph above.
    reaches_above[i] = held[i] && (may_underline_piece(t, m) || (m.angle && version_tag(t)));
    // A fence or HTML a lone carriage return starts may run on to the end, and where it ends decides
    // how every later fence pairs.
    if (!m.lone_cr) continue;
    for (const ScalarView piece : pieces_after_cr(t)) {
      if (fence_like(piece) || html_like(piece)) to_end = std::min(to_end, i);
    }
  }
  std::fill(held.begin() + static_cast<std::ptrdiff_t>(to_end), held.end(), true);
  // An indented table the line model places outside a list above it may stand in one of its items,
  // until a line at the margin after a blank line closes them all.
  bool item_open = false;
  for (size_t i = 0; i < n; ++i) {
    const ScalarView t = lines[i].text;
    const LineClass c = cls.classes[i];
    if (c == LineClass::ListItem || c == LineClass::ListContinuation || c == LineClass::ListVerbatim) {
      item_open = true;
    } else if (!md_blank(t) && !md_space(t[0]) && (i == 0 || md_blank(lines[i - 1].text))) {
      item_open = false;
    } else if (item_open && c == LineClass::TableHeader && md_space(t[0])) {
      held[i] = true;
    }
  }
  for (size_t i = 0; i < n;) {
    const ScalarView t = lines[i].text;
    const std::optional<FenceRun> f = fence_like(t);
    if (!f) {
      ++i;
      continue;
    }
    // A fence at the margin is in no container: its code is known.
    if (f->at == 0 && cls.classes[i] == LineClass::FenceOpen) {
      for (++i; i < n && cls.classes[i] == LineClass::FenceBody; ++i) {}
      if (i < n && cls.classes[i] == LineClass::FenceClose) ++i;
      continue;
    }
    // Elsewhere it may open code in an item or a quote: up to a line that may close it, blank lines too.
    // A closing line after markers may open code of its own in another container.
    size_t j = i + 1;
    std::optional<FenceRun> g;
    for (; j < n; ++j) {
      g = fence_like(lines[j].text);
      if (g && g->ch == f->ch && g->len >= f->len && g->bare) break;
    }
    for (size_t k = i; k < n && k <= j; ++k) held[k] = true;
    if (j < n && !g->marked && g->at != f->at) {
      // Left of the opening line, it may close that fence or open one of its own outside the
      // container: which lines after it are code then depends on how every later fence pairs.
      // Right of it, it may be four columns into the fence's container: code that runs to the end.
      std::fill(held.begin() + static_cast<std::ptrdiff_t>(j), held.end(), true);
      break;
    }
    i = j < n && g->marked ? j : j + 1;
  }
  // An HTML block that is not plainly at the margin, or in the lines of another, may be read at the
  // top level, where it runs to its end marker past any blank line.
  for (size_t i = 0; i < n; ++i) {
    const ScalarView t = lines[i].text;
    const std::optional<HtmlStart> h = html_like(t);
    const bool opens = cls.classes[i] == LineClass::HtmlBlock && (i == 0 || cls.classes[i - 1] != LineClass::HtmlBlock);
    if (!h || (t[0] == U'<' && opens && !version_tag(t))) continue;
    size_t j = i;
    while (j < n && !html_block_ends(lines[j].text, *h)) held[j++] = true;
    if (j < n) held[j] = true;
    i = j;
  }
  // A line held leaves the reading of the lines after it open (lazy text or not), up to a blank line,
  // and after that of indented lines, which may still be in the container it left open, up to a line
  // at the margin. One that may be an underline or a delimiter row may also end the paragraph above
  // it or make its last line a table's header.
  bool open = false;
  for (size_t a = 0; a < n;) {
    if (md_blank(lines[a].text)) {
      ++a;
      continue;
    }
    size_t b = a;
    const bool after = open && (lines[a].text[0] == U' ' || lines[a].text[0] == U'\t');
    size_t first = after ? a : n;
    for (; b < n && !md_blank(lines[b].text); ++b) {
      if (reaches_above[b] || (held[b] && may_underline(lines[b].text))) first = a;
      if (held[b]) first = std::min(first, b);
    }
    for (size_t k = first; k < b; ++k) held[k] = true;
    open = first < b;
    a = b;
  }
  return held;
}

}  // namespace ostrel::editor::fmt
