// The quick-entry hot key on a real X display with the app's own key grab: keys pressed through
// the display server (xdotool) show and hide the panel from wherever the focus is, typed text
// reaches today's day file, Ctrl+Space stays with the focused window, NumLock changes nothing, a
// chord another program grabbed first is "in use", a held chord toggles once, a changed chord
// lets go of the old one, and a keyboard mapping change moves the grab with the key. Prints the time
// from the key press to the panel painted.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/App/quick_entry_controller.h"
#include "Nuvra/App/quick_entry_hot_key.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/tests/e2e/mounted_app.h"
#include "Nuvra/tests/e2e/xdotool.h"
#include "OstrelShell/Chrome/quick_add_panel.h"
#include "platform/defaults.h"

using namespace nuvra;
using ostrel::platform::HotKeyState;

namespace {

constexpr int kHotKeyWaitMs = 10'000;
// Long enough for a press that should do nothing to have done it.
constexpr int kNothingMs = 600;

// Times the grabbed press on the root window and the command that sent it to the panel's first
// paint after them, and counts the panel's shows and hides.
class PanelClock final : public QObject, public QAbstractNativeEventFilter {
 public:
  QElapsedTimer sinceCommand;
  QElapsedTimer sincePress;
  qint64 commandToPaintMs = -1;
  qint64 pressToPaintMs = -1;
  int shows = 0;
  int hides = 0;
  int rootPresses = 0;
  QWidget* panel = nullptr;

  PanelClock() { qApp->installNativeEventFilter(this); }
  ~PanelClock() override { qApp->removeNativeEventFilter(this); }
  void watch(QWidget* window) {
    panel = window;
    panel->installEventFilter(this);
  }
  void expectPress() {
    sinceCommand.start();
    sincePress.invalidate();
    commandToPaintMs = pressToPaintMs = -1;
  }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS) return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    if (key->event != key->root) return false;
    ++rootPresses;
    if (!sincePress.isValid()) sincePress.start();
    return false;
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != panel) return false;
    if (event->type() == QEvent::Show) ++shows;
    if (event->type() == QEvent::Hide) ++hides;
    if (event->type() == QEvent::Paint && sincePress.isValid() && pressToPaintMs < 0) {
      pressToPaintMs = sincePress.elapsed();
      commandToPaintMs = sinceCommand.elapsed();
    }
    return false;
  }
};

// A window that keeps the keys it is given.
class KeyTaker final : public QWidget {
 public:
  QList<QKeyCombination> keys;
  KeyTaker() { setFocusPolicy(Qt::StrongFocus); }

 protected:
  void keyPressEvent(QKeyEvent* event) override { keys << event->keyCombination(); }
};

class HotKeyOnX : public testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty()) {
      GTEST_SKIP() << "needs a display and xdotool";
    }
    qunsetenv("WAYLAND_DISPLAY");  // the display is the virtual X server's alone
    ASSERT_TRUE(home_.isValid());
    folder_ = home_.filePath("journal");
    ASSERT_TRUE(QDir().mkpath(folder_));
    defaults_.setValue(QStringLiteral("nuvra.folderMount"), folder_);
    app_ = std::make_unique<NuvraApp>(*qApp, NuvraEnvironment{&settings_, &defaults_, home_.filePath("data"), {"nuvra"}});
    app_->finishLaunching();
    window_ = app_->makeWindow(std::nullopt);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app_->defaultSession().primaryStore->readingFolder(); }, 30'000));
    ASSERT_EQ(quick().hotKeyStatusText(), "Active: Ctrl+Alt+Space");
  }
  void TearDown() override {
    delete window_;
    app_.reset();
  }

  QuickEntryController& quick() { return app_->quickEntry(); }
  // Presses `chord` and waits for the panel to show (or hide).
  bool pressShows(const QString& chord, bool visible) {
    return e2e::xdotool({"key", chord}) && QTest::qWaitFor([&] { return quick().isVisible() == visible; }, kHotKeyWaitMs);
  }
  bool pressDoesNothing(const QString& chord) {
    const bool before = quick().isVisible();
    if (!e2e::xdotool({"key", chord})) return false;
    QTest::qWait(kNothingMs);
    return quick().isVisible() == before;
  }

  QTemporaryDir home_;
  QString folder_;
  QSettings settings_{home_.filePath("nuvra.ini"), QSettings::IniFormat};
  ostrel::platform::MemoryDefaults defaults_;
  std::unique_ptr<NuvraApp> app_;
  JournalWindow* window_ = nullptr;
};

