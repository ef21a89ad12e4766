// The global hot key of an X session: a passive grab of the chord on the root window, for each of
// its keycodes and with CapsLock and NumLock on or off (never any modifier at all, so the keys typed
// with other modifiers stay with the programs they are typed into). Only the grabbed chord's events
// on the root window are taken from the event stream; every other event goes on to Qt, so typing
// and input methods are untouched. A keyboard mapping change grabs again; a held chord counts once.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>

#include <xcb/xcb.h>

#include "platform/global_hot_key.h"
#include "platform/hot_key_chord.h"

namespace ostrel::platform {

class X11HotKey final : public GlobalHotKey, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  // Grabs through `connection` (the application's own, whose events Qt reads), which must outlive
  // the object; the first screen's root window takes the grabs.
  explicit X11HotKey(xcb_connection_t* connection, QObject* parent = nullptr);
  ~X11HotKey() override;

  HotKeyState setKey(const QKeySequence& key) override;
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  struct Grab {
    xcb_keycode_t keycode;
    quint16 modifiers;
  };

  HotKeyState grab();
  void release();
  void grabAgainLater();

  xcb_connection_t* connection_;
  xcb_window_t root_;
  quint8 xkbFirstEvent_ = 0;  // 0 without the keyboard extension
  std::optional<HotKeyChord> chord_;
  QList<Grab> grabs_;
  quint16 chordModifiers_ = 0;
  quint16 ignoredModifiers_ = 0;  // CapsLock and NumLock
  bool held_ = false;
  std::optional<xcb_timestamp_t> releasedAt_;  // of the last release of the chord's key
  bool regrabQueued_ = false;
};

}  // namespace ostrel::platform
