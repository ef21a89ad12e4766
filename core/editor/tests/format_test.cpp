#include "editor/format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "editor/format_lines.h"
#include "editor/offset_map.h"
#include "program_path.h"

namespace ostrel::editor {
namespace {

const std::string F = "```";

TEST(FormatSource, Documents) {
  struct Case {
    std::string source;
    std::string formatted;
    uint32_t tab_width = 4;
  } cases[] = {
      // Blank lines and the final line feed.
      {"", ""},
      {"a", "a\n"},
      {"a\n", "a\n"},
      {"\n\n", ""},
      {"\n\nText\n\n\n\n\nMore\n\n\n", "Text\n\nMore\n"},
      {"a\n\n\nb", "a\n\nb\n"},
      {"    a\n\n \n    b", "    a\n\n \n    b"},  // kept between protected lines, no line feed added
      {F + "\ncode", F + "\ncode"},
      {"<div>\n*x*", "<div>\n*x*"},
      {"<div>\n*x*\n\n\ntext", "<div>\n*x*\n\ntext\n"},
      // Separator lines around headings and fences.
      {"Text\n# Head\nMore", "Text\n\n# Head\n\nMore\n"},
      {"para\n" + F + "\ncode\n" + F + "\nafter", "para\n\n" + F + "\ncode\n" + F + "\n\nafter\n"},
      {"# A\n\n# B", "# A\n\n# B\n"},
      // Trailing white space and hard breaks.
      {"Line one  \nLine two", "Line one\\\nLine two\n"},
      {"Line one  \n# Head", "Line one\n\n# Head\n"},
      {"Line one  \n- item", "Line one\n- item\n"},
      {"Line one  \n===", "Line one\n===\n"},
      {"Line one  \n2. item", "Line one\\\n2. item\n"},
      {"a\\  \nb", "a\\  \nb\n"},
      {"a \t\nb", "a\nb\n"},
      {"a  \n\nb", "a\n\nb\n"},
      {"> a  \n> b", "> a  \n> b\n"},
      {"> a  \n\nb", "> a\n\nb\n"},
      {"a `b  \nc` d", "a `b  \nc` d\n"},
      {"[a]: /url  \nnext", "[a]: /url  \nnext\n"},
      {"[a]: /url  ", "[a]: /url\n"},
      // Before a heading an empty line is inserted, so trailing white space goes.
      {"[a]: /url  \n# H", "[a]: /url\n\n# H\n"},
      {"a\\  \n# H", "a\\\n\n# H\n"},
      // Kept before a table shape only when the cell counts make one.
      {"a  \nb |\n|-|", "a  \nb |\n|-|\n"},
      {"a  \nb | c\n|-|", "a\\\nb | c\n|-|\n"},
      // Carriage returns count as trailing white space where it is judged.
      {"a  \r\nb\r\n", "a\\\nb\n"},
      {"x\r\n\r\ny", "x\n\ny\n"},
      {"# H\r\n", "# H\n"},
      {F + "\r\nx\r\n" + F + "\r\n", F + "\nx\r\n" + F + "\n"},
      // Headings.
      {"  ##  Title _x_ ##", "## Title *x*\n"},
      {"# Title#", "# Title#\n"},
      {"###", "###\n"},
      {"# #", "#\n"},
      {"# a # #", "# a # #\n"},  // "a #" would lose its "#"
      {"# # #", "# # #\n"},
      {"#\tx", "#\tx\n"},
      // Lists: bullets unified, numbers and indentation kept.
      {"* _a_\n* b", "- *a*\n- b\n"},
      {"* a\n+ b", "* a\n+ b\n"},
      {"* a\n  * b", "- a\n  - b\n"},
      {"* a\n    * b", "- a\n    * b\n"},
      {"1. a\n3. b", "1. a\n3. b\n"},
      {"x |\n* |", "x |\n* |\n"},  // as "- |" it would make a table
      {"- item  \n  cont", "- item\\\n  cont\n"},
      {"- a\n  " + F + "\n  code\n  " + F + "\n- b", "- a\n  " + F + "\n  code\n  " + F + "\n- b\n"},
      {"Text\n2. item", "Text\n2. item\n"},
      {"Text\n-", "Text\n-\n"},
      // Underscore emphasis, except where it may not be emphasis.
      {"snake_case and _emphasis_", "snake_case and *emphasis*\n"},
      {"> q\nsnake_case and _emphasis_", "> q\nsnake_case and _emphasis_\n"},
      // A line without pipes under a table is one of its rows.
      {"|a|\n|-|\n|b|\nsnake_case and _emphasis_",
       "| a                         |\n| ------------------------- |\n| b                         |\n| snake_case and _emphasis_ |\n"},
      {"`_a_` _b_ [_c_](_d_)", "`_a_` *b* [*c*](_d_)\n"},
      // Tables.
      {"|a|b|\n|-|:-|\n|long cell|x|", "| a         | b   |\n| --------- | :-- |\n| long cell | x   |\n"},
      {"|a|b|\n|-|-|\n|x|", "| a   | b   |\n| --- | --- |\n| x   |     |\n"},
      {"|a|b|\n|-|-:|\n|x|y|z|", "| a   | b   |\n| --- | --: |\n| x   | y   | z   |\n"},
      {"| a\\|b | \u00E9 |\n|:-:|-|", "| a\\|b | \u00E9   |\n| :--: | --- |\n"},
      {"para\n| a | b |\n|---|---|", "para\n| a | b |\n|---|---|\n"},
      // Tab width measures indentation only.
      {"\tcode", "\tcode", 4},
      {"\tcode", "\tcode\n", 1},
      {"\tcode", "\tcode\n", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_source(c.source, {c.tab_width}).new_source, c.formatted) << c.source;
  }
}

// A line a renderer reads otherwise than the line model (a NUL, a lone carriage return, a delimiter row
// without pipes) stays as written with what it may change; the rest of the document is formatted.
TEST(FormatSource, FormatsAroundLinesInDoubt) {
  const std::pair<std::string, std::string> cases[] = {
      {"#  Head  \n\n\n* _a_\n\n:-\n", "# Head\n\n- *a*\n\n:-\n"},
      {"#  Head  \n\n* _a_\n\na\n:-\nb  \nc\n\nd  \ne", "# Head\n\n- *a*\n\na\n:-\nb  \nc\n\nd\\\ne\n"},
      {std::string("a _b_\0 c  \nd\n\n#  x  ", 19), std::string("a _b_\0 c  \nd\n\n# x\n", 18)},
      {"_a_\n\nb  \rc  \nd\n\n* e", "*a*\n\nb  \rc  \nd\n\n- e\n"},
      // A fence a lone carriage return opens may run to the end.
      {"_a_\n\nb\r```\n\nc  \n\n* d", "*a*\n\nb\r```\n\nc  \n\n* d\n"},
  };
  for (const auto& [source, formatted] : cases) {
    EXPECT_EQ(format_source(source, {4}).new_source, formatted) << source;
  }
}

Segment V(uint32_t a, uint32_t b, uint32_t v) { return {{a, b}, {v, v + (b - a)}, true}; }
Segment R(uint32_t a, uint32_t b, uint32_t v, uint32_t len) { return {{a, b}, {v, v + len}, false}; }

TEST(FormatSource, Maps) {
  struct Case {
    std::string source;
    std::vector<Segment> segments;
  } cases[] = {
      {"", {}},
      {"a", {V(0, 1, 0), R(1, 1, 1, 1)}},
      {"a\n", {V(0, 1, 0), V(1, 2, 1)}},
      {"\n\n", {R(0, 2, 0, 0)}},
      {"Text\n# Head\nMore", {V(0, 4, 0), V(4, 5, 4), R(5, 5, 5, 1), V(5, 11, 6), V(11, 12, 12), R(12, 12, 13, 1),
                              V(12, 16, 14), R(16, 16, 18, 1)}},
      {"a\n\n\nb\n\n", {V(0, 1, 0), V(1, 2, 1), V(2, 3, 2), R(3, 4, 3, 0), V(4, 5, 3), V(5, 6, 4), R(6, 7, 5, 0)}},
      {"* x  ", {R(0, 5, 0, 3), R(5, 5, 3, 1)}},  // no common prefix or suffix
      {"#  A ##", {V(0, 2, 0), R(2, 7, 2, 1), R(7, 7, 3, 1)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_source(c.source).map.segments, c.segments) << c.source;
  }
}

// A renderer drops a byte order mark at the start: the rest is formatted as if it were not there.
TEST(FormatSource, ByteOrderMarkStaysInFront) {
  const FormatResult r = format_source("\ufeff* _a_  ", {4});
  EXPECT_EQ(r.new_source, "\ufeff- *a*\n");
  EXPECT_EQ(r.map.segments, (std::vector<Segment>{V(0, 1, 0), R(1, 8, 1, 5), R(8, 8, 6, 1)}));
  EXPECT_EQ(format_source("\ufeff    a ", {4}).new_source, "\ufeff    a ");
}

TEST(FormatClassify, Lines) {
  using C = fmt::LineClass;
  auto classes = [](const std::string& source, uint32_t tab_width = 4) {
    const Scalars chars = decode_utf8(source);
    std::vector<fmt::Line> lines;
    size_t start = 0;
    for (size_t i = 0; i <= chars.size(); ++i) {
      if (i == chars.size() || chars[i] == U'\n') {
        lines.push_back({ScalarView(chars).substr(start, i - start), u32(start), u32(i)});
        start = i + 1;
      }
    }
    return fmt::classify(lines, tab_width);
  };
  using V = std::vector<C>;
  struct Case {
    std::string source;
    V classes;
  } cases[] = {
      {"* a\n* b", {C::ListItem, C::ListItem}},
      {"Text\n2. item", {C::Paragraph, C::Paragraph}},
      {"Text\n1. item", {C::Paragraph, C::ListItem}},
      {"Text\n-", {C::Paragraph, C::RuleOrSetext}},
      {"-", {C::ListItem}},
      {"Text\n    more", {C::Paragraph, C::IndentedCode}},
      {F + "\na\n\nb", {C::FenceOpen, C::FenceBody, C::FenceBody, C::FenceBody}},
      {"````\n```\n`````\nx", {C::FenceOpen, C::FenceBody, C::FenceClose, C::Paragraph}},
      {"``` a`b\nx", {C::Paragraph, C::Paragraph}},
      {"<div>\n*x*\n\ntext", {C::HtmlBlock, C::HtmlBlock, C::Blank, C::Paragraph}},
      {"<!-- a\nb -->\nc", {C::HtmlBlock, C::HtmlBlock, C::Paragraph}},
      // A fence line in an HTML block is HTML: the block ends at the blank line, and the next fence opens code.
      {"<span>\n" + F + "\n\n" + F + "\nx\n\ny", {C::HtmlBlock, C::HtmlBlock, C::Blank, C::FenceOpen, C::FenceBody,
                                                   C::FenceBody, C::FenceBody}},
      {"<span> x", {C::Paragraph}},
      {"| a | b |\n|---|:-:|\n| 1 | 2 |", {C::TableHeader, C::TableDelimiter, C::TableRow}},
      {"p\n| a | b |\n|---|:-:|\n| 1 | 2 |", {C::Paragraph, C::Paragraph, C::Paragraph, C::Paragraph}},
      {"- a\n  " + F + "\n  x\n  " + F + "\n- b", {C::ListVerbatim, C::ListVerbatim, C::ListVerbatim,
                                                   C::ListVerbatim, C::ListVerbatim}},
      {"- a\n\n  b\n\nc", {C::ListItem, C::Blank, C::ListContinuation, C::Blank, C::Paragraph}},
      {"- a\nlazy\n> q", {C::ListItem, C::ListContinuation, C::Quote}},
      {"[a]: /url\n     \nx", {C::LinkRefDef, C::IndentedCode, C::Paragraph}},
      {"  [a] b", {C::Paragraph}},
      {"   > q\n    > r", {C::Quote, C::IndentedCode}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(classes(c.source).classes, c.classes) << c.source;
  }
  EXPECT_EQ(classes("\tx", 4).classes, V{C::IndentedCode});
  EXPECT_EQ(classes("\tx", 2).classes, V{C::Paragraph});
  EXPECT_EQ(classes("\tx", 0).classes, V{C::Paragraph});

  using P = std::vector<std::optional<uint32_t>>;
  EXPECT_EQ(classes("* a\n* b").bullet_pos, (P{0, 0}));
  EXPECT_EQ(classes("* a\n  * b\n    * c").bullet_pos, (P{0, 2, std::nullopt}));
  EXPECT_EQ(classes("* a\n+ b").bullet_pos, (P{std::nullopt, std::nullopt}));
  EXPECT_EQ(classes("- a\n- b").bullet_pos, (P{std::nullopt, std::nullopt}));
  EXPECT_EQ(classes("-\n\n* a").bullet_pos, (P{std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(classes("* a\n* | - |").bullet_pos, (P{std::nullopt, std::nullopt}));
  EXPECT_EQ(classes("- a `b\n  c` d\n  e").break_in_inline, (std::vector<bool>{true, false, false}));
}

// Formatting is idempotent, and its map carries every old offset onto the
// new text with unchanged pieces copied exactly.
void CheckFormat(const std::string& source) {
  const FormatResult once = format_source(source);
  EXPECT_EQ(format_source(once.new_source).new_source, once.new_source) << source;
  const Scalars old_text = decode_utf8(source), new_text = decode_utf8(once.new_source);
  const OffsetMap& map = once.map;
  ASSERT_EQ(map.source_len, old_text.size()) << source;
  ASSERT_EQ(map.visual_len, new_text.size()) << source;
  uint32_t src = 0, vis = 0;
  for (const Segment& seg : map.segments) {
    ASSERT_EQ(seg.source.start, src) << source;
    ASSERT_EQ(seg.visual.start, vis) << source;
    ASSERT_TRUE(seg.source.start < seg.source.end || seg.visual.start < seg.visual.end) << source;
    if (seg.visible) {
      ASSERT_EQ(ScalarView(old_text).substr(seg.source.start, seg.source.end - seg.source.start),
                ScalarView(new_text).substr(seg.visual.start, seg.visual.end - seg.visual.start))
          << source;
    }
    src = seg.source.end;
    vis = seg.visual.end;
  }
  EXPECT_EQ(src, map.source_len) << source;
  EXPECT_EQ(vis, map.visual_len) << source;
  for (uint32_t x = 0; x <= map.source_len; ++x) ASSERT_LE(map_to_visual(map, x), map.visual_len) << source;
}

TEST(FormatSource, IdempotentWithValidMapOnCorpus) {
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(besideProgram(NUVRA_EDITOR_CORPUS))) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    CheckFormat(bytes.str());
    ++files;
  }
  EXPECT_GT(files, 0u);
}

TEST(FormatSource, IdempotentWithValidMapOnGeneratedDocuments) {
  static const char* const kLines[] = {
      "", "  ", "\t", "text _em_ and __strong__", "# Head ##", "  ### h", "* item", "+ item  ", "- [ ] task",
      "1. one", "3) three", "    indented", "  continued  ", "> quote  ", ">", "```", "~~~~ info", "---", "===",
      "- ", "| a | b |", "|---|:-:|", "| 1 | 2 | 3 |", "[ref]: /url", "<div>", "<!-- c", "-->", "a `code", "span` b",
      "line\\", "\xC3\xA9 \xF0\x9F\x98\x80 _x_", "trail \r", "  - nested", "<span>", "snake_case_name",
  };
  std::mt19937 rng(20261212);
  std::uniform_int_distribution<size_t> pick(0, std::size(kLines) - 1), count(1, 12);
  for (int doc = 0; doc < 3000; ++doc) {
    std::string source;
    const size_t lines = count(rng);
    for (size_t k = 0; k < lines; ++k) {
      if (k > 0) source += '\n';
      source += kLines[pick(rng)];
    }
    if (rng() % 2) source += '\n';
    CheckFormat(source);
    if (HasFatalFailure() || HasFailure()) return;
  }
}

}  // namespace
}  // namespace ostrel::editor