TEST_F(HotKeyOnX, TheChordShowsAndHidesThePanelAndTypedTextReachesTheDayFile) {
  PanelClock clock;
  QElapsedTimer sinceCommand;
  sinceCommand.start();
  ASSERT_TRUE(pressShows("ctrl+alt+space", true));
  ASSERT_TRUE(QTest::qWaitForWindowActive(quick().window(), kHotKeyWaitMs));
  const qint64 firstShow = sinceCommand.elapsed();
  clock.watch(quick().window());
  ASSERT_TRUE(e2e::xdotool({"type", "--delay", "30", "written from the hot key"}));
  ASSERT_TRUE(e2e::xdotool({"key", "ctrl+Return"}));
  const QString dayFile = folder_ + "/" + NuvraArchive::dayFilePath(QDateTime::currentMSecsSinceEpoch(),
                                                                    QTimeZone::systemTimeZone(), "Journal/");
  EXPECT_TRUE(QTest::qWaitFor([&] { return e2e::dayFileText(dayFile).contains("written from the hot key"); }, kHotKeyWaitMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !quick().isVisible(); }, kHotKeyWaitMs));

  // Later shows, the panel made: xdotool runs beside the app, which takes the press as it comes.
  QList<qint64> fromPress;
  QList<qint64> fromCommand;
  for (int i = 0; i < 7; ++i) {
    clock.expectPress();
    QProcess press;
    press.start("xdotool", {"key", "ctrl+alt+space"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pressToPaintMs >= 0; }, kHotKeyWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return press.state() == QProcess::NotRunning; }, kHotKeyWaitMs));
    fromPress << clock.pressToPaintMs;
    fromCommand << clock.commandToPaintMs;
    ASSERT_TRUE(quick().isVisible());
    ASSERT_TRUE(pressShows("ctrl+alt+space", false));  // a second press hides it
  }
  std::sort(fromPress.begin(), fromPress.end());
  std::sort(fromCommand.begin(), fromCommand.end());
  std::cout << "hot key to panel painted: first show " << firstShow << " ms from the xdotool command; later shows "
            << fromPress[fromPress.size() / 2] << " ms median (" << fromPress.first() << " to " << fromPress.last()
            << ") from the press reaching the app, " << fromCommand[fromCommand.size() / 2]
            << " ms median from starting xdotool\n";
}

TEST_F(HotKeyOnX, CtrlSpaceStaysWithTheFocusedWindowAndNumLockChangesNothing) {
  KeyTaker taker;
  taker.show();
  taker.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&taker, kHotKeyWaitMs));
  ASSERT_TRUE(pressDoesNothing("ctrl+space"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return taker.keys.contains(QKeyCombination(Qt::ControlModifier, Qt::Key_Space)); },
                              kHotKeyWaitMs));
  EXPECT_FALSE(quick().isVisible());

  ASSERT_TRUE(e2e::xdotool({"key", "Num_Lock"}));
  EXPECT_TRUE(pressShows("ctrl+alt+space", true));
  EXPECT_TRUE(pressShows("ctrl+alt+space", false));
  ASSERT_TRUE(e2e::xdotool({"key", "Num_Lock"}));
  ASSERT_TRUE(e2e::xdotool({"key", "Caps_Lock"}));
  EXPECT_TRUE(pressShows("ctrl+alt+space", true));
  EXPECT_TRUE(pressShows("ctrl+alt+space", false));
  ASSERT_TRUE(e2e::xdotool({"key", "Caps_Lock"}));
}

TEST_F(HotKeyOnX, AHeldChordTogglesOnce) {
  PanelClock clock;
  ASSERT_TRUE(pressShows("ctrl+alt+space", true));
  ASSERT_TRUE(pressShows("ctrl+alt+space", false));
  clock.watch(quick().window());
  clock.rootPresses = 0;
  ASSERT_TRUE(e2e::xdotool({"keydown", "ctrl+alt+space"}));
  QTest::qWait(1000);
  ASSERT_TRUE(e2e::xdotool({"keyup", "ctrl+alt+space"}));
  QTest::qWait(kNothingMs);
  EXPECT_TRUE(quick().isVisible());
  EXPECT_EQ(clock.shows, 1);
  EXPECT_EQ(clock.hides, 0);
  std::cout << "a held chord sent " << clock.rootPresses << " presses\n";
}

