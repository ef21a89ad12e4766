/*
 * Draws a glyph on a rounded, bordered pill that takes its size from the measured text.
 */
#include "OstrelShell/Chrome/keycap.h"

#include "OstrelShell/Chrome/chrome_paint.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

#include <QPainter>

namespace ostrel::shell {
namespace {

constexpr int kCapPadX = 6;
constexpr int kCapPadY = 1;

}  // namespace

Keycap::Keycap(const QString& glyph, QWidget* parent, Fairglow::ColorName glyphColor)
    : QWidget(parent), glyph_(glyph), glyphColor_(glyphColor) {
  setFont(FairglowType::mono(12));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(glyph);
}

// Measured with the font set in the constructor, the same one the painter uses. A glyph 10 wide in
// a font 15 high gives 22 by 17.
QSize Keycap::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(glyph_) + 2 * kCapPadX, metrics.height() + 2 * kCapPadY};
}

void Keycap::paintEvent(QPaintEvent*) {
  using Fairglow::ColorName;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The clip rounds the corners of the plain rectangle filled next; the border comes last so that
  // the fill doesn't cover it.
  painter.setClipPath(chrome::roundedRect(rect(), Fairglow::radiusSm));
  painter.fillRect(rect(), Fairglow::color(ColorName::bgSunken));
  painter.setPen(Fairglow::color(glyphColor_));
  painter.drawText(rect(), Qt::AlignCenter, glyph_);
  chrome::strokeInside(painter, rect(), Fairglow::radiusSm, Fairglow::color(ColorName::border), 1);
}

}  // namespace ostrel::shell

#include "moc_keycap.cpp"
