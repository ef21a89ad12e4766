/*
 * Works out where a workspace's file lives and makes sure its folder exists. defaultWorkspaceURL()
 * checks the id, then the data location, and only then creates the folder, so a refused call
 * leaves the disk untouched. The file itself is neither created nor looked for.
 */
#include "OstrelShell/Workspace/WorkspaceStore.h"

#include <QDir>
#include <QStandardPaths>

#include "OstrelShell/Workspace/WorkspaceIdentity.h"

namespace ostrel::workspace {

QString applicationDataLocation() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString brackwheelFolder(const QString& dataLocation) {
  return dataLocation + QStringLiteral("/Brackwheel");
}

// The default id gives "workspace.wheel"; an id "abc" gives "workspace.abc.wheel".
QString WorkspaceStore::workspaceFileName(const QString& workspaceId) {
  if (workspaceId == defaultWorkspaceID) return QStringLiteral("workspace.wheel");
  return QStringLiteral("workspace.") + workspaceId + QStringLiteral(".wheel");
}

Result<QString, WorkspaceFileError> WorkspaceStore::defaultWorkspaceURL(const QString& workspaceId,
                                                                       const QString& dataLocation) {
  // The name is used as a path component: a separator or NUL would lead elsewhere.
  if (workspaceId.contains(QLatin1Char('/')) || workspaceId.contains(QChar(u'\0'))) {
    return err(WorkspaceFileError{WorkspaceFileError::Kind::invalidId,
                                  QStringLiteral("workspace id cannot name a file")});
  }
  // An empty location would otherwise yield "/Brackwheel", a folder at the root of the file
  // system.
  if (dataLocation.isEmpty()) {
    return err(WorkspaceFileError{WorkspaceFileError::Kind::folderUnavailable,
                                  QStringLiteral("no folder for application data")});
  }
  const QString folder = brackwheelFolder(dataLocation);
  // mkpath() also succeeds when the folder already exists, so repeated calls are fine.
  if (!QDir().mkpath(folder)) {
    return err(WorkspaceFileError{WorkspaceFileError::Kind::folderUnavailable,
                                  QStringLiteral("cannot create the workspace folder")});
  }
  return folder + QLatin1Char('/') + workspaceFileName(workspaceId);
}

}  // namespace ostrel::workspace
