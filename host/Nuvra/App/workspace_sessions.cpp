/*
 * Keeps weak references by workspace id, so the windows' own shared pointers decide how long a
 * session lives.
 */
#include "Nuvra/App/workspace_sessions.h"

namespace nuvra {

std::shared_ptr<const NuvraSession> WorkspaceSessions::find(const QString& workspaceId) const {
  return live_.value(workspaceId).session.lock();
}

std::shared_ptr<const NuvraSession> WorkspaceSessions::open(const QString& workspaceId,
                                                            const std::function<NuvraSession()>& make,
                                                            const QString& database) {
  if (auto live = find(workspaceId)) return live;
  auto kept = std::make_shared<const NuvraSession>(make());
  // Also replaces the entry of a session that has ended: such entries stay in the table, which is
  // why database() asks find() first.
  live_.insert(workspaceId, {kept, database});
  return kept;
}

QString WorkspaceSessions::database(const QString& workspaceId) const {
  return find(workspaceId) ? live_.value(workspaceId).database : QString();
}

}  // namespace nuvra
