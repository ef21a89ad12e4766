// The quick-entry hot key as the user sets it: the setting that holds it, which chords may be a
// global shortcut at all, and what the settings say of its state.
#pragma once

#include <QKeySequence>
#include <QString>

#include "platform/global_hot_key.h"
#include "platform/preferences.h"

namespace nuvra {

// The chord as QKeySequence portable text; an empty text turns the hot key off.
inline constexpr char kQuickEntryHotKeyKey[] = "nuvra.quickEntry.hotKey";
// Not Ctrl+Space: on Linux that switches input methods and completes code in editors, and a
// global grab would take it from every program.
inline const QKeySequence kDefaultQuickEntryHotKey{QStringLiteral("Ctrl+Alt+Space")};
// What a desktop shortcut can run where the app cannot set one.
inline const QString kToggleQuickEntryCommand = QStringLiteral("nuvra --toggle-quick-entry");

// The first chord stored; the default when nothing is stored, empty when turned off, Qt::Key_unknown
// for a text that names no key.
QKeySequence storedQuickEntryHotKey(const ostrel::platform::Preferences& preferences);

// A chord as the user reads it ("Ctrl+Alt+Space", "Super+Space").
QString hotKeyText(const QKeySequence& key);

struct HotKeyVerdict {
  enum class Kind { accepted, warned, refused };
  Kind kind = Kind::accepted;
  QString message;  // the warning or the refusal; empty when accepted
};

// Whether `key` may be the global hot key. A chord without Ctrl, Alt or Super, or a modifier
// alone, is refused: grabbed, it would be taken from typing in every program. Chords that commonly
// switch input methods are allowed with a warning.
HotKeyVerdict judgeHotKey(const QKeySequence& key);

// The one status line of the settings for the hot key's `status` with chord `key`.
QString hotKeyStatusText(const ostrel::platform::HotKeyStatus& status, const QKeySequence& key);

// Whether the status line ends in the toggle command, which the settings offer to copy.
bool statusNamesToggleCommand(ostrel::platform::HotKeyState state);

}  // namespace nuvra
