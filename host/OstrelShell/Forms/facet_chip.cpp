/*
 * Draws a fixed-size chip from a sigil and a value, which differ in opacity and so are painted as
 * two strings. Measuring and painting share the same font, padding and split of the text, so a
 * change to one must be made in the other.
 */
#include "OstrelShell/Forms/facet_chip.h"

#include <QPainter>

#include "OstrelShell/Chrome/chrome_paint.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace ostrel::shell {
namespace {

constexpr int kPadX = 8;
constexpr int kPadY = 1;

}  // namespace

FacetChip::FacetChip(const QString& sigil, const QString& value, QWidget* parent)
    : QWidget(parent), sigil_(sigil), value_(value) {
  setFont(FairglowType::mono(Fairglow::fsMeta));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(sigil + u' ' + value);
}

QSize FacetChip::sizeHint() const {
  const QFontMetrics metrics(font());
  // The two parts are drawn apart, so they are measured apart.
  const int width = metrics.horizontalAdvance(sigil_) + metrics.horizontalAdvance(u' ' + value_);
  // The padding counts on both sides: 40 px of text gives a width of 56, and a line of 14 px a
  // height of 16.
  return {width + 2 * kPadX, metrics.height() + 2 * kPadY};
}

void FacetChip::paintEvent(QPaintEvent*) {
  using Fairglow::ColorName;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setClipPath(chrome::roundedRect(rect(), Fairglow::radiusSm));
  painter.fillRect(rect(), Fairglow::color(ColorName::accentTint));
  const QColor accent = Fairglow::color(ColorName::accent);
  QColor faded = accent;
  // Scales the token's own alpha, so an accent that is already translucent stays proportionally
  // fainter.
  faded.setAlphaF(accent.alphaF() * 0.65);
  const QRect text = rect().adjusted(kPadX, kPadY, -kPadX, -kPadY);
  painter.setPen(faded);
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, sigil_);
  painter.setPen(accent);
  // The left edge moves by the sigil's advance, so the value starts where the sigil ends, just as
  // sizeHint adds the two.
  painter.drawText(text.adjusted(fontMetrics().horizontalAdvance(sigil_), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   u' ' + value_);
  // Drawn last so that the fill does not cover the border.
  chrome::strokeInside(painter, rect(), Fairglow::radiusSm, Fairglow::color(ColorName::accentSoft), 1);
}

}  // namespace ostrel::shell

#include "moc_facet_chip.cpp"
