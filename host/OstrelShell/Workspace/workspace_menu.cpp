/*
 * Builds the workspace menu and carries a chosen item to the window's actions. Each actionable
 * item holds its WorkspaceMenuRow as data; when triggered, pickWorkspaceMenuItem reads that row
 * back and calls the matching operation. The list is read from the registry once per build, so a
 * menu that is kept does not follow later changes.
 */
#include "OstrelShell/Workspace/workspace_menu.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "OstrelShell/Fairglow/shown_name.h"
#include "OstrelShell/Workspace/workspace_registry.h"
#include "OstrelShell/Workspace/workspace_tile.h"
#include "OstrelShell/Workspace/workspace_window_session.h"

namespace ostrel::workspace {

namespace {

QAction* addRow(QMenu& menu, const QString& title, const WorkspaceMenuRow& row,
                const QPointer<WorkspaceMenuActions>& actions) {
  QAction* item = menu.addAction(title);
  item->setData(QVariant::fromValue(row));
  // The connection ends with the menu, its context object. The guarded pointer is captured by
  // value and turns null when the actions object is destroyed, so a late choice does nothing.
  QObject::connect(item, &QAction::triggered, &menu, [item, actions] { pickWorkspaceMenuItem(item, actions); });
  return item;
}

}  // namespace

std::optional<QKeySequence> workspaceShortcut(int position) {
  if (position < 3 || position > 9) return std::nullopt;
  return QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + position));
}

void pickWorkspaceMenuItem(const QAction* item, WorkspaceMenuActions* actions) {
  if (!item || !actions || !item->data().canConvert<WorkspaceMenuRow>()) return;
  // A copy, so the id stays valid even if the operation called below destroys the menu and its
  // items.
  const auto row = item->data().value<WorkspaceMenuRow>();
  switch (row.kind) {
    case WorkspaceMenuRow::Kind::switchInPlace: actions->switchInPlace(row.id); break;
    case WorkspaceMenuRow::Kind::openInNewWindow: actions->openInNewWindow(row.id); break;
    case WorkspaceMenuRow::Kind::create: actions->createWorkspace(); break;
    case WorkspaceMenuRow::Kind::manage: actions->manageWorkspaces(); break;
  }
}

QMenu* WorkspaceMenuBuilder::build(WorkspaceRegistry& registry, const QString& currentID,
                                   WorkspaceMenuActions* actions, bool includeOpenInNewWindow, QWidget* parent) {
  auto* menu = new QMenu(parent);
  const QPointer<WorkspaceMenuActions> target(actions);
  // The header carries no row and is not counted in position, so the first workspace is number 1.
  menu->addAction(QObject::tr("Workspaces"))->setEnabled(false);
  int position = 0;
  for (const WorkspaceInfo& info : registry.byRecency()) {
    constexpr int kNameRoom = 360;
    QAction* item = addRow(*menu, shell::menuItemName(info.name, menu->fontMetrics(), kNameRoom),
                           {info.id, WorkspaceMenuRow::Kind::switchInPlace}, target);
    // The position must advance for every workspace, also those without a shortcut. It follows
    // recency, so the key of a given workspace can differ from one build to the next.
    if (const auto key = workspaceShortcut(++position)) item->setShortcut(*key);
    item->setIcon(workspaceTileIcon(info.identity(), 16));
    item->setCheckable(true);
    // When currentID is not in the list, no workspace is checked.
    item->setChecked(info.id == currentID);
  }
  if (includeOpenInNewWindow) {
    menu->addSeparator();
    addRow(*menu, QObject::tr("Open in New Window"), {currentID, WorkspaceMenuRow::Kind::openInNewWindow}, target);
  }
  menu->addSeparator();
  addRow(*menu, QObject::tr("New workspace…"), {{}, WorkspaceMenuRow::Kind::create}, target);
  addRow(*menu, QObject::tr("Manage workspaces…"), {{}, WorkspaceMenuRow::Kind::manage}, target);
  return menu;
}

}  // namespace ostrel::workspace
