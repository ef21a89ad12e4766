/*
 * Splits an excerpt into plain and marked runs and shows them in two forms: as HTML set on the
 * label, and as a text layout used for measuring and painting. render() refreshes the HTML and
 * drops both caches; heights are then worked out per width on demand, and the cut with its
 * ellipsis is searched for when shownRuns() is next asked at a new width. Measuring, fitting and
 * painting share layOutSnippet(), so they break lines alike.
 */
#include "OstrelShell/Search/snippet_text.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QTextFormat>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "OstrelShell/Fairglow/fairglow.h"

namespace ostrel::shell {
namespace {

using Fairglow::ColorName;

const QString kOpen = QStringLiteral("<mark>");
const QString kClose = QStringLiteral("</mark>");

void appendPlain(QList<SnippetRun>& runs, QString text) {
  if (!text.isEmpty()) runs.append({std::move(text), false});
}

// Rounds to whole pixels, 12.5 to 13, and never below 1, since QFont refuses a pixel size of zero
// or less.
int pixelSize(double size) { return std::max(1, static_cast<int>(std::lround(size))); }

QFont systemFont(double size) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(pixelSize(size));
  return font;
}

}  // namespace

// For "a <mark>b</mark> c" the first pass appends plain "a " and marked "b" and moves `at` behind
// the closing marker; the second finds no opening marker and appends plain " c".
QList<SnippetRun> SnippetText::runs(const QString& snippet) {
  QList<SnippetRun> out;
  qsizetype at = 0;
  while (true) {
    const qsizetype open = snippet.indexOf(kOpen, at, Qt::CaseSensitive);
    if (open < 0) {
      appendPlain(out, snippet.mid(at));
      return out;
    }
    appendPlain(out, snippet.mid(at, open - at));
    const qsizetype inner = open + kOpen.size();
    const qsizetype close = snippet.indexOf(kClose, inner, Qt::CaseSensitive);
    if (close < 0) {
      appendPlain(out, snippet.mid(inner));
      return out;
    }
    // Unlike plain runs, a marked run is kept even when empty, as for "<mark></mark>".
    out.append({snippet.mid(inner, close - inner), true});
    at = close + kClose.size();
  }
}

