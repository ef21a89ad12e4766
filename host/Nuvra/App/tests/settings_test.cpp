// The settings window of the app: reached from the menus, one window, the editor mode reaching
// every open composer at once, and the next channel's marker on every window.
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/App/settings_view.h"
#include "Nuvra/App/version_line.h"
#include "Nuvra/Views/composer.h"
#include "Nuvra/Views/journal_window.h"
#include "OstrelShell/Channel/channel_chip.h"
#include "OstrelShell/Channel/channel_header.h"
#include "OstrelShell/Forms/capture_field.h"
#include "OstrelShell/Search/editor_mode_toggle.h"
#include "OstrelShell/Updater/feed_updater.h"

using namespace nuvra;
using ostrel::shell::Channel;
using ostrel::shell::MarkdownEditorMode;

namespace {

// The map says next and every app that start() builds gets it, so the channel under test comes
// from start()'s argument and not from here. The VersionLine test does read the channel out of
// this map.
const QVariantMap kNextInfo{{"BrackwheelChannel", "next"},
                            {"BrackwheelBuildDate", "2026-03-14T09:26:53Z"},
                            {"CFBundleShortVersionString", "1.2"},
                            {"CFBundleVersion", "318"}};

// An application over temporary defaults and data, of a build on `channel`.
class SettingsApp : public testing::Test {
 protected:
  // A failed ASSERT leaves only this method, with app_ still null. The environment holds plain
  // pointers to settings_ and defaults_, so a test that calls start() again must reset app_ first:
  // the line that fills settings_ destroys the previous QSettings. defaults_ carries over from one
  // start to the next.
  void start(Channel channel = Channel::stable, decltype(NuvraEnvironment::makeUpdater) makeUpdater = {}) {
    ASSERT_TRUE(dir_.isValid());
    settings_ = std::make_unique<QSettings>(dir_.filePath("defaults.ini"), QSettings::IniFormat);
    NuvraEnvironment environment{settings_.get(), &defaults_, dir_.filePath("data"), {"nuvra"}, QTimeZone::utc()};
    environment.build = {kNextInfo, channel};
    environment.makeUpdater = std::move(makeUpdater);
    app_ = std::make_unique<NuvraApp>(*qApp, std::move(environment));
  }
  // Resets the app while the settings and defaults it points to still exist. Windows a test leaves
  // open go with it, which is why these tests delete none.
  void TearDown() override { app_.reset(); }

  // Uses EXPECT because ASSERT needs a void function, so the window is returned even if it was not
  // exposed in time.
  JournalWindow* shownWindow() {
    JournalWindow* window = app_->makeWindow(std::nullopt);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    return window;
  }
  // Reads the mode from the live editor and not from the defaults, so it shows whether a change
  // reached the window itself.
  static MarkdownEditorMode modeOf(JournalWindow* window) {
    return window->composer()->field()->editor()->config().mode;
  }
  SettingsView* openSettings() {
    app_->showSettings(false);
    return app_->settingsWindow();
  }

  QTemporaryDir dir_;
  std::unique_ptr<QSettings> settings_;
  ostrel::platform::MemoryDefaults defaults_;
  std::unique_ptr<NuvraApp> app_;
};

// An update framework that only counts the checks asked of it.
class UpdateFrameworkStub final : public ostrel::platform::UpdateFramework {
 public:
  // The counter is held by reference and must outlive the app that owns this stub; the update test
  // reads it after the last app is gone.
  explicit UpdateFrameworkStub(int& checks) : checks_(checks) {}
  void start(ostrel::platform::UpdaterDelegate&) override {}
  bool automaticallyChecksForUpdates() const override { return false; }
  void setAutomaticallyChecksForUpdates(bool) override {}
  void checkForUpdates() override { ++checks_; }

 private:
  int& checks_;
};

// Matches the whole text, so "Settings…" needs its ellipsis character. A null result means that
// the menu has no such item, which the update test uses to decide whether there is anything to
// trigger.
QAction* itemTitled(const QList<QAction*>& actions, const QString& title) {
  for (QAction* action : actions) {
    if (action->text() == title) return action;
  }
  return nullptr;
}

}  // namespace

// Two windows are open before the click, so the change has to reach composers that already exist,
// and a third is opened afterwards to take its mode from the stored choice.
TEST_F(SettingsApp, FirstLaunchShowsVisualAndSourceSwitchesEveryOpenComposerAtOnce) {
  start();
  JournalWindow* first = shownWindow();
  JournalWindow* second = shownWindow();
  SettingsView* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  ostrel::shell::EditorModeToggle* toggle = settings->editorSettings()->toggle();
  EXPECT_EQ(toggle->selection(), static_cast<int>(MarkdownEditorMode::visual));
  EXPECT_EQ(modeOf(first), MarkdownEditorMode::visual);

  QTest::mouseClick(toggle->button(static_cast<int>(MarkdownEditorMode::source)), Qt::LeftButton);
  // The choice is stored as a word, not as the enum's number that the toggle's selection uses.
  EXPECT_EQ(defaults_.value(kEditorModeKey), QVariant("source"));
  EXPECT_EQ(modeOf(first), MarkdownEditorMode::source);
  EXPECT_EQ(modeOf(second), MarkdownEditorMode::source);
  EXPECT_EQ(toggle->selection(), static_cast<int>(MarkdownEditorMode::source));
  // A window opened later starts in the chosen mode.
  EXPECT_EQ(modeOf(shownWindow()), MarkdownEditorMode::source);
}

