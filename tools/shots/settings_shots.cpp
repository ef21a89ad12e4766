// Saves pictures of the settings window and of a next-channel build's journal window, for checking
// the look by eye: nuvra_settings_shots <out-dir> [light|dark]. Writes settings-general.png (with
// the update rows of a build that offers updates), settings-editor.png, settings-quick-entry.png
// (screenshot mode grabs no key, so it shows the desktop-shortcut hint), settings-appearance.png,
// update-check.png (what a check without an update address says), next-header.png (the window with
// the banner), next-header-narrow.png (the banner cut at a narrow width) and next-collapsed.png
// (only the bar). It runs on sample entries with defaults and data of its own; the user's are never
// touched, and no connection is opened.
#include <QApplication>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdio>

#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/App/settings_view.h"
#include "Nuvra/Views/journal_window.h"
#include "OstrelShell/Appearance/screenshot_mode.h"
#include "OstrelShell/Channel/channel_header.h"
#include "OstrelShell/Updater/feed_updater.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: nuvra_settings_shots <out-dir> [light|dark]\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  const QString appearance = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("light");
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  QSettings settings(home.filePath("nuvra.ini"), QSettings::IniFormat);
  ostrel::platform::MemoryDefaults defaults;
  nuvra::NuvraEnvironment environment{&settings, &defaults, home.filePath("data"),
                                      QStringList{"nuvra"} + ostrel::shell::ScreenshotMode::launchArguments(appearance)};
  environment.build = {{{"BrackwheelChannel", "next"},
                        {"BrackwheelBuildDate", "2026-03-14T09:26:53Z"},
                        {"CFBundleShortVersionString", "0.1.0"},
                        {"CFBundleVersion", "318"}},
                       ostrel::shell::Channel::next};
  environment.makeUpdater = [info = environment.build.info](ostrel::platform::Preferences& preferences) {
    const QString key = QString::fromLatin1(QByteArray(32, '\0').toBase64());  // any key: nothing is fetched
    return ostrel::shell::makeUpdater(ostrel::shell::Channel::next, QStringLiteral("nuvra"),
                                      {&preferences, nuvra::SettingsView::kAppName, QStringLiteral("Nuvra"), info, key});
  };
  nuvra::NuvraApp app(application, std::move(environment));
  app.finishLaunching();

  const auto save = [&](QWidget* widget, const char* file) {
    QTest::qWait(300);
    const QString path = out + QLatin1Char('/') + QLatin1String(file);
    if (!widget->grab().save(path)) {
      std::fprintf(stderr, "could not save %s\n", qPrintable(path));
      return false;
    }
    std::printf("saved %s\n", qPrintable(path));
    return true;
  };

  nuvra::JournalWindow* window = app.makeWindow(std::nullopt);
  window->resize(1100, 720);
  window->show();
  if (!QTest::qWaitForWindowExposed(window) || !save(window, "next-header.png")) return 1;
  window->resize(720, 480);
  if (!save(window, "next-header-narrow.png")) return 1;
  window->findChild<ostrel::shell::ChannelHeaderView*>()->dismissButton()->click();
  if (!save(window, "next-collapsed.png")) return 1;

  app.showSettings(true);
  nuvra::SettingsView* view = app.settingsWindow();
  if (!QTest::qWaitForWindowExposed(view)) return 1;
  const char* files[] = {"settings-general.png", "settings-editor.png", "settings-quick-entry.png",
                         "settings-appearance.png"};
  for (int tab = 0; tab < view->tabs()->count() && tab < 4; ++tab) {
    view->tabs()->setCurrentIndex(tab);
    if (!save(view, files[tab])) return 1;
  }
  view->tabs()->setCurrentIndex(0);
  app.updater().checkForUpdates();
  QWidget* box = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QLatin1String("bwUpdateCheck")) box = widget;
  }
  if (!box || !QTest::qWaitForWindowExposed(box) || !save(box, "update-check.png")) return 1;
  return 0;
}
