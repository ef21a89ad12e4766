// The names a workspace session keeps its settings under, and this installation's device id.
#pragma once

#include <QString>

#include "platform/defaults.h"

namespace nuvra {

inline const QString deviceIdDefaultsKey = QStringLiteral("nuvra.deviceId");

// "nuvra.folderMount" for the built-in workspace "default", else "nuvra.folderMount." + id.
QString folderMountKey(const QString& workspaceId);

// The id stored under "nuvra.deviceId"; on first use a new UUID in upper case, stored for every
// later session and launch.
QString deviceId(ostrel::platform::Defaults& defaults);

}  // namespace nuvra
