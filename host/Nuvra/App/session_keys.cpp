/*
 * Derives the settings key of a workspace's mounted folder, and reads this installation's id or
 * makes one on first use.
 */
#include "Nuvra/App/session_keys.h"

#include <QUuid>

#include "OstrelShell/Workspace/workspace_identity.h"

namespace nuvra {

QString folderMountKey(const QString& workspaceId) {
  const QString key = QStringLiteral("nuvra.folderMount");
  if (workspaceId == ostrel::workspace::defaultWorkspaceID) return key;
  return key + u'.' + workspaceId;
}

QString deviceId(ostrel::platform::Defaults& defaults) {
  const QString stored = defaults.value(deviceIdDefaultsKey).toString();
  // An empty stored text counts as no id and is replaced.
  if (!stored.isEmpty()) return stored;
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  defaults.setValue(deviceIdDefaultsKey, id);
  return id;
}

}  // namespace nuvra
