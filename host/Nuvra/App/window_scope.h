// A window's scope: its binding to one workspace, through the shell's workspace window session,
// and the workspace menu actions it offers. Main thread only.
#pragma once

#include <QObject>
#include <QSettings>

#include <optional>

#include "OstrelShell/Workspace/WorkspaceWindowSession.h"

namespace nuvra {

class NuvraWindowScope : public QObject {
  Q_OBJECT

 public:
  // Draws a new window token; the window session picks the workspace (the initial one when
  // registered, else the one remembered for the token, else the controller's choice). The
  // controller and `defaults` must outlive the scope.
  NuvraWindowScope(ostrel::workspace::WorkspaceController& controller,
                   const std::optional<QString>& initialWorkspaceID, QSettings* defaults,
                   QObject* parent = nullptr);

  ostrel::workspace::WorkspaceWindowSession& session() const { return *session_; }
  ostrel::workspace::WorkspaceSessionActions& actions() const { return *actions_; }
  const ostrel::workspace::WorkspaceBinding& binding() const { return session_->binding(); }

 signals:
  // The window now shows another workspace.
  void rebound();

 private:
  ostrel::workspace::WorkspaceWindowSession* session_;
  ostrel::workspace::WorkspaceSessionActions* actions_;
};

}  // namespace nuvra
