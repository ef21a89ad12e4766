// The "Workspace" submenu of a window's Window menu: every workspace by recency (positions 3 to 9 on
// Ctrl+3 to Ctrl+9), "New Window in Workspace" with every workspace, "New workspace…" and "Manage
// workspaces…". Every item asks for the workspace actions when chosen and calls them. The list is
// read again whenever the controller signals a change (on the next turn of the event loop, never
// under an item that is being chosen), on rebuild() and before the menu shows. Main thread only.
#pragma once

#include <QMenu>

#include <functional>

namespace ostrel::workspace {

class WorkspaceController;
class WorkspaceMenuActions;

class WorkspaceCommands : public QMenu {
  Q_OBJECT

 public:
  using Actions = std::function<WorkspaceMenuActions*()>;

  // The controller must outlive the menu; `actions` may give none, and then items do nothing.
  WorkspaceCommands(WorkspaceController& controller, Actions actions, QWidget* parent = nullptr);

  void rebuild();
  QMenu* newWindowMenu() const { return newWindow_; }

 private:
  void scheduleRebuild();

  WorkspaceController& controller_;
  Actions actions_;
  QMenu* newWindow_ = nullptr;
  bool rebuildQueued_ = false;
};

}  // namespace ostrel::workspace
