#include "platform/destroyed_window_closer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>

namespace ostrel::platform {

DestroyedWindowCloser::DestroyedWindowCloser(QObject* parent) : QObject(parent) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

DestroyedWindowCloser::~DestroyedWindowCloser() { QCoreApplication::instance()->removeNativeEventFilter(this); }

bool DestroyedWindowCloser::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & ~0x80) != XCB_DESTROY_NOTIFY) return false;
  // Qt destroys its own windows only once it has let go of them: a window that still has this
  // id is one that another program destroyed.
  const xcb_window_t gone = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (!window->handle() || window->winId() != gone) continue;
    // Closed once Qt is done with this event, as the close button of a window manager would.
    QMetaObject::invokeMethod(
        this, [window = QPointer<QWindow>(window)] { if (window) window->close(); }, Qt::QueuedConnection);
  }
  return false;
}

}  // namespace ostrel::platform

#include "moc_destroyed_window_closer.cpp"
