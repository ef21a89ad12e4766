// Random UTF-16, lone surrogates included, in every language: no crash, and every token lies in the
// text, is non-empty and starts at or after the end of the one before.
#include <gtest/gtest.h>

#include <random>

#include "OstrelShell/CodeHighlight/code_highlight.h"
#include "OstrelShell/CodeHighlight/tests/core_span.h"

namespace ostrel::shell::testing {
namespace {

// The length counts UTF-16 units and is a target, not a cap: a word is appended whole, and the
// longest has four units. With maxLength 64, a text at 63 can therefore end at 67.
QString randomText(std::mt19937& rng, int maxLength) {
  // Weighted towards the units the scanners look at.
  static constexpr char16_t kUnits[] = {
      u'/', u'*', u'#', u'\'', u'"', u'`', u'\\',  u'$',   u'{',   u'}',   u'[',   u']',   u'@',   u'<',  u'>', u'!',
      u'?', u'-', u'.', u'=',  u':', u'~', u'(',   u' ',   u'\t',  u'\n',  u'0',   u'1',   u'x',   u'e',  u'E', u'+',
      u'a', u'A', u'_', u'y',  u'&', u'|', 0x00C9, 0x00A0, 0xD83D, 0xDE00, 0xD800, 0xDFFF, 0xFFFF, 0x0000};
  // Whole delimiters, which draws of single units would seldom line up.
  static constexpr const char16_t* kWords[] = {u"let", u"fn", u"'''", u"\"\"\"", u"<!--", u"-->", u"---",
                                               u"/*",  u"*/", u"#[",  u"${",     u"```",  u"<?",  u"Yes"};
  std::uniform_int_distribution<int> length(0, maxLength);
  std::uniform_int_distribution<size_t> unit(0, std::size(kUnits) - 1);
  std::uniform_int_distribution<size_t> word(0, std::size(kWords) - 1);
  // One draw in five, on average, takes a word.
  std::uniform_int_distribution<int> coin(0, 4);
  QString text;
  for (int n = length(rng); text.size() < n;) {
    if (coin(rng) == 0)
      text += QStringView(kWords[word(rng)]);
    else
      text += QChar(kUnits[unit(rng)]);
  }
  return text;
}

// Tokens may touch, since a start equal to the previous end passes. The ASSERT macros need a void
// function and return from this helper alone, so callers check HasFatalFailure() to stop.
void expectWellFormed(const std::vector<CodeToken>& tokens, qsizetype textLength, const QString& text) {
  qsizetype previousEnd = 0;
  for (const CodeToken& t : tokens) {
    ASSERT_GT(t.range.length, 0) << text.toStdString();
    ASSERT_GE(t.range.location, previousEnd) << text.toStdString();
    ASSERT_LE(t.range.end(), textLength) << text.toStdString();
    ASSERT_NE(t.kind, CodeTokenClass::invalid);
    previousEnd = t.range.end();
  }
}

TEST(CodeTokenizerTotalityTest, RandomTextInEveryLanguage) {
  // The fixed seed repeats the same texts from run to run with a given standard library, so a
  // failure can be reproduced.
  std::mt19937 rng(105);
  for (int round = 0; round < 3000; ++round) {
    const QString text = randomText(rng, 64);
    for (CodeLanguage language : kAllCodeLanguages) {
      expectWellFormed(CodeTokenizer::tokenize(text, language), text.size(), text);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(CodeTokenizerTotalityTest, RandomSpansOverRandomSources) {
  std::mt19937 rng(124);
  const HighlightClass kinds[] = {HighlightClass::codeFence, HighlightClass::codeContent, HighlightClass::bodyText};
  std::uniform_int_distribution<size_t> kind(0, std::size(kinds) - 1);
  std::uniform_int_distribution<uint32_t> step(0, 12);
  for (int round = 0; round < 2000; ++round) {
    const QString source = u"```js\n"_qs + randomText(rng, 48);
    // Mostly a tiling, with the odd span reaching past the end or running backwards.
    std::vector<HighlightSpan> spans;
    // The source has at most 57 units, six of prefix and 51 of random text, while starts run up to
    // 69, so late spans can lie wholly past its end.
    for (uint32_t start = 0; start < 70;) {
      // A first draw of zero gives a backwards span, such as 20 to 10. Otherwise a second draw
      // sets the length, which may be zero.
      const uint32_t end = step(rng) == 0 ? start / 2 : start + step(rng);
      spans.push_back({{start, end}, kinds[kind(rng)]});
      // Moving on by at least one keeps the loop finite after an empty or backwards span: 20 to 10
      // is followed by a start at 21.
      start = std::max(start + 1, end);
    }
    expectWellFormed(CodeHighlight::overlayTokens(source, spans), source.size(), source);
    if (HasFatalFailure()) return;
    (void)CodeHighlight::fenceInfo(source);
    (void)CodeHighlight::fenceContent(source);
  }
}

}  // namespace
}  // namespace ostrel::shell::testing
