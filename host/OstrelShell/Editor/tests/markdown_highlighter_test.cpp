/*
 * Runs a MarkdownHighlighter on a bare QTextDocument, without an editor, and checks the character
 * formats and line heights it sets and when its delayed restyle fires. The Highlighted fixture
 * loads the text and counts restyles; a test then either calls highlightNow for an immediate
 * result or schedule followed by advancing the fake clock. Formats are read back by document
 * position, which counts UTF-16 units, so an emoji takes up two.
 */
#include "OstrelShell/Editor/markdown_highlighter.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include "OstrelShell/Editor/tests/editor_test_support.h"
#include "OstrelShell/Fairglow/fairglow_type.h"
#include <optional>

using namespace std::chrono_literals;

namespace ostrel::shell {
namespace {

using Fairglow::ColorName;
using Fairglow::Scheme;

struct Highlighted {
  // Members are initialised in this order and destroyed in reverse: the highlighter needs doc and
  // timer ready, and the timer it owns needs now to outlive it.
  std::chrono::milliseconds now{0};
  QTextDocument doc;
  FakeTimer* timer = new FakeTimer(&now);
  MarkdownHighlighter highlighter{&doc, std::unique_ptr<SettleTimer>(timer)};
  int restyles = 0;

  explicit Highlighted(const QString& text) {
    doc.setPlainText(text);
    // Connected after the text is loaded, so the count starts at 0 whatever loading does.
    QObject::connect(&highlighter, &MarkdownHighlighter::restyled, [this] { ++restyles; });
  }
};

struct StyleCase {
  const char* name;
  QString text;
  // It must be long enough to be found at the right place: in "a **word** b" the probe " b" skips
  // the first space, which is followed by an asterisk.
  QString probe;  // the first occurrence is checked, at its first unit
  ColorName color;
  int pixelSize;
  bool bold = false;
  bool italic = false;
  MarkdownEditorMode mode = MarkdownEditorMode::visual;
};

TEST(MarkdownHighlighterTest, FormatsLandOnTheirUtf16Ranges) {
  using M = MarkdownEditorMode;
  // The rows with emoji, an astral letter or combining marks catch offsets counted in code points:
  // in "😀🎉\n# Head" the word starts at 4 + 1 + 2 = 7, not at 5. A heading's marker keeps 28 pixels
  // at level 3 as well, while its text shrinks to 20.
  const StyleCase cases[] = {
      {"plain", u"just text"_qs, u"text"_qs, ColorName::fg, 17},
      {"h1 text", u"# Title"_qs, u"Title"_qs, ColorName::fg, 28, true},
      {"h1 marker", u"# Title"_qs, u"#"_qs, ColorName::fgFaint, 28, true},
      {"h3 text", u"### Three"_qs, u"Three"_qs, ColorName::fg, 20, true},
      {"h5 text", u"##### Five"_qs, u"Five"_qs, ColorName::fg, 18, true},
      {"h3 marker keeps 28", u"### Three"_qs, u"#"_qs, ColorName::fgFaint, 28, true},
      {"bold delimiter", u"a **word** b"_qs, u"**"_qs, ColorName::fgFaint, 17},
      {"bold content", u"a **word** b"_qs, u"word"_qs, ColorName::fg, 17, true},
      {"after bold", u"a **word** b"_qs, u" b"_qs, ColorName::fg, 17},
      {"italic", u"an *it* x"_qs, u"it"_qs, ColorName::fg, 17, false, true},
      {"heading after emoji", u"😀🎉\n# Head"_qs, u"Head"_qs, ColorName::fg, 28, true},
      {"bold after astral", u"𝒜 **b**"_qs, u"b*"_qs, ColorName::fg, 17, true},
      {"delimiter after combining", u"e\u0301\u0301 **b**"_qs, u"**"_qs, ColorName::fgFaint, 17},
      {"hashtag after emoji", u"😀 #tag x"_qs, u"#tag"_qs, ColorName::hashtagFg, 17},
      {"hashtag end", u"😀 #tag x"_qs, u" x"_qs, ColorName::fg, 17},
      {"js keyword", u"```js\nconst a = 1;\n```"_qs, u"const"_qs, ColorName::accent, 17},
      {"untagged code", u"```\nconst a = 1;\n```"_qs, u"const"_qs, ColorName::fgMuted, 17},
      {"source mode heading", u"# Title"_qs, u"Title"_qs, ColorName::fg, 17, false, false, M::source},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Highlighted h(c.text);
    h.highlighter.setMode(c.mode);
    h.highlighter.highlightNow();
    // An index in the string is also a position in the document, since each "\n" becomes one block
    // separator.
    const int pos = int(c.text.indexOf(c.probe));
    ASSERT_GE(pos, 0);
    const QTextCharFormat format = formatAt(h.doc, pos);
    EXPECT_EQ(format.foreground().color(), Fairglow::color(c.color, Scheme::light));
    EXPECT_EQ(format.font().pixelSize(), c.pixelSize);
    // Any weight from DemiBold up counts as bold, so the test does not depend on the exact weight
    // of the face.
    EXPECT_EQ(format.font().weight() >= QFont::DemiBold, c.bold);
    EXPECT_EQ(format.fontItalic(), c.italic);
  }
}

TEST(MarkdownHighlighterTest, LinesAreSetAtOneAndAHalfTimesTheirSize) {
  Highlighted h(u"# Title\nbody\n### Three"_qs);
  h.highlighter.highlightNow();
  // The factor is 1.55, applied to the size of the line's text: 43.4 for the first heading, 26.35
  // for body and 31 for the third level.
  const double want[] = {28 * 1.55, 17 * 1.55, 20 * 1.55};
  int i = 0;
  for (QTextBlock block = h.doc.begin(); block.isValid(); block = block.next(), ++i) {
    EXPECT_EQ(block.blockFormat().lineHeightType(), QTextBlockFormat::FixedHeight);
    EXPECT_DOUBLE_EQ(block.blockFormat().lineHeight(), want[i]) << i;
  }
}

TEST(MarkdownHighlighterTest, LineHeightsFollowTheTextAcrossRestyles) {
  Highlighted h(u"# Title\nbody\nmore\nend"_qs);
  h.highlighter.highlightNow();
  QTextCursor cursor(&h.doc);
  cursor.setPosition(0);
  // The two units removed are the marker "# ", which leaves "Title" as body text.
  cursor.setPosition(2, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();  // the heading turns into body text
  // Looked up after the removal, which has moved the later blocks two units to the left.
  cursor.setPosition(h.doc.findBlockByNumber(2).position());
  cursor.insertText(u"### "_qs);  // and a body line into a heading
  h.highlighter.highlightNow();
  // The first line drops from 28 to 17 and the third rises from 17 to 20, while the two unedited
  // lines must keep their height.
  const double want[] = {17 * 1.55, 17 * 1.55, 20 * 1.55, 17 * 1.55};
  int i = 0;
  for (QTextBlock block = h.doc.begin(); block.isValid(); block = block.next(), ++i)
    EXPECT_DOUBLE_EQ(block.blockFormat().lineHeight(), want[i]) << i;
}

TEST(MarkdownHighlighterTest, SourceModeUsesTheCodeFaceEverywhere) {
  Highlighted h(u"# Title\n**b** and `c`"_qs);
  h.highlighter.setMode(MarkdownEditorMode::source);
  h.highlighter.highlightNow();
  const QString family = FairglowType::mono(17).family();
  for (int pos = 0; pos < h.doc.characterCount() - 1; ++pos) {
    // A separator stands between blocks and belongs to no line's text, so it has no face to check.
    // The loop bound leaves out the closing one in the same way.
    if (h.doc.characterAt(pos) == QChar::ParagraphSeparator) continue;
    EXPECT_EQ(formatAt(h.doc, pos).font().family(), family) << pos;
  }
}

TEST(MarkdownHighlighterTest, DarkSchemeTakesDarkColours) {
  Highlighted h(u"a #tag"_qs);
  h.highlighter.setScheme(Scheme::dark);
  h.highlighter.highlightNow();
  EXPECT_EQ(formatAt(h.doc, 0).foreground().color(), Fairglow::color(ColorName::fg, Scheme::dark));
  EXPECT_EQ(formatAt(h.doc, 2).foreground().color(), Fairglow::color(ColorName::hashtagFg, Scheme::dark));
}

TEST(MarkdownHighlighterTest, BurstOfSchedulesRestylesOnce150msAfterTheLast) {
  Highlighted h(u"text"_qs);
  h.highlighter.schedule();
  h.timer->advance(100ms);
  h.highlighter.schedule();
  // At 200 ms only 100 have passed since the second schedule, which restarted the delay, so the
  // restyle comes at 250 ms and not at 150.
  h.timer->advance(100ms);
  EXPECT_EQ(h.restyles, 0);
  h.timer->advance(49ms);
  EXPECT_EQ(h.restyles, 0);
  h.timer->advance(1ms);
  EXPECT_EQ(h.restyles, 1);
  h.timer->advance(1000ms);
  EXPECT_EQ(h.restyles, 1);
}

TEST(MarkdownHighlighterTest, TheSettleRestylesOnlyAfterAnEdit) {
  Highlighted h(u"text"_qs);
  h.highlighter.highlightNow();
  h.highlighter.schedule();
  h.timer->advance(200ms);
  // The count of 1 comes from highlightNow. The timer did fire, but with no edit since then it had
  // nothing to restyle.
  EXPECT_EQ(h.restyles, 1);  // nothing changed since
  QTextCursor(&h.doc).insertText(u"# "_qs);
  h.highlighter.schedule();
  h.timer->advance(200ms);
  EXPECT_EQ(h.restyles, 2);
}

TEST(MarkdownHighlighterTest, HighlightNowAndCancelDropThePendingRestyle) {
  Highlighted h(u"text"_qs);
  h.highlighter.schedule();
  h.highlighter.highlightNow();
  EXPECT_EQ(h.restyles, 1);
  h.highlighter.schedule();
  h.highlighter.cancel();
  // Well past the delay, so a restyle left pending by either call would raise the count to 2.
  h.timer->advance(1000ms);
  EXPECT_EQ(h.restyles, 1);
}

TEST(MarkdownHighlighterTest, RestyleIsNeitherAnEditNorAnUndoStep) {
  Highlighted h(u"a **b**\n# c"_qs);
  int changes = 0;
  QObject::connect(&h.doc, &QTextDocument::contentsChange, [&](int, int, int) { ++changes; });
  // Starts from a known state, so a restyle that marked the document as modified would show.
  h.doc.setModified(false);
  const int undoSteps = h.doc.availableUndoSteps();
  // Line heights are part of the block format, and setting that through an ordinary cursor edit
  // emits contentsChange and adds an undo step. The restyle has to change them without either, or
  // styling would look like typing to listeners and to undo.
  h.highlighter.highlightNow();
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(h.doc.availableUndoSteps(), undoSteps);
  EXPECT_FALSE(h.doc.isModified());
}

TEST(MarkdownHighlighterTest, RawSourceJoinsBlocksWithNewlinesAndKeepsOtherCharacters) {
  QTextDocument doc;
  doc.setPlainText(u"a\u00A0b\n\n😀"_qs);
  // Qt's toPlainText turns the no-break space into a plain one, and toRawText gives U+2029 for
  // block breaks. The source needs the first kept and the second turned into "\n", including the
  // break of the empty line.
  EXPECT_EQ(MarkdownHighlighter::rawSource(doc), u"a\u00A0b\n\n😀"_qs);
}

TEST(MarkdownEditorModeTest, RawValuesRoundTripAndOthersGiveNone) {
  for (auto mode : {MarkdownEditorMode::visual, MarkdownEditorMode::source})
    EXPECT_EQ(markdownEditorMode(rawValue(mode)), mode);
  // Matching is case-sensitive, and an unknown or empty value gives nullopt instead of a default
  // mode, so the caller has to choose one.
  EXPECT_EQ(markdownEditorMode(u"Visual"), std::nullopt);
  EXPECT_EQ(markdownEditorMode(u""), std::nullopt);
}

}  // namespace
}  // namespace ostrel::shell
