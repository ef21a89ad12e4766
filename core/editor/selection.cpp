/*
 * Works out which formats hold at a selection in two passes over one source. Highlight spans give
 * the inline marks, then the decoded lines give the block state of the line that holds the start.
 * Both passes use the same clamped scalar offsets, with start <= end <= size. Inside a code fence
 * the second pass stops early, keeping the inline marks and leaving heading, quote and list at
 * their defaults.
 */
#include "editor/selection.h"

#include <algorithm>

#include "editor/blocks.h"
#include "editor/highlight.h"
#include "editor/scalars.h"

namespace ostrel::editor {

namespace {

using HC = HighlightClass;

bool is_link_part(HC k) { return k == HC::linkBracket || k == HC::linkText || k == HC::linkUrl; }

ListKind list_kind(ScalarView line) {
  const ScalarView t = trim_start(line);
  // Task markers are tested before bullets because "- [ ] " also begins with "- ".
  if (starts_with(t, "- [ ] ") || starts_with(t, "- [x] ") || starts_with(t, "- [X] ")) return ListKind::task;
  if (starts_with(t, "- ") || starts_with(t, "* ") || starts_with(t, "+ ")) return ListKind::bullet;
  size_t k = 0;
  while (k < t.size() && is_ascii_digit(t[k])) ++k;
  if (k > 0 && k + 1 < t.size() && (t[k] == U'.' || t[k] == U')') && t[k + 1] == U' ') return ListKind::ordered;
  return ListKind::none;
}

}  // namespace

SelectionContext selection_context(std::string_view source, Range range) {
  const Scalars text = decode_utf8(source);
  const size_t n = text.size();
  const size_t start = std::min<size_t>(range.start, n);
  const size_t end = std::max(std::min<size_t>(range.end, n), start);
  SelectionContext ctx;

  const std::vector<HighlightSpan> spans = highlight_spans(source);
  // Both ends are inclusive, so a caret touching either edge of a content span counts as inside
  // it.
  auto covers = [&](const HighlightSpan& s) { return s.range.start <= start && s.range.end >= end; };
  bool bold_seen = false, code_seen = false;
  for (size_t k = 0; k < spans.size(); ++k) {
    const HighlightSpan& s = spans[k];
    if (!covers(s)) continue;
    if (s.kind == HC::boldContent && !bold_seen) {
      bold_seen = ctx.bold = true;
      const HighlightSpan* before = k > 0 ? &spans[k - 1] : nullptr;
      // An opening delimiter longer than two scalars, such as "***", marks the content as italic
      // too; this relies on that span coming directly before the content in the list.
      if (before && before->kind == HC::boldDelimiter && before->range.end - before->range.start > 2) ctx.italic = true;
    } else if (s.kind == HC::italicContent) {
      ctx.italic = true;
    } else if (s.kind == HC::strikeContent) {
      ctx.strike = true;
    } else if (s.kind == HC::codeContent && !code_seen) {
      code_seen = true;
      ctx.inline_code = k > 0 && spans[k - 1].kind == HC::inlineCodeDelimiter;
    }
  }
  for (size_t k = 0; k < spans.size() && !ctx.in_link;) {
    if (!is_link_part(spans[k].kind)) {
      ++k;
      continue;
    }
    const size_t c = spans[k].range.start;
    while (k + 1 < spans.size() && is_link_part(spans[k + 1].kind)) ++k;
    const size_t d = spans[k].range.end;
    // c and d bound a whole run of link spans. With c = 0 and d = 8, a caret at 0 or 8 is outside,
    // but the selection 0 to 8 is inside.
    ctx.in_link = start == end ? (c < start && start < d) : (c <= start && end <= d);
    ++k;
  }

  const std::vector<LineRange> lines = line_ranges(text);
  size_t li = 0;
  while (li + 1 < lines.size() && lines[li].end < start) ++li;
  size_t fences_before = 0;
  for (size_t k = 0; k < li; ++k) {
    fences_before += is_fence(ScalarView(text).substr(lines[k].start, lines[k].end - lines[k].start));
  }
  // An odd count means a fence is still open above this line. A closing fence line therefore
  // counts as inside, an opening one does not.
  if (fences_before % 2 == 1) {
    ctx.in_code_fence = true;
    return ctx;
  }
  const ScalarView line = ScalarView(text).substr(lines[li].start, lines[li].end - lines[li].start);
  ctx.heading_level = static_cast<uint8_t>(heading_level(line));
  ctx.in_block_quote = starts_with(line, "> ") || (line.size() == 1 && line[0] == U'>');
  ctx.list_kind = list_kind(line);
  return ctx;
}

}  // namespace ostrel::editor
