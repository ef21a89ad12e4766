// The end-to-end tests' start: the whole app on a folder mounted in a temporary home, its window
// shown and active, and a first entry saved through the composer with Ctrl+Return; and the
// appearance picked in the settings window.
#pragma once

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "Nuvra/Store/nuvra_store.h"
#include "Nuvra/tests/session_store.h"
#include "Nuvra/tests/store_waits.h"
#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/App/settings_view.h"
#include "Nuvra/Views/composer.h"
#include "Nuvra/Views/journal_window.h"
#include "OstrelShell/Appearance/theme_override.h"
#include "OstrelShell/Editor/markdown_editor.h"
#include "OstrelShell/Forms/capture_field.h"
#include "OstrelShell/Search/editor_mode_toggle.h"
#include "platform/defaults.h"

namespace nuvra::e2e {

struct MountedApp {
  QTemporaryDir home;
  QString folder;
  std::unique_ptr<QSettings> settings;
  ostrel::platform::MemoryDefaults defaults;
  std::unique_ptr<NuvraApp> app;
  JournalWindow* window = nullptr;
  NuvraStore* store = nullptr;  // the tests reach the database past what a window may do
  ostrel::shell::MarkdownEditor* editor = nullptr;
};

// Starts the app in `m` and saves `text`; call it through ASSERT_NO_FATAL_FAILURE.
inline void startAndSave(MountedApp& m, const QString& text) {
  ASSERT_TRUE(m.home.isValid());
  m.folder = m.home.filePath("journal");
  ASSERT_TRUE(QDir().mkpath(m.folder));
  m.settings = std::make_unique<QSettings>(m.home.filePath("nuvra.ini"), QSettings::IniFormat);
  m.defaults.setValue(QStringLiteral("nuvra.folderMount"), m.folder);

  m.app = std::make_unique<NuvraApp>(*qApp,
                                     NuvraEnvironment{m.settings.get(), &m.defaults, m.home.filePath("data"), {"nuvra"}});
  m.app->finishLaunching();
  m.window = m.app->makeWindow(std::nullopt);
  m.window->show();
  m.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(m.window));
  // Ctrl+Return is a window shortcut: it fires only once the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(m.window, 30'000));
  m.store = &primaryStoreOf(m.app->defaultSession());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m.store->readingFolder(); }, 30'000));

  m.editor = m.window->composer()->field()->editor();
  m.editor->setFocus();
  QTest::keyClicks(m.editor, text);
  QTest::keyClick(m.editor, Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !m.store->entries().isEmpty(); }, 30'000));
  ASSERT_TRUE(nuvra::waitUntilTaken(*m.store));
}

// What the day file at `path` holds now; empty while there is none.
inline QString dayFileText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Saves `image` as `name`.png in $NUVRA_E2E_PICTURES when it is set, to look at what a test saw.
inline void keepPicture(const QImage& image, const QString& name) {
  const QString folder = qEnvironmentVariable("NUVRA_E2E_PICTURES");
  if (!folder.isEmpty()) image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Picks `theme` in the settings window's Appearance tab, as the user does; call it through
// ASSERT_NO_FATAL_FAILURE.
inline void pickAppearance(MountedApp& m, ostrel::shell::ThemeOverride theme) {
  m.app->showSettings(false);
  SettingsView* settings = m.app->settingsWindow();
  ASSERT_NE(settings, nullptr);
  QTest::mouseClick(settings->appearancePicker()->button(static_cast<int>(theme)), Qt::LeftButton);
}

}  // namespace nuvra::e2e
