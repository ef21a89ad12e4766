// The journal window's keys and the workspace menus, end to end, with real key presses through the
// display server (xdotool): on a fresh home, Ctrl+O opens the folder dialog and a typed path mounts an
// empty folder, Ctrl+N and Ctrl+Return save into it, Ctrl+2 and Ctrl+1 switch the view; "New
// workspace…" makes "Work" and switches the window to it; "New Window in Workspace" opens a second
// window, and choosing "Work" there raises the first; the folder is still mounted after a restart.
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenuBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

#include "Nuvra/tests/store_waits.h"
#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/tests/e2e/xdotool.h"
#include "Nuvra/App/window_root.h"
#include "Nuvra/Views/activity_heatmap.h"
#include "Nuvra/Views/composer.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/Views/workspace_sheets.h"
#include "OstrelShell/Editor/markdown_editor.h"
#include "OstrelShell/Forms/capture_field.h"
#include "OstrelShell/Workspace/workspace_commands.h"

using namespace nuvra;
using namespace ostrel::workspace;

namespace {


// The version recorded in a meta table of a database file; -1 when it cannot be read.
int schemaVersion(const QString& path, const char* sql) {
  sqlite3* db = nullptr;
  int version = -1;
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
      version = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return version;
}

QAction* itemTitled(const QList<QAction*>& actions, const QString& title) {
  for (QAction* a : actions) {
    if (a->text() == title) return a;
  }
  return nullptr;
}

struct RunningApp {
  std::unique_ptr<QSettings> settings;
  std::unique_ptr<ostrel::platform::SettingsDefaults> defaults;
  std::unique_ptr<NuvraApp> app;
  JournalWindow* window = nullptr;
};

void launch(RunningApp& l, const QTemporaryDir& home) {
  l.settings = std::make_unique<QSettings>(home.filePath("nuvra.ini"), QSettings::IniFormat);
  l.defaults = std::make_unique<ostrel::platform::SettingsDefaults>(home.filePath("nuvra.ini"));
  l.app = std::make_unique<NuvraApp>(*qApp, NuvraEnvironment{l.settings.get(), l.defaults.get(),
                                                             home.filePath("data"), {"nuvra"}});
  l.app->finishLaunching();
  l.window = l.app->makeWindow(std::nullopt);
  l.window->show();
  l.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(l.window, 30'000));
}

TEST(WorkspaceKeys, FolderEntryViewsAndWorkspacesThroughRealKeys) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty()) {
    GTEST_SKIP() << "needs a display and xdotool";
  }
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString folder = home.filePath("journal");
  ASSERT_TRUE(QDir().mkpath(folder));
  RunningApp l;
  ASSERT_NO_FATAL_FAILURE(launch(l, home));
  JournalFace* store = l.app->defaultSession().primaryStore.get();
  ASSERT_FALSE(l.app->defaultSession().mount->isMounted());

