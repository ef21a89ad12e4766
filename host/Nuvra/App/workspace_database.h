// The first steps of a workspace session: find the workspace's database file and bring its
// schemas up to date, then let the connection go (the facades open their own).
#pragma once

#include <QString>

#include <optional>

namespace nuvra {

// The path of the migrated database file of the workspace inside dataLocation's "Brackwheel"
// folder; none when the folder or the file cannot be made or opened, or a schema cannot be brought
// up to date. The failure itself is dropped: the session falls back to memory.
std::optional<QString> prepareWorkspaceDatabase(const QString& workspaceId, const QString& dataLocation);

}  // namespace nuvra
