/*
 * Opens a workspace's database once so that its schemas are brought up to date, closes it and
 * returns its path. What the store throws is turned into a translated text for the window, with a
 * flag telling whether the file may be replaced by a new one.
 */
#include "Nuvra/App/workspace_database.h"

#include <QCoreApplication>

#include "OstrelBinding/binding_error.h"
#include "OstrelShell/Workspace/workspace_store.h"

namespace nuvra {

using ostrel::binding::store::StoreError;
using ostrel::workspace::WorkspaceStore;

namespace {

QString tr(const char* text) { return QCoreApplication::translate("WorkspaceDatabase", text); }

DatabaseRefusal refusal(const QString& path, const StoreError& error) {
  QString detail = QString::fromStdString(error.text);
  // For the path "/a/j.db" the ending ": /a/j.db" is cut, 7 characters of path and 2 for the colon
  // and space.
  if (detail.endsWith(QLatin1String(": ") + path)) detail.chop(path.size() + 2);  // named once is enough
  switch (error.kind) {
    case StoreError::Kind::SchemaNewerThanApp:
      return {tr("The journal database \"%1\" was written by a newer version of the app (v%2; this one knows v%3).")
                  .arg(path)
                  .arg(error.fileVersion)
                  .arg(error.appVersion)};
    case StoreError::Kind::CorruptSchema:
      return {tr("The journal database \"%1\" is damaged: %2.").arg(path, detail), true};
    default:
      // These cases have no error kind of their own and are told apart by the store's wording, so
      // a change of that wording drops them to the last return, where the file does not count as
      // replaceable.
      if (detail == QLatin1String("the file holds other tables and no schema of this app")) {
        return {tr("The file \"%1\" is not a journal database: it holds other tables and none of the journal's.")
                    .arg(path),
                true};
      }
      if (detail.contains(QLatin1String("malformed")) || detail.contains(QLatin1String("not a database"))) {
        return {tr("The journal database \"%1\" is damaged: %2.").arg(path, detail), true};
      }
      return {tr("The journal database \"%1\" cannot be used: %2.").arg(path, detail)};
  }
}

}  // namespace

// Exceptions other than the two caught here pass on to the caller.
ostrel::Result<QString, DatabaseRefusal> prepareWorkspaceDatabase(const QString& workspaceId, const QString& dataLocation,
                                                          const ostrel::workspace::CheckedDatabases* checked) {
  const auto url = WorkspaceStore::defaultWorkspaceURL(workspaceId, dataLocation);
  if (!url) return ostrel::err(DatabaseRefusal{tr("The journal database cannot be made: %1").arg(url.error().message)});
  try {
    WorkspaceStore::open(*url, checked);  // released at once
  } catch (const StoreError& error) {
    return ostrel::err(refusal(*url, error));
  } catch (const ostrel::binding::BindingInternalError& error) {
    return ostrel::err(DatabaseRefusal{
        tr("The journal database \"%1\" cannot be used: %2.").arg(*url, QString::fromUtf8(error.what()))});
  }
  return *url;
}

}  // namespace nuvra
