/*
 * Tests the appearance choice from stored text and launch arguments through to the palette and
 * scroll bars on show. Each fixture test gets its own settings file in a temporary directory, but
 * the palette belongs to the one application that all tests share, so it is reset after each. Most
 * cases are tables of input and expected result, run in a loop. The last test runs a real event
 * loop to check that closing the window ends it.
 */
#include "OstrelShell/Appearance/screenshot_mode.h"
#include "OstrelShell/Appearance/theme_app_delegate.h"
#include "OstrelShell/Appearance/theme_override.h"

#include <QApplication>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace ostrel::shell;
using Fairglow::Scheme;

namespace {

constexpr const char* kKey = themeOverrideDefaultsKey;

class AppearanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so defaults() never dereferences a
    // null pointer.
    ASSERT_TRUE(dir_.isValid());
    defaults_ = std::make_unique<QSettings>(dir_.filePath("defaults.ini"), QSettings::IniFormat);
  }
  // Without this, a test that ends in dark would leave dark to the next one, and some tests expect
  // to begin in light.
  void TearDown() override { QApplication::setPalette(QPalette()); }

  QSettings& defaults() { return *defaults_; }
  // An invalid QVariant stands for a missing key, so the tables can express "nothing stored".
  void store(const QVariant& value) {
    if (value.isValid()) defaults().setValue(kKey, value); else defaults().remove(kKey);
  }

 private:
  // Declared before the settings and so destroyed after them: QSettings may still write its file
  // when it goes.
  QTemporaryDir dir_;
  std::unique_ptr<QSettings> defaults_;
};

// Null unless the running application is a QApplication. Several tests dereference it, so one must
// exist before they run.
QApplication* app() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }

}  // namespace

TEST(ThemeOverrideRaw, AcceptsExactlyTheThreeRawValues) {
  for (ThemeOverride theme : allThemeOverrides) {
    EXPECT_EQ(themeOverrideFromRaw(rawValue(theme)), theme);
  }
  // Wrong case, empty text, a leading space and an unknown word are all refused without trimming
  // or folding.
  for (const char* other : {"Dark", "LIGHT", "", " dark", "auto"}) {
    EXPECT_FALSE(themeOverrideFromRaw(QString(other)).has_value()) << other;
  }
  EXPECT_EQ(label(ThemeOverride::system), "System");
  EXPECT_FALSE(appearance(ThemeOverride::system).has_value());
  EXPECT_EQ(appearance(ThemeOverride::dark), Scheme::dark);
}

// The list case checks that a value of another type isn't turned into text and then accepted.
TEST_F(AppearanceTest, RestoreReadsOnlyLightOrDark) {
  const struct {
    QVariant stored;
    ThemeOverride expected;
  } cases[] = {
      {QVariant(), ThemeOverride::system},
      {QString("light"), ThemeOverride::light},
      {QString("dark"), ThemeOverride::dark},
      {QString("system"), ThemeOverride::system},
      {QString("Light"), ThemeOverride::system},
      {QString(""), ThemeOverride::system},
      {QStringList{"dark", "light"}, ThemeOverride::system},
  };
  for (const auto& c : cases) {
    store(c.stored);
    EXPECT_EQ(restoreThemeOverride(defaults()), c.expected) << c.stored.toString().toStdString();
  }
}

// The sixth case has two pairs: the last one wins with "Dark", which is no valid value, so the
// result is system, light is shown and the stored "dark" is removed. In the seventh the flag has
// no value, so the stored "dark" holds.
TEST_F(AppearanceTest, LaunchAppliesAndStoresTheOverrideWithTheFlagFirst) {
  const QString flag = ScreenshotMode::appearanceOverrideArg;
  const struct {
    QVariant stored;
    QStringList arguments;
    Scheme shown;
    QVariant storedAfter;
  } cases[] = {
      {QVariant(), {}, Scheme::light, QVariant()},
      {QString("dark"), {}, Scheme::dark, QString("dark")},
      {QString("Light"), {}, Scheme::light, QVariant()},
      {QString("light"), {flag, "dark"}, Scheme::dark, QString("dark")},
      {QVariant(), {"--screenshot-seed", flag, "dark"}, Scheme::dark, QString("dark")},
      {QString("dark"), {flag, "light", flag, "Dark"}, Scheme::light, QVariant()},
      {QString("dark"), {flag}, Scheme::dark, QString("dark")},
  };
  // On the stack although the application is its parent: destroyed first, it leaves the parent's
  // list of children and isn't deleted twice.
  OstrelThemeAppDelegate delegate(*app());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    // Clears what the case before has set, so each result comes from its own input.
    QApplication::setPalette(QPalette());  // the offscreen system palette is light
    store(c.stored);
    // The program name goes first, as in a real argument list.
    delegate.applicationWillFinishLaunching(defaults(), QStringList{"nuvra"} + c.arguments);
    EXPECT_EQ(Fairglow::currentScheme(), c.shown);
    // A missing key reads as an invalid QVariant, which equals the QVariant() in the table.
    EXPECT_EQ(defaults().value(kKey), c.storedAfter);
  }
}