  // Ctrl+O: the folder dialog; once it shows, the path is typed and chosen with Return (once more
  // while the dialog stays open: the first one may only take the completer's suggestion).
  bool typed = false;
  int returns = 0;
  QTimer typer;
  QObject::connect(&typer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isActiveWindow() || returns >= 4) return;
    if (!typed) {
      typed = true;
      e2e::xdotool({"key", "ctrl+a"});
      e2e::xdotool({"type", "--delay", "5", folder});
    }
    e2e::xdotool({"key", "Return"});
    ++returns;
  });
  typer.start(500);
  ASSERT_TRUE(e2e::xdotool({"key", "ctrl+o"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return l.app->defaultSession().mount->isMounted(); }, 30'000));
  EXPECT_TRUE(typed);
  EXPECT_EQ(QDir(*l.app->defaultSession().mount->url()).canonicalPath(), QDir(folder).canonicalPath());
  typer.stop();
  // Without a window manager nothing hands the focus back once the dialog is gone.
  l.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(l.window, 30'000));

  // Ctrl+N focuses the composer; Ctrl+Return saves into the chosen folder.
  ostrel::shell::MarkdownEditor* editor = l.window->composer()->field()->editor();
  l.app->app().setView(NuvraView::activity());
  ASSERT_TRUE(e2e::xdotool({"key", "ctrl+n"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }, 10'000));
  EXPECT_EQ(l.app->app().view(), NuvraView::today());
  ASSERT_TRUE(e2e::xdotool({"type", "--delay", "5", "Chose a folder"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return l.app->app().draft() == "Chose a folder"; }, 10'000));
  ASSERT_TRUE(e2e::xdotool({"key", "ctrl+Return"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !store->entries().isEmpty(); }, 30'000));
  ASSERT_TRUE(nuvra::waitUntilTaken(*store));
  const QDate today = QDate::currentDate();
  const QString dayFile = folder + today.toString("/'Journal'/yyyy/MM/yyyyMMdd'_log.md'");
  QFile written(dayFile);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << dayFile.toStdString();
  EXPECT_TRUE(written.readAll().contains("Chose a folder"));

  // Ctrl+2 and Ctrl+1 switch the view of the window.
  ASSERT_TRUE(e2e::xdotool({"key", "ctrl+2"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return l.app->app().view() == NuvraView::activity(); }, 10'000));
  EXPECT_EQ(l.window->currentDetail(), static_cast<QWidget*>(l.window->heatmap()));
  ASSERT_TRUE(e2e::xdotool({"key", "ctrl+1"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return l.app->app().view() == NuvraView::today(); }, 10'000));

  // "New workspace…": the name typed into the sheet, Return creates it and the window shows it.
  auto* menu = l.window->findChild<WorkspaceCommands*>();
  ASSERT_TRUE(menu);
  itemTitled(menu->actions(), "New workspace…")->trigger();
  auto* root = l.window->findChild<WorkspaceWindowRoot*>();
  ASSERT_TRUE(QTest::qWaitFor([&] { return root->newWorkspaceSheet() && root->newWorkspaceSheet()->isActiveWindow(); },
                              10'000));
  root->newWorkspaceSheet()->nameField()->setFocus();
  ASSERT_TRUE(e2e::xdotool({"type", "--delay", "5", "Work"}));
  ASSERT_TRUE(e2e::xdotool({"key", "Return"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return l.window->windowTitle() == "Work — nuvra"; }, 10'000));
  QFile list(home.filePath("data/Brackwheel/workspaces.json"));
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  QStringList ids;
  for (const QJsonValue& v : QJsonDocument::fromJson(list.readAll()).array()) ids.append(v.toObject()["id"].toString());
  EXPECT_TRUE(ids.contains("work")) << ids.join(",").toStdString();
  const QString workFile = home.filePath("data/Brackwheel/workspace.work.wheel");
  // Its database is made and brought up to date behind the window.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return schemaVersion(workFile, "SELECT CAST(value AS INTEGER) FROM nuvra_meta WHERE key = 'schema_version'") == 8;
      },
      10'000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return e2e::windowsNamed("Work — nuvra").size() == 1; }, 10'000));

  // "New Window in Workspace › Default": a second top-level window on the default workspace.
  QApplication::processEvents();
  itemTitled(menu->newWindowMenu()->actions(), "Default")->trigger();
  JournalWindow* second = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
          if (top != l.window && qobject_cast<JournalWindow*>(top) && top->isVisible()) second = static_cast<JournalWindow*>(top);
        }
        return second && second->windowTitle() == "Default — nuvra";
      },
      10'000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return e2e::windowsNamed("Default — nuvra").size() == 1; }, 10'000));
  EXPECT_EQ(e2e::windowsNamed("Work — nuvra").size(), 1);

  // Choosing "Work" in the second window raises the first instead of switching.
  second->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(second, 30'000));
  auto* secondMenu = second->findChild<WorkspaceCommands*>();
  secondMenu->rebuild();
  itemTitled(secondMenu->actions(), "Work")->trigger();
  EXPECT_TRUE(QTest::qWaitForWindowActive(l.window, 10'000));
  EXPECT_EQ(second->windowTitle(), "Default — nuvra");
  EXPECT_EQ(l.window->windowTitle(), "Work — nuvra");

  // After a restart the default workspace has its folder again.
  second->close();
  l.window->close();
  l.app.reset();
  RunningApp again;
  ASSERT_NO_FATAL_FAILURE(launch(again, home));
  ASSERT_TRUE(again.app->defaultSession().mount->isMounted());
  EXPECT_EQ(QDir(*again.app->defaultSession().mount->url()).canonicalPath(), QDir(folder).canonicalPath());
  again.window->close();
  again.app.reset();
}

}  // namespace
