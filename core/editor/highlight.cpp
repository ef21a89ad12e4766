// The highlighter runs on the whole text after every pause in typing, so it
// scans the UTF-8 bytes in place instead of decoding them: every construct it
// knows is keyed on ASCII, and in valid UTF-8 an ASCII byte is always a scalar
// of its own. Offsets are turned into scalar counts as spans are emitted.
#include "editor/highlight.h"

#include <cstring>

#include "editor/scalars.h"

namespace ostrel::editor {

namespace {

using HC = HighlightClass;
constexpr size_t npos = Finder::npos;

// Byte length of the scalar whose first byte is b (the text is valid UTF-8).
size_t seq_len(unsigned char b) { return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4; }

// Doesn't own the text, so the source must outlive it. Indexing is unchecked, and next() expects i
// to be the first byte of a scalar.
class Utf8 {
 public:
  explicit Utf8(std::string_view s) : p_(reinterpret_cast<const unsigned char*>(s.data())), n_(s.size()) {}

  size_t size() const { return n_; }
  unsigned char operator[](size_t i) const { return p_[i]; }
  bool at(size_t i, char c) const { return i < n_ && p_[i] == static_cast<unsigned char>(c); }
  size_t next(size_t i) const { return i + seq_len(p_[i]); }

  // Byte length of the white-space scalar at i (before end), else 0.
  size_t white_space_at(size_t i, size_t end) const {
    const unsigned char b = p_[i];
    if (b < 0x80) return is_white_space(b) ? 1 : 0;
    const size_t len = seq_len(b);
    // A scalar cut off by end is not white space; this also keeps the loop below inside the range.
    if (i + len > end) return 0;
    // Keeps the payload bits of the first byte; each later byte adds six more. E3 80 80 starts as
    // 3, becomes 0xC0 and ends as 0x3000.
    char32_t c = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len; ++k) c = (c << 6) | (p_[i + k] & 0x3F);
    return is_white_space(c) ? len : 0;
  }

  // [b, e) without leading and trailing white space.
  void trim(size_t& b, size_t& e) const {
    while (b < e) {
      size_t w = white_space_at(b, e);
      if (w == 0) break;
      b += w;
    }
    while (e > b) {
      // Backs up over continuation bytes to the first byte of the last scalar, whose length must
      // then reach exactly to e.
      size_t k = e - 1;
      while (k > b && (p_[k] & 0xC0) == 0x80) --k;
      if (white_space_at(k, e) != e - k) break;
      e = k;
    }
  }

  bool starts_with(size_t b, size_t e, std::string_view prefix) const {
    return e - b >= prefix.size() && std::memcmp(p_ + b, prefix.data(), prefix.size()) == 0;
  }

 private:
  const unsigned char* p_;
  size_t n_;
};

// Appends spans in source order, any gap before a span as body text, and
// converts byte offsets to scalar offsets on the way (offsets only grow).
class Emitter {
 public:
  Emitter(const Utf8& t, bool ascii, std::vector<HighlightSpan>& out) : t_(t), ascii_(ascii), out_(out) {}

  // Callers must push in ascending order without overlap, since the cursor and the scalar count
  // can't go back. Empty ranges are dropped, so pieces such as an empty table cell can be passed
  // unchecked.
  void push(size_t start, size_t end, HC kind, std::optional<uint8_t> level = std::nullopt) {
    if (start >= end) return;
    // Braces evaluate left to right, which matters because scalar() advances a running count: the
    // smaller offset has to be converted first.
    if (cursor_ < start) out_.push_back({{scalar(cursor_), scalar(start)}, HC::bodyText, std::nullopt});
    out_.push_back({{scalar(start), scalar(end)}, kind, level});
    cursor_ = end;
  }
  void finish() {
    if (cursor_ < t_.size()) out_.push_back({{scalar(cursor_), scalar(t_.size())}, HC::bodyText, std::nullopt});
  }
  size_t size() const { return out_.size(); }
  std::vector<HighlightSpan>& spans() { return out_; }

