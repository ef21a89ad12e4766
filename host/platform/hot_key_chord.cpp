/*
 * Translates Qt keys into X keysyms and into the portal's trigger text. Both keysymOf and
 * portalTrigger look the key up through keyName, so they accept exactly the same keys. Letters,
 * digits and function keys are computed there, and the rest come from a table.
 */
#include "platform/hot_key_chord.h"

#include <QStringList>

#include <array>

namespace ostrel::platform {

namespace {

struct NamedKey {
  Qt::Key key;
  quint32 keysym;
  const char* name;
};

// The names are X's own keysym names, case included, hence "Prior" and "Next" for the page keys.
// Qt::Key_Enter is the keypad's Enter, apart from Qt::Key_Return.
constexpr std::array kNamedKeys{
    NamedKey{Qt::Key_Space, 0x20, "space"},          NamedKey{Qt::Key_Apostrophe, 0x27, "apostrophe"},
    NamedKey{Qt::Key_Comma, 0x2c, "comma"},          NamedKey{Qt::Key_Minus, 0x2d, "minus"},
    NamedKey{Qt::Key_Period, 0x2e, "period"},        NamedKey{Qt::Key_Slash, 0x2f, "slash"},
    NamedKey{Qt::Key_Semicolon, 0x3b, "semicolon"},  NamedKey{Qt::Key_Equal, 0x3d, "equal"},
    NamedKey{Qt::Key_BracketLeft, 0x5b, "bracketleft"}, NamedKey{Qt::Key_Backslash, 0x5c, "backslash"},
    NamedKey{Qt::Key_BracketRight, 0x5d, "bracketright"}, NamedKey{Qt::Key_QuoteLeft, 0x60, "grave"},
    NamedKey{Qt::Key_Backspace, 0xff08, "BackSpace"}, NamedKey{Qt::Key_Tab, 0xff09, "Tab"},
    NamedKey{Qt::Key_Return, 0xff0d, "Return"},      NamedKey{Qt::Key_Pause, 0xff13, "Pause"},
    NamedKey{Qt::Key_Escape, 0xff1b, "Escape"},      NamedKey{Qt::Key_Home, 0xff50, "Home"},
    NamedKey{Qt::Key_Left, 0xff51, "Left"},          NamedKey{Qt::Key_Up, 0xff52, "Up"},
    NamedKey{Qt::Key_Right, 0xff53, "Right"},        NamedKey{Qt::Key_Down, 0xff54, "Down"},
    NamedKey{Qt::Key_PageUp, 0xff55, "Prior"},       NamedKey{Qt::Key_PageDown, 0xff56, "Next"},
    NamedKey{Qt::Key_End, 0xff57, "End"},            NamedKey{Qt::Key_Print, 0xff61, "Print"},
    NamedKey{Qt::Key_Insert, 0xff63, "Insert"},      NamedKey{Qt::Key_Enter, 0xff8d, "KP_Enter"},
    NamedKey{Qt::Key_Delete, 0xffff, "Delete"},
};

constexpr int kFunctionKeys = 24;
// Function keysyms are consecutive, so F24 is 0xffbe + 23 = 0xffd5.
constexpr quint32 kKeysymF1 = 0xffbe;

struct KeyName {
  quint32 keysym;
  QString name;
};

std::optional<KeyName> keyName(Qt::Key key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    // Qt::Key_A has the code of the capital, while the keysym wanted is that of the unshifted
    // letter: Key_C gives 'a' + 2 = 'c', 0x63.
    const char lower = static_cast<char>('a' + (key - Qt::Key_A));
    return KeyName{static_cast<quint32>(lower), QString(QLatin1Char(lower))};
  }
  // Qt's digit codes, the keysyms and the characters are the same numbers: 0x35 is "5" in each.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return KeyName{static_cast<quint32>(key), QString(QChar(key))};
  if (key >= Qt::Key_F1 && key < Qt::Key_F1 + kFunctionKeys) {
    // F12 gives n = 11, so keysym 0xffc9 and the name "F12".
    const int n = key - Qt::Key_F1;
    return KeyName{kKeysymF1 + n, QStringLiteral("F%1").arg(n + 1)};
  }
  for (const NamedKey& named : kNamedKeys) {
    if (named.key == key) return KeyName{named.keysym, QString::fromLatin1(named.name)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<HotKeyChord> firstChord(const QKeySequence& key) {
  if (key.isEmpty()) return std::nullopt;
  // Later chords of a sequence are dropped: "Ctrl+K, Ctrl+C" yields Ctrl+K.
  const QKeyCombination combination = key[0];
  const Qt::KeyboardModifiers kept = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  return HotKeyChord{combination.keyboardModifiers() & kept, combination.key()};
}

std::optional<quint32> keysymOf(Qt::Key key) {
  const std::optional<KeyName> named = keyName(key);
  if (!named) return std::nullopt;
  return named->keysym;
}

QString portalTrigger(const HotKeyChord& chord) {
  const std::optional<KeyName> named = keyName(chord.key);
  // Empty text tells the caller that the key is not offered; PortalHotKey::setKey turns it into
  // refused.
  if (!named) return {};
  QStringList parts;
  // The order is fixed here, whatever order the modifiers were given in: Shift+Ctrl+F5 becomes
  // "CTRL+SHIFT+F5".
  if (chord.modifiers & Qt::ControlModifier) parts << QStringLiteral("CTRL");
  if (chord.modifiers & Qt::AltModifier) parts << QStringLiteral("ALT");
  if (chord.modifiers & Qt::ShiftModifier) parts << QStringLiteral("SHIFT");
  if (chord.modifiers & Qt::MetaModifier) parts << QStringLiteral("LOGO");
  parts << named->name;
  return parts.join(QLatin1Char('+'));
}

}  // namespace ostrel::platform
