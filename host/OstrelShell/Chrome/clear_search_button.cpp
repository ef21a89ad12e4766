/*
 * Paints a disc and then a cross over it, leaving press and click handling to QAbstractButton.
 */
#include "OstrelShell/Chrome/clear_search_button.h"

#include <QPainter>

namespace ostrel::shell {

ClearSearchButton::ClearSearchButton(int size, Fairglow::ColorName background, QWidget* parent)
    : QAbstractButton(parent), background_(background) {
  setFixedSize(size, size);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  // The button has no text, so this name is what assistive tools read.
  setAccessibleName(QStringLiteral("Clear search"));
}

void ClearSearchButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Fairglow::color(Fairglow::ColorName::fgFaint));
  painter.drawEllipse(QRectF(rect()));
  painter.setPen(QPen(Fairglow::color(background_), 1.4, Qt::SolidLine, Qt::RoundCap));
  // The cross stays 4.5 pixels from each edge: a 16 pixel button draws it from 4.5 to 11.5.
  const double near = 4.5, far = width() - 4.5;
  painter.drawLine(QPointF(near, near), QPointF(far, far));
  painter.drawLine(QPointF(far, near), QPointF(near, far));
}

}  // namespace ostrel::shell
