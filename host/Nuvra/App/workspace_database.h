// The first steps of a workspace session: find the workspace's database file and bring its
// schemas up to date, then let the connection go (the facades open their own).
#pragma once

#include <QString>

#include "OstrelShell/Workspace/checked_databases.h"
#include "result/result.h"

namespace nuvra {

// Why a workspace's database file is not used.
struct DatabaseRefusal {
  QString text;  // for the window
  // The file is damaged or holds another program's tables: moved aside, it gives way to a new
  // journal database at the next start.
  bool replaceable = false;
};

// The path of the migrated database file of the workspace inside dataLocation's "Brackwheel"
// folder, or why it cannot be used: the folder or the file cannot be made or opened, the file is
// damaged, read-only (or a side file of it is), newer than this build or not a journal database,
// or a schema cannot be brought up to date. A file refused so is left exactly as it was. The whole
// check of the file is left out when `checked` knows it unchanged since it passed.
ostrel::Result<QString, DatabaseRefusal> prepareWorkspaceDatabase(const QString& workspaceId, const QString& dataLocation,
                                                          const ostrel::workspace::CheckedDatabases* checked = nullptr);

}  // namespace nuvra
