#include "OstrelShell/Editor/scalar_offset.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <algorithm>
#include <random>

namespace ostrel::shell {
namespace {

QString units(std::initializer_list<char16_t> list) {
  QString s;
  for (char16_t u : list) s.append(QChar(u));
  return s;
}

// Every text with its hand-written table; both conversion forms are checked against it everywhere.
struct IndexCase {
  QString text;
  std::vector<qsizetype> offsets;
};

std::vector<IndexCase> indexCases() {
  return {
      {QString(), {0}},
      {u"abc"_qs, {0, 1, 2, 3}},
      {u"a😀b"_qs, {0, 1, 3, 4}},
      {u"😀😀"_qs, {0, 2, 4}},
      {u"é€"_qs, {0, 1, 2}},
      {units({u'a', 0xD800, u'b'}), {0, 1, 2, 3}},   // lone high surrogate
      {units({0xDC00}), {0, 1}},                     // lone low surrogate
      {units({0xDC00, 0xD800}), {0, 1, 2}},          // reversed pair: two lone halves
      {units({u'a', 0xD83D}), {0, 1, 2}},            // high surrogate cut off at the end
      {units({0xD83D, 0xD83D, 0xDE00}), {0, 1, 3}},  // a lone half before a pair
  };
}

TEST(Utf16PrefixIndexTest, EntriesAreTheUtf16StartOfEveryScalarAndTheEnd) {
  for (const auto& c : indexCases()) {
    const Utf16PrefixIndex index(c.text);
    std::vector<qsizetype> entries;
    for (qsizetype s = 0; s <= index.scalarCount(); ++s) entries.push_back(index.utf16Offset(s));
    EXPECT_EQ(entries, c.offsets) << c.text.size();
  }
}

// Long plain stretches are passed a chunk at a time: a pair is found wherever it falls, after a
// lone half too.
TEST(Utf16PrefixIndexTest, APairAnywhereInALongTextIsFound) {
  for (qsizetype at = 0; at <= 80; ++at) {
    SCOPED_TRACE(at);
    QString text(100, u'a');
    if (at >= 8) text[5] = QChar(0xDC00);
    text[at] = QChar(0xD83D);
    text[at + 1] = QChar(0xDE00);
    const Utf16PrefixIndex index(text);
    EXPECT_EQ(index.scalarCount(), 99);
    EXPECT_EQ(index.utf16Offset(at + 1), at + 2);
    EXPECT_EQ(index.scalarOffset(at + 1), at + 1);  // inside the pair: rounds up
    EXPECT_EQ(index.scalarOffset(at + 2), at + 1);
  }
}

TEST(ScalarOffsetTest, BothFormsAgreeWithTheTableAtEveryOffset) {
  for (const auto& c : indexCases()) {
    const Utf16PrefixIndex index(c.text);
    const auto last = static_cast<qsizetype>(c.offsets.size()) - 1;
    for (qsizetype s = -3; s <= last + 3; ++s) {
      const qsizetype expected = c.offsets[std::clamp<qsizetype>(s, 0, last)];
      EXPECT_EQ(ScalarOffset::utf16Offset(s, c.text), expected) << "scalar " << s;
      EXPECT_EQ(index.utf16Offset(s), expected) << "scalar " << s;
    }
    for (qsizetype u = -3; u <= c.text.size() + 3; ++u) {
      // The scalars that start before u.
      const auto expected = std::count_if(c.offsets.begin(), c.offsets.end() - 1, [u](qsizetype o) { return o < u; });
      EXPECT_EQ(ScalarOffset::scalarOffset(u, c.text), expected) << "utf16 " << u;
      EXPECT_EQ(index.scalarOffset(u), expected) << "utf16 " << u;
    }
  }
}

TEST(ScalarOffsetTest, PairHalvesRoundUpAndOutOfRangeClamps) {
  const QString text = u"a😀b"_qs;
  const struct {
    qsizetype utf16;
    qsizetype scalar;
  } toScalar[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {9, 3}};
  for (const auto& c : toScalar) EXPECT_EQ(ScalarOffset::scalarOffset(c.utf16, text), c.scalar) << c.utf16;
  const struct {
    qsizetype scalar;
    qsizetype utf16;
  } toUtf16[] = {{-1, 0}, {0, 0}, {2, 3}, {3, 4}, {7, 4}};
  for (const auto& c : toUtf16) EXPECT_EQ(ScalarOffset::utf16Offset(c.scalar, text), c.utf16) << c.scalar;
}

TEST(ScalarOffsetTest, RandomTextsMatchTheCoresScalarCountAndBothFormsAgree) {
  std::mt19937 rng(17);
  const char16_t alphabet[] = {u'a', u'\n', 0x00E9, 0xFFFD, 0xD83D, 0xDE00, 0xDBFF, 0xDC00, 0xDFFF};
  std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 1);
  for (int round = 0; round < 300; ++round) {
    QString text;
    for (int i = round % 24; i > 0; --i) text.append(QChar(alphabet[pick(rng)]));
    const Utf16PrefixIndex index(text);
    const qsizetype scalars = index.scalarCount();
    // What the core sees: the UTF-8 bytes Qt writes, one scalar per lone surrogate.
    EXPECT_EQ(scalars, QString::fromUtf8(text.toUtf8()).toUcs4().size());
    for (qsizetype u = -1; u <= text.size() + 1; ++u)
      ASSERT_EQ(index.scalarOffset(u), ScalarOffset::scalarOffset(u, text)) << u;
    for (qsizetype s = -1; s <= scalars + 1; ++s) {
      ASSERT_EQ(index.utf16Offset(s), ScalarOffset::utf16Offset(s, text)) << s;
      if (s >= 0 && s <= scalars) {
        ASSERT_EQ(index.scalarOffset(index.utf16Offset(s)), s);
      }
    }
  }
}

}  // namespace
}  // namespace ostrel::shell