// The value is stored before start(), so the app meets it at launch as a leftover it cannot read.
TEST_F(SettingsApp, AStoredModeOfNeitherKindReadsVisualAndStaysUntilAClick) {
  defaults_.setValue(kEditorModeKey, "bogus");
  start();
  JournalWindow* window = shownWindow();
  SettingsView* settings = openSettings();
  ostrel::shell::EditorModeToggle* toggle = settings->editorSettings()->toggle();
  EXPECT_EQ(toggle->selection(), static_cast<int>(MarkdownEditorMode::visual));
  EXPECT_EQ(modeOf(window), MarkdownEditorMode::visual);
  // Reading falls back to visual without writing back: "bogus" is still stored after a window and
  // the settings have been opened.
  EXPECT_EQ(defaults_.value(kEditorModeKey), QVariant("bogus"));
  // Visual is already the selected side, yet the click counts as a choice and replaces the stored
  // "bogus" with "visual".
  QTest::mouseClick(toggle->button(static_cast<int>(MarkdownEditorMode::visual)), Qt::LeftButton);
  EXPECT_EQ(defaults_.value(kEditorModeKey), QVariant("visual"));
}

TEST_F(SettingsApp, TheWindowHasItsTabsAboutPageAndEditorText) {
  start();
  SettingsView* settings = openSettings();
  QStringList tabs;
  for (int i = 0; i < settings->tabs()->count(); ++i) tabs << settings->tabs()->tabText(i);
  // The order matters to other tests too: EveryWayInOpensTheOneWindowAndAboutShowsGeneral picks
  // tabs by index, 0 for General and 2 for Quick Entry.
  EXPECT_EQ(tabs, QStringList({"General", "Editor", "Quick Entry", "Appearance"}));
  EXPECT_EQ(settings->size(), QSize(460, 300));

  const QFormLayout& form = *settings->aboutForm();
  // An empty cell gives an empty string, so a missing row fails the comparison with a readable
  // message. The cell asked for must hold a QLabel.
  const auto labelAt = [&](int row, QFormLayout::ItemRole role) {
    QLayoutItem* item = form.itemAt(row, role);
    return item ? qobject_cast<QLabel*>(item->widget())->text() : QString();
  };
  EXPECT_EQ(labelAt(0, QFormLayout::FieldRole), "Brackwheel Nuvra");
  EXPECT_EQ(labelAt(1, QFormLayout::SpanningRole), SettingsView::kAbout);
  // The freeze row is the last one only because this app was started without an updater; update
  // rows would come after it.
  EXPECT_EQ(labelAt(form.rowCount() - 1, QFormLayout::LabelRole), "Freeze window");
  EXPECT_EQ(labelAt(form.rowCount() - 1, QFormLayout::FieldRole), "24 hours (fixed)");
  auto* text = settings->editorSettings()->findChild<QLabel*>("editorModeExplanation");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->text().startsWith("Visual renders headings + marks as you type; Source shows raw monospace"));
}

TEST_F(SettingsApp, EveryWayInOpensTheOneWindowAndAboutShowsGeneral) {
  start();
  JournalWindow* window = shownWindow();
  QMenu* file = nullptr;
  for (QAction* menu : window->menuBar()->actions()) {
    if (menu->text() == "File") file = menu->menu();
  }
  ASSERT_NE(file, nullptr);
  QAction* settingsItem = itemTitled(file->actions(), "Settings…");
  ASSERT_NE(settingsItem, nullptr);
  EXPECT_EQ(settingsItem->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
  settingsItem->trigger();
  SettingsView* settings = app_->settingsWindow();
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->isVisible());
  // Moves away from the first tab, so that the next two ways in can be told apart: Settings…
  // leaves tab 2 as it is, About goes back to tab 0.
  settings->tabs()->setCurrentIndex(2);

  QToolButton* more = nullptr;
  // The button is found by its visible text among all tool buttons of the window; if several
  // matched, the last would be taken.
  for (QToolButton* button : window->findChildren<QToolButton*>()) {
    if (button->text() == "More") more = button;
  }
  ASSERT_NE(more, nullptr);
  QAction* moreItem = itemTitled(more->menu()->actions(), "Settings…");
  ASSERT_NE(moreItem, nullptr);
  moreItem->trigger();
  EXPECT_EQ(app_->settingsWindow(), settings);  // raised, not made again
  EXPECT_EQ(settings->tabs()->currentIndex(), 2);

  QAction* about = nullptr;
  for (QAction* menu : window->menuBar()->actions()) {
    if (menu->text() == "Help") about = itemTitled(menu->menu()->actions(), "About Brackwheel Nuvra");
  }
  ASSERT_NE(about, nullptr);
  about->trigger();
  EXPECT_EQ(app_->settingsWindow(), settings);
  EXPECT_EQ(settings->tabs()->currentIndex(), 0);
  // With this attribute off, an open settings window does not keep the application running after
  // the last journal window has closed.
  EXPECT_FALSE(settings->testAttribute(Qt::WA_QuitOnClose));

  settings->close();
  // The pointer may be cleared only on a later turn of the event loop, so the test waits for it.
  // After that, showSettings() has to make a new window.
  EXPECT_TRUE(QTest::qWaitFor([&] { return app_->settingsWindow() == nullptr; }));
  app_->showSettings(true);
  EXPECT_NE(app_->settingsWindow(), nullptr);
}

