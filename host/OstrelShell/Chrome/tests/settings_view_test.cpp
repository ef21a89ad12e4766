/*
 * Checks the settings window: the rows of its About form, the order of its tabs, its fixed size,
 * and the appearance picker's link to the stored settings and the application palette. The fixture
 * gives each test an INI file in a temporary directory, and make() builds the view on that store.
 * The About test flattens the form into strings with formRows() and compares whole lists, so a
 * missing, extra or misplaced row fails.
 */
#include "OstrelShell/Chrome/ostrel_settings_view.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "OstrelShell/Appearance/theme_override.h"
#include "OstrelShell/Search/editor_mode_toggle.h"

using namespace ostrel::shell;

namespace {

// The About cases copy this map and change or remove one key, so each copy differs from it in a
// single respect.
const QVariantMap kNextBuild{{"BrackwheelChannel", "next"},
                             {"BrackwheelBuildDate", "2026-03-14T09:26:53Z"},
                             {"CFBundleShortVersionString", "1.2"},
                             {"CFBundleVersion", "318"}};

// The About page as "Title: value" lines; an untitled row is ": value".
QStringList formRows(const QFormLayout& form) {
  QStringList rows;
  for (int row = 0; row < form.rowCount(); ++row) {
    const auto text = [&](QFormLayout::ItemRole role) {
      // A row without an item in this role gives null, and so does the cast for a widget that is
      // not a QLabel; both end as an empty string.
      QLayoutItem* item = form.itemAt(row, role);
      auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
      return label ? label->text() : QString();
    };
    const QString field = text(QFormLayout::FieldRole);
    // A spanning row has neither a label nor a field item, so its text is taken from the spanning
    // role and follows an empty title.
    rows.append(text(QFormLayout::LabelRole) + ": " + (field.isEmpty() ? text(QFormLayout::SpanningRole) : field));
  }
  return rows;
}

class SettingsWindow : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp() makes gtest skip the test body, so no test runs with defaults_
    // still null.
    ASSERT_TRUE(dir_.isValid());
    defaults_ = std::make_unique<QSettings>(dir_.filePath("defaults.ini"), QSettings::IniFormat);
  }
  // The palette belongs to the application and outlives the window, so a dark one would leak into
  // the next test.
  void TearDown() override { QApplication::setPalette(QPalette()); }

  // QSettings cannot be copied, so the view works on the fixture's own object and a test can read
  // through defaults_ what the view stored.
  std::unique_ptr<OstrelSettingsView> make(const AboutBuild& build, std::optional<QString> about = {},
                                           std::optional<QUrl> source = {}, QList<AppTab> tabs = {}) {
    return std::make_unique<OstrelSettingsView>("Brackwheel Nuvra", about, source,
                                                QList<AboutRow>{{"Freeze window", "24 hours (fixed)"}}, tabs,
                                                *defaults_, build);
  }

  // Declared before defaults_ and so destroyed after it: QSettings may still write its file when
  // it is destroyed.
  QTemporaryDir dir_;
  std::unique_ptr<QSettings> defaults_;
};

}  // namespace

