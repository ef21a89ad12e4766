/*
 * Fixes the ring's look in one strokeInside call, which also restores the caller's painter state.
 */
#include "OstrelShell/Chrome/focus_ring.h"

#include "OstrelShell/Chrome/chrome_paint.h"
#include "OstrelShell/Fairglow/fairglow.h"

namespace ostrel::shell {

void paintFocusRing(QPainter& painter, const QRectF& rect) {
  chrome::strokeInside(painter, rect, Fairglow::radius, Fairglow::color(Fairglow::ColorName::accent), 2);
}

}  // namespace ostrel::shell
