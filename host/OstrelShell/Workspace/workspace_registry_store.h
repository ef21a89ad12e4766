// Where the workspace list is kept: the file "workspaces.json", or memory.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "OstrelShell/Workspace/workspace_store.h"
#include "result/result.h"

namespace ostrel::workspace {

class WorkspaceRegistryStore {
 public:
  virtual ~WorkspaceRegistryStore() = default;
  // The stored bytes, or nothing when nothing is stored.
  virtual std::optional<QByteArray> load() = 0;
  // Replaces what is stored, or says why it could not (what was stored stays).
  virtual Result<void, QString> save(const QByteArray& bytes) = 0;
  // Sets aside stored bytes the registry could not read, before a save replaces
  // them. When they could not be set aside, why: then nothing may be saved.
  virtual Result<void, QString> keepUnreadable() = 0;
};

// "workspaces.json" in brackwheelFolder(dataLocation), or in the temporary
// folder's "Brackwheel" when there is no data location.
class FileStore final : public WorkspaceRegistryStore {
 public:
  explicit FileStore(const QString& dataLocation = applicationDataLocation());

  const QString& url() const { return url_; }

  // Nothing only when the file does not exist; a file that exists but cannot be
  // read (or is implausibly large) gives empty bytes, so it reads as unreadable.
  std::optional<QByteArray> load() override;
  // Atomic: a temporary file beside it is renamed over it. A failure is also logged.
  Result<void, QString> save(const QByteArray& bytes) override;
  // Renames the file to "workspaces.json.unreadable", replacing an older one.
  Result<void, QString> keepUnreadable() override;

 private:
  QString url_;
};

class InMemoryRegistryStore final : public WorkspaceRegistryStore {
 public:
  std::optional<QByteArray> load() override { return bytes_; }
  Result<void, QString> save(const QByteArray& bytes) override {
    bytes_ = bytes;
    return {};
  }
  Result<void, QString> keepUnreadable() override { return {}; }

 private:
  std::optional<QByteArray> bytes_;
};

}  // namespace ostrel::workspace
