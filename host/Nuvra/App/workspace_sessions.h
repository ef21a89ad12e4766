// The live workspace sessions of the application: one a workspace, and so one a workspace database,
// shared by every window that shows the workspace and living while any of them holds it. A window
// switched to a workspace another window shows gets that window's session: its stores, engines and
// pending saves, and its one folder mount. Main thread only.
#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

#include "Nuvra/App/nuvra_session.h"

namespace nuvra {

class WorkspaceSessions {
 public:
  // The session a holder keeps for the workspace; none when none does.
  std::shared_ptr<const NuvraSession> find(const QString& workspaceId) const;
  // The workspace's live session, else the one `make` gives, kept as the workspace's from now on
  // with the database file it opened (empty: none).
  std::shared_ptr<const NuvraSession> open(const QString& workspaceId, const std::function<NuvraSession()>& make,
                                           const QString& database = {});
  // The database file of the workspace's live session; empty when none or without a database.
  QString database(const QString& workspaceId) const;

 private:
  struct Live {
    std::weak_ptr<const NuvraSession> session;
    QString database;
  };
  QHash<QString, Live> live_;
};

}  // namespace nuvra
