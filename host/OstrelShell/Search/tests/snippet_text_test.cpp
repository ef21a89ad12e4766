/*
 * Checks how an excerpt with <mark> markers turns into runs, then into rich text, and finally into
 * a label of at most two lines. The same snippets are followed through each stage: runs() splits
 * at the markers, attributed() must escape everything else the user wrote, and fitted() cuts to a
 * width and adds an ellipsis. The rich text is judged by loading it into a QTextDocument and
 * reading back its fragments, so the tests see what Qt would draw and not just the string. Label
 * tests then check that the cut and the height follow the current excerpt and width.
 */
#include "OstrelShell/Search/snippet_text.h"

#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "OstrelShell/Fairglow/fairglow.h"

using namespace ostrel::shell;

namespace {

SnippetRun plain(const char* text) { return {QString::fromUtf8(text), false}; }
SnippetRun marked(const char* text) { return {QString::fromUtf8(text), true}; }

// The text and the marked flag of every fragment of the rich text as Qt lays it out.
QList<SnippetRun> rendered(const QString& snippet) {
  QTextDocument doc;
  doc.setHtml(SnippetText::attributed(snippet, 13));
  QList<SnippetRun> out;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      // The marked flag does not survive in the HTML as such, so it is read back from the font
      // weight, which marked runs alone are expected to set to DemiBold.
      const bool isMarked = fragment.charFormat().fontWeight() == QFont::DemiBold;
      out.append({fragment.text(), isMarked});
    }
  }
  return out;
}

}  // namespace

TEST(SnippetText, MarkersBecomeRuns) {
  struct Case {
    const char* snippet;
    QList<SnippetRun> runs;
  } cases[] = {
      {"", {}},
      {"no markers here", {plain("no markers here")}},
      {"a <mark>b</mark> c <mark>d</mark>", {plain("a "), marked("b"), plain(" c "), marked("d")}},
      {"…before <mark>tea</mark>", {plain("…before "), marked("tea")}},
      // unclosed: the marker is dropped and the rest is plain
      {"x <mark>y z", {plain("x "), plain("y z")}},
      {"<mark>a</mark> and <mark>b", {marked("a"), plain(" and "), plain("b")}},
      // stray closing marker stays literal
      {"x </mark> y", {plain("x </mark> y")}},
      // nested: the inner opening is literal inside the run, the first closing ends it
      {"<mark>a <mark>b</mark> c</mark>", {marked("a <mark>b"), plain(" c</mark>")}},
      {"a<mark></mark>b", {plain("a"), marked(""), plain("b")}},
      {"<MARK>x</MARK> <Mark>y</mark>", {plain("<MARK>x</MARK> <Mark>y</mark>")}},
  };
  // Compares text and flag of each run. Markers match by exact case, and an empty pair still gives
  // an empty marked run, so "a<mark></mark>b" makes three runs.
  for (const Case& c : cases) EXPECT_EQ(SnippetText::runs(QString::fromUtf8(c.snippet)), c.runs) << c.snippet;
}

TEST(SnippetText, UserMarkupShowsLiterally) {
  struct Case {
    const char* snippet;
    QList<SnippetRun> shown;
  } cases[] = {
      {"<b>bold</b> & <img src=\"x.png\">",
       {plain("<b>bold</b> & <img src=\"x.png\">")}},
      {"say <mark><b>hi</b></mark> <a href='u'>link</a>",
       {plain("say "), marked("<b>hi</b>"), plain(" <a href='u'>link</a>")}},
      {"<mark>&amp;</mark> &lt;", {marked("&amp;"), plain(" &lt;")}},
      {"<mark><img src=x></mark>", {marked("<img src=x>")}},
  };
  for (const Case& c : cases) {
    const QString html = SnippetText::attributed(QString::fromUtf8(c.snippet), 13);
    // Two checks are needed: this one shows that no user tag reaches the HTML as a tag, the one
    // below that escaping loses nothing. A typed "&amp;" has to come back as those five
    // characters, not as "&".
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")) || html.contains(QStringLiteral("<img")) ||
                 html.contains(QStringLiteral("<a ")))
        << html.toStdString();
    EXPECT_EQ(rendered(QString::fromUtf8(c.snippet)), c.shown) << c.snippet;
  }
}

TEST(SnippetText, MarkedRunsTakeTheAccent) {
  QTextDocument doc;
  doc.setHtml(SnippetText::attributed(QStringLiteral("plain <mark>hit</mark>"), 13));
  const QColor accent = Fairglow::color(Fairglow::ColorName::accent);
  // Guards against a loop that passes because no fragment reads "hit" at all.
  bool sawHit = false;
  for (auto it = doc.begin().begin(); !it.atEnd(); ++it) {
    const QTextFragment f = it.fragment();
    const bool hasAccent = f.charFormat().foreground().color() == accent;
    // Compares two booleans, so it fails both when "hit" lacks the accent and when other text has
    // it.
    EXPECT_EQ(hasAccent, f.text() == QStringLiteral("hit")) << f.text().toStdString();
    sawHit = sawHit || f.text() == QStringLiteral("hit");
  }
  EXPECT_TRUE(sawHit);
}

TEST(SnippetText, LabelShowsAtMostTwoLinesInTheMutedColour) {
  SnippetText label(QStringLiteral("<mark>one</mark> <i>two</i>"), 13);
  EXPECT_EQ(label.textFormat(), Qt::RichText);
  EXPECT_EQ(label.palette().color(QPalette::WindowText), Fairglow::color(Fairglow::ColorName::fgMuted));
  EXPECT_LE(label.maximumHeight(), 2 * QFontMetrics(label.font()).lineSpacing());
  label.setSnippet(QStringLiteral("<script>x</script>"));
  EXPECT_EQ(label.snippet(), QStringLiteral("<script>x</script>"));
  EXPECT_TRUE(label.text().contains(QStringLiteral("&lt;script&gt;")));
}

