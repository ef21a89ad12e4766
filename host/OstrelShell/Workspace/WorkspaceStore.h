// Where a workspace's database file lives and what it is called. Opening and
// migrating the file is done over the store binding by the session factory.
#pragma once

#include <QString>

#include "model/result.h"

namespace ostrel::workspace {

struct WorkspaceFileError {
  enum class Kind {
    invalidId,          // the id would name a file outside the data folder
    folderUnavailable,  // no per-user data location, or the folder cannot be made
  };
  Kind kind;
  QString message;
};

// The per-user location for application data (the stand-in for the
// application-support folder); empty when the system names none.
QString applicationDataLocation();

// dataLocation + "/Brackwheel": the folder of the workspace files and "workspaces.json".
QString brackwheelFolder(const QString& dataLocation);

class WorkspaceStore {
 public:
  // "workspace.wheel" for "default", else "workspace." + id + ".wheel", the id unaltered.
  static QString workspaceFileName(const QString& workspaceId);

  // The path of the workspace's file inside brackwheelFolder(dataLocation), creating
  // the folder (never the file) when missing. An id holding "/" or NUL is refused
  // before anything on disk is touched.
  static Result<QString, WorkspaceFileError> defaultWorkspaceURL(
      const QString& workspaceId, const QString& dataLocation = applicationDataLocation());
};

}  // namespace ostrel::workspace