TEST_F(SettingsApp, OnlyANextBuildMarksItsWindowsAndTheAboutPageSaysWhen) {
  const struct {
    Channel channel;
    int headers;
  } cases[] = {{Channel::stable, 0}, {Channel::next, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.channel));
    start(c.channel);
    // Two windows per channel, so the marker is shown to belong to each window and not just to the
    // first one made.
    for (JournalWindow* window : {shownWindow(), shownWindow()}) {
      EXPECT_EQ(window->findChildren<ostrel::shell::ChannelHeaderView*>().size(), c.headers);
      EXPECT_EQ(window->toolBar()->findChildren<ostrel::shell::ChannelChipView*>().size(), c.headers);
    }
    const QFormLayout& form = *openSettings()->aboutForm();
    bool built = false;
    for (int row = 0; row < form.rowCount(); ++row) {
      // A row that spans both columns has no item in the label column, hence the null check before
      // the cast.
      QLayoutItem* label = form.itemAt(row, QFormLayout::LabelRole);
      if (label && qobject_cast<QLabel*>(label->widget())->text() == "Built") built = true;
    }
    EXPECT_EQ(built, c.channel == Channel::next);
    // The app goes before the next start(), which replaces the QSettings it points to and would
    // otherwise build a second app beside it.
    app_.reset();
  }
}

// Three kinds of updater go through the same steps. The expected Help titles also decide the rest:
// two titles mean that the update rows must be there, one title that they must not.
TEST_F(SettingsApp, OnlyAnUpdaterThatOffersUpdatesAddsCheckForUpdatesAndTheUpdateRows) {
  int checks = 0;
  const struct {
    const char* name;
    decltype(NuvraEnvironment::makeUpdater) makeUpdater;
    QStringList help;
  } cases[] = {
      {"no updates", [](auto&) { return std::make_unique<ostrel::shell::NoopUpdater>(); }, {"About Brackwheel Nuvra"}},
      {"the build's own, without a key", {}, {"About Brackwheel Nuvra"}},
      {"a feed",
       [&checks](ostrel::platform::Preferences& preferences) {
         return std::make_unique<ostrel::shell::FeedUpdater>(Channel::stable, "nuvra",
                                                             std::make_unique<UpdateFrameworkStub>(checks), preferences);
       },
       {"About Brackwheel Nuvra", "Check for Updates…"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start(Channel::stable, c.makeUpdater);
    JournalWindow* window = shownWindow();
    QMenu* help = nullptr;
    for (QAction* menu : window->menuBar()->actions()) {
      if (menu->text() == "Help") help = menu->menu();
    }
    ASSERT_NE(help, nullptr);
    QStringList titles;
    for (QAction* item : help->actions()) titles.append(item->text());
    EXPECT_EQ(titles, c.help);
    // Only the feed case has this item, so the trigger runs once over the whole loop, and that is
    // the single check counted at the end.
    if (QAction* check = itemTitled(help->actions(), "Check for Updates…")) check->trigger();

    // The two rows come last on the General page, after the About rows.
    const QFormLayout& form = *openSettings()->aboutForm();
    QLayoutItem* last = form.itemAt(form.rowCount() - 1, QFormLayout::SpanningRole);
    // The last row may have no spanning item or a different widget there, so both the item and its
    // object name are checked before it counts as an update row.
    const bool rows = last && last->widget()->objectName() == "bwUpdateAutomatic";
    EXPECT_EQ(rows, c.help.size() == 2);
    EXPECT_EQ(openSettings()->findChild<QWidget*>("bwUpdateAddress") != nullptr, rows);
    app_.reset();
  }
  // Zero would mean that the menu item does not reach the framework, and more than one that
  // something besides the item asked for a check.
  EXPECT_EQ(checks, 1);
}

// Missing keys have fallbacks: without a build number the line shows a dash in the brackets, and
// without a channel it says Stable.
TEST(VersionLine, NamesTheVersionBuildAndChannel) {
  EXPECT_EQ(versionLine(kNextInfo), "Brackwheel Nuvra 1.2 (318), Next channel");
  EXPECT_EQ(versionLine({{"CFBundleShortVersionString", "0.1.0"}}), "Brackwheel Nuvra 0.1.0 (—), Stable channel");
}
