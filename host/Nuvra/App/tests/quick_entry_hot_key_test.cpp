// The quick-entry hot key over a fake desktop: its presses toggle the panel, a changed setting
// re-registers once, the Quick Entry tab's status line for every state, which chords are accepted,
// warned about or refused (a refused one leaves the stored chord), and no key in screenshot mode.
#include <QApplication>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/App/quick_entry_hot_key.h"
#include "Nuvra/App/quick_entry_settings.h"
#include "Nuvra/App/settings_view.h"
#include "OstrelShell/Appearance/screenshot_mode.h"
#include "platform/global_hot_key.h"

using namespace nuvra;
using ostrel::platform::GlobalHotKey;
using ostrel::platform::HotKeyState;
using ostrel::platform::HotKeyStatus;

namespace {

// Answers every chord with `answer` and remembers each one asked for.
class FakeHotKey final : public GlobalHotKey {
 public:
  QList<QKeySequence> asked;
  // What setKey() reports for a chord with a key in it; an empty chord gives off whatever this
  // holds.
  HotKeyState answer = HotKeyState::active;

  // Records the chord before answering, empty ones included, so `asked` is the whole sequence of
  // registrations and releases: turning the key off shows up there as an empty chord.
  HotKeyState setKey(const QKeySequence& key) override {
    asked << key;
    const HotKeyState state = key.isEmpty() ? HotKeyState::off : answer;
    setStatus({state, {}});
    return state;
  }
  // Fires whatever the current state is, so a test can also deliver a press after the key was
  // turned off.
  void press() { emit activated(); }
  // Changes the status without a setKey() call, as a desktop's later answer would, so `asked` does
  // not grow.
  void becomes(const HotKeyStatus& status) { setStatus(status); }
};

// Runs the whole app over in-memory defaults and a temporary settings file. Each test calls
// start() itself, because the launch arguments decide whether a hot key is made at all.
class HotKeyApp : public testing::Test {
 protected:
  void start(QStringList arguments = {"nuvra"}) {
    ASSERT_TRUE(home_.isValid());
    NuvraEnvironment environment{&settings_, &defaults_, home_.filePath("data"), arguments, QTimeZone::utc()};
    // The app owns the fake; `fake_` only observes it, so it must be taken before the pointer is
    // handed over and not used once the app is gone.
    environment.makeHotKey = [this] {
      ++made_;
      auto fake = std::make_unique<FakeHotKey>();
      fake_ = fake.get();
      return fake;
    };
    app_ = std::make_unique<NuvraApp>(*qApp, std::move(environment));
  }
  // Ends the app while the settings, defaults and directory it was given pointers or paths to
  // still exist.
  void TearDown() override { app_.reset(); }

  QuickEntrySettings& tab() {
    app_->showSettings(false);
    return *app_->settingsWindow()->quickEntrySettings();
  }
  // Writes past the tab's own checks, so even a chord the tab would refuse, such as Shift+A, gets
  // stored.
  void store(const QString& key) { app_->preferences().setValue(kQuickEntryHotKeyKey, key); }
  // Reads the backing store directly, so it shows what was really written, and an invalid variant
  // if nothing was.
  QVariant stored() const { return defaults_.value(kQuickEntryHotKeyKey); }
  // setKeySequence() does not emit editingFinished by itself, so the end of typing is signalled by
  // hand.
  void type(const QKeySequence& key) {
    tab().keyEdit()->setKeySequence(key);
    emit tab().keyEdit()->editingFinished();
  }

