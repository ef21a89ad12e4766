/*
 * Keeps a most-recent-first list of windows, fed by show events and focus changes. Both go through
 * bringToFront, which drops dead entries and any earlier place of the window, so none is listed
 * twice.
 */
#include "platform/windoworder/window_activation_order.h"

#include <QEvent>
#include <QGuiApplication>

namespace ostrel::platform {

WindowActivationOrder::WindowActivationOrder(QObject* parent) : QObject(parent) {
  // Show events of every window pass through an application-wide filter.
  qGuiApp->installEventFilter(this);
  // The signal carries null when no window has focus; the order then stays as it is.
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &WindowActivationOrder::bringToFront);
}

QList<QWindow*> WindowActivationOrder::windows() const {
  QList<QWindow*> live;
  for (const QPointer<QWindow>& window : order_) {
    if (window) live.append(window.data());
  }
  return live;
}

void WindowActivationOrder::bringToFront(QWindow* window) {
  order_.removeIf([&](const QPointer<QWindow>& w) { return !w || w == window; });
  if (window && window->isTopLevel()) order_.prepend(window);
}

bool WindowActivationOrder::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && watched->isWindowType()) bringToFront(static_cast<QWindow*>(watched));
  return false;
}

bool isPanelWindow(Qt::WindowFlags flags) {
  // The types share bits (Tool contains all of Popup's), so the masked value is compared whole.
  const Qt::WindowType type = Qt::WindowType(int(flags & Qt::WindowType_Mask));
  return type == Qt::Tool || type == Qt::Popup;
}

}  // namespace ostrel::platform

#include "moc_window_activation_order.cpp"
