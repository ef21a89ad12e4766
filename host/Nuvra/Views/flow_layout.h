// A layout that places its items left to right and wraps them onto further rows, each row at the
// left edge with its items aligned to the row's top; the same spacing between items and rows.
#pragma once

#include <QLayout>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace nuvra {

namespace FlowGeometry {

// The size the items need in `width` (none: unbounded, one row). An item moves to a new row only
// when the row holds something and the item, with the spacing before it, would end beyond the
// width; an item wider than the width gets a row of its own.
QSize sizeThatFits(const QList<QSize>& items, std::optional<int> width, int spacing);

// The top-left corner of each item placed in `rect`, by the same rule.
QList<QPoint> positions(const QList<QSize>& items, const QRect& rect, int spacing);

}  // namespace FlowGeometry

class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(int spacing, QWidget* parent = nullptr);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return int(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;

  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  QList<QSize> itemSizes() const;

  QList<QLayoutItem*> items_;
  int gap_;
};

}  // namespace nuvra
