// The order Tab and Shift+Tab follow in a journal window: where things stand on screen, top to
// bottom and then left to right among the children of each widget, a parent before its children.
// Qt's own focus chain follows the order widgets were made in, and a stream makes its rows in
// whatever order its days arrive.
#pragma once

#include <QList>

class QWidget;

namespace nuvra {

// The shown, enabled widgets under `root` that Tab stops at, in reading order.
QList<QWidget*> readingOrder(QWidget* root);

// Moves the focus of `root` to the stop after (or before) the focused widget, wrapping round, and
// scrolls it into view; false when nothing under `root` takes the focus.
bool focusInReadingOrder(QWidget* root, bool next);

}  // namespace nuvra