TEST_F(HotKeyOnX, AChordAnotherProgramGrabbedIsInUseAndAChangedChordLetsGoOfTheOld) {
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(other), 0);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  // Ctrl+Alt+K, Alt being Mod1 on the virtual server's keyboard.
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(other);
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 'k');
  const xcb_keycode_t k = codes ? codes[0] : 0;
  std::free(codes);
  xcb_key_symbols_free(symbols);
  ASSERT_NE(k, 0);
  xcb_generic_error_t* error = xcb_request_check(
      other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, k, XCB_GRAB_MODE_ASYNC,
                                  XCB_GRAB_MODE_ASYNC));
  EXPECT_EQ(error, nullptr);
  std::free(error);
  app_->preferences().setValue(kQuickEntryHotKeyKey, "Ctrl+Alt+K");
  EXPECT_EQ(quick().hotKeyStatus().state, HotKeyState::inUse);
  EXPECT_EQ(quick().hotKeyStatusText(), "Ctrl+Alt+K is in use by another program — choose another");
  // The old chord went with the change, and the menu command still shows the panel.
  EXPECT_TRUE(pressDoesNothing("ctrl+alt+space"));
  EXPECT_TRUE(app_->handleRequest({"toggle-quick-entry", {}, {}}).ok);
  EXPECT_TRUE(quick().isVisible());
  quick().hide();
  xcb_disconnect(other);

  app_->preferences().setValue(kQuickEntryHotKeyKey, "Ctrl+Alt+J");
  EXPECT_EQ(quick().hotKeyStatusText(), "Active: Ctrl+Alt+J");
  EXPECT_TRUE(pressDoesNothing("ctrl+alt+space"));
  EXPECT_FALSE(quick().isVisible());
  EXPECT_TRUE(pressShows("ctrl+alt+j", true));
  EXPECT_TRUE(pressShows("ctrl+alt+j", false));
}

TEST_F(HotKeyOnX, AKeyboardMappingChangeGrabsTheChordWhereItsKeyMoved) {
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(other), 0);
  const xcb_setup_t* setup = xcb_get_setup(other);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* map =
      xcb_get_keyboard_mapping_reply(other, xcb_get_keyboard_mapping(other, setup->min_keycode, count), nullptr);
  ASSERT_NE(map, nullptr);
  const int width = map->keysyms_per_keycode;
  QList<xcb_keysym_t> before(xcb_get_keyboard_mapping_keysyms(map), xcb_get_keyboard_mapping_keysyms(map) + count * width);
  std::free(map);
  // Space moves to a keycode that had no symbol; its old keycode types nothing.
  int oldCode = -1;
  int newCode = -1;
  for (int i = 0; i < count; ++i) {
    const auto row = before.mid(i * width, width);
    if (oldCode < 0 && row[0] == 0x20) oldCode = i;
    if (newCode < 0 && std::all_of(row.cbegin(), row.cend(), [](xcb_keysym_t s) { return s == 0; })) newCode = i;
  }
  ASSERT_GE(oldCode, 0);
  ASSERT_GE(newCode, 0);
  QList<xcb_keysym_t> after = before;
  for (int column = 0; column < width; ++column) {
    after[newCode * width + column] = before[oldCode * width + column];
    after[oldCode * width + column] = 0;
  }
  const auto remap = [&](const QList<xcb_keysym_t>& keysyms) {
    xcb_change_keyboard_mapping(other, count, setup->min_keycode, width, keysyms.constData());
    xcb_flush(other);
  };
  remap(after);
  QTest::qWait(kNothingMs);
  EXPECT_EQ(quick().hotKeyStatus().state, HotKeyState::active);
  EXPECT_TRUE(pressShows("ctrl+alt+space", true));
  EXPECT_TRUE(pressShows("ctrl+alt+space", false));
  remap(before);
  QTest::qWait(kNothingMs);
  EXPECT_TRUE(pressShows("ctrl+alt+space", true));
  EXPECT_TRUE(pressShows("ctrl+alt+space", false));
  xcb_disconnect(other);
}

}  // namespace
