/*
 * Decides which workspace a window should show and what a request to switch or open a window
 * should lead to. The resolve methods read the registry and the coordinator's open windows and
 * return an outcome without changing anything. didBind() records a binding once it is made, and
 * openInNewWindow() carries out its outcome through the coordinator. Where there is no
 * coordinator, decisions rest on the registry and settings alone.
 */
#include "OstrelShell/Workspace/workspace_controller.h"

namespace ostrel::workspace {

// The registry is shared, but the settings pointer is not owned and must stay valid as long as the
// controller is used.
WorkspaceController::WorkspaceController(std::shared_ptr<WorkspaceRegistry> registry, QSettings* defaults,
                                         QObject* parent)
    : QObject(parent), registry_(std::move(registry)), defaults_(defaults) {}

QString WorkspaceController::bootstrapWorkspaceID() {
  if (WorkspaceWindowCoordinator* windows = coordinator()) {
    const QStringList tokens = windows->openWindowTokens();
    if (!tokens.isEmpty()) {
      // Only the front-most window counts; the others are not consulted.
      const std::optional<QString> shown = windows->boundWorkspaceID(tokens.front());
      // A window can still show a workspace that the registry no longer has; the last used one is
      // tried then.
      if (shown && registry_->get(*shown)) return *shown;
    }
  }
  const QVariant stored = defaults_->value(lastUsedWorkspaceKey);
  if (!stored.isValid()) return defaultWorkspaceID;
  const QString lastUsed = stored.toString();
  // The default id is returned without a lookup, so callers that need its record still have to
  // handle a failed binding().
  return registry_->get(lastUsed) ? lastUsed : defaultWorkspaceID;
}

std::optional<WorkspaceBinding> WorkspaceController::binding(const QString& workspaceID) {
  std::optional<WorkspaceInfo> info = registry_->get(workspaceID);
  if (!info) return std::nullopt;
  // The binding holds its own copy of the record, so a later markOpened() does not show in it.
  return WorkspaceBinding{workspaceID, std::move(*info)};
}

void WorkspaceController::didBind(const QString& /*windowToken*/, const QString& workspaceID) {
  registry_->markOpened(workspaceID);
  defaults_->setValue(lastUsedWorkspaceKey, workspaceID);
  // Emitted last, so that listeners reading the registry or the settings already see the new
  // state, such as the menu sorting by recency.
  emit changed();
}

WorkspaceSwitchOutcome WorkspaceController::resolveSwitch(const QString& currentWindowToken, const QString& target) {
  WorkspaceWindowCoordinator* windows = coordinator();
  // Comes before the registry lookup, so asking for the workspace already shown is a no-op even if
  // its record is gone.
  if (windows && windows->boundWorkspaceID(currentWindowToken) == target) return WorkspaceSwitchOutcome::noop();
  std::optional<WorkspaceBinding> found = binding(target);
  if (!found) return WorkspaceSwitchOutcome::missing(target);
  // The asking window is left out of the search, so the token found is that of another window.
  if (std::optional<QString> token = openWindow(target, currentWindowToken)) {
    return WorkspaceSwitchOutcome::raiseExisting(*token);
  }
  return WorkspaceSwitchOutcome::rebind(std::move(*found));
}

std::optional<QString> WorkspaceController::openWindow(const QString& showing,
                                                       const std::optional<QString>& excluding) {
  WorkspaceWindowCoordinator* windows = coordinator();
  if (!windows) return std::nullopt;
  for (const QString& token : windows->openWindowTokens()) {
    if (excluding && token == *excluding) continue;
    // The first match in the coordinator's order wins. A window with no bound workspace compares
    // unequal and is passed over.
    if (windows->boundWorkspaceID(token) == showing) return token;
  }
  return std::nullopt;
}

WorkspaceSwitchOutcome WorkspaceController::resolveOpenInNewWindow(const std::optional<QString>& fromToken,
                                                                   const QString& target) {
  std::optional<WorkspaceBinding> found = binding(target);
  if (!found) return WorkspaceSwitchOutcome::missing(target);
  // Unlike resolveSwitch(), this has no no-op case. If w1 alone shows notes and asks for notes, w1
  // is skipped and the outcome is a rebind, which opens a second window on it.
  if (std::optional<QString> token = openWindow(target, fromToken)) {
    return WorkspaceSwitchOutcome::raiseExisting(*token);
  }
  return WorkspaceSwitchOutcome::rebind(std::move(*found));
}

void WorkspaceController::openInNewWindow(const std::optional<QString>& fromToken, const QString& target) {
  const WorkspaceSwitchOutcome outcome = resolveOpenInNewWindow(fromToken, target);
  WorkspaceWindowCoordinator* windows = coordinator();
  if (!windows) return;
  // For this outcome the payload is the window's token. A missing target matches neither test and
  // ends here without a report.
  if (outcome.kind == WorkspaceSwitchOutcome::Kind::raiseExisting) windows->raiseWindow(outcome.payload);
  if (outcome.kind == WorkspaceSwitchOutcome::Kind::rebind) windows->openWindow(outcome.binding);
}

}  // namespace ostrel::workspace

#include "moc_workspace_controller.cpp"
