// Where the windows the app opens go: each lies wholly on the available area of the screen that
// shows the window it comes from, and is shrunk when that area is smaller than the window. Both
// calls come before the window first shows, when the frame the desktop will add is not known yet:
// that of the window it comes from stands in for it, or room for a usual one.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace nuvra {

// A frame of `size` at `at`, shrunk to `available` where it is larger and moved whole onto it.
QRect fittedFrame(QPoint at, QSize size, const QRect& available);

// A journal window: a step down and to the right of `from`, shrunk to the room left there, or at
// the area's top-left corner when not even its least size is left; without `from`, centred on the
// primary screen.
void placeCascaded(QWidget& window, const QWidget* from);

// A dialog centred over `over` and kept above it by the desktop; nothing without `over`.
void placeOver(QWidget& window, QWidget* over);

}  // namespace nuvra
