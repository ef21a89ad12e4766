// Chords in the desktops' words: the portal's trigger texts and X keysyms, and which way to a
// global shortcut each platform plug-in takes.
#include <gtest/gtest.h>

#include "platform/global_hot_key.h"
#include "platform/hot_key_chord.h"

using namespace ostrel::platform;

TEST(HotKeyChord, TriggersAndKeysymsOfChords) {
  const struct {
    const char* chord;
    const char* trigger;
    quint32 keysym;
  } cases[] = {
      {"Ctrl+Alt+Space", "CTRL+ALT+space", 0x20},
      {"Meta+Shift+J", "SHIFT+LOGO+j", 'j'},
      {"Ctrl+Alt+7", "CTRL+ALT+7", '7'},
      {"Alt+F12", "ALT+F12", 0xffc9},
      {"Ctrl+Alt+PgDown", "CTRL+ALT+Next", 0xff56},
      {"Ctrl+Alt+Return", "CTRL+ALT+Return", 0xff0d},
      {"Ctrl+Alt+,", "CTRL+ALT+comma", ','},
      {"Ctrl+Alt+Space, Ctrl+B", "CTRL+ALT+space", 0x20},  // the first chord only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chord);
    const std::optional<HotKeyChord> chord = firstChord(QKeySequence(QString::fromLatin1(c.chord)));
    ASSERT_TRUE(chord);
    EXPECT_EQ(portalTrigger(*chord), c.trigger);
    EXPECT_EQ(keysymOf(chord->key), c.keysym);
  }
  EXPECT_FALSE(firstChord(QKeySequence()));
  const std::optional<HotKeyChord> keypad = firstChord(QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_5));
  ASSERT_TRUE(keypad);
  EXPECT_EQ(keypad->modifiers, Qt::ControlModifier);
  // A key with no keysym here is never guessed at.
  const HotKeyChord media{Qt::ControlModifier, Qt::Key_MediaPlay};
  EXPECT_EQ(portalTrigger(media), "");
  EXPECT_FALSE(keysymOf(media.key));
}

TEST(HotKeyChord, EachPlatformTakesItsWay) {
  const struct {
    const char* platform;
    const char* waylandDisplay;
    HotKeyBackend backend;
  } cases[] = {
      {"xcb", "", HotKeyBackend::x11},
      {"xcb", "wayland-0", HotKeyBackend::portal},  // an X window in a Wayland session sees too little
      {"wayland", "wayland-0", HotKeyBackend::portal},
      {"wayland-egl", "", HotKeyBackend::portal},
      {"offscreen", "", HotKeyBackend::none},
      {"minimal", "wayland-0", HotKeyBackend::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.platform) + " " + c.waylandDisplay);
    EXPECT_EQ(hotKeyBackend(c.platform, c.waylandDisplay), c.backend);
  }
}
