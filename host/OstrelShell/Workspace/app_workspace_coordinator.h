// The window coordinator over the application's top-level widgets. A window is
// a workspace window while it carries a stamp, is visible and not minimised, is
// a titled window or dialog, and is not a panel. Opening a window is left to the
// spawn operation supplied by whoever makes the coordinator.
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "OstrelShell/Workspace/workspace_controller.h"
#include "platform/windoworder/window_activation_order.h"

class QWidget;

namespace ostrel::workspace {

struct WorkspaceWindowStamp {
  QString token;
  QString workspaceID;

  bool operator==(const WorkspaceWindowStamp&) const = default;
};

// The stamp lives on the window itself; absent when the window carries none.
std::optional<WorkspaceWindowStamp> workspaceStamp(const QWidget* window);
// Replaces the stamp; absent removes it.
void setWorkspaceStamp(QWidget* window, const std::optional<WorkspaceWindowStamp>& stamp);
void stampWorkspace(QWidget* window, const QString& token, const QString& workspaceID);

class AppWorkspaceCoordinator final : public WorkspaceWindowCoordinator {
  Q_OBJECT
 public:
  using Spawn = std::function<void(const WorkspaceBinding&)>;

  // order must outlive the coordinator.
  AppWorkspaceCoordinator(platform::WindowActivationOrder& order, Spawn spawn, QObject* parent = nullptr);

  QStringList openWindowTokens() override;
  std::optional<QString> boundWorkspaceID(const QString& windowToken) override;
  void openWindow(const WorkspaceBinding& binding) override;
  void raiseWindow(const QString& windowToken) override;

 private:
  // Built anew for every call, front-most first.
  QList<QWidget*> contentWindows() const;
  QWidget* contentWindow(const QString& windowToken) const;

  platform::WindowActivationOrder& order_;
  Spawn spawn_;
};

}  // namespace ostrel::workspace

Q_DECLARE_METATYPE(ostrel::workspace::WorkspaceWindowStamp)
