/*
 * Makes fonts and rounded paths, and strokes borders along those same paths.
 */
#include "OstrelShell/Chrome/chrome_paint.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ostrel::shell::chrome {

QFont systemFont(double size, QFont::Weight weight) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  // Qt rejects pixel sizes of zero or less, so the rounded size is kept at 1 or more: 12.6 gives
  // 13 and 0.2 gives 1.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
  font.setWeight(weight);
  return font;
}

QPainterPath roundedRect(const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QColor& color,
                  double width) {
  // A pen straddles its path, so the path moves in by half the width: width 2 at radius 8 strokes
  // an inset of 1 at radius 7, and the outer edge meets `rect` again.
  const double half = width / 2;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, width));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(roundedRect(rect.adjusted(half, half, -half, -half), std::max(0.0, radius - half)));
  painter.restore();
}

}  // namespace ostrel::shell::chrome
