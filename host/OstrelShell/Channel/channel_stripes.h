// The next channel's diagonal stripes: lines rising to the right at 45 degrees, 8 apart, 2 wide, in
// ink on the soft ground, covering the whole area.
#pragma once

#include <QLineF>
#include <QList>
#include <QRectF>
#include <QWidget>

#include "OstrelShell/Fairglow/fairglow.h"

class QPainter;

namespace ostrel::shell {

// The stripes of a w × h area (y down): from (x, h) to (x + h, 0) for x = −h, −h + 8, … while x < w + 8.
QList<QLineF> stripeLines(const QSizeF& size);

// Fills `rect` with the ground and strokes the stripes over it, clipped to `rect`.
void paintStripes(QPainter& painter, const QRectF& rect, Fairglow::Scheme scheme);

// The stripes as a view of any size.
class ChannelStripes : public QWidget {
  Q_OBJECT

 public:
  explicit ChannelStripes(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace ostrel::shell
