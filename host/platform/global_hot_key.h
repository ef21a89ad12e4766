// A key chord that reaches the app from any program: an X key grab on X11, the desktop portal's
// global shortcuts on Wayland, nothing elsewhere. One chord at a time; setting another releases the
// one before. Main thread only.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <memory>

namespace ostrel::platform {

enum class HotKeyState {
  off,          // no chord set
  pending,      // the desktop has not answered yet
  active,       // pressing the chord emits `activated`
  inUse,        // another program holds the chord
  unsupported,  // this desktop offers no global shortcuts to applications
  refused,      // this chord cannot be set here (no such key on the keyboard, a modifier it lacks)
  notBound,     // the desktop declined or cancelled the binding
};

struct HotKeyStatus {
  HotKeyState state = HotKeyState::off;
  // What the desktop says triggers the shortcut, when it bound it (it may differ from the chord asked).
  QString desktopTrigger;
  friend bool operator==(const HotKeyStatus&, const HotKeyStatus&) = default;
};

class GlobalHotKey : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Releases the chord held, then takes the first chord of `key` (empty: none). Answers the state
  // at once; a desktop that answers later changes it through `statusChanged`.
  virtual HotKeyState setKey(const QKeySequence& key) = 0;
  HotKeyStatus status() const { return status_; }

 signals:
  // Once per press of the chord; a held key does not repeat it.
  void activated();
  void statusChanged();

 protected:
  void setStatus(HotKeyStatus status);

 private:
  HotKeyStatus status_;
};

enum class HotKeyBackend { x11, portal, none };

// The way to a global shortcut for a Qt platform plug-in. An X session under a Wayland compositor
// (`waylandDisplay` set) sees only keys typed into X windows, so it takes the portal.
HotKeyBackend hotKeyBackend(const QString& platformName, const QString& waylandDisplay);

// The global hot key of this session's desktop (the session bus for the portal).
std::unique_ptr<GlobalHotKey> makeGlobalHotKey();

}  // namespace ostrel::platform
