// The root of every window: owns the window's scope, titles the window "<workspace> — nuvra",
// stamps it with its token and workspace, publishes its workspace actions, and hands the
// workspace controller a window coordinator when none is alive.
#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

#include "Nuvra/App/window_scope.h"
#include "OstrelShell/Workspace/AppWorkspaceCoordinator.h"

namespace nuvra {

class JournalWindow;

inline const QString kAppName = QStringLiteral("nuvra");

// The workspace name, " — " and the application name.
QString windowTitle(const ostrel::workspace::WorkspaceBinding& binding);

class WorkspaceWindowRoot : public QObject {
  Q_OBJECT

 public:
  // Becomes a child of `window`, so it lives exactly as long as the window. `order` and the
  // controller must outlive it; `spawn` opens a window for a workspace.
  WorkspaceWindowRoot(JournalWindow& window, ostrel::workspace::WorkspaceController& controller,
                      const std::optional<QString>& initialWorkspaceID, QSettings* defaults,
                      ostrel::platform::WindowActivationOrder& order,
                      ostrel::workspace::AppWorkspaceCoordinator::Spawn spawn);

  NuvraWindowScope& scope() const { return *scope_; }

 private:
  void applyBinding();

  JournalWindow& window_;
  NuvraWindowScope* scope_;
};

}  // namespace nuvra
