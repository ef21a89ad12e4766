/*
 * Builds the workspace menu from the registry's recency list and hands chosen items to the current
 * workspace actions. Controller changes queue a rebuild, while showing the menu rebuilds it at
 * once; both paths empty the menu and fill it again.
 */
#include "OstrelShell/Workspace/workspace_commands.h"

#include "OstrelShell/Workspace/workspace_controller.h"
#include "OstrelShell/Workspace/workspace_menu.h"
#include "OstrelShell/Workspace/workspace_window_session.h"

namespace ostrel::workspace {

WorkspaceCommands::WorkspaceCommands(WorkspaceController& controller, Actions actions, QWidget* parent)
    : QMenu(tr("Workspace"), parent), controller_(controller), actions_(std::move(actions)) {
  connect(&controller_, &WorkspaceController::changed, this, &WorkspaceCommands::scheduleRebuild);
  connect(this, &QMenu::aboutToShow, this, &WorkspaceCommands::rebuild);
  rebuild();
}

void WorkspaceCommands::scheduleRebuild() {
  // Several changes in one turn of the event loop share a single rebuild. Queueing matters because
  // choosing an item can bind a workspace, which emits changed while that item's handler is still
  // running.
  if (rebuildQueued_) return;
  rebuildQueued_ = true;
  QMetaObject::invokeMethod(this, &WorkspaceCommands::rebuild, Qt::QueuedConnection);
}

void WorkspaceCommands::rebuild() {
  // Cleared first, so that a later change can queue again. After a direct call a rebuild already
  // queued still runs, and merely repeats the work.
  rebuildQueued_ = false;
  delete newWindow_;  // clear() would only take its action out
  clear();
  const QList<WorkspaceInfo> workspaces = controller_.registry().byRecency();
  const auto addItem = [this](QMenu& menu, const QString& title, const WorkspaceMenuRow& row) {
    QAction* item = menu.addAction(title);
    item->setData(QVariant::fromValue(row));
    // The actions are asked for at the moment of choosing, so the item follows whatever is current
    // then. The captured item is also the sender, so the connection ends with it.
    connect(item, &QAction::triggered, this, [this, item] { pickWorkspaceMenuItem(item, actions_()); });
    return item;
  };
  int position = 0;
  for (const WorkspaceInfo& info : workspaces) {
    QAction* item = addItem(*this, info.name, {info.id, WorkspaceMenuRow::Kind::switchInPlace});
    // The position advances for every workspace, with or without a shortcut, so the third one asks
    // for position 3.
    if (const auto key = workspaceShortcut(++position)) item->setShortcut(*key);
  }
  addSeparator();
  newWindow_ = addMenu(tr("New Window in Workspace"));
  for (const WorkspaceInfo& info : workspaces) {
    addItem(*newWindow_, info.name, {info.id, WorkspaceMenuRow::Kind::openInNewWindow});
  }
  addSeparator();
  addItem(*this, tr("New workspace…"), {{}, WorkspaceMenuRow::Kind::create});
  addItem(*this, tr("Manage workspaces…"), {{}, WorkspaceMenuRow::Kind::manage});
}

}  // namespace ostrel::workspace

#include "moc_workspace_commands.cpp"
