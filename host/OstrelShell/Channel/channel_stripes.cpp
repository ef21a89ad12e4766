/*
 * Computes the diagonal lines for an area and paints them over the soft ground, for the
 * ChannelStripes widget as well as for callers with a painter of their own.
 */
#include "OstrelShell/Channel/channel_stripes.h"

#include <QPainter>

#include "OstrelShell/Channel/channel_palette.h"

namespace ostrel::shell {

QList<QLineF> stripeLines(const QSizeF& size) {
  const double w = size.width();
  const double h = size.height();
  QList<QLineF> lines;
  if (!(w > 0) || !(h > 0)) return lines;
  // For a 9 by 9 square the starts are -9, -1, 7 and 15; the next, 23, is not below 17.
  for (double x = -h; x < w + 8; x += 8) lines.append(QLineF(x, h, x + h, 0));
  return lines;
}

void paintStripes(QPainter& painter, const QRectF& rect, Fairglow::Scheme scheme) {
  using ChannelPalette::Name;
  painter.save();
  // Intersecting keeps a clip the caller has set, such as the chip's rounded square.
  painter.setClipRect(rect, Qt::IntersectClip);
  painter.fillRect(rect, ChannelPalette::color(Name::soft, scheme));
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(ChannelPalette::color(Name::ink, scheme), 2));
  // stripeLines counts from (0, 0), so the origin moves to the area's corner.
  painter.translate(rect.topLeft());
  for (const QLineF& line : stripeLines(rect.size())) painter.drawLine(line);
  painter.restore();
}

ChannelStripes::ChannelStripes(QWidget* parent) : QWidget(parent) {}

void ChannelStripes::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintStripes(painter, rect(), ChannelPalette::schemeOf(palette()));
}

}  // namespace ostrel::shell

#include "moc_channel_stripes.cpp"
