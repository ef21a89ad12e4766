/*
 * At each focus change in the application, removes the present ring layer and lays a new one over
 * the focused widget if that is inside the window and wantsRing accepts it. The layer is a child
 * of the control it covers, so Qt deletes it with the control, and the tracker's QPointer then
 * reads null.
 */
#include "Nuvra/Views/focus_ring_tracker.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>

#include "Nuvra/Views/conflict_recovery.h"
#include "Nuvra/Views/day_rail.h"
#include "Nuvra/Views/entry_row.h"
#include "Nuvra/Views/search_results.h"
#include "OstrelShell/Chrome/focus_ring.h"
#include "OstrelShell/Chrome/sidebar_row.h"

namespace nuvra {
namespace {

// Drawn over its parent, the focused control, and sized with it.
class RingLayer final : public QWidget {
 public:
  explicit RingLayer(QWidget& control) : QWidget(&control) {
    // Clicks pass through to the control beneath, and the layer must not take the focus itself, or
    // it would set off follow again.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(control.rect());
    control.installEventFilter(this);
    show();
    raise();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // No layout manages the layer, so it copies the control's size here; returning false leaves
    // the event to the control.
    if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    ostrel::shell::paintFocusRing(painter, rect());
  }
};

}  // namespace

FocusRingTracker::FocusRingTracker(QWidget& window) : QObject(&window), window_(window) {
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
}

bool FocusRingTracker::wantsRing(const QWidget& widget) {
  return !qobject_cast<const ostrel::shell::SidebarRow*>(&widget) && !qobject_cast<const DayRowList*>(&widget) &&
         !qobject_cast<const EntryRow*>(&widget) && !qobject_cast<const SearchHitRow*>(&widget) &&
         !qobject_cast<const ConflictBanner*>(&widget) && !qobject_cast<const QLineEdit*>(&widget) &&
         !qobject_cast<const QAbstractScrollArea*>(&widget);
}

void FocusRingTracker::follow(QWidget* focused) {
  // Deleting null does nothing, so a first focus or a control already gone needs no check. This
  // also clears the ring when the focus goes nowhere.
  delete ring_.data();
  if (focused && window_.isAncestorOf(focused) && wantsRing(*focused)) ring_ = new RingLayer(*focused);
}

}  // namespace nuvra