TEST_F(SettingsWindow, TheAboutPageShowsWhatTheBuildAndTheAppGive) {
  // This copy keeps its build date, yet its expected rows have no "Built" line; among these cases
  // only the dated next build shows one.
  QVariantMap stableBuild = kNextBuild;
  stableBuild.insert("BrackwheelChannel", "stable");
  QVariantMap undated = kNextBuild;
  undated.remove("BrackwheelBuildDate");
  QVariantMap unnumbered = kNextBuild;
  // A missing build number keeps the Version row and puts a dash in the brackets, whereas a
  // missing date drops its row.
  unnumbered.remove("CFBundleVersion");
  const QString license = ": " + OstrelSettingsView::licenseText();
  const struct {
    const char* name;
    AboutBuild build;
    // An empty optional leaves its row out instead of showing a blank one.
    std::optional<QString> about;
    std::optional<QUrl> source;
    QStringList rows;
  } cases[] = {
      {"next, dated", {kNextBuild, Channel::next}, "A journal.", QUrl("https://example.org/nuvra"),
       {"Application: Brackwheel Nuvra", ": A journal.", "Version: 1.2 (318)", "Built: 2026-03-14 09:26 UTC",
        "Channel: Next", "License" + license, "Source: <a href=\"https://example.org/nuvra\">example.org/nuvra</a>",
        "Freeze window: 24 hours (fixed)"}},
      {"stable never built", {stableBuild, Channel::stable}, {}, {},
       {"Application: Brackwheel Nuvra", "Version: 1.2 (318)", "Channel: Stable", "License" + license,
        "Freeze window: 24 hours (fixed)"}},
      {"next without a date", {undated, Channel::next}, {}, {},
       {"Application: Brackwheel Nuvra", "Version: 1.2 (318)", "Channel: Next", "License" + license,
        "Freeze window: 24 hours (fixed)"}},
      {"no build number", {unnumbered, Channel::stable}, {}, {},
       {"Application: Brackwheel Nuvra", "Version: 1.2 (—)", "Channel: Stable", "License" + license,
        "Freeze window: 24 hours (fixed)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto window = make(c.build, c.about, c.source);
    EXPECT_EQ(formRows(*window->aboutForm()), c.rows);
  }
}

// An address with nothing after the web scheme falls back to the word "Source", and ftp stays
// whole because only http and https are cut.
TEST(SettingsSourceLabel, DropsOnlyTheWebScheme) {
  const struct {
    const char* url;
    const char* label;
  } cases[] = {
      {"https://example.org/nuvra/", "example.org/nuvra/"},
      {"http://example.org/a?b=c", "example.org/a?b=c"},
      {"https://", "Source"},
      {"http://", "Source"},
      {"ftp://example.org/x", "ftp://example.org/x"},
      {"https://example.org/https://x", "example.org/https://x"},  // only the leading scheme
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(sourceLabel(QUrl(c.url)), c.label);
  }
}

TEST_F(SettingsWindow, TabsRunGeneralTheAppsThenAppearanceInAFixedWindow) {
  // Created without a parent; the tab widget takes it over as page 1, so the test does not delete
  // it.
  auto* editor = new QWidget;
  const auto window = make({kNextBuild, Channel::stable}, {}, {}, {{editor, "Editor"}});
  QStringList titles;
  for (int i = 0; i < window->tabs()->count(); ++i) titles << window->tabs()->tabText(i);
  EXPECT_EQ(titles, QStringList({"General", "Editor", "Appearance"}));
  EXPECT_EQ(window->tabs()->widget(1), editor);
  EXPECT_EQ(window->minimumSize(), QSize(460, 300));
  EXPECT_EQ(window->maximumSize(), QSize(460, 300));
  EXPECT_TRUE(window->isWindow());
  EXPECT_FALSE(window->isModal());
}

TEST_F(SettingsWindow, DarkTurnsTheAppDarkAndStoresItSystemRemovesTheKey) {
  const auto window = make({kNextBuild, Channel::stable});
  EditorModeToggle* picker = window->appearancePicker();
  // The INI file is new and holds no override, which the picker shows as system.
  EXPECT_EQ(picker->selection(), static_cast<int>(ThemeOverride::system));
  QTest::mouseClick(picker->button(static_cast<int>(ThemeOverride::dark)), Qt::LeftButton);
  EXPECT_EQ(defaults_->value(themeOverrideDefaultsKey).toString(), "dark");
  // Lightness runs from 0 to 255, so a value below 128 lies in the dark half.
  EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128);
  EXPECT_TRUE(picker->button(static_cast<int>(ThemeOverride::dark))->isChecked());

  QTest::mouseClick(picker->button(static_cast<int>(ThemeOverride::system)), Qt::LeftButton);
  // Asks contains() because a key stored with an empty string would also read back as an empty
  // string.
  EXPECT_FALSE(defaults_->contains(themeOverrideDefaultsKey));
}

TEST_F(SettingsWindow, ThePickerStartsFromTheStoredOverride) {
  // Stored before make(), as the picker's selection is checked straight after the window is built.
  defaults_->setValue(themeOverrideDefaultsKey, "light");
  const auto window = make({kNextBuild, Channel::stable});
  EXPECT_EQ(window->appearancePicker()->selection(), static_cast<int>(ThemeOverride::light));
}
