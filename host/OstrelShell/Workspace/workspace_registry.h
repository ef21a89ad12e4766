// The user's workspaces. Every operation reads the whole list from the store
// and every change writes it back, so two registries over one file agree at
// their next operation. The built-in workspace "default" is always listed.
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "OstrelShell/Workspace/workspace_info.h"
#include "OstrelShell/Workspace/workspace_registry_store.h"
#include "result/result.h"

namespace ostrel::workspace {

struct WorkspaceRegistryError {
  // notSaved: the changed list could not be stored, so nothing changed.
  enum class Kind { notFound, emptyName, cannotRemoveDefault, notSaved };
  Kind kind = Kind::notFound;
  QString detail;  // notFound: the id asked for; notSaved: why, from the store

  bool operator==(const WorkspaceRegistryError&) const = default;
};

class WorkspaceRegistry {
 public:
  using Clock = std::function<qint64()>;  // milliseconds since 1970 UTC

  explicit WorkspaceRegistry(std::unique_ptr<WorkspaceRegistryStore> store, Clock now = {});
  // Over "workspaces.json" in the data location's "Brackwheel" folder.
  static std::unique_ptr<WorkspaceRegistry> makeDefault(const QString& dataLocation = applicationDataLocation());

  qint64 now() const { return now_(); }

  // Registry order; adds (and saves) the built-in workspace at the front when missing. It is
  // listed even when that save fails (the store logs it).
  QList<WorkspaceInfo> list();
  std::optional<WorkspaceInfo> get(const QString& id);
  // Opened ones first, the latest first (then name, then id); the rest in list order.
  QList<WorkspaceInfo> byRecency();
  // Sets the workspace's last-opened time to now; an unknown id changes nothing. A failed save
  // is only logged (by the store): the order of recent use is all it loses.
  void markOpened(const QString& id);

  // The changes below are made only when the store takes the changed list: otherwise they fail
  // with notSaved and what is stored stays as it was.
  // Trims the name; the id is derived from it, with "-2", "-3", ... when taken.
  Result<WorkspaceInfo, WorkspaceRegistryError> add(const QString& name);
  // The id stays whatever the new name.
  Result<WorkspaceInfo, WorkspaceRegistryError> rename(const QString& id, const QString& name);
  // Stores both values unaltered; absent values clear them.
  Result<WorkspaceInfo, WorkspaceRegistryError> setIdentity(const QString& id,
                                                            const std::optional<QString>& color,
                                                            const std::optional<QString>& icon);
  // Only the entry goes; the workspace's files and settings stay.
  Result<void, WorkspaceRegistryError> remove(const QString& id);

 private:
  struct Snapshot {
    QList<WorkspaceInfo> list;
    bool unreadable = false;  // the stored bytes are not a list and are not yet set aside
  };
  Snapshot decode();
  Snapshot snapshot();  // list() with its bookkeeping
  Result<void, WorkspaceRegistryError> save(Snapshot& snapshot);

  std::unique_ptr<WorkspaceRegistryStore> store_;
  Clock now_;
};

// Lower-cased ASCII letters and digits of the name, words joined by "-", at most
// 32 characters; "workspace" when nothing is left.
QString deriveWorkspaceId(const QString& name);
// 1 to 32 of a-z, 0-9, "_" and "-", starting and ending with a letter or digit.
bool isWorkspaceId(const QString& text);

}  // namespace ostrel::workspace
