/*
 * Turns the stored text of the hot key into a key sequence, judges whether a chord may be grabbed
 * from every program, and words the line that reports how the grab went. Two special values run
 * through these functions: an empty sequence means the key is turned off and passes the judgement,
 * while Qt::Key_unknown stands for a text that could not be read and is refused. Nothing is kept
 * between calls and the preferences are only read, so results depend on the arguments and the
 * installed translation alone.
 */
#include "Nuvra/App/quick_entry_hot_key.h"

#include <QCoreApplication>

#include "platform/hot_key_chord.h"

namespace nuvra {

using ostrel::platform::HotKeyState;

namespace {

// Free functions have no tr() of their own, so the translation context is named here; translations
// are found under exactly this name.
QString hotKeyTr(const char* text) { return QCoreApplication::translate("QuickEntryHotKey", text); }

// Lock keys count as modifiers too, so a chord such as Ctrl+CapsLock is refused although it holds
// Ctrl.
bool isModifierKey(Qt::Key key) {
  switch (key) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Meta: case Qt::Key_Alt: case Qt::Key_AltGr:
    case Qt::Key_Super_L: case Qt::Key_Super_R: case Qt::Key_Hyper_L: case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock: case Qt::Key_NumLock: case Qt::Key_ScrollLock:
      return true;
    default:
      return false;
  }
}

QString withHint(const QString& sentence) {
  return sentence + QLatin1Char(' ') +
         hotKeyTr("Add one in your desktop's keyboard settings that runs: %1").arg(kToggleQuickEntryCommand);
}

}  // namespace

QKeySequence storedQuickEntryHotKey(const ostrel::platform::Preferences& preferences) {
  const QVariant stored = preferences.value(QLatin1String(kQuickEntryHotKeyKey));
  // Nothing stored and an empty text stored differ: the first gives the default chord, the second
  // means off.
  if (!stored.isValid()) return kDefaultQuickEntryHotKey;
  const QString text = stored.toString();
  // Must come before the parse: an empty text also parses to an empty sequence, which the last
  // line would turn into Key_unknown.
  if (text.isEmpty()) return {};
  const QKeySequence key = QKeySequence::fromString(text, QKeySequence::PortableText);
  // A text that names no key is refused, never taken for "off".
  return key.isEmpty() ? QKeySequence(Qt::Key_unknown) : QKeySequence(key[0]);
}

QString hotKeyText(const QKeySequence& key) {
  QString text = key.toString(QKeySequence::PortableText);
  // Qt calls the Super key Meta on Linux; the keyboards say Super.
  text.replace(QLatin1String("Meta"), QLatin1String("Super"));
  return text;
}

// The order of the checks decides which message the user gets, and the first that applies wins.
HotKeyVerdict judgeHotKey(const QKeySequence& key) {
  const std::optional<ostrel::platform::HotKeyChord> chord = ostrel::platform::firstChord(key);
  // No chord means the hot key is off, which is accepted without a message.
  if (!chord) return {};
  // Checked before the modifiers: Key_unknown carries none, so the user would otherwise be told to
  // add Ctrl to a chord that cannot be read.
  if (chord->key == Qt::Key_unknown) {
    return {HotKeyVerdict::Kind::refused, hotKeyTr("The shortcut cannot be read — choose another")};
  }
  // Needed apart from the check below: Ctrl+Shift pressed alone can arrive as the key Shift with
  // the Ctrl modifier, which would pass there.
  if (isModifierKey(chord->key)) {
    return {HotKeyVerdict::Kind::refused, hotKeyTr("A modifier alone cannot be the shortcut — add a key")};
  }
  // Shift is left out because Shift with a letter is ordinary typing: Shift+A is refused,
  // Ctrl+Shift+A is accepted.
  const Qt::KeyboardModifiers needed = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  if (!(chord->modifiers & needed)) {
    return {HotKeyVerdict::Kind::refused,
            hotKeyTr("%1 would be taken from typing in every program — add Ctrl, Alt or Super").arg(hotKeyText(key))};
  }
  // The modifiers are compared for equality, not containment, so Ctrl+Space is warned about while
  // the default Ctrl+Alt+Space is not.
  if (chord->key == Qt::Key_Space) {
    const Qt::KeyboardModifiers modifiers = chord->modifiers;
    if (modifiers == Qt::ControlModifier || modifiers == Qt::MetaModifier ||
        modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
      return {HotKeyVerdict::Kind::warned, hotKeyTr("often switches input methods")};
    }
  }
  return {};
}

QString hotKeyStatusText(const ostrel::platform::HotKeyStatus& status, const QKeySequence& key) {
  const QString chord = hotKeyText(key);
  switch (status.state) {
    case HotKeyState::off:
      return hotKeyTr("Off");
    case HotKeyState::pending:
      return hotKeyTr("Asking your desktop for %1…").arg(chord);
    case HotKeyState::active: {
      // The desktop's own trigger text wins over `key`, since the desktop may have bound another
      // chord; the input method warning, which judges `key`, is then left out.
      if (!status.desktopTrigger.isEmpty()) return hotKeyTr("Set by your desktop as %1").arg(status.desktopTrigger);
      const HotKeyVerdict verdict = judgeHotKey(key);
      const QString active = hotKeyTr("Active: %1").arg(chord);
      return verdict.kind == HotKeyVerdict::Kind::warned ? active + QStringLiteral(" — ") + verdict.message : active;
    }
    case HotKeyState::inUse:
      return hotKeyTr("%1 is in use by another program — choose another").arg(chord);
    case HotKeyState::unsupported:
      return withHint(hotKeyTr("This desktop does not let applications set a global shortcut."));
    case HotKeyState::refused:
      return hotKeyTr("%1 cannot be set on this keyboard — choose another").arg(chord);
    case HotKeyState::notBound:
      return withHint(hotKeyTr("Your desktop did not set the shortcut."));
  }
  // Reached only by a value outside the listed states; with no default label, the compiler can
  // warn when a new state is not handled.
  return {};
}

// Must name the same states whose text hotKeyStatusText() passes through withHint(), or the offer
// to copy and the text would disagree.
bool statusNamesToggleCommand(HotKeyState state) {
  return state == HotKeyState::unsupported || state == HotKeyState::notBound;
}

}  // namespace nuvra
