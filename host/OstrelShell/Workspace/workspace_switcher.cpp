/*
 * Keeps a tool button's icon, text and accessible name in step with a stored copy of a workspace
 * record. The constructor, setCurrent() and a palette change all end in refresh(), which works
 * from that copy alone; the registry comes into play only when a menu is built.
 */
#include "OstrelShell/Workspace/workspace_switcher.h"

#include <QEvent>
#include <QMenu>

#include "OstrelShell/Fairglow/shown_name.h"
#include "OstrelShell/Workspace/workspace_menu.h"
#include "OstrelShell/Workspace/workspace_tile.h"

namespace ostrel::workspace {

WorkspaceSwitcher::WorkspaceSwitcher(const WorkspaceInfo& current, WorkspaceRegistry& registry,
                                     WorkspaceMenuActions* actions, QWidget* parent)
    : QToolButton(parent), current_(current), registry_(registry), actions_(actions) {
  setObjectName(QStringLiteral("bwWorkspaceSwitcher"));
  setAutoRaise(true);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setIconSize(QSize(18, 18));
  QFont font = this->font();
  font.setPixelSize(13);
  font.setWeight(QFont::Medium);
  setFont(font);
  connect(this, &QToolButton::clicked, this, &WorkspaceSwitcher::pop);
  refresh();
}

void WorkspaceSwitcher::setCurrent(const WorkspaceInfo& current) {
  current_ = current;
  refresh();
}

void WorkspaceSwitcher::refresh() {
  setIcon(workspaceTileIcon(current_.identity(), 18));
  constexpr int kNameRoom = 160;  // of the sidebar's least 220, beside the tile and the mark
  // The name is measured in the button's own font, so the constructor sets the font before its
  // first refresh(). The accessible name below keeps the full name.
  setText(QStringLiteral(" ") + shell::shownName(current_.name, fontMetrics(), kNameRoom) + QStringLiteral("  \u2304"));
  setAccessibleName(tr("Workspace: %1").arg(current_.name));
}

QMenu* WorkspaceSwitcher::buildMenu() {
  // A QPointer, so this is also null once the actions object has been destroyed.
  if (!actions_) return nullptr;
  return WorkspaceMenuBuilder::build(registry_, current_.id, actions_, true, this);
}

void WorkspaceSwitcher::pop() {
  QMenu* menu = buildMenu();
  if (!menu) return;
  // The switcher owns the menu, so without this each click would leave one more behind. Deletion
  // waits for the event loop because the menu is still in use while it hides.
  connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  menu->popup(mapToGlobal(QPoint(0, height() + 4)));
}

void WorkspaceSwitcher::changeEvent(QEvent* event) {
  // The tile follows the light or dark appearance.
  if (event->type() == QEvent::PaletteChange) refresh();
  QToolButton::changeEvent(event);
}

}  // namespace ostrel::workspace

#include "moc_workspace_switcher.cpp"
