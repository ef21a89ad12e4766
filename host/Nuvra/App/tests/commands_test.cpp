/*
 * Runs the whole application over temporary storage and drives it as a user would, through menus,
 * keys and sheets. The tests cover the menu bar, the keys and their conflicts, and the commands
 * that open folders or create, rename, remove and switch workspaces. Results are read back from
 * the model, the registry, the defaults and the disk. Much of the work finishes in the event loop,
 * so several checks first process events or wait for a condition.
 */
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

#include "Nuvra/tests/store_waits.h"
#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/App/nuvra_commands.h"
#include "Nuvra/App/window_root.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/Views/workspace_sheets.h"
#include "OstrelShell/Workspace/app_workspace_coordinator.h"
#include "OstrelShell/Workspace/workspace_commands.h"
#include "OstrelShell/Workspace/workspace_switcher.h"

using namespace nuvra;
using namespace ostrel::workspace;

namespace {

// "Title [keys]" for every item of a menu, "-" for a divider, "Title >" for a submenu.
QStringList describe(const QMenu& menu) {
  // The rows keep the menu's own order, so comparing lists also checks the order of the items and
  // where the dividers stand.
  QStringList rows;
  for (const QAction* a : menu.actions()) {
    if (a->isSeparator()) {
      rows.append("-");
    } else if (a->menu()) {
      rows.append(a->text() + " >");
    } else {
      rows.append(a->shortcut().isEmpty() ? a->text() : a->text() + " [" + a->shortcut().toString() + "]");
    }
  }
  return rows;
}

// The title must match exactly. A missing menu gives null, which callers that dereference the
// result at once do not check.
QMenu* menuTitled(const QMenuBar& bar, const QString& title) {
  for (QAction* a : bar.actions()) {
    if (a->text() == title) return a->menu();
  }
  return nullptr;
}

// Looks at the menu's own items only, not into submenus.
QAction* item(const QMenu& menu, const QString& title) {
  for (QAction* a : menu.actions()) {
    if (a->text() == title) return a;
  }
  return nullptr;
}

// An application over a temporary data folder and temporary defaults, whose folder chooser answers
// with `chosenFolder` (empty: the user cancels). The application closes the windows left open.
class Commands : public testing::Test {
 protected:
  // The chooser answers at once and without a dialog. Both time zones are fixed to UTC, so days do
  // not depend on the machine.
  Commands()
      : settings_(dir_.filePath("defaults.ini"), QSettings::IniFormat),
        app_(*qApp, {&settings_, &defaults_, dir_.filePath("data"), {"nuvra"}, QTimeZone::utc(),
                     [] { return QTimeZone::utc(); },
                     [this](const std::function<void(const QString&)>& chosen, QWidget* parent) {
                       // Recorded before the answer, so a cancelled choice still shows that the
                       // chooser was asked and for which window.
                       choosers_.append(parent);
                       if (!chosenFolder_.isEmpty()) chosen(chosenFolder_);
                     }}) {}

  // Without a workspace the window shows the default one.
  JournalWindow* shownWindow(const std::optional<QString>& workspace) {
    JournalWindow* window = app_.makeWindow(workspace);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    QCoreApplication::processEvents();  // the binder's turn
    return window;
  }
  static WorkspaceWindowRoot& root(JournalWindow* window) { return *window->findChild<WorkspaceWindowRoot*>(); }
  // A failed assertion here leaves only this helper, not the test that called it. The tests reach
  // a workspace by its id, which for "Work" is "work".
  void addWorkspaces(const QStringList& names) {
    for (const QString& name : names) ASSERT_TRUE(app_.workspaces().registry().add(name).ok());
  }

