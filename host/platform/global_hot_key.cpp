/*
 * Picks how global shortcuts reach the app and keeps the status that the implementations share.
 * makeGlobalHotKey passes the running platform plug-in's name and WAYLAND_DISPLAY to hotKeyBackend
 * and builds the matching implementation. The QGuiApplication must exist by then, because both its
 * platform name and its native interface are read.
 */
#include "platform/global_hot_key.h"

#include <QDBusConnection>
#include <QGuiApplication>

#include "platform/portal_hot_key.h"
#include "platform/x11_hot_key.h"

namespace ostrel::platform {

namespace {

// A desktop without global shortcuts: the desktop's own keyboard settings can run the toggle command.
class UnsupportedHotKey final : public GlobalHotKey {
 public:
  HotKeyState setKey(const QKeySequence& key) override {
    // Clearing the chord is off even here; only a real chord is unsupported.
    const HotKeyState state = key.isEmpty() ? HotKeyState::off : HotKeyState::unsupported;
    setStatus({state, {}});
    return state;
  }
};

}  // namespace

void GlobalHotKey::setStatus(HotKeyStatus status) {
  if (status == status_) return;
  status_ = std::move(status);
  emit statusChanged();
}

HotKeyBackend hotKeyBackend(const QString& platformName, const QString& waylandDisplay) {
  // A prefix test, so variants such as "wayland-egl" match too.
  if (platformName.startsWith(QLatin1String("wayland"))) return HotKeyBackend::portal;
  if (platformName == QLatin1String("xcb")) return waylandDisplay.isEmpty() ? HotKeyBackend::x11 : HotKeyBackend::portal;
  return HotKeyBackend::none;
}

std::unique_ptr<GlobalHotKey> makeGlobalHotKey() {
  switch (hotKeyBackend(QGuiApplication::platformName(), qEnvironmentVariable("WAYLAND_DISPLAY"))) {
    case HotKeyBackend::x11:
      // Without an X connection this falls through to UnsupportedHotKey below.
      if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>(); x11 && x11->connection()) {
        return std::make_unique<X11HotKey>(x11->connection());
      }
      break;
    case HotKeyBackend::portal:
      return std::make_unique<PortalHotKey>(QDBusConnection::sessionBus());
    case HotKeyBackend::none:
      break;
  }
  return std::make_unique<UnsupportedHotKey>();
}

}  // namespace ostrel::platform

#include "moc_global_hot_key.cpp"
