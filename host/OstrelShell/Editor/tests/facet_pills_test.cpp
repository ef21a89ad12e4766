/*
 * Checks the pills that stand in for facet tokens such as "!tomorrow" in a text document. A token
 * is resolved to a label, drawn as an image and put into the document as one U+FFFC whose format
 * carries the raw token. rawSource and revertSubstitutions use that to get the typed text back,
 * and rawOffset and storageOffset translate positions between the two texts. The time is passed
 * in, so relative dates come out the same on any day.
 */
#include "OstrelShell/Editor/facet_pills.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QTextCursor>
#include <QTimeZone>

#include "OstrelShell/Editor/markdown_highlighter.h"
#include "OstrelShell/Editor/text_scanners.h"

namespace ostrel::shell {
namespace {

// With this as now, "!tomorrow" is Thursday, and "!3w" is May 1 plus 21 days, too far off for a
// weekday name.
const qint64 wednesdayNoon = QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch();

TEST(FacetLabelResolverTest, ResolvesTheFieldOfItsSigil) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const struct {
    const char* token;
    std::optional<FacetLabel> want;
  } cases[] = {
      {"!tomorrow", FacetLabel{u'!', u"due"_qs, u"Thu"_qs}},
      {">sunday", FacetLabel{u'>', u"defer"_qs, u"Sun"_qs}},
      {"!3w", FacetLabel{u'!', u"due"_qs, u"May 22"_qs}},
      {"~90m", FacetLabel{u'~', u"estimate"_qs, u"1h30m"_qs}},
      {"*MED", FacetLabel{u'*', u"energy"_qs, u"medium"_qs}},
      {"", std::nullopt},
      {"!", std::nullopt},
      {"?today", std::nullopt},
      {"!someday", std::nullopt},  // the parser cannot read it
      {"~30m*", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FacetLabelResolver::resolve(QString::fromUtf8(c.token), wednesdayNoon), c.want) << c.token;
}

TEST(FacetPillSubstitutionTest, ImageIsTheLabelPaddedAndLabelledForTheToolTip) {
  const FacetLabel label{u'~', u"estimate"_qs, u"1h"_qs};
  const QImage image = FacetPillSubstitution::pillImage(label, Fairglow::Scheme::light);
  EXPECT_GT(image.deviceIndependentSize().width(), 8);
  EXPECT_EQ(image.pixelColor(image.width() / 2, 2).alpha(), 255);  // filled, not transparent
  // The format keeps the token as typed, "~60m", while the label and tool tip show the normalised
  // "1h".
  const QTextCharFormat format = FacetPillSubstitution::pillFormat(u"~60m"_qs, label, Fairglow::Scheme::dark);
  EXPECT_EQ(format.objectType(), facetPillObjectType);
  EXPECT_EQ(format.property(facetRawTokenProperty).toString(), u"~60m"_qs);
  EXPECT_EQ(format.toolTip(), u"~estimate 1h"_qs);
}

// A document holding `text`, with every facet token not touched by `selection` turned into a pill.
struct Pilled {
  QTextDocument doc;
  // The default selection lies before the text, so it touches no token.
  explicit Pilled(const QString& text, Utf16Range selection = {-1, 0}) {
    doc.setPlainText(text);
    MarkdownHighlighter::substituteFacetPills(FacetScanner::ranges(text), selection, doc, Fairglow::Scheme::light,
                                              wednesdayNoon);
  }
  // toRawText() keeps U+FFFC and the paragraph separator U+2029 as stored; toPlainText() would
  // turn the separator into a newline.
  QString storage() const { return doc.toRawText(); }
};

TEST(FacetPillSubstitutionTest, PillsReplaceResolvedTokensAndTheRawSourceKeepsThem) {
  const QString text = u"buy !tomorrow ~30m !someday\n*high"_qs;
  Pilled p(text);
  EXPECT_EQ(p.storage(), u"buy \uFFFC \uFFFC !someday\u2029\uFFFC"_qs);
  EXPECT_EQ(MarkdownHighlighter::rawSource(p.doc), text);
  // Unlike rawSource, this changes the document too, which the next line relies on.
  EXPECT_EQ(MarkdownHighlighter::revertSubstitutions(p.doc), text);
  EXPECT_FALSE(p.storage().contains(QChar::ObjectReplacementCharacter));
}

TEST(FacetPillSubstitutionTest, TheTokenTheSelectionTouchesStaysText) {
  const QString text = u"a !today ~1h"_qs;
  // "!today" covers 2 to 8 and "~1h" 9 to 12. A caret touches a token at either edge, but a
  // selection has to reach into it: {0, 2} ends where the token begins and leaves it a pill.
  const struct {
    Utf16Range selection;
    const char* storage;
  } cases[] = {
      {{8, 0}, "a !today \uFFFC"},   // caret at the token's end
      {{2, 0}, "a !today \uFFFC"},   // caret at its start
      {{9, 0}, "a \uFFFC ~1h"},      // caret at the start of the next one
      {{0, 4}, "a !today \uFFFC"},   // a selection into it
      {{0, 2}, "a \uFFFC \uFFFC"},   // a selection ending where it begins
  };
  for (const auto& c : cases) {
    Pilled p(text, c.selection);
    EXPECT_EQ(p.storage(), QString::fromUtf8(c.storage)) << c.storage;
    EXPECT_EQ(MarkdownHighlighter::rawSource(p.doc), text);
  }
}

TEST(FacetPillSubstitutionTest, CaretsMapBetweenDocumentAndRawSource) {
  // raw:     "a !today x ~1h"  (the pills stand at storage 2 and 6)
  // storage: "a \uFFFC x \uFFFC"
  Pilled p(u"a !today x ~1h"_qs);
  ASSERT_EQ(p.storage(), u"a \uFFFC x \uFFFC"_qs);
  const struct {
    qsizetype storage, raw;
  } both[] = {{0, 0}, {2, 2}, {3, 8}, {4, 9}, {6, 11}, {7, 14}};
  // A pill makes the storage shorter by its token's length less one: 5 for "!today" and 2 for
  // "~1h". So storage 4 is raw 9, and the end, 7, is raw 7 + 5 + 2 = 14.
  for (const auto& c : both) {
    EXPECT_EQ(MarkdownHighlighter::rawOffset(c.storage, p.doc), c.raw) << c.storage;
    EXPECT_EQ(MarkdownHighlighter::storageOffset(c.raw, p.doc), c.storage) << c.raw;
  }
  EXPECT_EQ(MarkdownHighlighter::storageOffset(5, p.doc), 3);   // inside a token: after its pill
  EXPECT_EQ(MarkdownHighlighter::storageOffset(99, p.doc), 7);  // past the end: the end
}

TEST(FacetPillSubstitutionTest, AReplacementCharacterThatIsNoPillNeverReachesTheSource) {
  QTextDocument doc;
  doc.setPlainText(u"a\uFFFCb"_qs);
  // The character has no pill format and so no token to give back, which is why it is dropped.
  EXPECT_EQ(MarkdownHighlighter::rawSource(doc), u"ab"_qs);
  EXPECT_EQ(MarkdownHighlighter::revertSubstitutions(doc), u"ab"_qs);
  EXPECT_EQ(doc.toRawText(), u"ab"_qs);
}

TEST(FacetPillSubstitutionTest, PillEditsOfAFreshTextRecordNothingAndEmitNoChange) {
  QTextDocument doc;
  doc.setPlainText(u"x ~1h"_qs);
  doc.setModified(false);
  int changes = 0;
  // Connected after setPlainText, so the signal from filling the document is not counted.
  QObject::connect(&doc, &QTextDocument::contentsChange, [&](int, int, int) { ++changes; });
  MarkdownHighlighter::substituteFacetPills({{2, 3}}, {-1, 0}, doc, Fairglow::Scheme::light, wednesdayNoon);
  ASSERT_EQ(doc.toRawText(), u"x \uFFFC"_qs);
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(doc.isUndoAvailable());
  EXPECT_FALSE(doc.isModified());
}

}  // namespace
}  // namespace ostrel::shell
