/*
 * Turns a stretch of inline Markdown into a flat list of styled runs and writes that list as HTML.
 * A recursive parser walks the text once per nesting level, passing the surrounding style down, so
 * a run carries its full style and no tree is kept. Hashtags come in a second pass over the joined
 * text of the runs, because a tag may cross a style border; that pass splits runs and marks them.
 * Markup that does not close or does not fit its rules stays in the output as plain characters, so
 * parsing has no error result.
 */
#include "OstrelShell/Editor/markdown_inline.h"

#include "OstrelBinding/ostrel_markdown.h"
#include "OstrelShell/Editor/scalar_offset.h"

namespace ostrel::shell::MarkdownInline {

namespace {

bool isAsciiPunctuation(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'!' && u <= u'/') || (u >= u':' && u <= u'@') || (u >= u'[' && u <= u'`') ||
         (u >= u'{' && u <= u'~');
}

// Needs `i` inside `s`. A backslash at the end, or before a letter, digit or space, is an ordinary
// character. A true result also means that stepping by two stays within `s`.
bool isEscape(QStringView s, qsizetype i) {
  return s[i] == u'\\' && i + 1 < s.size() && isAsciiPunctuation(s[i + 1]);
}

// Needs `i` inside `s`; the result is then greater than `i`, which keeps the loops that jump to it
// moving forward.
qsizetype runEnd(QStringView s, qsizetype i) {
  const QChar c = s[i];
  qsizetype j = i;
  while (j < s.size() && s[j] == c) ++j;
  return j;
}

// The end of the code span opening at `i`: after a closing run of exactly as many backticks; -1
// when the run does not close.
qsizetype codeSpanEnd(QStringView s, qsizetype i) {
  const qsizetype open = runEnd(s, i) - i;
  qsizetype p = i + open;
  while (p < s.size()) {
    if (s[p] != u'`') {
      ++p;
      continue;
    }
    // A run of another length is skipped whole, so part of a longer run cannot close the span. In
    // "``a`b``" the opener is 2 long, the single backtick at 3 is passed over and the result is 7.
    const qsizetype q = runEnd(s, p);
    if (q - p == open) return q;
    p = q;
  }
  return -1;
}

// Inline code keeps its characters; one space is dropped on each side when both sides have one and
// the content is not all spaces.
QString codeContent(QStringView inner) {
  // The size test comes first because front() and back() need a character to read.
  if (inner.size() >= 2 && inner.front() == u' ' && inner.back() == u' ' &&
      inner.count(u' ') != inner.size()) {
    return inner.sliced(1, inner.size() - 2).toString();
  }
  return inner.toString();
}

// The start of the closing delimiter run of `count` `c` characters for an opener ending at `from`;
// -1 when there is none. Code spans and escapes are skipped whole.
qsizetype closerStart(QStringView s, qsizetype from, QChar c, qsizetype count) {
  qsizetype p = from;
  while (p < s.size()) {
    if (isEscape(s, p)) {
      p += 2;
      continue;
    }
    if (s[p] == u'`') {
      const qsizetype end = codeSpanEnd(s, p);
      // An unclosed backtick run is plain text, so the search goes on right behind it, just as
      // `parse` does.
      p = end < 0 ? runEnd(s, p) : end;
      continue;
    }
    if (s[p] != c) {
      ++p;
      continue;
    }
    const qsizetype q = runEnd(s, p);
    // The run must match `count` exactly and follow a non-space: for "**a*b**" the lone star at 3
    // is passed over and the closer is at 5. An underscore run must also not be followed by a
    // letter or digit, so "_a_b_" closes at its last underscore.
    const bool afterText = p > from && !s[p - 1].isSpace();
    const bool wordEnds = c != u'_' || q == s.size() || !s[q].isLetterOrNumber();
    if (q - p == count && afterText && wordEnds) return p;
    p = q;
  }
  return -1;
}

// The index of the "]" that closes the "[" at `i`; -1 when none.
qsizetype closingBracket(QStringView s, qsizetype i) {
  // Depth becomes 1 at the opening bracket itself and nested pairs cancel out: "[a [b] c]" gives
  // 8, not 5.
  int depth = 0;
  qsizetype p = i;
  while (p < s.size()) {
    if (isEscape(s, p)) {
      p += 2;
      continue;
    }
    if (s[p] == u'`') {
      const qsizetype end = codeSpanEnd(s, p);
      p = end < 0 ? runEnd(s, p) : end;
      continue;
    }
    if (s[p] == u'[') ++depth;
    if (s[p] == u']' && --depth == 0) return p;
    ++p;
  }
  return -1;
}

bool isLinkSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }

