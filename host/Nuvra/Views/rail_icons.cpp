#include "Nuvra/Views/rail_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QtMath>

#include <functional>

namespace nuvra::RailIcons {
namespace {

constexpr int kSize = 64;  // drawn large, scaled down by the icon

// Drawn once per symbol and colour: every entry row shows one, and a journal read fills many rows.
QIcon draw(const char* name, const QColor& color, const std::function<void(QPainter&)>& shape) {
  const QString key = QStringLiteral("nuvra-rail-%1-%2").arg(QLatin1StringView(name)).arg(color.rgba(), 8, 16);
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return QIcon(pixmap);
  pixmap = QPixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, 5, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  shape(painter);
  painter.end();
  QPixmapCache::insert(key, pixmap);
  return QIcon(pixmap);
}

// `count` strokes from radius r0 to r1 around the centre.
void rays(QPainter& p, int count, double r0, double r1, double startDeg) {
  const QPointF c(kSize / 2.0, kSize / 2.0);
  for (int i = 0; i < count; ++i) {
    const double a = qDegreesToRadians(startDeg + 360.0 * i / count);
    const QPointF dir(qCos(a), qSin(a));
    p.drawLine(c + dir * r0, c + dir * r1);
  }
}

}  // namespace

QIcon sun(const QColor& color) {
  return draw("sun", color, [](QPainter& p) {
    p.drawEllipse(QPointF(kSize / 2.0, kSize / 2.0), 12, 12);
    rays(p, 8, 20, 28, 0);
  });
}

QIcon grid(const QColor& color) {
  return draw("grid", color, [](QPainter& p) {
    p.setBrush(p.pen().color());
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) p.drawRoundedRect(QRectF(6 + col * 19, 6 + row * 19, 14, 14), 3, 3);
    }
  });
}

QIcon snowflake(const QColor& color) {
  return draw("snowflake", color, [](QPainter& p) {
    rays(p, 6, 0, 28, 90);
    const QPointF c(kSize / 2.0, kSize / 2.0);
    for (int i = 0; i < 6; ++i) {  // a small chevron on each arm
      const double a = qDegreesToRadians(90 + 60.0 * i);
      const QPointF tip = c + QPointF(qCos(a), qSin(a)) * 18;
      for (double side : {-0.7, 0.7}) {
        const QPointF branch(qCos(a + side), qSin(a + side));
        p.drawLine(tip, tip + branch * 9);
      }
    }
  });
}

QIcon ellipsis(const QColor& color) {
  return draw("ellipsis", color, [](QPainter& p) {
    p.drawEllipse(QPointF(kSize / 2.0, kSize / 2.0), 27, 27);
    p.setBrush(p.pen().color());
    p.setPen(Qt::NoPen);
    for (double x : {19.0, 32.0, 45.0}) p.drawEllipse(QPointF(x, kSize / 2.0), 4, 4);
  });
}

// A clock face with an arrow around it.
QIcon history(const QColor& color) {
  return draw("history", color, [](QPainter& p) {
    p.drawArc(QRectF(8, 8, 48, 48), 120 * 16, 300 * 16);  // open at the upper left, where the arrow turns
    p.drawLine(QPointF(8, 14), QPointF(14, 22));
    p.drawLine(QPointF(14, 22), QPointF(22, 16));
    p.drawLine(QPointF(32, 32), QPointF(32, 18));
    p.drawLine(QPointF(32, 32), QPointF(42, 38));
  });
}

// A filled triangle with an exclamation mark cut out of it.
QIcon warning(const QColor& color) {
  return draw("warning", color, [color](QPainter& p) {
    QPainterPath triangle;
    triangle.moveTo(32, 6);
    triangle.lineTo(60, 56);
    triangle.lineTo(4, 56);
    triangle.closeSubpath();
    p.setPen(QPen(color, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(color);
    p.drawPath(triangle);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(32, 22), QPointF(32, 38));
    p.drawPoint(QPointF(32, 47));
  });
}

QIcon chevron(const QColor& color) {
  return draw("chevron", color, [](QPainter& p) {
    p.setPen(QPen(p.pen().color(), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(24, 12), QPointF(42, 32), QPointF(24, 52)}));
  });
}

// A scalloped seal with a check mark.
QIcon seal(const QColor& color) {
  return draw("seal", color, [](QPainter& p) {
    QPolygonF edge;
    for (int i = 0; i < 24; ++i) {
      const double a = qDegreesToRadians(15.0 * i);
      const double r = i % 2 ? 24 : 28;
      edge << QPointF(32 + r * qCos(a), 32 + r * qSin(a));
    }
    p.drawPolygon(edge);
    p.drawPolyline(QPolygonF({QPointF(22, 33), QPointF(29, 40), QPointF(43, 25)}));
  });
}

// A closed book seen from the front, its spine on the left.
QIcon book(const QColor& color) {
  return draw("book", color, [](QPainter& p) {
    p.drawRoundedRect(QRectF(14, 8, 38, 48), 4, 4);
    p.drawLine(QPointF(22, 8), QPointF(22, 56));
  });
}

QIcon plus(const QColor& color) {
  return draw("plus", color, [](QPainter& p) {
    p.drawLine(QPointF(32, 12), QPointF(32, 52));
    p.drawLine(QPointF(12, 32), QPointF(52, 32));
  });
}

// Three horizontal sliders, each with its knob at another place.
QIcon sliders(const QColor& color) {
  return draw("sliders", color, [](QPainter& p) {
    const double knobs[] = {22, 42, 30};
    for (int i = 0; i < 3; ++i) {
      const double y = 16 + i * 16;
      p.drawLine(QPointF(8, y), QPointF(56, y));
      p.setBrush(p.pen().color());
      p.drawEllipse(QPointF(knobs[i], y), 4, 4);
      p.setBrush(Qt::NoBrush);
    }
  });
}

// An open tray holding papers.
QIcon tray(const QColor& color) {
  return draw("tray", color, [](QPainter& p) {
    QPainterPath path;
    path.moveTo(8, 34);
    path.lineTo(20, 34);
    path.lineTo(24, 42);
    path.lineTo(40, 42);
    path.lineTo(44, 34);
    path.lineTo(56, 34);
    p.drawPath(path);
    p.drawRoundedRect(QRectF(8, 22, 48, 32), 4, 4);
    p.drawLine(QPointF(18, 12), QPointF(46, 12));
  });
}

QIcon pencil(const QColor& color) {
  return draw("pencil", color, [](QPainter& p) {
    QPainterPath path;
    path.moveTo(44, 10);
    path.lineTo(54, 20);
    path.lineTo(22, 52);
    path.lineTo(10, 54);
    path.lineTo(12, 42);
    path.closeSubpath();
    p.drawPath(path);
    p.drawLine(QPointF(38, 16), QPointF(48, 26));
  });
}

QIcon trash(const QColor& color) {
  return draw("trash", color, [](QPainter& p) {
    p.drawLine(QPointF(10, 16), QPointF(54, 16));
    p.drawLine(QPointF(26, 16), QPointF(28, 9));
    p.drawLine(QPointF(28, 9), QPointF(36, 9));
    p.drawLine(QPointF(36, 9), QPointF(38, 16));
    QPainterPath can;
    can.moveTo(16, 16);
    can.lineTo(19, 55);
    can.lineTo(45, 55);
    can.lineTo(48, 16);
    p.drawPath(can);
    p.drawLine(QPointF(27, 25), QPointF(28, 46));
    p.drawLine(QPointF(37, 25), QPointF(36, 46));
  });
}

}  // namespace nuvra::RailIcons
