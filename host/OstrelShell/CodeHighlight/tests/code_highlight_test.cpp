/*
 * Checks the path from a fence line to coloured tokens: language lookup, taking a block apart, and
 * the overlay over a whole source. Most tests walk a table and print the failing input, and since
 * they use EXPECT, one bad row does not hide the rest. For the overlay, tile fills in the source
 * and returns the spans for a list of pieces, and tokenText turns the tokens into "class:text"
 * items joined by "|".
 */
#include "OstrelShell/CodeHighlight/code_highlight.h"

#include <gtest/gtest.h>

#include "OstrelShell/CodeHighlight/tests/core_span.h"
#include "OstrelShell/CodeHighlight/tests/token_text.h"

namespace ostrel::shell::testing {
namespace {

using H = HighlightClass;

TEST(CodeLanguageTest, MatchIsCaseInsensitiveOverWholeAliases) {
  // The lookup compares whole words and trims nothing, so "js " with its space finds no language;
  // fenceInfo has already removed such spaces when the two are used together.
  const struct {
    QString info;
    std::optional<CodeLanguage> expected;
  } cases[] = {
      {u"JS"_qs, CodeLanguage::javascript},
      {u"mjs"_qs, CodeLanguage::javascript},
      {u"TSX"_qs, CodeLanguage::typescript},
      {u"htm"_qs, CodeLanguage::html},
      {u"plist"_qs, CodeLanguage::xml},
      {u"Yml"_qs, CodeLanguage::yaml},
      {u"py"_qs, CodeLanguage::python},
      {u"rs"_qs, CodeLanguage::rust},
      {u"zsh"_qs, CodeLanguage::bash},
      {u"shell"_qs, CodeLanguage::bash},
      {u"Swift"_qs, CodeLanguage::swift},
      {QString(), std::nullopt},
      {u"text"_qs, std::nullopt},
      {u"js "_qs, std::nullopt},
      {u"javascript2"_qs, std::nullopt},
      {u"c++"_qs, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(matchCodeLanguage(c.info), c.expected) << c.info.toStdString();
}

TEST(CodeLanguageTest, RawValuesAreDisplayNamesAndBuildOnlyByExactMatch) {
  // The round trip covers each listed language, so two languages sharing a display name would fail
  // here. "javascript" finds nothing below because, unlike the alias lookup, this one respects
  // case.
  for (CodeLanguage language : kAllCodeLanguages) EXPECT_EQ(codeLanguageFromRawValue(rawValue(language)), language);
  EXPECT_EQ(rawValue(CodeLanguage::javascript), u"JavaScript");
  EXPECT_EQ(rawValue(CodeLanguage::yaml), u"YAML");
  EXPECT_EQ(codeLanguageFromRawValue(u"javascript"), std::nullopt);
  EXPECT_EQ(codeLanguageFromRawValue(u""), std::nullopt);
}

TEST(CodeHighlightTest, FenceInfoIsTheFirstWordAfterTheMarkerRun) {
  // Only the run of the first marker is removed, which is why "~~~`x y" keeps its backtick and
  // gives "`x". Tabs around the marker are trimmed like spaces.
  const struct {
    QString line;
    std::optional<QString> expected;
  } cases[] = {
      {u"````JS"_qs, u"JS"_qs},     {u"```js title=x"_qs, u"js"_qs}, {u"  ~~~  python  "_qs, u"python"_qs},
      {u"\t```\tjs"_qs, u"js"_qs},  {u"```"_qs, std::nullopt},       {u"```   "_qs, std::nullopt},
      {u"text"_qs, std::nullopt},   {QString(), std::nullopt},       {u"~~~`x y"_qs, u"`x"_qs},
      {u"``` text"_qs, u"text"_qs},
  };
  for (const auto& c : cases) EXPECT_EQ(CodeHighlight::fenceInfo(c.line), c.expected) << c.line.toStdString();
}

TEST(CodeHighlightTest, FenceContentDropsTheFenceLines) {
  // Blank lines next to the fences belong to the code: "```\n\na\n\n```" keeps a line feed on each
  // side of "a". "```js\n" leaves one empty line and "```\n```" none, and both give an empty
  // string.
  const struct {
    QString block;
    QString expected;
  } cases[] = {
      {u"```js\na\nb\n```"_qs, u"a\nb"_qs},
      {u"```\n\na\n\n```"_qs, u"\na\n"_qs},
      {u"```js\na"_qs, u"a"_qs},
      {u"~~~\na\n  ~~~  "_qs, u"a"_qs},
      {u"```\n```"_qs, QString()},
      {u"```js\n"_qs, QString()},
      {u"```js"_qs, QString()},
      {QString(), QString()},
  };
  for (const auto& c : cases) EXPECT_EQ(CodeHighlight::fenceContent(c.block), c.expected) << c.block.toStdString();
}

TEST(CodeHighlightTest, OverlayTokensColourKnownFencedBlocksInSourceOffsets) {
  // The emoji in the first row is one scalar but two UTF-16 units, so every token after it would
  // be shifted if the offsets were not converted. The rows on inline code check that a closing
  // fence ends the language: "```js" as the second fence closes the block, whatever word it
  // carries, and the "let" after it stays uncoloured.
  const struct {
    const char* name;
    std::vector<std::pair<QString, HighlightClass>> pieces;
    const char* expected;
  } cases[] = {
      {"astral text before and inside the block",
       {{u"x😀\n"_qs, H::bodyText},
        {u"```js"_qs, H::codeFence},
        {u"\nlet 😀 = Date\n"_qs, H::codeContent},
        {u"```"_qs, H::codeFence}},
       "keyword:let|punct:=|type:Date"},
      {"two blocks in two languages",
       {{u"``` py"_qs, H::codeFence},
        {u"\nNone\n"_qs, H::codeContent},
        {u"```"_qs, H::codeFence},
        {u"\n"_qs, H::bodyText},
        {u"~~~yaml"_qs, H::codeFence},
        {u"\nk: 1"_qs, H::codeContent}},
       "number:None|prop:k|punct::|number:1"},
      {"unknown language and bare fence",
       {{u"```text"_qs, H::codeFence},
        {u"\nlet\n"_qs, H::codeContent},
        {u"```"_qs, H::codeFence},
        {u"\n"_qs, H::bodyText},
        {u"```"_qs, H::codeFence},
        {u"\nlet"_qs, H::codeContent}},
       ""},
      {"inline code after a closing fence that carries a word",
       {{u"```"_qs, H::codeFence},
        {u"\nx\n"_qs, H::codeContent},
        {u"```js"_qs, H::codeFence},
        {u"\n"_qs, H::bodyText},
        {u"`"_qs, H::inlineCodeDelimiter},
        {u"let"_qs, H::codeContent},
        {u"`"_qs, H::inlineCodeDelimiter}},
       ""},
      {"inline code after a closed block",
       {{u"```js"_qs, H::codeFence},
        {u"\nlet\n"_qs, H::codeContent},
        {u"```"_qs, H::codeFence},
        {u"\n`"_qs, H::bodyText},
        {u"let"_qs, H::codeContent},
        {u"`"_qs, H::bodyText}},
       "keyword:let"},
      {"an unclosed block runs to the end",
       {{u"para\n"_qs, H::bodyText}, {u"  ```js"_qs, H::codeFence}, {u"\nlet x"_qs, H::codeContent}},
       "keyword:let"},
  };
  for (const auto& c : cases) {
    QString source;
    const auto spans = tile(c.pieces, source);
    EXPECT_EQ(tokenText(source, CodeHighlight::overlayTokens(source, spans)), c.expected) << c.name;
  }
  // Without spans the result is empty even though the source holds a fence, because fences are
  // found through the spans and not by searching the text.
  EXPECT_TRUE(CodeHighlight::overlayTokens(u"```js\nlet", std::vector<HighlightSpan>{}).empty());
}

TEST(CodeHighlightTest, OverlayTokensClampSpansPastTheSource) {
  const QString source = u"```rs\nfn 😀"_qs;
  // The first content span asks for far more than the ten scalars of the source, and the second
  // adds no token.
  const std::vector<HighlightSpan> spans = {
      {{0, 5}, H::codeFence}, {{5, 400}, H::codeContent}, {{9, 3}, H::codeContent}};
  const auto tokens = CodeHighlight::overlayTokens(source, spans);
  EXPECT_EQ(tokenText(source, tokens), "keyword:fn");
  // "```rs" fills units 0 to 4 and the line feed unit 5, so "fn" starts at 6. Using at() makes an
  // empty result a failed test rather than an invalid read.
  EXPECT_EQ(tokens.at(0).range, (Utf16Range{6, 2}));
}

}  // namespace
}  // namespace ostrel::shell::testing