// "(destination "optional title")" starting at `i`: the destination and the index after ")".
struct Destination {
  QString target;
  // Success is told by `end` alone: "()" gives an empty target with a valid end, while -1 means
  // that nothing matched.
  qsizetype end = -1;
};

Destination linkDestination(QStringView s, qsizetype i) {
  if (i >= s.size() || s[i] != u'(') return {};
  qsizetype p = i + 1;
  while (p < s.size() && isLinkSpace(s[p])) ++p;
  QString target;
  if (p < s.size() && s[p] == u'<') {
    // In angle brackets the destination may hold spaces and unbalanced parentheses, but no newline
    // and no further "<".
    const qsizetype close = s.indexOf(u'>', p + 1);
    if (close < 0) return {};
    target = s.sliced(p + 1, close - p - 1).toString();
    if (target.contains(u'\n') || target.contains(u'<')) return {};
    p = close + 1;
  } else {
    int depth = 0;
    const qsizetype start = p;
    while (p < s.size() && !isLinkSpace(s[p])) {
      if (isEscape(s, p)) {
        p += 2;
        continue;
      }
      if (s[p] == u'(') ++depth;
      // Compares before it decrements, so only a parenthesis without a partner ends the
      // destination: in "(a(b)c)" the inner pair takes depth to 1 and back to 0, and the last one
      // stops the loop with "a(b)c".
      if (s[p] == u')' && depth-- == 0) break;
      ++p;
    }
    target = s.sliced(start, p - start).toString();
  }
  while (p < s.size() && isLinkSpace(s[p])) ++p;
  // The title is stepped over and dropped; it ends at the next quote of the same kind, escaped or
  // not.
  if (p < s.size() && (s[p] == u'"' || s[p] == u'\'')) {
    const qsizetype close = s.indexOf(s[p], p + 1);
    if (close < 0) return {};
    p = close + 1;
    while (p < s.size() && isLinkSpace(s[p])) ++p;
  }
  if (p >= s.size() || s[p] != u')') return {};
  return {target, p + 1};
}

// "<scheme:rest>" at `i`: the link and the index after ">"; no end when it is not an autolink.
Destination autolink(QStringView s, qsizetype i) {
  qsizetype p = i + 1;
  const qsizetype schemeStart = p;
  // The loop may count up to 33 characters, which lets the length test below tell a scheme that is
  // too long from one of exactly 32. One letter is too short: "<a:b>" stays text.
  while (p < s.size() && p - schemeStart <= 32 &&
         ((s[p].isLetter() && s[p].unicode() < 128) ||
          (p > schemeStart && (s[p].isDigit() || s[p] == u'+' || s[p] == u'.' || s[p] == u'-')))) {
    ++p;
  }
  if (p - schemeStart < 2 || p - schemeStart > 32 || p >= s.size() || s[p] != u':') return {};
  while (p < s.size() && s[p] != u'>' && s[p] != u'<' && !s[p].isSpace() && s[p].unicode() >= 0x20) ++p;
  if (p >= s.size() || s[p] != u'>') return {};
  return {s.sliced(i + 1, p - i - 1).toString(), p + 1};
}

// Nested calls append to the same caller-owned vector, so runs come out in text order. The vector
// must outlive the parser.
class Parser {
 public:
  explicit Parser(std::vector<InlineRun>& out) : out_(out) {}

