/*
 * Each journal window gets its own menu bar here, while the commands behind the bars act mostly on
 * one shared app model, so a view chosen in one window applies to the model all of them use.
 * Commands that concern a single window capture that window or its folder store instead. The
 * workspace submenus are remembered across windows and rebuilt together when the registry changes.
 * The quick-entry controller and the updater must be set before a bar is built, because their
 * items are added only if present at that moment.
 */
#include "Nuvra/App/nuvra_commands.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>

#include "Nuvra/App/quick_entry_controller.h"
#include "Nuvra/State/app_model.h"
#include "Nuvra/Store/journal_face.h"
#include "OstrelShell/Chrome/suite_formatters.h"
#include "OstrelShell/Updater/check_for_updates_command.h"
#include "OstrelShell/Workspace/workspace_commands.h"
#include "OstrelShell/Workspace/workspace_window_session.h"

namespace nuvra {

namespace {

// The menu is the connection's context, so the action can't run once the menu is destroyed. An
// empty key leaves the item without a shortcut.
QAction* addCommand(QMenu& menu, const QString& title, const QKeySequence& key, std::function<void()> action) {
  QAction* item = menu.addAction(title);
  item->setShortcut(key);
  QObject::connect(item, &QAction::triggered, &menu, std::move(action));
  return item;
}

}  // namespace

NuvraCommands::NuvraCommands(AppModel& app, ostrel::workspace::WorkspaceController& controller,
                             ChooseFolder chooseFolder, ostrel::platform::NowMs now, QObject* parent)
    : QObject(parent),
      app_(app),
      controller_(controller),
      chooseFolder_(std::move(chooseFolder)),
      now_(std::move(now)) {
  // One connection serves the submenus of all windows, so a closing window has nothing to
  // disconnect.
  connect(&controller_, &ostrel::workspace::WorkspaceController::registryChanged, this,
          &NuvraCommands::rebuildWorkspaceMenus);
}

QMenuBar* NuvraCommands::install(QMainWindow& window, ostrel::workspace::WorkspaceMenuActions& actions,
                                 FolderStore folderStore) {
  auto* bar = new QMenuBar(&window);
  QWidget* parent = &window;

  QMenu* file = bar->addMenu(tr("File"));
  addCommand(*file, tr("New Entry"), Qt::CTRL | Qt::Key_N, [this] { app_.focusComposer(); });
  if (quickEntry_) addQuickEntryCommand(*file, *quickEntry_);
  file->addSeparator();
  // The store getter is copied into the handler, since the command runs long after install has
  // returned.
  addCommand(*file, tr("Open Folder…"), Qt::CTRL | Qt::Key_O,
             [this, parent, folderStore] { openFolder(parent, folderStore); });
  // The flag is false here and true for About, which asks for the general tab; the window goes
  // along so that settings can open over it.
  addCommand(*file, tr("Settings…"), Qt::CTRL | Qt::Key_Comma, [this, parent] { emit settingsRequested(false, parent); });
  file->addSeparator();
  addCommand(*file, tr("Quit"), Qt::CTRL | Qt::Key_Q, [] { QCoreApplication::quit(); });

  QMenu* view = bar->addMenu(tr("View"));
  addCommand(*view, tr("Today"), Qt::CTRL | Qt::Key_1, [this] { app_.setView(NuvraView::today()); });
  addCommand(*view, tr("Activity"), Qt::CTRL | Qt::Key_2, [this] { app_.setView(NuvraView::activity()); });
  view->addSeparator();
  addCommand(*view, tr("Jump to Date…"), Qt::CTRL | Qt::Key_G, [this] { app_.setShowingJump(true); });
  addCommand(*view, tr("Find"), Qt::CTRL | Qt::Key_F, [this] { app_.focusSearch(); });
  addCommand(*view, tr("Search Everywhere"), Qt::CTRL | Qt::SHIFT | Qt::Key_O,
             [this] { app_.setShowingAdvancedSearch(true); });

  QMenu* entry = bar->addMenu(tr("Entry"));
  // Not Ctrl+Alt+T: most desktops open a terminal on it.
  addCommand(*entry, tr("Insert Time"), Qt::CTRL | Qt::SHIFT | Qt::Key_T, [this] {
    // The clock is read when the command runs, not when the menu is built, and the moment is
    // turned into local time.
    app_.insertIntoDraft(ostrel::shell::SuiteFormatters::timeHHmm().format(QDateTime::fromMSecsSinceEpoch(now_())));
  });
  addCommand(*entry, tr("Add Tag"), Qt::CTRL | Qt::Key_T, [this] { app_.insertIntoDraft(QStringLiteral("#")); });

  QMenu* windowMenu = bar->addMenu(tr("Window"));
  addCommand(*windowMenu, tr("Minimize"), Qt::CTRL | Qt::Key_M, [parent] { parent->showMinimized(); });
  windowMenu->addSeparator();
  // The submenu asks for the window's actions through a guarded pointer, which gives null once
  // they are destroyed instead of a dangling address.
  QPointer<ostrel::workspace::WorkspaceMenuActions> own(&actions);
  auto* workspaces = new ostrel::workspace::WorkspaceCommands(
      controller_, [own]() -> ostrel::workspace::WorkspaceMenuActions* { return own.data(); }, windowMenu);
  windowMenu->addMenu(workspaces);
  workspaceMenus_.append(workspaces);

  QMenu* help = bar->addMenu(tr("Help"));
  addCommand(*help, tr("About Brackwheel Nuvra"), {}, [this, parent] { emit settingsRequested(true, parent); });
  if (updater_) ostrel::shell::addCheckForUpdatesCommand(*help, *updater_);
  window.setMenuBar(bar);
  return bar;
}

void NuvraCommands::rebuildWorkspaceMenus() {
  // Must come before the loop, which calls each remaining menu without a null check.
  workspaceMenus_.removeAll(nullptr);  // those of closed windows
  for (const auto& menu : workspaceMenus_) menu->rebuild();
}

void NuvraCommands::openFolder(QWidget* parent, const FolderStore& folderStore) {
  chooseFolder_(
      [folderStore](const QString& folder) {
        // The store is looked up only after a folder is chosen, so it is the window's store at
        // that time; if there is none, the choice is dropped.
        if (JournalFace* store = folderStore()) store->openFolder(folder);
      },
      parent);
}

}  // namespace nuvra

#include "moc_nuvra_commands.cpp"