namespace {

// Escaping comes first, or the "<br/>" added here would be escaped too. "\r\n" is reduced before
// the lone "\r", so that it gives one break and not two.
QString snippetEscaped(const QString& text) {
  QString escaped = text.toHtmlEscaped();
  escaped.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  escaped.replace(u'\r', u'\n');
  escaped.replace(QStringLiteral("\n"), QStringLiteral("<br/>"));
  return escaped;
}

QString snippetHtml(const QList<SnippetRun>& runs, double size) {
  const QString accent = Fairglow::color(ColorName::accent).name(QColor::HexRgb);
  const QString markStyle = QStringLiteral("color:%1; font-weight:600; font-size:%2px;")
                                .arg(accent)
                                .arg(pixelSize(size));
  // Excerpt text is joined on, not put in through arg(), so a "%1" in it stays as written.
  QString out;
  for (const SnippetRun& run : runs) {
    const QString text = snippetEscaped(run.text);
    if (run.marked) {
      out += QStringLiteral("<span style=\"") + markStyle + QStringLiteral("\">") + text + QStringLiteral("</span>");
    } else {
      out += text;
    }
  }
  return out;
}

// The runs as one paragraph for QTextLayout: line breaks become line separators, which end a line
// as the rich text's breaks do, and the marked runs take the emphasis.
struct SnippetLayoutText {
  QString text;
  QList<QTextLayout::FormatRange> formats;
};

SnippetLayoutText layoutText(const QList<SnippetRun>& runs, double size) {
  QTextCharFormat mark;
  mark.setForeground(Fairglow::color(ColorName::accent));
  mark.setFontWeight(QFont::DemiBold);
  mark.setProperty(QTextFormat::FontPixelSize, pixelSize(size));
  SnippetLayoutText out;
  for (const SnippetRun& run : runs) {
    QString text = run.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', QChar::LineSeparator);
    text.replace(u'\n', QChar::LineSeparator);
    if (run.marked && !text.isEmpty()) {
      // The range starts at the length gathered so far, so it must be added before the text is:
      // after "a ", a marked "b" gets start 2 and length 1. The length is taken after the line
      // breaks were replaced, which can shorten the text.
      out.formats.append({static_cast<int>(out.text.size()), static_cast<int>(text.size()), mark});
    }
    out.text += text;
  }
  return out;
}

// Lays out at most `maxLines` lines of `text` in `width`, one under the other; returns their count.
int layOutSnippet(QTextLayout& layout, const SnippetLayoutText& text, const QFont& font, int width, int maxLines) {
  layout.setText(text.text);
  layout.setFont(font);
  layout.setFormats(text.formats);
  QTextOption option(Qt::AlignLeading);
  // Lines break between words where they can; a word wider than the line is broken inside, so that
  // it does not run past the edge.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal y = 0;
  int lines = 0;
  for (; lines < maxLines; ++lines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // The width is set first because it decides what the line holds, and so the height by which
    // the next one moves down.
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  return lines;
}

// The lines the runs take in `width`, counted up to one past `maxLines`.
int snippetLines(const QList<SnippetRun>& runs, double size, const QFont& font, int width, int maxLines) {
  QTextLayout layout;
  // One extra line is enough to tell that the text is too long: with a limit of 2, a result of 3
  // means overflow, and the rest need not be laid out.
  return layOutSnippet(layout, layoutText(runs, size), font, width, maxLines + 1);
}

// The first `count` characters of the runs, then "…".
QList<SnippetRun> cutSnippet(const QList<SnippetRun>& runs, qsizetype count) {
  QList<SnippetRun> out;
  for (const SnippetRun& run : runs) {
    if (count <= 0) break;
    QString piece = run.text.left(count);
    if (!piece.isEmpty() && piece.back().isHighSurrogate()) piece.chop(1);  // never half a character
    out.append({piece, run.marked});
    // Takes off the whole run, not just the piece kept, so the count drops to zero or below at the
    // run that was cut and the loop ends.
    count -= run.text.size();
  }
  // White space is dropped back across runs: one that becomes empty is removed and the run before
  // it is trimmed in turn.
  while (!out.isEmpty()) {
    QString& last = out.last().text;
    while (!last.isEmpty() && last.back().isSpace()) last.chop(1);
    if (!last.isEmpty()) break;
    out.removeLast();
  }
  out.append({QStringLiteral("…"), false});
  return out;
}

}  // namespace

QList<SnippetRun> SnippetText::fitted(const QString& snippet, double size, const QFont& font, int width,
                                      int maxLines) {
  const QList<SnippetRun> all = runs(snippet);
  // With no width yet there is nothing to fit against, so the runs come back uncut.
  if (width <= 0 || snippetLines(all, size, font, width, maxLines) <= maxLines) return all;
  qsizetype total = 0;
  for (const SnippetRun& run : all) total += run.text.size();
  // The longest beginning that still fits with its ellipsis.
  qsizetype low = 0;
  qsizetype high = total;
  while (low < high) {
    // Rounds up so that each step makes progress: with low 4 and high 5 this tries 5, while
    // rounding down would try 4 and, if that fits, repeat it for ever.
    const qsizetype mid = (low + high + 1) / 2;
    if (snippetLines(cutSnippet(all, mid), size, font, width, maxLines) <= maxLines) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  // If no beginning fits, low is still 0 and the result is only the ellipsis.
  return cutSnippet(all, low);
}

QString SnippetText::attributed(const QString& snippet, double size) { return snippetHtml(runs(snippet), size); }

SnippetText::SnippetText(const QString& snippet, double size, QWidget* parent)
    : QLabel(parent), snippet_(snippet), size_(size) {
  setTextFormat(Qt::RichText);
  setTextInteractionFlags(Qt::NoTextInteraction);
  setWordWrap(true);
  setAlignment(Qt::AlignLeading | Qt::AlignTop);
  // The font comes before the maximum height, which is measured with it.
  setFont(systemFont(size_));
  // At most two lines; the rest is cut off.
  setMaximumHeight(2 * QFontMetrics(font()).lineSpacing());
  render();
}

void SnippetText::setSnippet(const QString& snippet) {
  snippet_ = snippet;
  render();
}

void SnippetText::changeEvent(QEvent* event) {
  // The accent colour is written into the HTML as a fixed value, so a new palette needs the text
  // built again.
  if (event->type() == QEvent::PaletteChange) render();
  if (event->type() == QEvent::FontChange) {
    // Both the cut and the heights were measured with the old font.
    shownWidth_ = -1;
    heights_.clear();
  }
  QLabel::changeEvent(event);
}

void SnippetText::render() {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Fairglow::color(ColorName::fgMuted));
  setPalette(p);  // a palette equal to the current one changes nothing, so this does not recurse
  heights_.clear();
  setText(attributed(snippet_, size_));  // the whole excerpt, as screen readers read it
  shownWidth_ = -1;
}

// Lays out the uncut runs, stopping at two lines; this spares the search for the cut, since a text
// that needs cutting fills both lines anyway.
int SnippetText::heightForWidth(int width) const {
  if (const auto it = heights_.constFind(width); it != heights_.cend()) return *it;
  // Keeps the cache small while a window is resized through many widths: the tenth width finds
  // nine entries and clears them first.
  if (heights_.size() > 8) heights_.clear();
  const QMargins margins = contentsMargins();
  QTextLayout layout;
  layOutSnippet(layout, layoutText(runs(snippet_), size_), font(), std::max(0, width - margins.left() - margins.right()),
                2);
  // Rounded up so that no part of a pixel row is lost, then held to the two-line maximum set in
  // the constructor.
  const int height = std::min(maximumHeight(), static_cast<int>(std::ceil(layout.boundingRect().height())) +
                                                   margins.top() + margins.bottom());
  heights_.insert(width, height);
  return height;
}

QSize SnippetText::sizeHint() const {
  // The excerpt on one line, up to eighty characters wide; then as high as it lies at that width.
  const QFontMetrics metrics(font());
  QString text;
  for (const SnippetRun& run : runs(snippet_)) text += run.text;
  const QMargins margins = contentsMargins();
  const int width = std::min(metrics.horizontalAdvance(text), 80 * metrics.averageCharWidth()) + margins.left() +
                    margins.right();
  return {width, heightForWidth(width)};
}

// No minimum width, so a layout may narrow the label freely. The height is that at the greatest
// width, where hardly anything wraps and mainly the excerpt's own line breaks add a line.
QSize SnippetText::minimumSizeHint() const { return {0, heightForWidth(QWIDGETSIZE_MAX)}; }

// Fits again only when the width differs from the last one. The reference is to the cache, so its
// contents change with the next fitting.
const QList<SnippetRun>& SnippetText::shownRuns() const {
  const int width = contentsRect().width();
  if (width != shownWidth_) {
    shown_ = fitted(snippet_, size_, font(), width);
    shownWidth_ = width;
  }
  return shown_;
}

void SnippetText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect box = contentsRect();
  QTextLayout layout;
  layOutSnippet(layout, layoutText(shownRuns(), size_), font(), box.width(), 2);
  painter.setClipRect(box);
  // The pen colours the plain runs; marked runs carry their own foreground in their format and
  // keep it.
  painter.setPen(palette().color(foregroundRole()));
  layout.draw(&painter, box.topLeft());
}

}  // namespace ostrel::shell

#include "moc_snippet_text.cpp"
