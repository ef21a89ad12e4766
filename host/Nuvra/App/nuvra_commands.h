// The journal's menu bar, one per journal window, made by one app-wide factory: File ("New Entry",
// "Quick Entry…", "Open Folder…", "Settings…", "Quit"), View ("Today", "Activity", "Jump to Date…", "Find", "Search Everywhere"), Entry ("Insert
// Time", "Add Tag") and Window ("Minimize" and the "Workspace" submenu acting on that window's own
// workspace actions), Help ("About Brackwheel Nuvra", then "Check for Updates…" when the updater
// offers updates). The commands act on the shared AppModel, so every window follows. Main thread
// only.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "platform/clock.h"

class QMainWindow;
class QMenuBar;
class QWidget;

namespace ostrel::shell {
class SuiteUpdater;
}

namespace ostrel::workspace {
class WorkspaceCommands;
class WorkspaceController;
class WorkspaceMenuActions;
}  // namespace ostrel::workspace

namespace nuvra {

class AppModel;
class JournalFace;
class QuickEntryController;

class NuvraCommands : public QObject {
  Q_OBJECT

 public:
  // Asks the user for a folder and calls back with it; a cancelled chooser calls nothing.
  using ChooseFolder = std::function<void(const std::function<void(const QString&)>& chosen, QWidget* parent)>;
  // The primary store of the workspace a window shows, whose folder "Open Folder…" mounts; may give null.
  using FolderStore = std::function<JournalFace*()>;

  // `app` and the controller must outlive the commands.
  NuvraCommands(AppModel& app, ostrel::workspace::WorkspaceController& controller, ChooseFolder chooseFolder,
                ostrel::platform::NowMs now = ostrel::platform::wallClockMs, QObject* parent = nullptr);

  // Gives `window` its menu bar. `actions` must outlive the window.
  QMenuBar* install(QMainWindow& window, ostrel::workspace::WorkspaceMenuActions& actions, FolderStore folderStore);

  // "Quick Entry…" shows its panel; the menus made before this have no such item.
  void setQuickEntry(QuickEntryController* quickEntry) { quickEntry_ = quickEntry; }
  QuickEntryController* quickEntry() const { return quickEntry_.data(); }
  // Help's "Check for Updates…" when it supports updates; it must outlive the menus made after this.
  void setUpdater(ostrel::shell::SuiteUpdater* updater) { updater_ = updater; }

  // Reads the workspaces again into every window's "Workspace" submenu.
  void rebuildWorkspaceMenus();

 signals:
  // "Settings…", or Help's "About Brackwheel Nuvra", which asks for the "General" tab; `from` is
  // the window whose menu asked.
  void settingsRequested(bool general, QWidget* from);

 private:
  void openFolder(QWidget* parent, const FolderStore& folderStore);

  AppModel& app_;
  ostrel::workspace::WorkspaceController& controller_;
  ChooseFolder chooseFolder_;
  ostrel::platform::NowMs now_;
  QList<QPointer<ostrel::workspace::WorkspaceCommands>> workspaceMenus_;
  QPointer<QuickEntryController> quickEntry_;
  ostrel::shell::SuiteUpdater* updater_ = nullptr;
};

}  // namespace nuvra