 private:
  uint32_t scalar(size_t byte) {
    if (ascii_) return u32(byte);
    // Counts the bytes that start a scalar, resuming at the last converted offset. In C3 A9 7C,
    // byte offset 2 becomes scalar offset 1.
    for (; byte_ < byte; ++byte_) scalar_ += (t_[byte_] & 0xC0) != 0x80;
    return u32(scalar_);
  }

  const Utf8& t_;
  const bool ascii_;
  std::vector<HighlightSpan>& out_;
  size_t cursor_ = 0;
  size_t byte_ = 0;
  size_t scalar_ = 0;
};

// Inline constructs of the bytes [b, n) of one line. Positions that the rules
// count in scalars ("at least one scalar of content") step over whole scalars.
void emit_inline_spans(const Utf8& c, size_t b, size_t n, bool heading, uint8_t level, Emitter& em) {
  if (b >= n) return;
  const HC gap_kind = heading ? HC::headingText : HC::bodyText;
  const std::optional<uint8_t> gap_level = heading ? std::optional<uint8_t>(level) : std::nullopt;
  // Start of the text not yet emitted; it is flushed as heading or body text before the next
  // construct or at the end of the line.
  size_t gap_from = b;
  auto local = [&](size_t s, size_t e, HC kind) {
    if (s >= e) return;
    if (gap_from < s) em.push(gap_from, s, gap_kind, gap_level);
    em.push(s, e, kind);
    gap_from = e;
  };
  auto at = [&](size_t i, char ch) { return i < n && c[i] == static_cast<unsigned char>(ch); };
  // First byte after the scalar at i, or n when there is none.
  auto after = [&](size_t i) { return i < n ? c.next(i) : n; };

  // One finder per kind of closer, as each searches with its own test. Start positions only grow
  // along with a, so no search has to go back.
  Finder strike, code, bold2, bold3, italic, link, paren;
  size_t a = b;
  while (a < n) {
    const unsigned char ch = c[a];
    if (ch == '~' && at(a + 1, '~')) {
      // The search starts after one whole content scalar, so content is never empty. In "a~~x~~"
      // the opener is at 1 and the closer is found at 4: content is [3, 4) and the walk resumes at
      // 6.
      size_t p = a + 2 < n ? strike.find(after(a + 2), n, [&](size_t i) { return c[i] == '~' && at(i + 1, '~'); })
                           : npos;
      if (p != npos) {
        local(a, a + 2, HC::strikeDelimiter);
        local(a + 2, p, HC::strikeContent);
        local(p, p + 2, HC::strikeDelimiter);
        a = p + 2;
        continue;
      }
    } else if (ch == '`') {
      size_t p = a + 1 < n ? code.find(after(a + 1), n, [&](size_t i) { return c[i] == '`'; }) : npos;
      if (p != npos) {
        local(a, a + 1, HC::inlineCodeDelimiter);
        local(a + 1, p, HC::codeContent);
        local(p, p + 1, HC::inlineCodeDelimiter);
        a = p + 1;
        continue;
      }
    } else if (ch == '*' && at(a + 1, '*')) {
      // Three stars need three to close. In "***a**" that search fails, the walk moves on to 1,
      // and there "**a**" matches as bold, leaving the first star as gap text.
      const size_t d = at(a + 2, '*') ? 3 : 2;
      size_t p = npos;
      if (a + d < n) {
        p = d == 3 ? bold3.find(after(a + 3), n, [&](size_t i) { return c[i] == '*' && at(i + 1, '*') && at(i + 2, '*'); })
                   : bold2.find(after(a + 2), n, [&](size_t i) { return c[i] == '*' && at(i + 1, '*'); });
      }
      if (p != npos) {
        local(a, a + d, HC::boldDelimiter);
        local(a + d, p, HC::boldContent);
        local(p, p + d, HC::boldDelimiter);
        a = p + d;
        continue;
      }
    } else if (ch == '*' && a + 1 < n && after(a + 1) < n) {
      // The closer must be a lone star, with no star on either side: "*a**b*" closes at 5 and its
      // content is "a**b".
      size_t q = italic.find(after(a + 1), n, [&](size_t i) { return c[i] == '*' && c[i - 1] != '*' && !at(i + 1, '*'); });
      if (q != npos) {
        local(a, a + 1, HC::italicDelimiter);
        local(a + 1, q, HC::italicContent);
        local(q, q + 1, HC::italicDelimiter);
        a = q + 1;
        continue;
      }
    } else if (ch == '[' && a + 1 < n) {
      // Only the first "](" can succeed: a later one has no more ")" after it.
      size_t j = link.find(a + 1, n, [&](size_t i) { return c[i] == ']' && at(i + 1, '(') && i + 2 < n; });
      size_t p = j == npos ? npos : paren.find(j + 2, n, [&](size_t i) { return c[i] == ')'; });
      if (p != npos) {
        local(a, a + 1, HC::linkBracket);
        // Text and URL may both be empty, as in "[]()x"; their spans are then dropped and only the
        // brackets are emitted.
        local(a + 1, j, HC::linkText);
        local(j, j + 2, HC::linkBracket);
        local(j + 2, p, HC::linkUrl);
        local(p, p + 1, HC::linkBracket);
        a = p + 1;
        continue;
      }
    }
    // Without a match only one byte is passed, so the second star of an unclosed "**" can still
    // open italics. Landing inside a multi-byte scalar is harmless, as its bytes never equal an
    // ASCII mark.
    ++a;
  }
  if (gap_from < n) em.push(gap_from, n, gap_kind, gap_level);
}

// Cell shapes aren't checked: any mix of dashes, colons, pipes and white space passes if it holds
// at least one dash. The caller has already required two pipes.
bool is_delimiter_row(const Utf8& c, size_t b, size_t e) {
  bool dash = false;
  for (size_t i = b; i < e;) {
    const unsigned char ch = c[i];
    if (ch == '-' || ch == ':' || ch == '|') {
      dash |= ch == '-';
      ++i;
    } else if (size_t w = c.white_space_at(i, e); w > 0) {
      i += w;
    } else {
      return false;
    }
  }
  return dash;
}

// Expects a trimmed range and allows no inner spaces: "---" is a rule, "- - -" is not.
bool is_rule(const Utf8& c, size_t b, size_t e) {
  if (e - b < 3) return false;
  const unsigned char first = c[b];
  if (first != '*' && first != '-' && first != '_') return false;
  for (size_t i = b; i < e; ++i) {
    if (c[i] != first) return false;
  }
  return true;
}

// Byte length of a list marker at the very start of [s, e), or 0.
size_t list_marker_len(const Utf8& c, size_t s, size_t e) {
  if (e - s >= 2 && (c[s] == '-' || c[s] == '*' || c[s] == '+') && c[s + 1] == ' ') return 2;
  size_t k = s;
  while (k < e && c[k] >= '0' && c[k] <= '9') ++k;
  // The length takes in the digits, the punctuation and one space: "12. x" gives 4.
  if (k > s && k + 1 < e && (c[k] == '.' || c[k] == ')') && c[k + 1] == ' ') return k - s + 2;
  return 0;
}

bool is_ascii(std::string_view s) {
  for (unsigned char b : s) {
    if (b >= 0x80) return false;
  }
  return true;
}

std::vector<HighlightSpan> highlight_valid(std::string_view source) {
  std::vector<HighlightSpan> spans;
  if (source.empty()) return spans;
  const Utf8 c(source);
  spans.reserve(source.size() / 6 + 4);
  Emitter em(c, is_ascii(source), spans);

  bool in_fence = false;
  // Byte offset of the end of the opening fence line, so the newline after it belongs to the code
  // content.
  size_t content_start = 0;
  bool prev_table_row = false;
  bool header_seen = false;
  // An index into the span list, not into the text: where the spans of the current table start.
  size_t table_begin = 0;

  const size_t len = c.size();
  size_t s = 0;
  while (true) {
    // A source ending in a newline gets one more, empty line: s equals len, nothing is searched
    // and the loop ends.
    const void* lf = std::memchr(source.data() + s, '\n', len - s);
    const bool last = lf == nullptr;
    const size_t e = last ? len : static_cast<size_t>(static_cast<const char*>(lf) - source.data());
    size_t tb = s, te = e;
    c.trim(tb, te);
    const bool fence_line = c.starts_with(tb, te, "```") || c.starts_with(tb, te, "~~~");
    bool line_feed = true;

    if (in_fence) {
      if (fence_line) {
        // The content is held back until the fence closes and goes out as one span. For
        // "```\nx\n```" it is [3, 6), both newlines included.
        em.push(content_start, s, HC::codeContent);
        em.push(s, e, HC::codeFence);
        in_fence = false;
        prev_table_row = false;
      } else {
        line_feed = false;  // the content span covers it
      }
    } else if (fence_line) {
      em.push(s, e, HC::codeFence);
      content_start = e;
      in_fence = true;
      line_feed = false;
    } else {
      size_t pipes = 0;
      for (size_t k = tb; k < te; ++k) pipes += c[k] == '|';
      if (pipes >= 2) {
        if (!prev_table_row) table_begin = em.size();
        if (is_delimiter_row(c, tb, te)) {
          if (!header_seen) {
            // Rows are emitted as plain cells first, because only the delimiter row shows that
            // those above it were headers. A later delimiter row in the same table changes
            // nothing.
            for (size_t k = table_begin; k < em.size(); ++k) {
              if (em.spans()[k].kind == HC::tableCell) em.spans()[k].kind = HC::tableHeaderCell;
            }
          }
          em.push(s, e, HC::tableSeparator);
          header_seen = true;
        } else {
          // For "|a|b|" the runs before the first pipe and after the last are empty and dropped,
          // leaving two cells and three pipes.
          size_t run = s;
          for (size_t k = s; k < e; ++k) {
            if (c[k] != '|') continue;
            em.push(run, k, HC::tableCell);
            em.push(k, k + 1, HC::tablePipe);
            run = k + 1;
          }
          em.push(run, e, HC::tableCell);
        }
        prev_table_row = true;
      } else {
        if (prev_table_row) header_seen = false;
        prev_table_row = false;
        size_t k = s;
        while (k < e && c[k] == '#') ++k;
        const size_t hashes = k - s;
        // "##" alone is a heading, but "#x" and a line of seven hashes are not.
        const bool heading = hashes >= 1 && hashes <= 6 && (k == e || c[k] == ' ');
        if (is_rule(c, tb, te)) {
          em.push(s, e, HC::horizontalRule);
        } else if (heading) {
          // The marker takes one space with it: "## Hi" has a marker of 3 and its text starts at
          // "Hi".
          const size_t marker = k < e ? hashes + 1 : hashes;
          em.push(s, s + marker, HC::headingMarker);
          emit_inline_spans(c, s + marker, e, true, static_cast<uint8_t>(hashes), em);
        } else if ((e - s >= 2 && c[s] == '>' && c[s + 1] == ' ') || (e - s == 1 && c[s] == '>')) {
          const size_t marker = e - s == 1 ? 1 : 2;
          em.push(s, s + marker, HC::quoteMarker);
          em.push(s + marker, e, HC::quoteText);
        } else if (size_t m = list_marker_len(c, s, e); m > 0) {
          em.push(s, s + m, HC::listMarker);
          emit_inline_spans(c, s + m, e, false, 0, em);
        } else {
          emit_inline_spans(c, s, e, false, 0, em);
        }
      }
    }
    // Must come before the newline is pushed, as the last line has none.
    if (last) break;
    if (line_feed) em.push(e, e + 1, HC::bodyText);
    s = e + 1;
  }
  // A fence still open at the end makes everything after its opening line code.
  if (in_fence && content_start < len) em.push(content_start, len, HC::codeContent);
  em.finish();
  return spans;
}

}  // namespace

std::vector<HighlightSpan> highlight_spans(std::string_view source) {
  if (is_valid_utf8(source)) return highlight_valid(source);
  // Invalid bytes become U+FFFD first, so offsets match the decoded scalars.
  return highlight_valid(encode_utf8(decode_utf8(source)));
}

}  // namespace ostrel::editor
