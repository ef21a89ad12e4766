/*
 * Lays items out in rows from their size hints. The wrap rule sits in two functions without state,
 * one giving the size and one the corners; both must break rows at the same item, or the height
 * promised by heightForWidth would not be the height setGeometry fills. The layout keeps just the
 * items and the gap, and asks the items for their sizes anew each time.
 */
#include "Nuvra/Views/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace nuvra {

QSize FlowGeometry::sizeThatFits(const QList<QSize>& items, std::optional<int> width, int spacing) {
  int rowWidth = 0, rowHeight = 0, widest = 0, finishedHeight = 0;
  for (const QSize& item : items) {
    // In width 100 with spacing 10, items 40, 40 and 30 wide and 20 high: 40 + 10 + 40 = 90 stays,
    // 90 + 10 + 30 = 130 wraps, and the result is 90 by 20 + 10 + 20 = 50.
    if (rowWidth > 0 && width && rowWidth + spacing + item.width() > *width) {
      widest = std::max(widest, rowWidth);
      finishedHeight += rowHeight + spacing;
      rowWidth = item.width();
      rowHeight = item.height();
    } else {
      rowWidth += (rowWidth > 0 ? spacing : 0) + item.width();
      rowHeight = std::max(rowHeight, item.height());
    }
  }
  const int used = std::max(widest, rowWidth);
  return {width ? std::min(*width, used) : used, finishedHeight + rowHeight};
}

QList<QPoint> FlowGeometry::positions(const QList<QSize>& items, const QRect& rect, int spacing) {
  QList<QPoint> placed;
  placed.reserve(items.size());
  int x = rect.left(), y = rect.top(), rowHeight = 0;
  for (const QSize& item : items) {
    // x already includes the gap after the previous item. The edge is left + width because
    // QRect::right() is one pixel less, and an item ending exactly at the width must stay in its
    // row.
    if (x > rect.left() && x + item.width() > rect.left() + rect.width()) {
      x = rect.left();
      y += spacing + rowHeight;
      rowHeight = 0;
    }
    placed.append({x, y});
    rowHeight = std::max(rowHeight, item.height());
    x += item.width() + spacing;
  }
  return placed;
}

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, and takeAt hands them over one by one until it returns null on the
// empty list.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

// A change of the items lays them out again, also when it comes while the layout's widget is hidden
// and would otherwise keep the places it had when last shown.
void FlowLayout::addItem(QLayoutItem* item) {
  items_.append(item);
  invalidate();
}

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  QLayoutItem* item = items_.takeAt(index);
  invalidate();
  return item;
}

QList<QSize> FlowLayout::itemSizes() const {
  QList<QSize> sizes;
  sizes.reserve(items_.size());
  for (QLayoutItem* item : items_) sizes.append(item->sizeHint());
  return sizes;
}

int FlowLayout::heightForWidth(int width) const { return FlowGeometry::sizeThatFits(itemSizes(), width, gap_).height(); }

QSize FlowLayout::sizeHint() const { return FlowGeometry::sizeThatFits(itemSizes(), std::nullopt, gap_); }

// Wrapping can bring the layout down to one item a row, so it needs no more width than its widest
// item.
QSize FlowLayout::minimumSize() const {
  QSize widest;
  for (QLayoutItem* item : items_) widest = widest.expandedTo(item->minimumSize());
  return widest;
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const QList<QSize> sizes = itemSizes();
  const QList<QPoint> placed = FlowGeometry::positions(sizes, rect, gap_);
  for (qsizetype i = 0; i < items_.size(); ++i) items_[i]->setGeometry(QRect(placed[i], sizes[i]));
}

}  // namespace nuvra
