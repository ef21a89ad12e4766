/*
 * Ties one window to the workspace it shows: chooses the binding at the start, follows changes to
 * its record and switches it on request. The controller decides what a switch means and the
 * session carries out the answer. Each newly bound id is reported to the controller and saved
 * under the window's token, from which a later session with that token can restore it.
 * WorkspaceSessionActions passes menu commands on to a session or to callbacks, and the free
 * functions at the end attach such an object to a window and find it again.
 */
#include "OstrelShell/Workspace/workspace_window_session.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <tuple>

namespace ostrel::workspace {

namespace {
const char* const kActionsProperty = "_ostrel_workspaceActions";
}  // namespace

QString WorkspaceWindowToken::next() {
  static qint64 counter = 0;  // tokens are drawn on the main thread only
  // The first token of each run is "bwwin-1", so tokens are unique within one process only.
  return QStringLiteral("bwwin-") + QString::number(++counter);
}

QString windowRestorationKey(const QString& windowToken) {
  return QStringLiteral("ostrel.workspace.window.") + windowToken;
}

WorkspaceWindowSession::WorkspaceWindowSession(WorkspaceController& controller, QString windowToken,
                                               const std::optional<QString>& initialID, QSettings* defaults,
                                               ConfirmRebind confirmRebind, Rebind rebind, QObject* parent)
    : QObject(parent),
      windowToken_(std::move(windowToken)),
      controller_(controller),
      rebind_(std::move(rebind)),
      confirmRebind_(std::move(confirmRebind)),
      defaults_(defaults) {
  const QVariant stored = defaults_->value(windowRestorationKey(windowToken_));
  std::optional<WorkspaceBinding> chosen;
  // The order of preference is the id asked for, the stored one, then the bootstrap workspace. An
  // id for which the controller gives no binding falls through to the next choice.
  if (initialID) chosen = controller_.binding(*initialID);
  if (!chosen && stored.isValid()) chosen = controller_.binding(stored.toString());
  if (!chosen) chosen = controller_.binding(controller_.bootstrapWorkspaceID());
  if (!chosen) {
    // Unreachable while the registry lists "default", as it always does.
    chosen = WorkspaceBinding{defaultWorkspaceID,
                              WorkspaceInfo{defaultWorkspaceID, defaultWorkspaceName, registry().now(),
                                            std::nullopt, std::nullopt, std::nullopt}};
  }
  binding_ = std::move(*chosen);
  // Written back even when the id came from the settings, so a stored id that no longer resolves
  // is replaced by the one chosen instead.
  record(binding_.workspaceID);
  connect(&controller_, &WorkspaceController::registryChanged, this, &WorkspaceWindowSession::refreshInfo);
}

void WorkspaceWindowSession::refreshInfo() {
  // A removed workspace keeps its last record: the window shows it until it switches.
  std::optional<WorkspaceInfo> info = registry().get(binding_.workspaceID);
  if (!info) return;
  const auto shown = [](const WorkspaceInfo& i) { return std::tie(i.name, i.color, i.icon); };
  if (shown(*info) == shown(binding_.info)) return;  // a new time of use changes nothing shown
  binding_.info = std::move(*info);
  // The workspace is the same and only its looks changed, so rebind_ is not called and nothing is
  // recorded.
  emit bindingChanged(binding_);
}

void WorkspaceWindowSession::record(const QString& workspaceID) {
  controller_.didBind(windowToken_, workspaceID);
  defaults_->setValue(windowRestorationKey(windowToken_), workspaceID);
}

WorkspaceSwitchOutcome WorkspaceWindowSession::switchInPlace(const QString& target) {
  if (target == binding_.workspaceID) return WorkspaceSwitchOutcome::noop();
  WorkspaceSwitchOutcome outcome = controller_.resolveSwitch(windowToken_, target);
  switch (outcome.kind) {
    case WorkspaceSwitchOutcome::Kind::raiseExisting:
      // The payload names the window to raise. This session keeps its own binding, and the outcome
      // is returned even when there is no coordinator.
      if (WorkspaceWindowCoordinator* windows = controller_.coordinator()) windows->raiseWindow(outcome.payload);
      break;
    case WorkspaceSwitchOutcome::Kind::rebind:
      // Asked before anything changes, so a refusal leaves the binding as it was and looks to the
      // caller like a switch to the current workspace.
      if (confirmRebind_ && !confirmRebind_(binding_, outcome.binding)) return WorkspaceSwitchOutcome::noop();
      apply(outcome.binding);
      break;
    case WorkspaceSwitchOutcome::Kind::missing:
    // Nothing is done here for a missing workspace: the outcome tells the caller, and
    // WorkspaceSessionActions passes it to onMissing_.
    case WorkspaceSwitchOutcome::Kind::noop:
      break;
  }
  return outcome;
}

void WorkspaceWindowSession::apply(const WorkspaceBinding& binding) {
  // Set before anyone is told, so that listeners and rebind_ already find the new workspace in
  // binding(). The id is recorded last, once both have returned.
  binding_ = binding;
  emit bindingChanged(binding_);
  if (rebind_) rebind_(binding_);
  record(binding_.workspaceID);
}

void WorkspaceWindowSession::openInNewWindow(const QString& target) {
  controller_.openInNewWindow(windowToken_, target);
}

// Removes only the saved id. The binding stays, and a later switch would save an id again.
void WorkspaceWindowSession::forgetRestoration() { defaults_->remove(windowRestorationKey(windowToken_)); }

// The session is held by reference and must outlive this object. The callbacks may be empty: each
// is tested before it is called.
WorkspaceSessionActions::WorkspaceSessionActions(WorkspaceWindowSession& session, std::function<void()> onCreate,
                                                 std::function<void()> onManage,
                                                 std::function<void(const QString&)> onMissing, QObject* parent)
    : WorkspaceMenuActions(parent),
      session_(session),
      onCreate_(std::move(onCreate)),
      onManage_(std::move(onManage)),
      onMissing_(std::move(onMissing)) {}

void WorkspaceSessionActions::switchInPlace(const QString& workspaceID) {
  const WorkspaceSwitchOutcome outcome = session_.switchInPlace(workspaceID);
  if (outcome.kind == WorkspaceSwitchOutcome::Kind::missing && onMissing_) onMissing_(outcome.payload);
}

void WorkspaceSessionActions::openInNewWindow(const QString& workspaceID) {
  session_.controller().openInNewWindow(session_.windowToken(), workspaceID);
}

void WorkspaceSessionActions::createWorkspace() {
  if (onCreate_) onCreate_();
}

void WorkspaceSessionActions::manageWorkspaces() {
  if (onManage_) onManage_();
}

void setWorkspaceActions(QWidget* window, WorkspaceMenuActions* actions) {
  // The property does not own the actions. Through the QPointer a lookup after their destruction
  // gives null, not a dangling pointer.
  window->setProperty(kActionsProperty, QVariant::fromValue(QPointer<QObject>(actions)));
}

WorkspaceMenuActions* workspaceActions(const QWidget* window) {
  if (!window) return nullptr;
  const QVariant value = window->property(kActionsProperty);
  // A window that never had actions set yields an invalid QVariant, hence a null QPointer, and the
  // cast passes null on.
  return qobject_cast<WorkspaceMenuActions*>(value.value<QPointer<QObject>>().data());
}

// activeWindow() is null while no window of the application is active; the lookup then gives null
// as well.
WorkspaceMenuActions* focusedWorkspaceActions() { return workspaceActions(QApplication::activeWindow()); }

}  // namespace ostrel::workspace

#include "moc_workspace_window_session.cpp"
