/*
 * Renders each toolbar symbol as strokes or text on a transparent 48-pixel square and wraps it in
 * an icon. The icon function sets pen, brush and antialiasing once, and drawGlyph and its helpers
 * draw with what the painter holds, so colour and stroke width are decided in one place. The
 * shapes' coordinates are written for that square, so a different side means new coordinates.
 */
#include "OstrelShell/Editor/toolbar_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace ostrel::shell::ToolbarIcons {

namespace {

constexpr int side = 48;  // drawn large, scaled down by the icon

// Leaves its font set on the painter, which does no harm while each painter draws a single glyph.
void letter(QPainter& p, const QString& text, bool bold, bool italic, bool struck) {
  QFont font = p.font();
  font.setPixelSize(34);
  font.setBold(bold);
  font.setItalic(italic);
  font.setStrikeOut(struck);
  p.setFont(font);
  p.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, text);
}

// Three short lines with a mark before each.
void listLines(QPainter& p, const std::function<void(QPainter&, QPointF)>& mark) {
  // The rows lie at y 12, 24 and 36, each mark centred on x 10 and its line running from 20 to 40.
  for (int i = 0; i < 3; ++i) {
    const double y = 12 + i * 12;
    mark(p, {10, y});
    p.drawLine(QPointF(20, y), QPointF(40, y));
  }
}

void drawGlyph(QPainter& p, Glyph glyph) {
  switch (glyph) {
    case Glyph::bold: return letter(p, u"B"_qs, true, false, false);
    case Glyph::italic: return letter(p, u"I"_qs, false, true, false);
    case Glyph::strikethrough: return letter(p, u"S"_qs, false, false, true);
    case Glyph::textSize: return letter(p, u"Aa"_qs, false, false, false);
    case Glyph::code:
      p.drawPolyline(QPolygonF({{16, 14}, {6, 24}, {16, 34}}));
      p.drawPolyline(QPolygonF({{32, 14}, {42, 24}, {32, 34}}));
      p.drawLine(QPointF(27, 11), QPointF(21, 37));
      return;
    case Glyph::link:
      p.drawRoundedRect(QRectF(5, 17, 22, 14), 7, 7);
      p.drawRoundedRect(QRectF(21, 17, 22, 14), 7, 7);
      return;
    case Glyph::photo:
      p.drawRoundedRect(QRectF(6, 10, 36, 28), 4, 4);
      p.drawPolyline(QPolygonF({{10, 34}, {20, 22}, {28, 30}, {32, 26}, {40, 34}}));
      p.drawEllipse(QPointF(32, 17), 3, 3);
      return;
    case Glyph::bullets:
      return listLines(p, [](QPainter& q, QPointF at) { q.drawEllipse(at, 2, 2); });
    case Glyph::numbers:
      return listLines(p, [](QPainter& q, QPointF at) { q.drawLine(at + QPointF(0, -4), at + QPointF(0, 4)); });
    case Glyph::checklist:
      return listLines(p, [](QPainter& q, QPointF at) { q.drawRect(QRectF(at - QPointF(4, 4), QSizeF(8, 8))); });
    case Glyph::quote:
      p.drawLine(QPointF(10, 10), QPointF(10, 38));
      for (int i = 0; i < 3; ++i) p.drawLine(QPointF(18, 14 + i * 10), QPointF(40, 14 + i * 10));
      return;
    case Glyph::braces: return letter(p, u"{ }"_qs, false, false, false);
  }
}

}  // namespace

QIcon icon(Glyph glyph, const QColor& color) {
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // The pen colours letters and outlines alike; with no brush, closed shapes such as the link's
  // rings stay hollow.
  painter.setPen(QPen(color, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  drawGlyph(painter, glyph);
  // Ends painting before the pixmap is copied into the icon, so that no painter is still active on
  // it.
  painter.end();
  return QIcon(pixmap);
}

}  // namespace ostrel::shell::ToolbarIcons
