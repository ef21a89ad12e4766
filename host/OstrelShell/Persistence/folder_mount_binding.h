// FolderMountBinding: ties one model value to a FolderMount through three steps its owner supplies:
// read (build the value from the folder: everything, or only some changed files), apply (hand a
// freshly read value to the model) and sync (write the model back after the model itself changed).
//
// The binding loads when it starts, reloads after the mount reports outside changes of its folder
// (a listener of the mount from start to destruction), loads after
// another folder is opened, and writes back after every change of the model except while it applies
// a value it has just read, so that a load never writes itself back.
//
// Threads: everything runs on the main thread except the read step of an outside change (and of a
// load started in the background), which runs on the mount's event queue; its value reaches the
// main thread through the event loop. Destroying
// the binding waits for a read in progress and makes every later outside change a no-op for it.
#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "OstrelShell/Persistence/folder_mount.h"

namespace ostrel::shell {

template <class Value>
class FolderMountBinding {
 public:
  // Absent paths mean "read everything"; safe to call on the mount's event queue.
  using Read = std::function<Value(FolderMount& mount, const std::optional<QStringList>& changedPaths)>;
  using Apply = std::function<void(Value value)>;
  // Receives the value from before the model's latest change; reads the current one itself.
  using Sync = std::function<void(FolderMount& mount, const Value& previous)>;

  // `folder`: the folder under the root whose outside changes it follows ("Journal/"; empty: all).
  FolderMountBinding(std::shared_ptr<FolderMount> mount, Read read, Apply apply, Sync sync, QString folder = {})
      : folder_(std::move(folder)), state_(std::make_shared<State>()) {
    state_->mount = std::move(mount);
    state_->read = std::move(read);
    state_->apply = std::move(apply);
    state_->sync = std::move(sync);
  }

  ~FolderMountBinding() {
    if (listener_) state_->mount->removeChangeListener(*listener_);
    std::lock_guard guard(state_->reading);
    state_->released = true;
    state_->read = nullptr;
    state_->apply = nullptr;
    state_->sync = nullptr;
  }

  FolderMountBinding(const FolderMountBinding&) = delete;
  FolderMountBinding& operator=(const FolderMountBinding&) = delete;

  FolderMount* mount() const { return state_->mount.get(); }
  // True only while the binding applies a value it read.
  bool loading() const { return state_->loading; }

  // Loads now when mounted, then listens to the mount's outside changes. Once only.
  void start() {
    if (!state_->mount) return;
    if (state_->mount->isMounted()) loadNow();
    listen();
  }

  // As start(), except that the first load reads on the mount's event queue, as an outside change
  // does, and its value reaches the model later, on the main thread: the model's owner can show what
  // it already has meanwhile. True when such a load was queued.
  bool startInBackground() {
    if (!state_->mount) return false;
    const bool mounted = state_->mount->isMounted();
    listen();
    if (mounted) state_->mount->post([weak = std::weak_ptr<State>(state_)] { onExternalChange(weak, {}); });
    return mounted;
  }

  // Mounts `folder` and, on success, loads everything.
  void openFolder(const QString& folder) {
    if (!state_->mount) return;
    if (state_->mount->set(folder)) loadNow();
  }

  // As openFolder(), except that the load reads on the mount's event queue, as startInBackground()
  // has it. True when the folder is mounted and its load queued.
  bool openFolderInBackground(const QString& folder) {
    if (!state_->mount || !state_->mount->set(folder)) return false;
    state_->mount->post([weak = std::weak_ptr<State>(state_)] { onExternalChange(weak, {}); });
    return true;
  }

  // Writes the model back after a change, unless the change came from applying a read value.
  void didMutate(const Value& previous) {
    if (state_->loading || !state_->mount || !state_->mount->isMounted()) return;
    state_->sync(*state_->mount, previous);
  }

 private:
  struct State {
    std::shared_ptr<FolderMount> mount;
    Read read;
    Apply apply;
    Sync sync;
    bool loading = false;    // main thread only
    std::mutex reading;      // held while a read runs on the event queue
    bool released = false;   // reading
  };

  void listen() {
    listener_ = state_->mount->addChangeListener(
        folder_, [weak = std::weak_ptr<State>(state_)](const QStringList& paths) { onExternalChange(weak, paths); });
  }

  void loadNow() {
    state_->loading = true;
    state_->apply(state_->read(*state_->mount, std::nullopt));
    state_->loading = false;
  }

  // On the mount's event queue.
  static void onExternalChange(const std::weak_ptr<State>& weak, const QStringList& paths) {
    std::shared_ptr<State> state = weak.lock();
    if (!state || !state->mount) return;
    std::optional<Value> value;
    if (!state->mount->stopping()) {
      std::lock_guard guard(state->reading);
      if (!state->released) {
        value.emplace(state->read(*state->mount, paths.isEmpty() ? std::nullopt : std::optional(paths)));
      }
    }
    // The state travels to the main thread even when nothing was read, so that the last reference
    // (and with it possibly the mount) is never dropped on the mount's own queue.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state = std::move(state), value = std::move(value)]() mutable {
          if (!value || state->released || state->loading || !state->mount->isMounted() ||
              state->mount->stopping()) {
            return;
          }
          state->loading = true;
          state->apply(std::move(*value));
          state->loading = false;
        },
        Qt::QueuedConnection);
  }

  QString folder_;
  std::optional<FolderMount::ListenerId> listener_;
  std::shared_ptr<State> state_;
};

}  // namespace ostrel::shell
