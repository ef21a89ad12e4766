// A workspace's database file: where it lives, what it is called, and opening it
// with the application's schemas brought up to date.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

#include "OstrelBinding/ostrel_store.h"
#include "result/result.h"

namespace ostrel::workspace {

class CheckedDatabases;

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

// Holds the database for its lifetime; releasing the store closes the connection.
class WorkspaceStore {
 public:
  using AppSchema = binding::store::AppSchema;

  // The schemas of a workspace file, migrated in this order. Never the editor state.
  static constexpr std::array<AppSchema, 3> appSchemas{AppSchema::nuvra, AppSchema::brackwheel,
                                                       AppSchema::documents};

  // Opens (creating when missing) the file at `path` and migrates every schema of
  // appSchemas. Throws the storage engine's binding::store::StoreError unchanged.
  // A file that fails check() is refused before anything is written to it; the check
  // is left out only for a file `checked` knows unchanged since it passed. The
  // schemas migrated before a failing migration stay migrated, the later ones are
  // not touched.
  static WorkspaceStore open(const QString& path, const CheckedDatabases* checked = nullptr);
  // Throws StoreError unless nothing is at `path` yet, or the file passes SQLite's quick
  // check, can be written and records no schema newer than this build knows. Reads the
  // whole file, never writes to it.
  static void check(const QString& path);
  // The same on a new private database in memory.
  static WorkspaceStore openInMemory();

  WorkspaceStore(WorkspaceStore&&) = default;
  WorkspaceStore& operator=(WorkspaceStore&&) = default;

  // The version recorded in the schema's meta table; throws StoreError.
  uint32_t schemaVersion(AppSchema schema) const;

  // "workspace.wheel" for "default", else "workspace." + id + ".wheel", the id unaltered.
  static QString workspaceFileName(const QString& workspaceId);

  // The path of the workspace's file inside brackwheelFolder(dataLocation), creating
  // the folder (never the file) when missing. An id holding "/" or NUL is refused
  // before anything on disk is touched.
  static Result<QString, WorkspaceFileError> defaultWorkspaceURL(
      const QString& workspaceId, const QString& dataLocation = applicationDataLocation());

 private:
  explicit WorkspaceStore(std::shared_ptr<binding::store::SqliteDb> db) : db_(std::move(db)) {}
  static WorkspaceStore migrated(std::shared_ptr<binding::store::SqliteDb> db);

  std::shared_ptr<binding::store::SqliteDb> db_;
};

}  // namespace ostrel::workspace
