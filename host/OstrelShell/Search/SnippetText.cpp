#include "OstrelShell/Search/SnippetText.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>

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

int pixelSize(double size) { return std::max(1, static_cast<int>(std::lround(size))); }

QFont systemFont(double size) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(pixelSize(size));
  return font;
}

}  // namespace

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

QString SnippetText::attributed(const QString& snippet, double size) {
  const QString accent = Fairglow::color(ColorName::accent).name(QColor::HexRgb);
  const QString markStyle = QStringLiteral("color:%1; font-weight:600; font-size:%2px;")
                                .arg(accent)
                                .arg(pixelSize(size));
  QString html;
  for (const SnippetRun& run : runs(snippet)) {
    const QString text = run.text.toHtmlEscaped();
    if (run.marked) {
      html += QStringLiteral("<span style=\"") + markStyle + QStringLiteral("\">") + text + QStringLiteral("</span>");
    } else {
      html += text;
    }
  }
  return html;
}

SnippetText::SnippetText(const QString& snippet, double size, QWidget* parent)
    : QLabel(parent), snippet_(snippet), size_(size) {
  setTextFormat(Qt::RichText);
  setTextInteractionFlags(Qt::NoTextInteraction);
  setWordWrap(true);
  setAlignment(Qt::AlignLeading | Qt::AlignTop);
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
  QLabel::changeEvent(event);
}

void SnippetText::render() {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Fairglow::color(ColorName::fgMuted));
  setPalette(p);  // a palette equal to the current one changes nothing, so this does not recurse
  setText(attributed(snippet_, size_));
}

}  // namespace ostrel::shell
