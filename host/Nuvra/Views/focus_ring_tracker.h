// The focus ring of a window's plain controls (chips, the clock button, the save button, a body
// with links, the toolbar's buttons): a transparent layer laid over whichever of them
// has the keyboard focus, made anew at each move of the focus and gone with its control. The rows,
// the day list and the banner draw their own ring; text fields show their caret and border.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace nuvra {

class FocusRingTracker : public QObject {
 public:
  // Follows the focus among the widgets of `window`; a child of it.
  explicit FocusRingTracker(QWidget& window);

  // The layer now drawn, over the focused control; null when there is none.
  QWidget* ring() const { return ring_.data(); }

  // Whether `widget` gets the tracker's ring rather than drawing its own or none.
  static bool wantsRing(const QWidget& widget);

 private:
  void follow(QWidget* focused);

  QWidget& window_;
  QPointer<QWidget> ring_;
};

}  // namespace nuvra
