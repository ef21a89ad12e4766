/*
 * Checks how `highlight_spans` cuts Markdown text into classified ranges, counted in Unicode
 * scalars with an exclusive end. One test compares complete span lists for short inputs, so a
 * missing, extra, split or merged span fails it. Another keeps just the table cell kinds, to show
 * how earlier lines decide what counts as a header. The last takes mixed and unclosed markup and
 * checks that the spans tile the text from start to end. Expected spans are built with a short
 * helper, and a custom printer makes mismatches readable.
 */
#include "editor/highlight.h"
#include "editor/scalars.h"

#include <gtest/gtest.h>

namespace ostrel::editor {

// gtest finds this through the span type's namespace.
void PrintTo(const HighlightSpan& s, std::ostream* os) {
  *os << "(" << s.range.start << "," << s.range.end << " k" << static_cast<int>(s.kind);
  // The level is optional, so the suffix appears just for spans that carry one. The cast is needed
  // because a `uint8_t` streams as a character: level 1 would print as a control character instead
  // of "1".
  if (s.heading_level) *os << " L" << static_cast<int>(*s.heading_level);
  *os << ")";
}

namespace highlight_test {

using H = HighlightClass;

// Builds an expected span covering scalars `a` up to but not including `b`. In "# Title" the
// marker is (0, 2) and the text (2, 7) with level 1; spans other than heading text leave the level
// empty.
HighlightSpan S(uint32_t a, uint32_t b, H kind, std::optional<uint8_t> level = std::nullopt) {
  return {{a, b}, kind, level};
}

const std::string kFence = "```";
// Each row is 9 scalars long, so the rows cover 0-9, 10-19 and 20-29, with line feeds at 9 and 19.
// The expected offsets below depend on this layout.
const std::string kTable = "| a | b |\n|---|---|\n| 1 | 2 |";

// A line feed between ordinary lines is a body span of its own, but inside a fence it joins the
// code: the fenced "code" case has one content span, 3 to 9, holding both line feeds. Combining
// marks count separately, and the stray byte 0xFF counts as one scalar.
TEST(Highlight, Table) {
  struct Case {
    std::string source;
    std::vector<HighlightSpan> spans;
  } cases[] = {
      {"", {}},
      {"\n", {S(0, 1, H::bodyText)}},
      {"# Title", {S(0, 2, H::headingMarker), S(2, 7, H::headingText, 1)}},
      {"#", {S(0, 1, H::headingMarker)}},
      {"#x", {S(0, 2, H::bodyText)}},
      {"####### x", {S(0, 9, H::bodyText)}},
      {"## A **b**",
       {S(0, 3, H::headingMarker), S(3, 5, H::headingText, 2), S(5, 7, H::boldDelimiter), S(7, 8, H::boldContent),
        S(8, 10, H::boldDelimiter)}},
      {"**bold** x",
       {S(0, 2, H::boldDelimiter), S(2, 6, H::boldContent), S(6, 8, H::boldDelimiter), S(8, 10, H::bodyText)}},
      {"***x***", {S(0, 3, H::boldDelimiter), S(3, 4, H::boldContent), S(4, 7, H::boldDelimiter)}},
      {"*a* b",
       {S(0, 1, H::italicDelimiter), S(1, 2, H::italicContent), S(2, 3, H::italicDelimiter), S(3, 5, H::bodyText)}},
      {"**a*", {S(0, 1, H::bodyText), S(1, 2, H::italicDelimiter), S(2, 3, H::italicContent),
                S(3, 4, H::italicDelimiter)}},
      {"~~a~~", {S(0, 2, H::strikeDelimiter), S(2, 3, H::strikeContent), S(3, 5, H::strikeDelimiter)}},
      {"a~~~~", {S(0, 5, H::bodyText)}},
      {"~a~", {S(0, 3, H::bodyText)}},
      {"`a`", {S(0, 1, H::inlineCodeDelimiter), S(1, 2, H::codeContent), S(2, 3, H::inlineCodeDelimiter)}},
      {"``", {S(0, 2, H::bodyText)}},
      {"```x", {S(0, 4, H::codeFence)}},  // a fence line even as inline text
      {"[a](u)",
       {S(0, 1, H::linkBracket), S(1, 2, H::linkText), S(2, 4, H::linkBracket), S(4, 5, H::linkUrl),
        S(5, 6, H::linkBracket)}},
      {"![](u)", {S(0, 1, H::bodyText), S(1, 2, H::linkBracket), S(2, 4, H::linkBracket), S(4, 5, H::linkUrl),
                  S(5, 6, H::linkBracket)}},
      {"[a](", {S(0, 4, H::bodyText)}},
      {kFence + "\ncode\n" + kFence, {S(0, 3, H::codeFence), S(3, 9, H::codeContent), S(9, 12, H::codeFence)}},
      {kFence + "\ncode", {S(0, 3, H::codeFence), S(3, 8, H::codeContent)}},
      {kFence + "\n**x**\n~~~\nz",
       {S(0, 3, H::codeFence), S(3, 10, H::codeContent), S(10, 13, H::codeFence), S(13, 14, H::bodyText),
        S(14, 15, H::bodyText)}},
      {kTable,
       {S(0, 1, H::tablePipe), S(1, 4, H::tableHeaderCell), S(4, 5, H::tablePipe), S(5, 8, H::tableHeaderCell),
        S(8, 9, H::tablePipe), S(9, 10, H::bodyText), S(10, 19, H::tableSeparator), S(19, 20, H::bodyText),
        S(20, 21, H::tablePipe), S(21, 24, H::tableCell), S(24, 25, H::tablePipe), S(25, 28, H::tableCell),
        S(28, 29, H::tablePipe)}},
      {"a | b", {S(0, 5, H::bodyText)}},
      {"---", {S(0, 3, H::horizontalRule)}},
      {" ***  ", {S(0, 6, H::horizontalRule)}},
      {"- - -", {S(0, 2, H::listMarker), S(2, 5, H::bodyText)}},
      {"- ", {S(0, 2, H::listMarker)}},
      {"1.", {S(0, 2, H::bodyText)}},
      {"12) x", {S(0, 4, H::listMarker), S(4, 5, H::bodyText)}},
      {"- *a*", {S(0, 2, H::listMarker), S(2, 3, H::italicDelimiter), S(3, 4, H::italicContent),
                 S(4, 5, H::italicDelimiter)}},
      {"> q", {S(0, 2, H::quoteMarker), S(2, 3, H::quoteText)}},
      {"> **q**", {S(0, 2, H::quoteMarker), S(2, 7, H::quoteText)}},
      {">", {S(0, 1, H::quoteMarker)}},
      {">q", {S(0, 2, H::bodyText)}},
      {"  - x", {S(0, 5, H::bodyText)}},
      {"a\nb", {S(0, 1, H::bodyText), S(1, 2, H::bodyText), S(2, 3, H::bodyText)}},
      // Scalars, not bytes or UTF-16 units.
      {"# e\u0301 **\U0001F600**",
       {S(0, 2, H::headingMarker), S(2, 5, H::headingText, 1), S(5, 7, H::boldDelimiter), S(7, 8, H::boldContent),
        S(8, 10, H::boldDelimiter)}},
      {"*\u00E9*", {S(0, 1, H::italicDelimiter), S(1, 2, H::italicContent), S(2, 3, H::italicDelimiter)}},
      {"*\u00E9", {S(0, 2, H::bodyText)}},
      {"~~\U0001F600~~", {S(0, 2, H::strikeDelimiter), S(2, 3, H::strikeContent), S(3, 5, H::strikeDelimiter)}},
      {"`\U0001F600`", {S(0, 1, H::inlineCodeDelimiter), S(1, 2, H::codeContent), S(2, 3, H::inlineCodeDelimiter)}},
      {"**\u00E9**", {S(0, 2, H::boldDelimiter), S(2, 3, H::boldContent), S(3, 5, H::boldDelimiter)}},
      {"\xFF**a**", {S(0, 1, H::bodyText), S(1, 3, H::boldDelimiter), S(3, 4, H::boldContent),
                      S(4, 6, H::boldDelimiter)}},
      {"\u3000---\u00A0", {S(0, 5, H::horizontalRule)}},
      {"\u2003~~~\n\u00E9", {S(0, 4, H::codeFence), S(4, 6, H::codeContent)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(highlight_spans(c.source), c.spans) << c.source;
  }
}

// The header mark survives a fenced block that directly follows a table, and is
// cleared by a plain line after a table.
TEST(Highlight, TableHeaderMark) {
  // Reduces the result to cell kinds in document order, dropping pipes, separators and body text,
  // so the checks don't depend on offsets.
  auto kinds_of_cells = [](const std::string& source) {
    std::vector<H> out;
    for (const HighlightSpan& s : highlight_spans(source)) {
      if (s.kind == H::tableCell || s.kind == H::tableHeaderCell) out.push_back(s.kind);
    }
    return out;
  };
  using V = std::vector<H>;
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(kinds_of_cells("|a|\n|-|\n\n|b|\n|-|"), (V{H::tableHeaderCell, H::tableHeaderCell}));
  EXPECT_EQ(kinds_of_cells("|a|\n|-|\n" + kFence + "\n" + kFence + "\n|b|\n|-|"), (V{H::tableHeaderCell, H::tableCell}));
  // A row that follows a delimiter row is a plain cell even when no header came before it.
  EXPECT_EQ(kinds_of_cells("|-|\n|a|"), (V{H::tableCell}));
}

TEST(Highlight, CoversTextWithoutGaps) {
  const std::string sources[] = {kTable + "\n\n# H *i*\n> q\n- [a](b) `c`\n" + kFence + "\nx", "\xFF\n\n*",
                                 "[[[[]]]((((", "*a **b ~~c `d"};
  for (const std::string& source : sources) {
    // Holds the end of the previous span; each span must start exactly there, which rules out gaps
    // and overlaps.
    uint32_t cursor = 0;
    for (const HighlightSpan& s : highlight_spans(source)) {
      EXPECT_EQ(s.range.start, cursor) << source;
      EXPECT_LT(s.range.start, s.range.end) << source;
      EXPECT_EQ(s.heading_level.has_value(), s.kind == H::headingText) << source;
      cursor = s.range.end;
    }
    // Catches an uncovered tail, which the loop can't see. The size is taken after decoding
    // because ranges count scalars, not bytes.
    EXPECT_EQ(cursor, decode_utf8(source).size()) << source;
  }
}

}  // namespace highlight_test
}  // namespace ostrel::editor
