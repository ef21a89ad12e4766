// The workspace menu the switcher pops up, built afresh for every pop-up: the disabled header
// "Workspaces", every workspace by recency with its tile (the window's own checked), "Open in New
// Window" for the window's workspace, "New workspace…" and "Manage workspaces…". Its items report to
// the window's workspace actions. Main thread only.
#pragma once

#include <QKeySequence>
#include <QMetaType>
#include <QString>

#include <optional>

class QAction;
class QMenu;
class QWidget;

namespace ostrel::workspace {

class WorkspaceMenuActions;
class WorkspaceRegistry;

// What an actionable item of a workspace menu does, carried as the item's data.
struct WorkspaceMenuRow {
  enum class Kind { switchInPlace, openInNewWindow, create, manage };
  QString id;  // empty for create and manage
  Kind kind = Kind::switchInPlace;

  bool operator==(const WorkspaceMenuRow&) const = default;
};

// Ctrl+3 to Ctrl+9 for the workspaces at positions 3 to 9 (counted from 1); none for the others:
// Ctrl+1 and Ctrl+2 are the views "Today" and "Activity", and of two actions on one key Qt fires
// neither.
std::optional<QKeySequence> workspaceShortcut(int position);

// Calls the row's operation on `actions`; an item without a row, or no actions, does nothing.
void pickWorkspaceMenuItem(const QAction* item, WorkspaceMenuActions* actions);

namespace WorkspaceMenuBuilder {
// A new menu owned by `parent`; its items call `actions` when chosen (none: they do nothing).
QMenu* build(WorkspaceRegistry& registry, const QString& currentID, WorkspaceMenuActions* actions,
             bool includeOpenInNewWindow, QWidget* parent = nullptr);
}  // namespace WorkspaceMenuBuilder

}  // namespace ostrel::workspace

Q_DECLARE_METATYPE(ostrel::workspace::WorkspaceMenuRow)
