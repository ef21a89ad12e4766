/*
 * Holds a global chord through passive key grabs on the X root window and emits activated() once
 * per press. setKey stores the chord and calls grab, which finds its keycodes and modifier bits
 * and keeps either all the grabs it asked for or none. nativeEventFilter matches key events
 * against grabs_; on a keyboard mapping change it queues a release and a new grab. grabs_ records
 * the exact keycodes and modifiers granted, because release must name the same ones after the
 * mapping has changed.
 */
#include "platform/x11_hot_key.h"

#include <QCoreApplication>
#include <QTimer>

#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace ostrel::platform {

namespace {

constexpr xcb_keysym_t kAltL = 0xffe9;
constexpr xcb_keysym_t kAltR = 0xffea;
constexpr xcb_keysym_t kSuperL = 0xffeb;
constexpr xcb_keysym_t kSuperR = 0xffec;
constexpr xcb_keysym_t kNumLock = 0xff7f;
constexpr quint8 kBadAccess = 10;
constexpr quint8 kXkbNewKeyboardNotify = 0;
constexpr quint8 kXkbMapNotify = 1;
constexpr int kModifierCount = 8;
constexpr int kKeysymColumns = 4;
constexpr quint16 kModifierBits = 0xff;  // the rest of an event's state are pointer buttons

struct FreeWithC {
  void operator()(void* pointer) const { std::free(pointer); }
};
template <class T>
using XcbOwned = std::unique_ptr<T, FreeWithC>;

struct FreeKeySymbols {
  void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};
using KeySymbols = std::unique_ptr<xcb_key_symbols_t, FreeKeySymbols>;

// Where the server's modifier map puts the Alt, Super and NumLock keys; 0 for one it lacks. They
// differ between keyboards and layouts.
struct ModifierBits {
  quint16 alt = 0;
  quint16 super = 0;
  quint16 numLock = 0;
};

// The map is a flat table of eight rows, one per modifier, each with keycodes_per_modifier
// entries. Each keycode is looked up in four keysym columns. Without a reply all bits stay 0, so
// chords with Alt or Super are refused.
ModifierBits readModifierBits(xcb_connection_t* connection, xcb_key_symbols_t* symbols) {
  ModifierBits bits;
  XcbOwned<xcb_get_modifier_mapping_reply_t> map(
      xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
  if (!map) return bits;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
  const int perModifier = map->keycodes_per_modifier;
  const auto take = [](quint16& slot, int modifier) {
    // The first row holding the key wins: NumLock found in row 4 gives 1 << 4 = 0x10.
    if (!slot) slot = static_cast<quint16>(1u << modifier);
  };
  for (int modifier = 0; modifier < kModifierCount; ++modifier) {
    for (int i = 0; i < perModifier; ++i) {
      const xcb_keycode_t code = codes[modifier * perModifier + i];
      // Rows are padded with 0 where a modifier has fewer keys.
      if (code == 0) continue;
      for (int column = 0; column < kKeysymColumns; ++column) {
        const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols, code, column);
        if (keysym == kAltL || keysym == kAltR) take(bits.alt, modifier);
        if (keysym == kSuperL || keysym == kSuperR) take(bits.super, modifier);
        if (keysym == kNumLock) take(bits.numLock, modifier);
      }
    }
  }
  return bits;
}

// The chord's modifier bits; none when it needs a modifier the keyboard lacks.
std::optional<quint16> chordBits(Qt::KeyboardModifiers modifiers, const ModifierBits& bits) {
  quint16 mask = 0;
  if (modifiers & Qt::ShiftModifier) mask |= XCB_MOD_MASK_SHIFT;
  if (modifiers & Qt::ControlModifier) mask |= XCB_MOD_MASK_CONTROL;
  if (modifiers & Qt::AltModifier) {
    if (!bits.alt) return std::nullopt;
    mask |= bits.alt;
  }
  if (modifiers & Qt::MetaModifier) {
    if (!bits.super) return std::nullopt;
    mask |= bits.super;
  }
  return mask;
}

xcb_window_t firstRoot(xcb_connection_t* connection) {
  return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

quint8 xkbFirstEvent(xcb_connection_t* connection) {
  static const char name[] = "XKEYBOARD";
  XcbOwned<xcb_query_extension_reply_t> reply(xcb_query_extension_reply(
      connection, xcb_query_extension(connection, std::strlen(name), name), nullptr));
  return reply && reply->present ? reply->first_event : 0;
}

}  // namespace

X11HotKey::X11HotKey(xcb_connection_t* connection, QObject* parent)
    : GlobalHotKey(parent), connection_(connection), root_(firstRoot(connection)),
      xkbFirstEvent_(xkbFirstEvent(connection)) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKey::~X11HotKey() {
  QCoreApplication::instance()->removeNativeEventFilter(this);
  release();
}

HotKeyState X11HotKey::setKey(const QKeySequence& key) {
  // The old chord is given up first, so a refused new one leaves no grab at all. chord_ stays set
  // even then, and a later mapping change tries it again.
  release();
  chord_ = firstChord(key);
  const HotKeyState state = grab();
  setStatus({state, {}});
  return state;
}

HotKeyState X11HotKey::grab() {
  if (!chord_) return HotKeyState::off;
  const std::optional<quint32> keysym = keysymOf(chord_->key);
  if (!keysym) return HotKeyState::refused;
  KeySymbols symbols(xcb_key_symbols_alloc(connection_));
  if (!symbols) return HotKeyState::refused;
  const ModifierBits bits = readModifierBits(connection_, symbols.get());
  const std::optional<quint16> modifiers = chordBits(chord_->modifiers, bits);
  XcbOwned<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols.get(), *keysym));
  // The keycode list ends with XCB_NO_SYMBOL; finding it first means no key gives this keysym.
  if (!modifiers || !codes || codes.get()[0] == XCB_NO_SYMBOL) return HotKeyState::refused;
  chordModifiers_ = *modifiers;
  ignoredModifiers_ = XCB_MOD_MASK_LOCK | bits.numLock;
  // A grab matches one exact modifier state, so each lock combination needs its own. Control
  // (0x04) with NumLock at 0x10 asks for 0x04, 0x06, 0x14 and 0x16.
  QList<quint16> variants{0, XCB_MOD_MASK_LOCK};
  if (bits.numLock) variants << bits.numLock << static_cast<quint16>(XCB_MOD_MASK_LOCK | bits.numLock);

  // All requests go out before the first answer is awaited, which saves a round trip for each
  // grab.
  QList<std::pair<Grab, xcb_void_cookie_t>> asked;
  for (const xcb_keycode_t* code = codes.get(); *code != XCB_NO_SYMBOL; ++code) {
    for (quint16 variant : variants) {
      const Grab grab{*code, static_cast<quint16>(chordModifiers_ | variant)};
      // Not owner events: while the chord is down its events come to the root window, even with
      // one of our windows focused.
      asked.append({grab, xcb_grab_key_checked(connection_, 0, root_, grab.modifiers, grab.keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
    }
  }
  bool inUse = false;
  bool failed = false;
  // The loop goes on after an error: grabs granted later must still be recorded, or release could
  // not undo them.
  for (const auto& [grab, cookie] : asked) {
    XcbOwned<xcb_generic_error_t> error(xcb_request_check(connection_, cookie));
    if (!error) grabs_.append(grab);
    else if (error->error_code == kBadAccess) inUse = true;
    else failed = true;
  }
  if (inUse || failed) {
    release();  // a chord that works only with NumLock off would be worse than none
    return inUse ? HotKeyState::inUse : HotKeyState::refused;
  }
  return HotKeyState::active;
}

void X11HotKey::release() {
  for (const Grab& grab : std::as_const(grabs_)) xcb_ungrab_key(connection_, grab.keycode, root_, grab.modifiers);
  // Ungrab requests are only buffered until the flush.
  if (!grabs_.isEmpty()) xcb_flush(connection_);
  grabs_.clear();
  // The key's release may never arrive once the grab is gone; a held_ left true would make the
  // next press count as a repeat.
  held_ = false;
}

void X11HotKey::grabAgainLater() {
  if (regrabQueued_ || !chord_) return;
  regrabQueued_ = true;
  // After Qt has taken the new mapping in too; a burst of notices grabs once.
  QTimer::singleShot(0, this, [this] {
    // Cleared before grabbing, so that a later notice can queue another round.
    regrabQueued_ = false;
    // setKey may have removed the chord while the timer was pending.
    if (!chord_) return;
    release();
    setStatus({grab(), {}});
  });
}

bool X11HotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks an event sent by another client: 0x82 becomes 2, a key press.
  const quint8 type = event->response_type & ~0x80;
  if (type == XCB_MAPPING_NOTIFY) {
    // A change of pointer buttons moves no keycodes, so the grabs stay.
    if (reinterpret_cast<const xcb_mapping_notify_event_t*>(event)->request != XCB_MAPPING_POINTER) grabAgainLater();
    return false;
  }
  if (xkbFirstEvent_ && type == xkbFirstEvent_) {
    const quint8 xkbType = event->pad0;  // the keyboard extension's own event kind
    if (xkbType == kXkbNewKeyboardNotify || xkbType == kXkbMapNotify) grabAgainLater();
    return false;
  }
  if ((type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) || grabs_.isEmpty()) return false;
  // Press and release events share one layout in xcb, so this cast serves both.
  const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
  const bool grabbedCode = std::any_of(grabs_.cbegin(), grabs_.cend(),
                                       [&](const Grab& grab) { return grab.keycode == key->detail; });
  if (!grabbedCode) return false;
  if (type == XCB_KEY_RELEASE) {
    // The key alone ends the press (the modifiers may be let go first), wherever the release went.
    held_ = false;
    // Kept to spot auto-repeat: after a release at 5000, a press at 5000 is a repeat and one at
    // 5080 is new.
    releasedAt_ = key->time;
    // Only a release reported to the root window is withheld from Qt.
    return key->event == root_;
  }
  // Control with CapsLock and the first pointer button gives state 0x106; the masks cut it to 0x06
  // and then 0x04, which matches the chord.
  if (key->event != root_ || (key->state & kModifierBits & ~ignoredModifiers_) != chordModifiers_) return false;
  // Auto-repeat sends presses while the key is held, or a release and a press at one instant.
  const bool repeat = held_ || (releasedAt_ && *releasedAt_ == key->time);
  held_ = true;
  if (!repeat) emit activated();
  return true;
}

}  // namespace ostrel::platform

#include "moc_x11_hot_key.cpp"
