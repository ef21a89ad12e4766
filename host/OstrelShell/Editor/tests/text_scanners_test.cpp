/*
 * Checks that both scanners return ranges that cut the right substrings out of a UTF-16 string.
 * The texts helper turns ranges back into strings, so a missing or shifted range shows up as a
 * wrong token list.
 */
#include "OstrelShell/Editor/text_scanners.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace ostrel::shell {
namespace {

QStringList texts(QStringView text, const std::vector<Utf16Range>& ranges) {
  QStringList out;
  for (const auto& r : ranges) out << text.sliced(r.location, r.length).toString();
  return out;
}

// A sigil with nothing but space or the end after it is no token ("! alone ~"), nor is one inside
// a word ("a*b"). The emoji case puts a two-unit character before the token.
TEST(FacetScannerTest, FindsTokensAtLineStartsAndAfterSpaceOnly) {
  struct Case {
    QString text;
    QStringList tokens;
  };
  const Case cases[] = {
      {u""_qs, {}},
      {u"!today"_qs, {u"!today"_qs}},
      {u"call mum !fri ~30m"_qs, {u"!fri"_qs, u"~30m"_qs}},
      {u"first\n>mon *high"_qs, {u">mon"_qs, u"*high"_qs}},
      {u"! alone ~"_qs, {}},
      {u"glued!fri a*b"_qs, {}},
      {u"😀 !fri"_qs, {u"!fri"_qs}},
  };
  for (const auto& c : cases) EXPECT_EQ(texts(c.text, FacetScanner::ranges(c.text)), c.tokens) << c.text.toStdString();
}

TEST(HashtagScannerTest, RangesAreUtf16AfterAstralScalars) {
  const QString text = u"😀😀 #one and #Two"_qs;
  const auto ranges = HashtagScanner::ranges(text);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].location, 5);  // scalar 3, two units later
  EXPECT_EQ(texts(text, ranges), (QStringList{u"#one"_qs, u"#Two"_qs}));
  EXPECT_TRUE(HashtagScanner::ranges(u"").empty());
}

}  // namespace
}  // namespace ostrel::shell
