// Decides how windows and workspaces meet: which workspace a new window shows,
// what a switch in a window does, what asking for a new window does. It knows
// workspaces only through the registry and windows only through a coordinator.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "OstrelShell/Workspace/workspace_registry.h"

namespace ostrel::workspace {

inline const QString lastUsedWorkspaceKey = QStringLiteral("ostrel.workspace.lastUsed");

// Which workspace a window shows, with the record as it was when bound.
struct WorkspaceBinding {
  QString workspaceID;
  WorkspaceInfo info;

  WorkspaceIdentity identity() const { return info.identity(); }
  bool operator==(const WorkspaceBinding&) const = default;
};

// The decision for one request.
struct WorkspaceSwitchOutcome {
  enum class Kind { rebind, raiseExisting, missing, noop };
  Kind kind = Kind::noop;
  WorkspaceBinding binding;  // rebind: the binding to show
  QString payload;           // raiseExisting: the window token; missing: the requested id

  static WorkspaceSwitchOutcome rebind(WorkspaceBinding b) { return {Kind::rebind, std::move(b), {}}; }
  static WorkspaceSwitchOutcome raiseExisting(QString token) { return {Kind::raiseExisting, {}, std::move(token)}; }
  static WorkspaceSwitchOutcome missing(QString id) { return {Kind::missing, {}, std::move(id)}; }
  static WorkspaceSwitchOutcome noop() { return {}; }

  bool operator==(const WorkspaceSwitchOutcome&) const = default;
};

// How the controller sees the application's workspace windows.
class WorkspaceWindowCoordinator : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Tokens of the open workspace windows, front-most first.
  virtual QStringList openWindowTokens() = 0;
  // The workspace shown by the window with that token; nothing when no open window has it.
  virtual std::optional<QString> boundWorkspaceID(const QString& windowToken) = 0;
  // Opens a new window that shows the binding.
  virtual void openWindow(const WorkspaceBinding& binding) = 0;
  // Brings that window to the front, makes it key and activates the application.
  virtual void raiseWindow(const QString& windowToken) = 0;
};

class WorkspaceController : public QObject {
  Q_OBJECT
 public:
  // defaults is not owned and must outlive the controller.
  WorkspaceController(std::shared_ptr<WorkspaceRegistry> registry, QSettings* defaults,
                      QObject* parent = nullptr);

  WorkspaceRegistry& registry() const { return *registry_; }

  // Held weakly: whoever installs it keeps it alive.
  WorkspaceWindowCoordinator* coordinator() const { return coordinator_.data(); }
  void setCoordinator(WorkspaceWindowCoordinator* coordinator) { coordinator_ = coordinator; }

  // The front-most window's workspace, else the last-used one, else "default".
  QString bootstrapWorkspaceID();
  std::optional<WorkspaceBinding> binding(const QString& workspaceID);
  // Marks the workspace opened, remembers it as last used and emits changed().
  void didBind(const QString& windowToken, const QString& workspaceID);
  // Tells the windows and menus that the registry's list changed (a workspace added, renamed or
  // removed): emits registryChanged().
  void registryDidChange() { emit registryChanged(); }

  WorkspaceSwitchOutcome resolveSwitch(const QString& currentWindowToken, const QString& target);
  // Never noop: the asking window is left out of the search for one showing the target.
  WorkspaceSwitchOutcome resolveOpenInNewWindow(const std::optional<QString>& fromToken, const QString& target);
  // Carries the decision out through the coordinator; without one it does nothing.
  void openInNewWindow(const std::optional<QString>& fromToken, const QString& target);

 signals:
  void changed();
  void registryChanged();

 private:
  std::optional<QString> openWindow(const QString& showing, const std::optional<QString>& excluding);

  std::shared_ptr<WorkspaceRegistry> registry_;
  QSettings* defaults_;
  QPointer<WorkspaceWindowCoordinator> coordinator_;
};

}  // namespace ostrel::workspace