  // Must stay above `settings_`, whose initializer asks it for a path.
  QTemporaryDir home_;
  QSettings settings_{home_.filePath("nuvra.ini"), QSettings::IniFormat};
  ostrel::platform::MemoryDefaults defaults_;
  std::unique_ptr<NuvraApp> app_;
  FakeHotKey* fake_ = nullptr;
  int made_ = 0;
};

TEST_F(HotKeyApp, APressTogglesThePanelAndTheDefaultChordIsCtrlAltSpace) {
  start();
  ASSERT_NE(fake_, nullptr);
  EXPECT_EQ(fake_->asked, QList<QKeySequence>{QKeySequence("Ctrl+Alt+Space")});
  fake_->press();
  EXPECT_TRUE(app_->quickEntry().isVisible());
  fake_->press();
  EXPECT_FALSE(app_->quickEntry().isVisible());
}

// Storing the same chord twice must cost one registration, not two.
TEST_F(HotKeyApp, AChangedChordRegistersOnceAndTheButtonsResetOrTurnOff) {
  start();
  store("Ctrl+Alt+J");
  store("Ctrl+Alt+J");
  EXPECT_EQ(fake_->asked, (QList<QKeySequence>{QKeySequence("Ctrl+Alt+Space"), QKeySequence("Ctrl+Alt+J")}));
  EXPECT_EQ(tab().keyEdit()->keySequence(), QKeySequence("Ctrl+Alt+J"));

  tab().turnOffButton()->click();
  // Off is stored as an empty string. Removing the value instead would bring back Ctrl+Alt+Space,
  // which the app asks for when nothing is stored.
  EXPECT_EQ(stored(), QVariant(QString()));
  EXPECT_EQ(fake_->asked.last(), QKeySequence());
  EXPECT_EQ(tab().statusLine()->text(), "Off");
  EXPECT_TRUE(tab().keyEdit()->keySequence().isEmpty());
  fake_->press();  // a desktop may still deliver a press in flight; the panel follows it
  fake_->press();

  tab().resetButton()->click();
  EXPECT_EQ(tab().resetButton()->text(), "Reset to Ctrl+Alt+Space");
  EXPECT_EQ(stored(), QVariant("Ctrl+Alt+Space"));
  // Four in all: the default at start, Ctrl+Alt+J, the empty chord from turning off, and the
  // reset. Neither the repeated store nor the presses added one.
  EXPECT_EQ(fake_->asked.size(), 4);
  EXPECT_EQ(fake_->asked.last(), QKeySequence("Ctrl+Alt+Space"));
  EXPECT_EQ(tab().statusLine()->text(), "Active: Ctrl+Alt+Space");
}

TEST_F(HotKeyApp, EveryStateShowsItsStatusLine) {
  start();
  const QString hint = "Add one in your desktop's keyboard settings that runs: nuvra --toggle-quick-entry";
  // Each row pairs a stored chord with a state reported by the desktop. A trigger text from the
  // desktop replaces the stored chord in the line, and Meta is shown as Super.
  const struct {
    const char* chord;
    HotKeyStatus status;
    QString text;
    // True just for the two states where the user has to bind the command in the desktop, so the
    // copy button is offered.
    bool copy;
  } cases[] = {
      {"Ctrl+Alt+Space", {HotKeyState::active, {}}, "Active: Ctrl+Alt+Space", false},
      {"Ctrl+Space", {HotKeyState::active, {}}, "Active: Ctrl+Space — often switches input methods", false},
      {"Meta+Alt+N", {HotKeyState::active, {}}, "Active: Super+Alt+N", false},
      {"Ctrl+Space", {HotKeyState::inUse, {}}, "Ctrl+Space is in use by another program — choose another", false},
      {"Ctrl+Alt+Space", {HotKeyState::active, "Alt+Shift+Q"}, "Set by your desktop as Alt+Shift+Q", false},
      {"Ctrl+Alt+Space", {HotKeyState::pending, {}}, "Asking your desktop for Ctrl+Alt+Space…", false},
      {"Ctrl+Alt+Space", {HotKeyState::unsupported, {}},
       "This desktop does not let applications set a global shortcut. " + hint, true},
      {"Ctrl+Alt+Space", {HotKeyState::notBound, {}}, "Your desktop did not set the shortcut. " + hint, true},
      {"Ctrl+Alt+F13", {HotKeyState::refused, {}}, "Ctrl+Alt+F13 cannot be set on this keyboard — choose another", false},
  };
  QuickEntrySettings& settings = tab();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    store(c.chord);
    // Has to follow store(): a changed chord goes through setKey(), which sets the fake back to
    // active and would wipe out the row's state.
    fake_->becomes(c.status);
    EXPECT_EQ(settings.statusLine()->text(), c.text);
    // isHidden() reads the button's own flag, so the result does not depend on whether the window
    // or tab is on screen.
    EXPECT_EQ(!settings.copyButton()->isHidden(), c.copy);
  }
}

