// A global hot key's chord as the desktops name it: the X keysym of its key and the trigger text of
// the desktop portal ("CTRL+ALT+space"). Only keys that have one on every layout are offered.
#pragma once

#include <QKeySequence>
#include <QString>

#include <optional>

namespace ostrel::platform {

struct HotKeyChord {
  Qt::KeyboardModifiers modifiers;  // Shift, Control, Alt and Meta (the Super key) only
  Qt::Key key;
};

// The first chord of `key`, without the keypad flag; none when `key` is empty.
std::optional<HotKeyChord> firstChord(const QKeySequence& key);

// The X keysym of `key`; none for a key it has no keysym for here.
std::optional<quint32> keysymOf(Qt::Key key);

// The portal's trigger text: "CTRL", "ALT", "SHIFT", "LOGO" and the keysym's name, joined by "+";
// empty when the key has no keysym here.
QString portalTrigger(const HotKeyChord& chord);

}  // namespace ostrel::platform
