/*
 * Turns a search excerpt with match markers into a label that paints at most the lines that fit,
 * ending in an ellipsis. The marker text is parsed into runs, the runs become escaped HTML, and a
 * QTextDocument lays that out both for measuring and for painting. The label itself holds the
 * whole excerpt, while painting uses a shortened list of runs cached by width, so whatever changes
 * the text or the font must also reset the cached width.
 */
#include "OstrelShell/Search/SnippetText.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "OstrelShell/Fairglow/fairglow.h"

namespace ostrel::shell {
namespace {

using Fairglow::ColorName;

const QString kOpen = QStringLiteral("<mark>");
const QString kClose = QStringLiteral("</mark>");

// Only plain runs are filtered here; an empty marked run is still added by runs().
void appendPlain(QList<SnippetRun>& runs, QString text) {
  if (!text.isEmpty()) runs.append({std::move(text), false});
}

// QFont needs a pixel size above zero, so 0.3, which rounds to 0, becomes 1.
int pixelSize(double size) { return std::max(1, static_cast<int>(std::lround(size))); }

QFont systemFont(double size) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(pixelSize(size));
  return font;
}

}  // namespace

// For "a<mark>b</mark>c" this gives plain "a", marked "b" and plain "c"; `at` then stands past the
// last marker and the next search finds none.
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
    out.append({snippet.mid(inner, close - inner), true});
    at = close + kClose.size();
  }
}

namespace {

// Escaping comes first, or the <br/> tags added below would be escaped too. "\r\n" is folded
// before a lone "\r", or one line end would become two breaks.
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

void layOutSnippet(QTextDocument& document, const QString& text, const QFont& font, int width) {
  document.setDefaultFont(font);
  document.setDocumentMargin(0);
  document.setTextWidth(width);
  document.setHtml(text);
}

// A wrapped paragraph is one block with several lines, so the lines of each block are added up.
int snippetLines(const QList<SnippetRun>& runs, double size, const QFont& font, int width) {
  QTextDocument document;
  layOutSnippet(document, snippetHtml(runs, size), font, width);
  (void)document.size();  // lays the text out
  int lines = 0;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    lines += block.layout() ? block.layout()->lineCount() : 0;
  }
  return lines;
}

// The first `count` characters of the runs, then "…".
QList<SnippetRun> cutSnippet(const QList<SnippetRun>& runs, qsizetype count) {
  QList<SnippetRun> out;
  for (const SnippetRun& run : runs) {
    if (count <= 0) break;
    QString piece = run.text.left(count);
    if (!piece.isEmpty() && piece.back().isHighSurrogate()) piece.chop(1);  // never half a character
    out.append({piece, run.marked});
    // The whole run's length is taken off even when it was cut, which ends the loop. With runs of
    // 5 and 4 characters and a count of 7, the second gives 2 characters and leaves -2.
    count -= run.text.size();
  }
  // Trims white space across run borders, dropping runs it empties, so that the ellipsis follows a
  // visible character.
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
  // Without a positive width there is nothing to wrap against, so the runs go back uncut.
  if (width <= 0 || snippetLines(all, size, font, width) <= maxLines) return all;
  qsizetype total = 0;
  for (const SnippetRun& run : all) total += run.text.size();
  // The longest beginning that still fits with its ellipsis.
  qsizetype low = 0;
  qsizetype high = total;
  while (low < high) {
    // Rounded up so that low = mid always moves forward: with low 3 and high 4, rounding down
    // would try 3 forever.
    const qsizetype mid = (low + high + 1) / 2;
    if (snippetLines(cutSnippet(all, mid), size, font, width) <= maxLines) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  // If not even one character fits, low is 0 and the result is the ellipsis alone.
  return cutSnippet(all, low);
}

QString SnippetText::attributed(const QString& snippet, double size) { return snippetHtml(runs(snippet), size); }

SnippetText::SnippetText(const QString& snippet, double size, QWidget* parent)
    : QLabel(parent), snippet_(snippet), size_(size) {
  setTextFormat(Qt::RichText);
  setTextInteractionFlags(Qt::NoTextInteraction);
  setWordWrap(true);
  setAlignment(Qt::AlignLeading | Qt::AlignTop);
  // Set before the height limit, which is measured from this font.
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
  if (event->type() == QEvent::PaletteChange) render();
  // The cache is keyed by width alone, so a new font at the same width would otherwise keep the
  // old cut.
  if (event->type() == QEvent::FontChange) shownWidth_ = -1;
  QLabel::changeEvent(event);
}

void SnippetText::render() {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Fairglow::color(ColorName::fgMuted));
  setPalette(p);  // a palette equal to the current one changes nothing, so this does not recurse
  setText(attributed(snippet_, size_));  // the whole excerpt, as screen readers read it
  shownWidth_ = -1;
}

// Fits the text on demand, because each fit lays it out several times; repaints at an unchanged
// width reuse the result.
const QList<SnippetRun>& SnippetText::shownRuns() const {
  const int width = contentsRect().width();
  if (width != shownWidth_) {
    shown_ = fitted(snippet_, size_, font(), width);
    shownWidth_ = width;
  }
  return shown_;
}

// Replaces QLabel's own drawing, which would show the full text cut off without an ellipsis.
void SnippetText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QTextDocument document;
  layOutSnippet(document, snippetHtml(shownRuns(), size_), font(), contentsRect().width());
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette = palette();
  // The document draws unstyled text in the Text role, while the label keeps its colour under its
  // foreground role.
  context.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
  context.clip = QRectF(0, 0, contentsRect().width(), contentsRect().height());
  painter.translate(contentsRect().topLeft());
  painter.setClipRect(context.clip);
  document.documentLayout()->draw(&painter, context);
}

}  // namespace ostrel::shell