TEST_F(HotKeyApp, TypedChordsAreAcceptedWarnedOrRefusedAndARefusalKeepsTheStoredChord) {
  start();
  store("Ctrl+Alt+J");
  // Rows share one app and build on each other: the four refused rows expect Ctrl+Shift+Space
  // because the row before them stored it. Moving a row changes what its neighbours must expect.
  const struct {
    QKeySequence typed;
    QVariant storedAfter;
    QString status;
  } cases[] = {
      {QKeySequence("Ctrl+Alt+K"), "Ctrl+Alt+K", "Active: Ctrl+Alt+K"},
      {QKeySequence("Alt+F5"), "Alt+F5", "Active: Alt+F5"},
      {QKeySequence("Ctrl+Alt+L, Ctrl+Alt+M"), "Ctrl+Alt+L", "Active: Ctrl+Alt+L"},
      {QKeySequence("Ctrl+Space"), "Ctrl+Space", "Active: Ctrl+Space — often switches input methods"},
      {QKeySequence("Meta+Space"), "Meta+Space", "Active: Super+Space — often switches input methods"},
      {QKeySequence("Ctrl+Shift+Space"), "Ctrl+Shift+Space", "Active: Ctrl+Shift+Space — often switches input methods"},
      {QKeySequence("Shift+A"), "Ctrl+Shift+Space", "Shift+A would be taken from typing in every program — add Ctrl, Alt or Super"},
      {QKeySequence("Q"), "Ctrl+Shift+Space", "Q would be taken from typing in every program — add Ctrl, Alt or Super"},
      {QKeySequence("Shift+Space"), "Ctrl+Shift+Space", "Shift+Space would be taken from typing in every program — add Ctrl, Alt or Super"},
      {QKeySequence(Qt::ControlModifier | Qt::Key_Control), "Ctrl+Shift+Space", "A modifier alone cannot be the shortcut — add a key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toString().toStdString());
    const qsizetype askedBefore = fake_->asked.size();
    type(c.typed);
    EXPECT_EQ(stored(), c.storedAfter);
    EXPECT_EQ(tab().statusLine()->text(), c.status);
    // The field falls back to what is stored: after a refusal to the earlier chord, and after
    // "Ctrl+Alt+L, Ctrl+Alt+M" to the first chord alone.
    EXPECT_EQ(tab().keyEdit()->keySequence(), QKeySequence(c.storedAfter.toString()));
    // Both refusal texts tell the user to "add" something and no accepted text here has that word;
    // a new row must keep to this. A warned chord such as Ctrl+Space still registers.
    const bool refused = c.status.contains("add");
    EXPECT_EQ(fake_->asked.size(), askedBefore + (refused ? 0 : 1));
  }
}

TEST_F(HotKeyApp, ARefusedChordStoredOutsideTheAppIsNeverGrabbedAndLetsGoOfTheOldOne) {
  start();
  store("Shift+A");
  // Unlike a refusal in the tab, which makes no call, this one releases the old key, since the
  // stored chord no longer names it.
  EXPECT_EQ(fake_->asked.last(), QKeySequence());
  // The fake itself reported off for the empty chord, so refused comes from the app's own check of
  // the stored value.
  EXPECT_EQ(app_->quickEntry().hotKeyStatus().state, HotKeyState::refused);
  EXPECT_EQ(tab().statusLine()->text(), "Shift+A would be taken from typing in every program — add Ctrl, Alt or Super");
  EXPECT_TRUE(app_->handleRequest({"quick-entry", {}, {}}).ok);  // the commands still reach the panel
  EXPECT_TRUE(app_->quickEntry().isVisible());
}

TEST_F(HotKeyApp, AStoredValueThatNamesNoKeyIsRefusedNeverGrabbedOrTakenForOff) {
  start();
  const QVariant stored[] = {QString("garbage"), QString("Ctrl+Alt+"), QString("Ctrl+Alt+Nokey"), QString("+,+"),
                             QVariant(42), QString(QChar(0xfffd))};
  for (const QVariant& value : stored) {
    SCOPED_TRACE(value.toString().toStdString());
    app_->preferences().setValue(kQuickEntryHotKeyKey, value);
    EXPECT_EQ(app_->quickEntry().hotKeyStatus().state, HotKeyState::refused);
    EXPECT_FALSE(app_->quickEntry().hotKeyStatusText().isEmpty());
    // Goes through everything asked since the start. Empty chords are releases and are skipped;
    // what remains must have a real key and a modifier.
    for (const QKeySequence& asked : std::as_const(fake_->asked)) {
      if (asked.isEmpty()) continue;
      EXPECT_NE(asked[0].key(), Qt::Key_unknown);
      EXPECT_FALSE(asked[0].keyboardModifiers() == Qt::NoModifier);
    }
    // Back to a good chord between values, so that the next refusal cannot be one left over from
    // this round.
    store("Ctrl+Alt+Space");
  }
}

TEST_F(HotKeyApp, ScreenshotModeRegistersNothing) {
  start(QStringList{"nuvra"} + ostrel::shell::ScreenshotMode::launchArguments("light"));
  EXPECT_EQ(made_, 0);
  store("Ctrl+Alt+J");
  // The factory is not run by a later change either, so `fake_` is still null in this test.
  EXPECT_EQ(made_, 0);
  app_->quickEntry().show();
  EXPECT_TRUE(app_->quickEntry().isVisible());
}

}  // namespace