TEST_F(AppearanceTest, ActivatingWithoutAnApplicationOnlyStores) {
  activate(ThemeOverride::dark, defaults(), nullptr);
  EXPECT_EQ(defaults().value(kKey).toString(), "dark");
  // The choice is dark but the palette is untouched, because no application was given.
  EXPECT_EQ(Fairglow::currentScheme(), Scheme::light);

  // Follows the dark choice on purpose: there has to be a key for system to remove.
  activate(ThemeOverride::system, defaults(), nullptr);
  EXPECT_FALSE(defaults().contains(kKey));
  EXPECT_EQ(restoreThemeOverride(defaults()), ThemeOverride::system);
}

TEST_F(AppearanceTest, SystemShowsTheDesignedPaletteOfTheSystemsLightness) {
  // A palette made from one colour uses it for the window too. The lightness is 239 here and 48
  // for the dark one, on either side of the limit of 128.
  const QPalette lightSystem(QColor(0xEF, 0xEF, 0xEF));
  const QPalette darkSystem(QColor(0x30, 0x30, 0x30));
  const struct {
    ThemeOverride theme;
    // A reference, so that the trace message below can tell the two palettes apart by address.
    const QPalette& system;
    Scheme shown;
  } cases[] = {
      {ThemeOverride::system, lightSystem, Scheme::light}, {ThemeOverride::system, darkSystem, Scheme::dark},
      {ThemeOverride::light, darkSystem, Scheme::light},   {ThemeOverride::dark, lightSystem, Scheme::dark},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rawValue(c.theme).toStdString() + (&c.system == &darkSystem ? " on dark" : " on light"));
    const QPalette shown = designedPalette(c.theme, c.system);
    EXPECT_EQ(shown.color(QPalette::Window), Fairglow::color(Fairglow::ColorName::bg, c.shown));
    EXPECT_EQ(shown.color(QPalette::Text), Fairglow::color(Fairglow::ColorName::fg, c.shown));
  }
}

// Going dark first matters: system has to find the system's palette again and not the dark one
// just applied.
TEST_F(AppearanceTest, SystemHandsTheApplicationBackToTheSystemsLightness) {
  activate(ThemeOverride::dark, defaults(), app());
  EXPECT_EQ(Fairglow::currentScheme(), Scheme::dark);
  activate(ThemeOverride::system, defaults(), app());
  EXPECT_EQ(Fairglow::currentScheme(), Scheme::light);  // the offscreen system palette is light
  // Not the system's own grey: the designed page.
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), Fairglow::color(Fairglow::ColorName::bg, Scheme::light));
  EXPECT_FALSE(defaults().contains(kKey));
}

TEST_F(AppearanceTest, ScrollBarsAloneTakeTheDesignedLookOfTheScheme) {
  // Not yet shown when the theme is activated, so its sheet has to come from restyle().
  QScrollBar early(Qt::Vertical);
  activate(ThemeOverride::dark, defaults(), app());
  EXPECT_EQ(early.styleSheet(), Fairglow::scrollBarStyleSheet(Scheme::dark));
  QScrollBar later(Qt::Horizontal);
  // Sends the polish event that a first show would bring, which lets the event filter act without
  // a visible window.
  later.ensurePolished();
  EXPECT_EQ(later.styleSheet(), Fairglow::scrollBarStyleSheet(Scheme::dark));
  activate(ThemeOverride::light, defaults(), app());
  EXPECT_EQ(early.styleSheet(), Fairglow::scrollBarStyleSheet(Scheme::light));
  EXPECT_EQ(later.styleSheet(), Fairglow::scrollBarStyleSheet(Scheme::light));
  // The sheet must sit on the bars and not on the application.
  EXPECT_TRUE(app()->styleSheet().isEmpty());  // other widgets draw as they did
}

// "--screenshot-seed=1" is a different argument and doesn't count, while the position of the flag
// and whatever follows it make no difference.
TEST(ScreenshotModeTest, SeedFlagMustMatchExactly) {
  const struct {
    QStringList arguments;
    bool active;
  } cases[] = {
      {{"nuvra"}, false},
      {{"nuvra", "--screenshot-seed=1"}, false},
      {{"nuvra", "-appearance.override", "dark", "--screenshot-seed"}, true},
      {{"nuvra", "--screenshot-seed", "x"}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(ScreenshotMode::isActive(c.arguments), c.active);
  EXPECT_EQ(ScreenshotMode::launchArguments("dark"),
            QStringList({"-appearance.override", "dark", "--screenshot-seed"}));
}

TEST(ThemeAppDelegate, ClosingTheLastWindowEndsTheApplication) {
  OstrelThemeAppDelegate delegate(*app());
  QWidget window;
  window.show();
  // Fires once exec() is running, so the close happens inside the loop it should end.
  QTimer::singleShot(0, &window, &QWidget::close);
  QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });  // a hang fails, not blocks
  // A normal quit returns 0; the five-second timer would return 1.
  EXPECT_EQ(QCoreApplication::exec(), 0);
}
