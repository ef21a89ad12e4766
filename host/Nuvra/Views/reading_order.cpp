#include "Nuvra/Views/reading_order.h"

#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace nuvra {
namespace {

// A scroll area is no stop of its own: the keyboard scrolls it by going through what it holds.
bool isTabStop(const QWidget* w) {
  return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && !w->focusProxy() &&
         !qobject_cast<const QScrollArea*>(w);
}

void collectStops(QWidget* parent, QList<QWidget*>& out) {
  QList<QWidget*> children;
  for (QObject* child : parent->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w && !w->isWindow() && !w->isHidden()) children.append(w);
  }
  std::stable_sort(children.begin(), children.end(), [](const QWidget* a, const QWidget* b) {
    const QPoint pa = a->pos();
    const QPoint pb = b->pos();
    return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
  });
  for (QWidget* w : children) {
    if (isTabStop(w)) out.append(w);
    collectStops(w, out);
  }
}

}  // namespace

QList<QWidget*> readingOrder(QWidget* root) {
  QList<QWidget*> out;
  collectStops(root, out);
  return out;
}

bool focusInReadingOrder(QWidget* root, bool next) {
  const QList<QWidget*> stops = readingOrder(root);
  if (stops.isEmpty()) return false;
  // Within a stop's own inner widgets (a proxy's, say), the stop is where the focus stands.
  qsizetype at = -1;
  for (QWidget* w = root->focusWidget(); w && w != root && at < 0; w = w->parentWidget()) at = stops.indexOf(w);
  const qsizetype size = stops.size();
  const qsizetype to = at < 0 ? (next ? 0 : size - 1) : (at + (next ? 1 : size - 1)) % size;
  QWidget* target = stops[to];
  target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  for (QWidget* w = target->parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget() && area->widget()->isAncestorOf(target)) {
      area->ensureWidgetVisible(target, 0, 24);
    }
  }
  return true;
}

}  // namespace nuvra