namespace {

// Drops the marked flags, so the cutting tests can compare plain text wherever the run boundaries
// fall.
QString joined(const QList<SnippetRun>& runs) {
  QString text;
  for (const SnippetRun& run : runs) text += run.text;
  return text;
}

}  // namespace

TEST(SnippetText, LineBreaksStayAndALongExcerptEndsInAnEllipsis) {
  // Taken from a label built with the same size, so fitted() measures with the font the label
  // would draw in.
  const QFont font = SnippetText(QString(), 13).font();
  const QString words = QStringLiteral("tea and a long walk by the river ").repeated(20);
  const struct {
    const char* what;
    QString snippet;
    int width;
    QString shown;  // null: cut, a beginning of the snippet followed by "…"
  } cases[] = {
      {"fits", u"one\ntwo"_qs, 400, u"one\ntwo"_qs},
      {"windows breaks", u"one\r\ntwo"_qs, 400, u"one\r\ntwo"_qs},
      {"third line", u"a\nb\nc"_qs, 400, u"a\nb…"_qs},
      {"blank lines", u"a\n\n\nb"_qs, 400, u"a…"_qs},
      {"long line", words, 200, QString()},
      {"long marked", u"<mark>"_qs + words + u"</mark>"_qs, 200, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A Windows break counts as one break: "one\r\ntwo" is two lines and stays whole. In
    // "a\n\n\nb" the second line is blank, so the breaks go as well and the ellipsis follows "a"
    // directly.
    const QList<SnippetRun> shown = SnippetText::fitted(c.snippet, 13, font, c.width);
    if (!c.shown.isNull()) {
      EXPECT_EQ(joined(shown).toStdString(), c.shown.toStdString());
      continue;
    }
    const QString text = joined(shown);
    ASSERT_TRUE(text.endsWith(u"…"_qs)) << text.toStdString();
    // chopped(1) takes off the ellipsis, a single QChar. What is left is compared with `words` and
    // not with the snippet, because in the marked case the snippet also holds the markers.
    EXPECT_TRUE(words.startsWith(text.chopped(1)));
    EXPECT_GT(text.size(), 20);
    EXPECT_EQ(shown.first().marked, c.snippet.startsWith(u"<mark>"_qs));
    // The cut fills the two lines it may take.
    QTextDocument doc;
    // The font, a margin of zero and the width of 200 used by both cut cases make this document
    // wrap like the label; QTextDocument's default margin would narrow the lines and could add
    // one.
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setTextWidth(200);
    doc.setPlainText(text);
    (void)doc.size();  // lays the text out
    int lines = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) lines += block.layout()->lineCount();
    EXPECT_EQ(lines, 2);
  }
}

TEST(SnippetText, ALineBreakIsALineOfTheRichTextAndTheLabelDrawsTheCut) {
  const QList<SnippetRun> shown = rendered(u"first <mark>hit</mark>\nsecond & <b>third</b>"_qs);
  ASSERT_EQ(shown.size(), 3);
  // The break arrives as a line separator inside the same block, not as a new paragraph, so it
  // opens the third fragment and the count stays at three.
  EXPECT_EQ(shown[2].text, QString(QChar::LineSeparator) + u"second & <b>third</b>"_qs);

  SnippetText label(QStringLiteral("tea and a long walk by the river ").repeated(20), 13);
  label.resize(200, label.maximumHeight());
  ASSERT_FALSE(label.shownRuns().isEmpty());
  EXPECT_EQ(label.shownRuns().last().text, u"…"_qs);
  // At this width the whole text fits on one line, so the ellipsis must go: the runs are fitted
  // anew on a resize, not just when the snippet is set.
  label.resize(20000, label.maximumHeight());
  EXPECT_NE(label.shownRuns().last().text, u"…"_qs);
}

// The height a layout is given: one line for a short excerpt, two for a long one, and never a
// height remembered for an excerpt no longer shown.
TEST(SnippetText, HeightFollowsTheExcerptAndTheWidth) {
  SnippetText label(QString(), 13);
  const int line = QFontMetrics(label.font()).height();
  const QString longText = QStringLiteral("tea and a long walk by the river ").repeated(20);
  const struct {
    const char* what;
    QString snippet;
    int width;
    int lines;
  } cases[] = {
      {"short", u"a <mark>walk</mark>"_qs, 400, 1},
      {"long", longText, 200, 2},
      {"long, wide", longText, 20000, 1},
      {"two short lines", u"one\ntwo"_qs, 400, 2},
      {"short again", u"tea"_qs, 200, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One label serves all cases, so a height kept from the previous excerpt or width would show
    // up here; "long, wide" changes the width alone.
    label.setSnippet(c.snippet);
    const int height = label.heightForWidth(c.width);
    EXPECT_LE(height, label.maximumHeight());
    // The bounds form bands that do not overlap. With a line of 16 pixels, one line allows 15 to
    // 30 and two lines allow 31 to 46, which leaves a pixel for rounding.
    EXPECT_GE(height, c.lines * line - 1);
    EXPECT_LT(height, (c.lines + 1) * line - 1);
    EXPECT_EQ(label.heightForWidth(c.width), height);
  }
}
