// The first steps of a workspace session: find the workspace's database file and bring its
// schemas up to date, then let the connection go (the facades open their own).
#pragma once

#include <QString>

#include "OstrelShell/Workspace/checked_databases.h"
#include "result/result.h"

namespace nuvra {

// The path of the migrated database file of the workspace inside dataLocation's "Brackwheel"
// folder, or the text for the window of why it cannot be used: the folder or the file cannot be
// made or opened, the file is damaged, read-only or newer than this build, or a schema cannot be
// brought up to date. A file refused so is left exactly as it was. The whole check of the file is
// left out when `checked` knows it unchanged since it passed.
ostrel::Result<QString, QString> prepareWorkspaceDatabase(const QString& workspaceId, const QString& dataLocation,
                                                          const ostrel::workspace::CheckedDatabases* checked = nullptr);

}  // namespace nuvra
