// One folder mount serves every store of a workspace, yet a mount has a single change handler and
// each store's folder binding takes it over when it starts. The fan-out takes the handler back and
// hands every batch of outside changes to every listener still alive; each store then reads only
// its own journal's files. Without it, a journal switch would leave the outside edits of every
// other journal, the root journal's included, with no store to take them in.
#pragma once

#include <QStringList>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "OstrelShell/Persistence/folder_mount.h"

namespace nuvra {

class MountFanOut {
 public:
  using Handler = ostrel::shell::FolderMount::ExternalChangeHandler;

  explicit MountFanOut(std::shared_ptr<ostrel::shell::FolderMount> mount);

  // Hands batches to `handler` (on the mount's event queue) for as long as `owner` lives, and takes
  // the mount's change handler back. Main thread.
  void add(const std::weak_ptr<const void>& owner, Handler handler);

  // Listeners whose owner is still alive.
  std::size_t liveCount() const;

 private:
  struct Listeners {
    mutable std::mutex lock;
    std::vector<std::pair<std::weak_ptr<const void>, Handler>> list;
  };

  std::shared_ptr<ostrel::shell::FolderMount> mount_;
  std::shared_ptr<Listeners> listeners_;
};

}  // namespace nuvra
