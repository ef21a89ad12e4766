#include "Nuvra/App/nuvra_session.h"

#include "Nuvra/App/session_keys.h"
#include "Nuvra/App/workspace_database.h"
#include "OstrelShell/Appearance/screenshot_mode.h"

namespace nuvra {

namespace {

// Every journal gets the one store: an in-memory session has no journals of its own.
NuvraSession singleStoreSession(std::shared_ptr<NuvraStore> store) {
  NuvraSession session;
  session.primaryStore = store;
  session.makeScoped = [store](const QString&, const QString&) { return store; };
  return session;
}

}  // namespace

NuvraSession makeSession(const QString& workspaceId, const SessionEnvironment& environment) {
  if (ostrel::shell::ScreenshotMode::isActive(environment.arguments)) {
    return singleStoreSession(std::make_shared<NuvraStore>(screenshotSeed(ostrel::platform::wallClockMs()),
                                                           nullptr, environment.zone));
  }
  auto mount = std::make_shared<ostrel::shell::FolderMount>(folderMountKey(workspaceId), *environment.defaults);
  if (prepareWorkspaceDatabase(workspaceId, environment.dataLocation)) {
    deviceId(*environment.defaults);
  }
  // The starter entries until a mounted folder's day files replace them.
  return singleStoreSession(std::make_shared<NuvraStore>(std::nullopt, std::move(mount), environment.zone));
}

}  // namespace nuvra
