// The arrow keys of a stream: the focus goes from an entry row or a search hit to the one shown
// above or below it in the same scrolling page, which scrolls to it.
#pragma once

class QWidget;

namespace nuvra {

// Focuses the entry row or hit `step` places from `row` in reading order; false when there is
// none there, and the focus stays.
bool focusRowBeside(QWidget* row, int step);

}  // namespace nuvra
