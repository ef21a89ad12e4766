/*
 * Finds the nearest scroll area around a row, gathers the entry rows and search hits shown on its
 * page, sorts them from top to bottom and focuses the one a signed step away.
 */
#include "Nuvra/Views/row_focus.h"

#include <QScrollArea>

#include <algorithm>

#include "Nuvra/Views/entry_row.h"
#include "Nuvra/Views/search_results.h"

namespace nuvra {

bool focusRowBeside(QWidget* row, int step) {
  QScrollArea* area = nullptr;
  for (QWidget* w = row->parentWidget(); w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea*>(w);
  QWidget* page = area ? area->widget() : row->window();
  if (!page) return false;
  QList<QWidget*> rows;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if ((qobject_cast<EntryRow*>(w) || qobject_cast<SearchHitRow*>(w)) && w->isVisibleTo(page)) rows.append(w);
  }
  std::sort(rows.begin(), rows.end(),
            [page](QWidget* a, QWidget* b) { return a->mapTo(page, QPoint()).y() < b->mapTo(page, QPoint()).y(); });
  // Nothing wraps: among three rows, a step of 1 from the last gives 3 and is refused.
  const qsizetype at = rows.indexOf(row) + step;
  if (rows.indexOf(row) < 0 || at < 0 || at >= rows.size()) return false;
  QWidget* next = rows[at];
  next->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
  if (area) area->ensureWidgetVisible(next, 0, 24);
  return true;
}

}  // namespace nuvra
