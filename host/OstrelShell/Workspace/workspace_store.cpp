#include "OstrelShell/Workspace/workspace_store.h"

#include <QDir>
#include <QStandardPaths>

#include "OstrelShell/Workspace/checked_databases.h"
#include "OstrelShell/Workspace/workspace_identity.h"

namespace ostrel::workspace {

QString applicationDataLocation() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString brackwheelFolder(const QString& dataLocation) {
  return dataLocation + QStringLiteral("/Brackwheel");
}

WorkspaceStore WorkspaceStore::open(const QString& path, const CheckedDatabases* checked) {
  // Opening for writing already writes (the journal mode, the vacuum): a file that is damaged,
  // read-only or newer than this build is refused before that.
  if (!checked || !checked->unchangedSinceCheck(path)) check(path);
  return migrated(binding::store::SqliteDb::open(path.toStdString()));
}

void WorkspaceStore::check(const QString& path) {
  std::vector<binding::store::SchemaBundle> bundles;
  for (AppSchema schema : appSchemas) bundles.push_back(binding::store::schemaBundle(schema));
  binding::store::checkFile(path.toStdString(), bundles);
}

WorkspaceStore WorkspaceStore::openInMemory() { return migrated(binding::store::SqliteDb::openInMemory()); }

// Each run is one transaction of its own. At the first error `db` goes out of scope,
// which closes the connection before the error reaches the caller.
WorkspaceStore WorkspaceStore::migrated(std::shared_ptr<binding::store::SqliteDb> db) {
  for (AppSchema schema : appSchemas) {
    const binding::store::SchemaBundle bundle = binding::store::schemaBundle(schema);
    db->runMigrations(bundle.migrations, bundle.metaTable);
  }
  return WorkspaceStore(std::move(db));
}

uint32_t WorkspaceStore::schemaVersion(AppSchema schema) const {
  return db_->schemaVersion(binding::store::schemaBundle(schema).metaTable);
}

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
  if (dataLocation.isEmpty()) {
    return err(WorkspaceFileError{WorkspaceFileError::Kind::folderUnavailable,
                                  QStringLiteral("no folder for application data")});
  }
  const QString folder = brackwheelFolder(dataLocation);
  if (!QDir().mkpath(folder)) {
    return err(WorkspaceFileError{WorkspaceFileError::Kind::folderUnavailable,
                                  QStringLiteral("cannot create the workspace folder")});
  }
  return folder + QLatin1Char('/') + workspaceFileName(workspaceId);
}

}  // namespace ostrel::workspace
