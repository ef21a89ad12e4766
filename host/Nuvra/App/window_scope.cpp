#include "Nuvra/App/window_scope.h"

#include <QPointer>

namespace nuvra {

using namespace ostrel::workspace;

NuvraWindowScope::NuvraWindowScope(WorkspaceController& controller, const std::optional<QString>& initialWorkspaceID,
                                   QSettings* defaults, QObject* parent)
    : QObject(parent) {
  // The session is the scope's child: its rebind handler must not keep the scope alive.
  QPointer<NuvraWindowScope> self(this);
  session_ = new WorkspaceWindowSession(
      controller, WorkspaceWindowToken::next(), initialWorkspaceID, defaults,
      [](const WorkspaceBinding&, const WorkspaceBinding&) { return true; },
      [self](const WorkspaceBinding&) {
        if (self) emit self->rebound();
      },
      this);
  // Creating and managing workspaces are not offered by this application.
  actions_ = new WorkspaceSessionActions(*session_, {}, {}, {}, this);
}

}  // namespace nuvra