  void parse(QStringView s, const InlineRun& style) {
    // Literal characters gather here until a construct is recognised. `flush` has to run before
    // anything else is appended or parsed, or the text in front of the construct would land after
    // it.
    QString pending;
    const auto flush = [&] {
      if (pending.isEmpty()) return;
      append(style, pending);
      pending.clear();
    };
    qsizetype i = 0;
    while (i < s.size()) {
      const QChar c = s[i];
      if (isEscape(s, i)) {
        pending += s[i + 1];
        i += 2;
        continue;
      }
      if (c == u'`') {
        const qsizetype open = runEnd(s, i) - i;
        const qsizetype end = codeSpanEnd(s, i);
        if (end < 0) {
          // The whole run is taken as text. Taking one backtick at a time would let the second one
          // in "``a`" open a code span.
          pending += s.sliced(i, open);
          i += open;
          continue;
        }
        flush();
        InlineRun code = style;
        code.code = true;
        // `end` lies behind the closing run, so both runs are cut off: for "``a`b``" that is 3
        // characters from index 2.
        append(code, codeContent(s.sliced(i + open, end - open - (i + open))));
        i = end;
        continue;
      }
      if (c == u'[') {
        const qsizetype close = closingBracket(s, i);
        const Destination dest = close < 0 ? Destination{} : linkDestination(s, close + 1);
        if (dest.end >= 0) {
          flush();
          InlineRun linked = style;
          linked.link = dest.target;
          // The link text may hold further markup. A link nested in it replaces the outer target
          // for its own runs. When no destination follows, the bracket falls through as a plain
          // character and the text behind it is parsed as usual.
          parse(s.sliced(i + 1, close - i - 1), linked);
          i = dest.end;
          continue;
        }
      }
      if (c == u'<') {
        const Destination dest = autolink(s, i);
        if (dest.end >= 0) {
          flush();
          InlineRun linked = style;
          linked.link = dest.target;
          // Appended without parsing, so underscores or stars in an address stay as they are.
          append(linked, dest.target);
          i = dest.end;
          continue;
        }
      }
      if (c == u'*' || c == u'_' || c == u'~') {
        const qsizetype count = runEnd(s, i) - i;
        if (const qsizetype close = emphasisCloser(s, i, count); close >= 0) {
          flush();
          InlineRun inner = style;
          if (c == u'~') {
            inner.strikethrough = true;
          } else {
            // One delimiter gives emphasis, two give strong, three give both; the "or" keeps what
            // the surrounding span has already set.
            inner.emphasis = inner.emphasis || count != 2;
            inner.strong = inner.strong || count >= 2;
          }
          parse(s.sliced(i + count, close - i - count), inner);
          i = close + count;
          continue;
        }
        pending += s.sliced(i, count);
        i += count;
        continue;
      }
      pending += c;
      ++i;
    }
    flush();
  }

 private:
  // The closer of a delimiter run of `count` at `i`, or -1 when the run does not open a span.
  static qsizetype emphasisCloser(QStringView s, qsizetype i, qsizetype count) {
    const QChar c = s[i];
    // Strikethrough takes exactly two tildes, the others one to three characters. An opener must
    // touch the text after it, and an underscore must not follow a letter or digit, which leaves
    // "snake_case" alone.
    if (c == u'~' ? count != 2 : count > 3) return -1;
    const qsizetype after = i + count;
    if (after >= s.size() || s[after].isSpace()) return -1;
    if (c == u'_' && i > 0 && s[i - 1].isLetterOrNumber()) return -1;
    return closerStart(s, after, c, count);
  }

  // Joins text to the last run when the styles are equal, so "**a**__b__" gives one strong run
  // "ab". `style` must have an empty text, since only the copy of the last run is cleared before
  // the comparison.
  void append(const InlineRun& style, const QString& text) {
    if (text.isEmpty()) return;
    InlineRun run = style;
    run.text = text;
    if (!out_.empty()) {
      InlineRun& last = out_.back();
      InlineRun lastStyle = last;
      lastStyle.text.clear();
      if (lastStyle == style) {
        last.text += text;
        return;
      }
    }
    out_.push_back(std::move(run));
  }

  std::vector<InlineRun>& out_;
};

// Splits the run holding UTF-16 offset `at` so that a run starts there.
void splitAt(std::vector<InlineRun>& runs, qsizetype at) {
  // An offset on an existing border, or outside the text, changes nothing. The insert may move the
  // runs, so pointers into the vector do not survive a call.
  qsizetype start = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const qsizetype end = start + runs[r].text.size();
    if (at > start && at < end) {
      InlineRun tail = runs[r];
      tail.text = runs[r].text.sliced(at - start);
      runs[r].text.truncate(at - start);
      runs.insert(runs.begin() + std::ptrdiff_t(r) + 1, std::move(tail));
      return;
    }
    if (at <= end) return;
    start = end;
  }
}

