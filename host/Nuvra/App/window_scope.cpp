#include "Nuvra/App/window_scope.h"

#include <QPointer>

#include "OstrelShell/Appearance/screenshot_mode.h"

namespace nuvra {

using namespace ostrel::workspace;

NuvraWindowScope::NuvraWindowScope(const NuvraWorkspaceScopes& scopes, WorkspaceController& controller,
                                   const std::optional<QString>& initialWorkspaceID, QSettings* defaults,
                                   QObject* parent)
    : QObject(parent), scopes_(scopes) {
  // The session is the scope's child: its rebind handler must not keep the scope alive.
  QPointer<NuvraWindowScope> self(this);
  session_ = new WorkspaceWindowSession(
      controller, WorkspaceWindowToken::next(), initialWorkspaceID, defaults,
      [](const WorkspaceBinding&, const WorkspaceBinding&) { return true; },
      [self](const WorkspaceBinding& binding) {
        if (self) self->rebind(binding);
      },
      this);
  nuvraSession_ = sessionFor(session_->binding().workspaceID);
  search_ = searchFor(session_->binding().workspaceID);
  worker_ = workerFor(session_->binding().workspaceID);
  actions_ = new WorkspaceSessionActions(
      *session_, [this] { emit createRequested(); }, [this] { emit manageRequested(); }, {}, this);
}

NuvraSession NuvraWindowScope::sessionFor(const QString& workspaceId) const {
  if (workspaceId == defaultWorkspaceID) return scopes_.primary;
  return makeSession(workspaceId, scopes_.environment);
}

std::unique_ptr<ostrel::shell::WorkspaceSearch> NuvraWindowScope::searchFor(const QString& workspaceId) const {
  if (ostrel::shell::ScreenshotMode::isActive(scopes_.environment.arguments)) {
    return std::make_unique<ostrel::shell::WorkspaceSearch>(nullptr);
  }
  return ostrel::shell::WorkspaceSearch::open(workspaceId, scopes_.environment.dataLocation);
}

std::unique_ptr<ostrel::shell::SearchWorker> NuvraWindowScope::workerFor(const QString& workspaceId) const {
  // The opener runs on the worker's thread: it copies what it needs, not the scope.
  const bool unbacked = ostrel::shell::ScreenshotMode::isActive(scopes_.environment.arguments);
  return std::make_unique<ostrel::shell::SearchWorker>(
      [unbacked, workspaceId, dataLocation = scopes_.environment.dataLocation] {
        if (unbacked) return std::make_unique<ostrel::shell::WorkspaceSearch>(nullptr);
        return ostrel::shell::WorkspaceSearch::open(workspaceId, dataLocation);
      });
}

void NuvraWindowScope::rebind(const WorkspaceBinding& binding) {
  nuvraSession_ = sessionFor(binding.workspaceID);  // the session shown before is let go
  search_ = searchFor(binding.workspaceID);
  worker_ = workerFor(binding.workspaceID);
  emit rebound();
}

}  // namespace nuvra