  // The order of the members matters: app_ uses the folder, the settings and the defaults, and its
  // chooser uses chosenFolder_ and choosers_. Declared last, it is built after them and destroyed
  // before them.
  QTemporaryDir dir_;
  QSettings settings_;
  ostrel::platform::MemoryDefaults defaults_;
  QString chosenFolder_;
  QList<QWidget*> choosers_;
  NuvraApp app_;
};

TEST_F(Commands, MenuBarTable) {
  addWorkspaces({"Work"});
  JournalWindow* window = shownWindow(std::nullopt);
  QMenuBar* bar = window->menuBar();
  ASSERT_TRUE(bar);
  QStringList titles;
  for (QAction* a : bar->actions()) titles.append(a->text());
  EXPECT_EQ(titles, (QStringList{"File", "View", "Entry", "Window", "Help"}));
  // The map sorts by title, which is why the order of the menus is checked separately above.
  const std::map<QString, QStringList> menus{
      {"File", {"New Entry [Ctrl+N]", "Quick Entry…", "-", "Open Folder… [Ctrl+O]", "Settings… [Ctrl+,]", "-", "Quit [Ctrl+Q]"}},
      {"Help", {"About Brackwheel Nuvra"}},
      {"Entry", {"Insert Time [Ctrl+Shift+T]", "Add Tag [Ctrl+T]"}},
      {"View", {"Today [Ctrl+1]", "Activity [Ctrl+2]", "-", "Jump to Date… [Ctrl+G]", "Find [Ctrl+F]",
                "Search Everywhere [Ctrl+Shift+O]"}},
      {"Window", {"Minimize [Ctrl+M]", "-", "Workspace >"}},
  };
  for (const auto& [title, rows] : menus) {
    SCOPED_TRACE(title.toStdString());
    QMenu* menu = menuTitled(*bar, title);
    ASSERT_TRUE(menu);
    EXPECT_EQ(describe(*menu), rows);
  }
  // The workspace menu is found by its type, as it is a submenu whose items the table shows only
  // as "Workspace >".
  auto* workspace = window->findChild<WorkspaceCommands*>();
  ASSERT_TRUE(workspace);
  // The window's own workspace was bound last: it comes first.
  EXPECT_EQ(describe(*workspace), (QStringList{"Default", "Work", "-", "New Window in Workspace >", "-",
                                               "New workspace…", "Manage workspaces…"}));
}

// Qt runs neither of two enabled actions that share a key in one window but reports the key as
// ambiguous, so a clash would silently disable both commands.
TEST_F(Commands, NoTwoEnabledActionsOfAWindowShareAKey) {
  // With the default workspace these make five, which gives Ctrl+5 an owner.
  addWorkspaces({"Work", "Travel", "Notes", "Home"});
  JournalWindow* window = shownWindow(std::nullopt);
  app_.app().setDraft("a draft: the composer's Ctrl+Return is on");
  std::map<QString, QStringList> owners;
  for (const QAction* a : window->findChildren<QAction*>()) {
    // Disabled actions do not compete for a key, so they may share one.
    if (!a->isEnabled()) continue;
    for (const QKeySequence& key : a->shortcuts()) owners[key.toString()].append(a->text());
  }
  // Plain shortcuts are not actions and would be missed by the loop above; they are listed under
  // the name of their parent.
  for (const QShortcut* s : window->findChildren<QShortcut*>()) {
    if (s->isEnabled()) owners[s->key().toString()].append("shortcut " + s->parent()->objectName());
  }
  // Guards the loop below: if the search found nothing, an empty map would pass. These keys show
  // that the actions and shortcuts of interest were on.
  ASSERT_TRUE(owners.count("Ctrl+K"));
  ASSERT_TRUE(owners.count("Ctrl+Return"));
  ASSERT_TRUE(owners.count("Ctrl+5"));
  ASSERT_TRUE(owners.count("Ctrl+Shift+O"));
  for (const auto& [key, names] : owners) {
    EXPECT_EQ(names.size(), 1) << key.toStdString() << ": " << names.join(", ").toStdString();
  }
}

// Ctrl+1 and Ctrl+2 belong to the views even when there are enough workspaces to claim them, so
// workspace keys begin with Ctrl+3.
TEST_F(Commands, CtrlOneShowsTodayWithSeveralWorkspaces) {
  addWorkspaces({"Work", "Travel"});
  JournalWindow* window = shownWindow(std::nullopt);
  window->activateWindow();
  // Shortcuts fire only in the active window; without this wait the key presses could be lost.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  app_.app().setView(NuvraView::activity());
  QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(app_.app().view(), NuvraView::today());
  QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
  EXPECT_EQ(app_.app().view(), NuvraView::activity());
  // The two keys before must have changed the view alone.
  EXPECT_EQ(root(window).scope().binding().workspaceID, "default");
  // Ctrl+3 is the third workspace by recency.
  const QString third = app_.workspaces().registry().byRecency()[2].id;
  QTest::keyClick(window, Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(root(window).scope().binding().workspaceID, third);
}

// The same separation rule as for the draft itself, here reached through the menu action.
TEST_F(Commands, AddTagSeparatesFromTheDraft) {
  JournalWindow* window = shownWindow(std::nullopt);
  QAction* addTag = item(*menuTitled(*window->menuBar(), "Entry"), "Add Tag");
  const struct {
    const char* name;
    const char* draft;
    const char* expected;
  } cases[] = {
      {"empty", "", "#"},
      {"after a letter", "coffee", "coffee #"},
      {"after a space", "coffee ", "coffee #"},
      {"after a line break", "coffee\n", "coffee\n#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app_.app().setDraft(c.draft);
    // Set again for each row, since the action before has already switched to today.
    app_.app().setView(NuvraView::activity());
    addTag->trigger();
    EXPECT_EQ(app_.app().draft(), c.expected);
    EXPECT_EQ(app_.app().view(), NuvraView::today());
  }
}

TEST_F(Commands, InsertTimeTakesTheClock) {
  // The 59 seconds show that the minute is cut and not rounded up: the text must be 14:07. The
  // time is built in the system's zone, so the expected text holds on any machine.
  const qint64 at = QDateTime(QDate(2026, 3, 4), QTime(14, 7, 59), QTimeZone::systemTimeZone()).toMSecsSinceEpoch();
  // A separate set of commands with a fixed clock, acting on the same app model, whose draft is
  // checked below.
  NuvraCommands commands(app_.app(), app_.workspaces(), {}, [at] { return at; });
  QMainWindow window;
  // Needed only for the workspace actions that install() takes; the menu bar under test is built
  // on the plain window.
  JournalWindow* journal = app_.makeWindow(std::nullopt);
  QMenuBar* bar = commands.install(window, root(journal).scope().actions(), [] { return nullptr; });
  app_.app().setDraft("standup");
  item(*menuTitled(*bar, "Entry"), "Insert Time")->trigger();
  EXPECT_EQ(app_.app().draft(), "standup 14:07");
  delete journal;
}

// Each window's command must reach the session of the workspace it shows, so two windows are open
// and both are checked after each choice.
TEST_F(Commands, OpenFolderMountsTheFolderOfTheWindowsWorkspace) {
  addWorkspaces({"Work"});
  JournalWindow* home = shownWindow(std::nullopt);
  JournalWindow* work = shownWindow(QString("work"));
  ASSERT_EQ(root(work).scope().binding().workspaceID, "work");
  const QString first = dir_.filePath("first");
  const QString second = dir_.filePath("second");
  ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));
  // Reads the mount through the window, with "(none)" standing for no folder, so that a failed
  // comparison prints something readable.
  const auto mountOf = [](JournalWindow* window) {
    return root(window).scope().nuvraSession().mount->url().value_or("(none)");
  };
  const auto openFolder = [](JournalWindow* window) {
    item(*menuTitled(*window->menuBar(), "File"), "Open Folder…")->trigger();
  };

  // chosenFolder_ is still empty: the chooser is asked with this window as parent, but nothing is
  // mounted.
  openFolder(home);  // cancelled
  EXPECT_EQ(choosers_, (QList<QWidget*>{home}));
  EXPECT_EQ(mountOf(home), "(none)");

  chosenFolder_ = first;
  openFolder(home);
  // Compared as canonical paths, because the temporary folder may itself be reached through a
  // symbolic link.
  EXPECT_EQ(mountOf(home), QDir(first).canonicalPath());
  EXPECT_EQ(mountOf(work), "(none)");
  // The default window and the default session must share one mount.
  EXPECT_EQ(app_.defaultSession().mount->url(), QDir(first).canonicalPath());

  chosenFolder_ = second;
  openFolder(work);
  EXPECT_EQ(mountOf(work), QDir(second).canonicalPath());
  EXPECT_EQ(mountOf(home), QDir(first).canonicalPath());
  // Each workspace remembers its own folder for the next start.
  EXPECT_EQ(QDir(defaults_.value("nuvra.folderMount").toString()).canonicalPath(), QDir(first).canonicalPath());
  // The key carries the workspace id after a dot, while the default workspace uses the bare key.
  EXPECT_EQ(QDir(defaults_.value("nuvra.folderMount.work").toString()).canonicalPath(), QDir(second).canonicalPath());

  // A save goes into the chosen folder, once it is read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !root(work).windowSession().store().readingFolder(); }));
  ASSERT_TRUE(root(work).windowSession().store().save("into the second folder", QDateTime::currentMSecsSinceEpoch()));
  // The save is written behind the call, so the files are counted only after this wait.
  ASSERT_TRUE(waitUntilTaken(root(work).windowSession().store()));
  QStringList written;
  // Searches below the folder too, since the day file may lie in a subfolder; exactly one log file
  // must have appeared there.
  for (QDirIterator it(second, {"*_log.md"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    written.append(it.next());
  }
  EXPECT_EQ(written.size(), 1);
}

// Follows the sheet from an empty name to a working workspace: the button stays off until the name
// holds more than spaces, then one click creates, binds and prepares it.
TEST_F(Commands, NewWorkspaceSheetCreatesAndSwitches) {
  JournalWindow* window = shownWindow(std::nullopt);
  WorkspaceWindowRoot& r = root(window);
  r.scope().actions().createWorkspace();
  NewWorkspaceSheet* sheet = r.newWorkspaceSheet();
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(sheet->createButton()->isEnabled());
  sheet->nameField()->setText("   ");
  EXPECT_FALSE(sheet->createButton()->isEnabled());
  sheet->nameField()->setText("Work");
  ASSERT_TRUE(sheet->createButton()->isEnabled());
  sheet->createButton()->click();
  // The window switches first; the workspace's database is prepared behind it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowTitle() == "Work — nuvra"; }, 10'000));
  EXPECT_EQ(r.scope().binding().workspaceID, "work");
  // The new title alone does not mean the database is there; the checks on the file and the store
  // need the opening to be over.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !r.scope().opening(); }, 10'000));

  ASSERT_TRUE(app_.workspaces().registry().get("work"));
  // The database file is named after the workspace's id, "work", and not after its shown name.
  EXPECT_TRUE(QFile::exists(dir_.filePath("data/Brackwheel/workspace.work.wheel")));
  EXPECT_EQ(r.switcher().accessibleName(), "Workspace: Work");
  // Compares addresses: the window must have left the default session's store for one of its own.
  EXPECT_NE(&r.windowSession().store(), app_.defaultSession().primaryStore.get());
  // The workspace just bound is the most recent one and so heads the menu.
  EXPECT_EQ(describe(*window->findChild<WorkspaceCommands*>()).first(), "Work");
}

// Removal depends on what the open windows show, so the same workspace is tried before and after
// its window moves away.
TEST_F(Commands, ManageWorkspacesRenamesAndRemovesWhatNoWindowShows) {
  addWorkspaces({"Work", "Travel"});
  JournalWindow* home = shownWindow(std::nullopt);
  JournalWindow* work = shownWindow(QString("work"));
  ASSERT_TRUE(QFile::exists(dir_.filePath("data/Brackwheel/workspace.work.wheel")));
  root(home).scope().actions().manageWorkspaces();
  ManageWorkspacesSheet* sheet = root(home).manageWorkspacesSheet();
  ASSERT_TRUE(sheet);
  // Finds the row by the id kept in the item's data, as rows may move and names change. An id that
  // is not listed leaves the selection as it was.
  const auto select = [&](const QString& id) {
    for (int row = 0; row < sheet->list()->count(); ++row) {
      if (sheet->list()->item(row)->data(Qt::UserRole).toString() == id) sheet->list()->setCurrentRow(row);
    }
  };
  // "default" and "work" are each on show in a window; only "travel" is free to go.
  const struct {
    const char* id;
    bool removable;
  } cases[] = {{"default", false}, {"work", false}, {"travel", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    select(c.id);
    EXPECT_EQ(sheet->removeButton()->isEnabled(), c.removable);
  }

  select("travel");
  sheet->nameField()->setText("Trips");
  sheet->renameButton()->click();
  // Renaming changes the name only: the workspace is still found under its old id "travel".
  EXPECT_EQ(app_.workspaces().registry().get("travel")->name, "Trips");
  // The window's menu lists the new name at once.
  EXPECT_TRUE(describe(*home->findChild<WorkspaceCommands*>()->newWindowMenu()).contains("Trips"));

  // The window on "work" moves away: now "work" can go, and its database file stays.
  root(work).scope().actions().switchInPlace("travel");
  // Lets the window's move be completed before the sheet is asked again whether "work" can be
  // removed.
  QCoreApplication::processEvents();
  select("work");
  ASSERT_TRUE(sheet->removeButton()->isEnabled());
  sheet->removeButton()->click();
  EXPECT_FALSE(app_.workspaces().registry().get("work"));
  EXPECT_TRUE(QFile::exists(dir_.filePath("data/Brackwheel/workspace.work.wheel")));
  // "Trips" was bound last and comes first, and the removed workspace is gone from the menu.
  EXPECT_EQ(describe(*home->findChild<WorkspaceCommands*>()->newWindowMenu()), (QStringList{"Trips", "Default"}));
}

// A workspace is shown by one window at a time, so asking for it a second time must not open
// another.
TEST_F(Commands, NewWindowInWorkspaceRaisesTheWindowThatShowsIt) {
  addWorkspaces({"Work"});
  JournalWindow* home = shownWindow(std::nullopt);
  // Counts visible journal windows only; other top-level widgets fail the cast and add 0.
  const auto journalWindows = [] {
    int n = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) n += qobject_cast<JournalWindow*>(top) && top->isVisible();
    return n;
  };
  root(home).scope().actions().openInNewWindow("work");
  QCoreApplication::processEvents();
  ASSERT_EQ(journalWindows(), 2);
  root(home).scope().actions().openInNewWindow("work");
  QCoreApplication::processEvents();
  // Still two, the default window and the one on "work": the second request made no new window.
  EXPECT_EQ(journalWindows(), 2);
  // Switching in place to a workspace another window shows raises that window instead.
  root(home).scope().actions().switchInPlace("work");
  // The asking window keeps its own workspace; taking "work" as well would put it in two windows.
  EXPECT_EQ(root(home).scope().binding().workspaceID, "default");
}

}  // namespace