QString cssColor(const QColor& color) { return color.name(QColor::HexRgb); }

}  // namespace

std::vector<InlineRun> parse(QStringView text) {
  std::vector<InlineRun> runs;
  Parser(runs).parse(text, InlineRun{});
  return runs;
}

// Splitting leaves the joined text unchanged, so the offsets taken from it hold for all spans.
void tintHashtags(std::vector<InlineRun>& runs, bool link) {
  QString plain;
  for (const InlineRun& run : runs) plain += run.text;
  if (plain.isEmpty()) return;
  const QByteArray utf8 = plain.toUtf8();
  const auto spans = binding::markdown::hashtagSpans(std::string_view(utf8.constData(), std::size_t(utf8.size())));
  if (spans.empty()) return;
  const Utf16PrefixIndex index(plain);
  const qsizetype scalars = index.scalarCount();
  for (const auto& span : spans) {
    // Spans count Unicode scalars while the runs count UTF-16 units: behind one character that
    // needs a surrogate pair, scalar 2 is unit 3.
    const qsizetype startScalar = span.start;
    const qsizetype endScalar = startScalar + qsizetype(span.len);
    if (span.len == 0 || endScalar > scalars) continue;
    const qsizetype start = index.utf16Offset(startScalar);
    const qsizetype end = index.utf16Offset(endScalar);
    splitAt(runs, start);
    splitAt(runs, end);
    qsizetype at = 0;
    // Collected only after both splits, because they may move the runs.
    std::vector<InlineRun*> covered;
    bool inCode = false;
    for (InlineRun& run : runs) {
      const qsizetype runEndAt = at + run.text.size();
      if (at >= start && runEndAt <= end) {
        covered.push_back(&run);
        inCode = inCode || run.code;
      }
      at = runEndAt;
    }
    // One code run is enough to leave the entire tag unmarked.
    if (inCode) continue;
    for (InlineRun* run : covered) {
      run->hashtag = true;
      // Replaces a link the run already had; `tagOfLink` takes the name back out.
      if (link) run->link = kTagScheme.toString() + QString::fromStdString(span.name);
    }
  }
}

QString toHtml(const std::vector<InlineRun>& runs, const QColor& base, const QColor& accent) {
  QString html = QStringLiteral("<span style=\"white-space:pre-wrap; color:%1\">").arg(cssColor(base));
  for (const InlineRun& run : runs) {
    // Escaping comes before the tags are wrapped around the text, or the tags themselves would be
    // escaped.
    QString piece = run.text.toHtmlEscaped();
    if (run.code) piece = QStringLiteral("<code>") + piece + QStringLiteral("</code>");
    if (run.strikethrough) piece = QStringLiteral("<s>") + piece + QStringLiteral("</s>");
    if (run.emphasis) piece = QStringLiteral("<i>") + piece + QStringLiteral("</i>");
    if (run.strong) piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
    if (run.hashtag || !run.link.isEmpty()) {
      // The colour goes inside the anchor, where it takes precedence over the anchor's own link
      // colour and underline.
      piece = QStringLiteral("<span style=\"color:%1; text-decoration:none\">").arg(cssColor(accent)) + piece +
              QStringLiteral("</span>");
    }
    if (!run.link.isEmpty()) {
      piece = QStringLiteral("<a href=\"") + run.link.toHtmlEscaped() + QStringLiteral("\">") + piece +
              QStringLiteral("</a>");
    }
    html += piece;
  }
  html += QStringLiteral("</span>");
  return html;
}

QString render(QStringView text, Fairglow::ColorName base, Fairglow::ColorName accent, bool linkHashtags) {
  std::vector<InlineRun> runs = parse(text);
  tintHashtags(runs, linkHashtags);
  return toHtml(runs, Fairglow::color(base), Fairglow::color(accent));
}

// Empty for any other link, and also for the bare prefix with no name behind it.
QString tagOfLink(QStringView link) {
  if (!link.startsWith(kTagScheme)) return {};
  return link.sliced(kTagScheme.size()).toString();
}

}  // namespace ostrel::shell::MarkdownInline
