// Painting helpers shared by the chrome widgets (internal to this area).
#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace ostrel::shell::chrome {

// The system font at a size in device-independent pixels.
QFont systemFont(double size, QFont::Weight weight = QFont::Normal);

QPainterPath roundedRect(const QRectF& rect, double radius);

// A rounded border of `width` lying wholly inside `rect`.
void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QColor& color,
                  double width);

}  // namespace ostrel::shell::chrome
