// The keyboard focus ring every focusable view draws: two points of accent lying inside the
// view's highlight, at the standard corner radius.
#pragma once

#include <QRectF>

class QPainter;

namespace ostrel::shell {

void paintFocusRing(QPainter& painter, const QRectF& rect);

}  // namespace ostrel::shell
