#include "editor/format.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "editor/big_buffer.h"
#include "editor/format_lines.h"

namespace ostrel::editor {

namespace {

using fmt::LineClass;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

class MapBuilder {
 public:
  explicit MapBuilder(size_t expected_segments) { reserve_big(segments_, expected_segments); }

  void replace(size_t from, size_t to, size_t new_len) {
    if (from >= to && new_len == 0) return;
    segments_.push_back({{u32(from), u32(to)}, {u32(cursor_), u32(cursor_ + new_len)}, false});
    cursor_ += new_len;
  }
  void visible(size_t from, size_t to) {
    if (from >= to) return;
    segments_.push_back({{u32(from), u32(to)}, {u32(cursor_), u32(cursor_ + (to - from))}, true});
    cursor_ += to - from;
  }
  OffsetMap finish(size_t source_len) { return {std::move(segments_), u32(source_len), u32(cursor_)}; }

 private:
  std::vector<Segment> segments_;
  size_t cursor_ = 0;
};

// Scalars are compared as their UTF-8 bytes, which are valid here: lines are
// mapped without decoding them.
size_t scalar_bytes(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }
size_t scalar_count(std::string_view s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Maps one rewritten line: equal stretches copied, the rest replaced; lines of
// different length as common prefix, one replaced middle and common suffix.
void map_line(MapBuilder& b, size_t start, size_t end, std::string_view was, std::string_view now) {
  const size_t n = end - start, now_n = scalar_count(now);
  size_t i = 0, j = 0;  // bytes of the scalars passed in either
  auto next_same = [&] {
    const size_t wi = scalar_bytes(static_cast<unsigned char>(was[i]));
    const size_t nj = scalar_bytes(static_cast<unsigned char>(now[j]));
    const bool same = was.substr(i, wi) == now.substr(j, nj);
    i += wi;
    j += nj;
    return same;
  };
  if (n == now_n) {
    size_t from = 0;
    bool run_same = false;
    for (size_t p = 0; p < n; ++p) {
      const bool same = next_same();
      if (p > 0 && same != run_same) {
        run_same ? b.visible(start + from, start + p) : b.replace(start + from, start + p, p - from);
        from = p;
      }
      run_same = same;
    }
    if (n > 0) run_same ? b.visible(start + from, end) : b.replace(start + from, end, n - from);
    return;
  }
  size_t p = 0;
  while (p < n && p < now_n && next_same()) ++p;
  const size_t limit = std::min(n - p, now_n - p);
  size_t s = 0;
  for (size_t we = was.size(), ne = now.size(); s < limit; ++s) {
    size_t wb = we - 1, nb = ne - 1;
    while ((was[wb] & 0xC0) == 0x80) --wb;
    while ((now[nb] & 0xC0) == 0x80) --nb;
    if (was.substr(wb, we - wb) != now.substr(nb, ne - nb)) break;
    we = wb;
    ne = nb;
  }
  b.visible(start, start + p);
  b.replace(start + p, end - s, now_n - p - s);
  b.visible(end - s, end);
}

// The source split into lines, classified and rewritten. Only the lines'
// offsets survive: the decoded text is released before the output is built,
// and so is what only the rewriting needs.
struct Analysis {
  std::vector<uint32_t> start;       // of each line in the scalars, and one past the last line's end
  std::vector<uint32_t> byte_start;  // of each line in the UTF-8 source, and after a final line feed
  std::vector<bool> indented;        // the line starts with white space
  std::vector<bool> blank;           // the line holds only white space
  fmt::Classified cls;
  fmt::NewTexts rewritten;
  size_t total = 0;  // scalars of the source

  size_t lines() const { return start.size() - 1; }
  size_t end(size_t line) const { return start[line + 1] - 1; }
};

Analysis analyse(std::string_view bytes, uint32_t tab_width) {
  Analysis a;
  const Scalars chars = decode_utf8(bytes);
  a.total = chars.size();
  const size_t line_feeds = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  std::vector<fmt::Line> lines;
  reserve_big(lines, line_feeds + 1);
  reserve_big(a.byte_start, line_feeds + 1);
  a.byte_start.push_back(0);
  for (size_t start = 0, i = 0; i <= chars.size(); ++i) {
    if (i == chars.size() || chars[i] == U'\n') {
      lines.push_back({ScalarView(chars).substr(start, i - start), u32(start), u32(i)});
      start = i + 1;
    }
  }
  for (size_t b = 0; b < bytes.size(); ++b) {
    if (bytes[b] == '\n') a.byte_start.push_back(u32(b + 1));
  }
  // A final line feed ends the last line; the empty line after it is not
  // one (its start stays behind as the end of the line before).
  if (lines.size() >= 2 && lines.back().text.empty()) lines.pop_back();
  a.cls = fmt::classify(lines, tab_width);
  a.rewritten = fmt::rewrite(lines, a.cls, tab_width);
  release(a.cls.bullet_pos);
  release(a.cls.item_alone);
  release(a.cls.item_text);
  release(a.cls.break_in_inline);
  release(a.cls.context);
  a.start.reserve(lines.size() + 1);
  a.indented.reserve(lines.size());
  a.blank.reserve(lines.size());
  for (const fmt::Line& l : lines) {
    a.start.push_back(l.start);
    a.indented.push_back(!l.text.empty() && (l.text[0] == U' ' || l.text[0] == U'\t'));
    a.blank.push_back(fmt::md_blank(l.text));
  }
  a.start.push_back(lines.back().end + 1);
  return a;
}

// Lays the output lines out and maps them as they come: blank lines dropped
// at both ends, kept between protected lines, else made one; headings and
// fences that touch text set apart by an empty line. The line feed after a
// line is settled when the next line arrives, or at the end.
class Assembler {
 public:
  Assembler(const Analysis& a, std::string_view bytes)
      : a_(a), bytes_(bytes), map_(2 * a.lines() + 2 * a.rewritten.size() + 16) {
    reserve_big(text_, bytes.size() + bytes.size() / 16 + 16);
  }

  // Line `index` as written, or with a new text.
  void line(size_t index, std::optional<std::string_view> fresh) {
    const LineClass cls = a_.cls.classes[index];
    const size_t start = a_.start[index], end = a_.end(index);
    // A white-space line kept as written separates as an empty one does.
    const bool empty = fresh ? fresh->empty() : a_.blank[index];
    // After a list that holds code, an empty line could land in that code;
    // an indented fence may belong to a list item, where one would loosen the list.
    const bool fence_apart = (cls == LineClass::FenceOpen && !a_.indented[index]) ||
                             (prev_class_ == LineClass::FenceClose && !a_.indented[last_]);
    // After a list line an empty line could change how loose the list reads.
    const bool after_list = prev_class_ == LineClass::ListVerbatim || prev_class_ == LineClass::ListItem ||
                            prev_class_ == LineClass::ListContinuation;
    // Next to a line that may be code an empty line could land in that code; among lines of quotes
    // and items (which may hold lazy text or code) it could end one.
    const std::string_view old_bytes = line_bytes(index);
    const bool marked = opens_container(fresh ? *fresh : old_bytes);
    const bool held = a_.cls.held[index] || (pending_ && a_.cls.held[last_]) || marked || block_marked_;
    if (pending_ && !prev_empty_ && !empty && !after_list && !held &&
        (prev_class_ == LineClass::AtxHeading || cls == LineClass::AtxHeading || fence_apart)) {
      separator();
    }
    block_marked_ = !empty && (block_marked_ || marked);
    settle_line_feed(true);
    if (x_ < index) map_.replace(a_.start[x_], a_.start[index], 0);
    if (fresh) {
      map_line(map_, start, end, old_bytes, *fresh);
      text_ += *fresh;
    } else {
      map_.visible(start, end);
      text_ += old_bytes;
    }
    pending_ = true;
    x_ = index + 1;
    last_ = index;
    prev_class_ = cls;
    prev_empty_ = empty;
  }

  bool empty() const { return !pending_ && text_.empty(); }

  FormatResult finish() {
    bool final_line_feed = false;
    if (pending_) {
      final_line_feed = a_.end(last_) != a_.total ||
                        !(a_.cls.classes[last_] == LineClass::FenceBody ||
                          a_.cls.classes[last_] == LineClass::HtmlBlock || a_.cls.protect[last_]);
    }
    settle_line_feed(final_line_feed);
    if (x_ < a_.lines()) map_.replace(a_.start[x_], a_.total, 0);
    return {std::move(text_), map_.finish(a_.total)};
  }

 private:
  std::string_view line_bytes(size_t index) const {
    const size_t b = a_.byte_start[index];
    const size_t e = index + 1 < a_.byte_start.size() ? a_.byte_start[index + 1] - 1 : bytes_.size();
    return bytes_.substr(b, e - b);
  }

  // Whether a line starts with white space, a quote marker or a list marker.
  static bool opens_container(std::string_view t) {
    if (t.empty()) return false;
    if (t[0] == ' ' || t[0] == '\t' || t[0] == '>') return true;
    size_t k = t.find_first_not_of("0123456789");
    if (k == 0) k = t[0] == '-' || t[0] == '*' || t[0] == '+' ? 1 : std::string_view::npos;
    else if (k != std::string_view::npos && k <= 9 && (t[k] == '.' || t[k] == ')')) ++k;
    else k = std::string_view::npos;
    return k != std::string_view::npos && (k == t.size() || t[k] == ' ' || t[k] == '\t' || t[k] == '\r');
  }

  // An empty line with its line feed; a line always follows it.
  void separator() {
    settle_line_feed(true);
    const size_t p = x_ < a_.lines() ? a_.start[x_] : a_.total;
    map_.replace(p, p, 1);
    text_.push_back('\n');
  }

  // The line feed after the last line output: kept, added or dropped.
  void settle_line_feed(bool line_feed_out) {
    if (!pending_) return;
    pending_ = false;
    const size_t end = a_.end(last_);
    if (end < a_.total) {
      if (line_feed_out) {
        map_.visible(end, end + 1);
      } else {
        map_.replace(end, end + 1, 0);
      }
    } else if (line_feed_out) {
      map_.replace(end, end, 1);
    }
    if (line_feed_out) text_.push_back('\n');
  }

  const Analysis& a_;
  const std::string_view bytes_;
  MapBuilder map_;
  std::string text_;
  size_t x_ = 0;     // first source line not yet accounted for
  size_t last_ = 0;  // source line of the last line output
  LineClass prev_class_ = LineClass::Blank;
  bool prev_empty_ = true;
  bool block_marked_ = false;  // a line since the last empty one opens a quote or an item
  bool pending_ = false;  // a line was output and the line feed after it is not settled yet
};

FormatResult format_valid(std::string_view bytes, FormatOpts opts) {
  const Analysis a = analyse(bytes, opts.tab_width);
  const size_t n = a.lines();
  size_t next_new = 0;  // the first rewritten line not yet output
  Assembler out(a, bytes);
  // Whether line `line`, as it is output, starts with U+FEFF.
  const auto opens_with_mark = [&](size_t line) {
    if (next_new < a.rewritten.size() && a.rewritten.line(next_new) == line) {
      return a.rewritten.text(next_new).starts_with(kByteOrderMark);
    }
    return bytes.substr(a.byte_start[line]).starts_with(kByteOrderMark);
  };
  for (size_t i = 0; i < n;) {
    if (a.cls.classes[i] != LineClass::Blank) {
      const bool changed = next_new < a.rewritten.size() && a.rewritten.line(next_new) == i;
      out.line(i, changed ? std::optional(a.rewritten.text(next_new++)) : std::nullopt);
      ++i;
      continue;
    }
    size_t b = i;
    while (b < n && a.cls.classes[b] == LineClass::Blank) ++b;
    if (b == n) {
      // An HTML block, a list holding code or code the document ends in may be
      // unclosed: its blank lines are its own.
      if (i > 0 && (a.cls.classes[i - 1] == LineClass::HtmlBlock || a.cls.classes[i - 1] == LineClass::ListVerbatim ||
                    a.cls.held[i])) {
        for (size_t k = i; k < b; ++k) out.line(k, std::nullopt);
      }
      break;
    }
    // Blank lines after a list that holds code or HTML may still be in it, and so may those next to lines
    // that may be code.
    auto kept = [&](size_t k) { return a.cls.protect[k] || a.cls.held[k]; };
    if (a.cls.held[i] || (i > 0 && ((kept(i - 1) && kept(b)) || a.cls.classes[i - 1] == LineClass::ListVerbatim))) {
      for (size_t k = i; k < b; ++k) out.line(k, std::nullopt);
    } else if (!out.empty() || opens_with_mark(b)) {
      // A U+FEFF is text unless it is the document's first byte: a line keeps it off the front.
      out.line(i, std::string_view());
    }
    i = b;
  }
  return out.finish();
}

// A renderer drops a byte order mark that opens the document: the text after it
// is formatted, and the mark is put back in front.
FormatResult after_byte_order_mark(std::string_view rest, FormatOpts opts) {
  FormatResult r = format_valid(rest, opts);
  for (Segment& s : r.map.segments) {
    s.source = {s.source.start + 1, s.source.end + 1};
    s.visual = {s.visual.start + 1, s.visual.end + 1};
  }
  r.map.segments.insert(r.map.segments.begin(), Segment{{0, 1}, {0, 1}, true});
  ++r.map.source_len;
  ++r.map.visual_len;
  r.new_source.insert(0, kByteOrderMark);
  return r;
}

FormatResult format_utf8(std::string_view source, FormatOpts opts) {
  if (source.starts_with(kByteOrderMark)) return after_byte_order_mark(source.substr(kByteOrderMark.size()), opts);
  return format_valid(source, opts);
}

}  // namespace

FormatResult format_source(std::string_view source, FormatOpts opts) {
  if (is_valid_utf8(source)) return format_utf8(source, opts);
  // Invalid bytes become U+FFFD first, so lines copied as bytes match the scalars.
  return format_utf8(encode_utf8(decode_utf8(source)), opts);
}

}  // namespace ostrel::editor
