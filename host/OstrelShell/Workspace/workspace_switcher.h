// The control at the head of a journal window's sidebar that names the window's workspace and pops
// up the workspace menu, built afresh from the registry at every click. Main thread only.
#pragma once

#include <QPointer>
#include <QToolButton>

#include "OstrelShell/Workspace/workspace_info.h"
#include "OstrelShell/Workspace/workspace_window_session.h"

class QMenu;

namespace ostrel::workspace {

class WorkspaceRegistry;

class WorkspaceSwitcher : public QToolButton {
  Q_OBJECT

 public:
  // The registry must outlive the switcher; without actions its click opens nothing.
  WorkspaceSwitcher(const WorkspaceInfo& current, WorkspaceRegistry& registry, WorkspaceMenuActions* actions,
                    QWidget* parent = nullptr);

  const WorkspaceInfo& current() const { return current_; }
  void setCurrent(const WorkspaceInfo& current);

  // The menu a click pops up, owned by the switcher; none without actions.
  QMenu* buildMenu();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void pop();

  WorkspaceInfo current_;
  WorkspaceRegistry& registry_;
  QPointer<WorkspaceMenuActions> actions_;
};

}  // namespace ostrel::workspace
