// Binds one workspace window to exactly one workspace for as long as the window
// lives, remembers it under the window's token across launches, and switches it
// on request with the owner's consent.
#pragma once

#include <QObject>
#include <QSettings>
#include <QString>

#include <functional>
#include <optional>

#include "OstrelShell/Workspace/workspace_controller.h"

class QWidget;

namespace ostrel::workspace {

// "bwwin-1", "bwwin-2", ...: numbered afresh with every launch, so the n-th
// window of a launch finds what the n-th window of the last launch stored.
namespace WorkspaceWindowToken {
QString next();  // main thread only
}

// The defaults key remembering the workspace of the window with that token.
QString windowRestorationKey(const QString& windowToken);

class WorkspaceWindowSession : public QObject {
  Q_OBJECT
 public:
  using Rebind = std::function<void(const WorkspaceBinding&)>;
  using ConfirmRebind = std::function<bool(const WorkspaceBinding& current, const WorkspaceBinding& proposed)>;

  // Picks the workspace: initialID if registered, else the one stored for the
  // token, else the controller's bootstrap choice. The controller and defaults
  // must outlive the session. confirmRebind defaults to always yes.
  WorkspaceWindowSession(WorkspaceController& controller, QString windowToken,
                         const std::optional<QString>& initialID, QSettings* defaults,
                         ConfirmRebind confirmRebind, Rebind rebind, QObject* parent = nullptr);

  const WorkspaceBinding& binding() const { return binding_; }
  const QString& windowToken() const { return windowToken_; }
  WorkspaceController& controller() const { return controller_; }
  WorkspaceRegistry& registry() const { return controller_.registry(); }

  // Shows the target here after consent, or raises the window already showing it.
  WorkspaceSwitchOutcome switchInPlace(const QString& target);
  void openInNewWindow(const QString& target);
  void forgetRestoration();

 signals:
  // Emitted once the binding is set, before the owner's rebind runs; also when the registry's record
  // of the workspace shown changed (renamed, recoloured), without a rebind.
  void bindingChanged(const ostrel::workspace::WorkspaceBinding& binding);

 private:
  void apply(const WorkspaceBinding& binding);
  // Takes the registry's record of the workspace shown, when it differs from the binding's.
  void refreshInfo();
  void record(const QString& workspaceID);

  WorkspaceBinding binding_;
  QString windowToken_;
  WorkspaceController& controller_;
  Rebind rebind_;
  ConfirmRebind confirmRebind_;
  QSettings* defaults_;
};

// Everything a workspace menu can ask of the key window.
class WorkspaceMenuActions : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual void switchInPlace(const QString& workspaceID) = 0;
  virtual void openInNewWindow(const QString& workspaceID) = 0;
  virtual void createWorkspace() = 0;
  virtual void manageWorkspaces() = 0;
};

class WorkspaceSessionActions final : public WorkspaceMenuActions {
  Q_OBJECT
 public:
  // The session must outlive the actions.
  explicit WorkspaceSessionActions(WorkspaceWindowSession& session, std::function<void()> onCreate = {},
                                   std::function<void()> onManage = {},
                                   std::function<void(const QString&)> onMissing = {},
                                   QObject* parent = nullptr);

  // A missing target reaches onMissing; every other outcome is dropped.
  void switchInPlace(const QString& workspaceID) override;
  // A missing target is not reported.
  void openInNewWindow(const QString& workspaceID) override;
  void createWorkspace() override;
  void manageWorkspaces() override;

 private:
  WorkspaceWindowSession& session_;
  std::function<void()> onCreate_;
  std::function<void()> onManage_;
  std::function<void(const QString&)> onMissing_;
};

// Publishes a window's actions so that menu commands act on the active window.
void setWorkspaceActions(QWidget* window, WorkspaceMenuActions* actions);
WorkspaceMenuActions* workspaceActions(const QWidget* window);
// The actions of the application's active window, if it published any.
WorkspaceMenuActions* focusedWorkspaceActions();

}  // namespace ostrel::workspace
