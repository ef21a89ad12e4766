// The folder mount's watch: batches from the file watcher, the own-write table, the debounce and
// the delivery to the change listeners. Everything but start, stop and markSelfWrite runs on the
// mount's event queue.
#include "OstrelShell/Persistence/folder_mount.h"
#include "OstrelShell/Persistence/mount_paths.h"

#include <algorithm>

namespace ostrel::shell {

void FolderMount::startWatching() {
  stopWatching();
  if (stopping_.load()) return;
  std::optional<QString> root;
  qint64 generation;
  {
    std::lock_guard guard(lock_);
    root = url_;
    generation = watchGeneration_;
  }
  if (!root) return;
  auto stream = startWatcher_(*root, *eventQueue_, [this, generation](const QStringList& paths) {
    onStreamBatch(generation, paths);
  });
  if (!stream) return;
  std::lock_guard guard(lock_);
  stream_ = std::move(stream);
}

void FolderMount::stopWatching() {
  std::unique_ptr<platform::FileWatcher> stream;
  {
    std::lock_guard guard(lock_);
    stream = std::move(stream_);
    ++watchGeneration_;
  }
  if (eventQueue_) eventQueue_->post([this] {
    if (debounceWork_) eventQueue_->cancel(*debounceWork_);
    debounceWork_.reset();
    pendingChanged_.clear();
  });
  stream.reset();
}

QString FolderMount::markSelfWrite(const QString& path, qint64 untilMs, bool canonical) {
  QString key = canonical ? path : canonicalPath(path);
  std::lock_guard guard(lock_);
  pendingSelfWrites_.insert(key, SelfWrite{untilMs, std::nullopt});
  return key;
}

void FolderMount::settleSelfWrite(const QStringList& marked, qint64 untilMs, bool stamp) {
  const std::optional<FileStamp> left = stamp ? std::optional(stampOf(marked.first())) : std::nullopt;
  // A large write can outlast the window counted from its start; its events come after it ends.
  const qint64 end = nowMs_() + kSelfWriteWindowMs;
  const qint64 settled = std::max(untilMs, end);
  {
    std::lock_guard guard(lock_);
    for (const QString& path : marked) {
      const auto it = pendingSelfWrites_.find(path);
      if (it == pendingSelfWrites_.end() || it->untilMs != untilMs) continue;  // marked again since
      if (path == marked.first()) it->left = left;
      it->untilMs = settled;
      it->queued = true;
    }
  }
  // A write made by a long task on the queue, such as the first read of a large folder, has its
  // events handled only after that task: counted from the write, its window would be over by then.
  post([this, marked, settled] {
    const qint64 from = nowMs_() + kSelfWriteWindowMs;
    std::lock_guard guard(lock_);
    for (const QString& path : marked) {
      const auto it = pendingSelfWrites_.find(path);
      if (it == pendingSelfWrites_.end() || it->untilMs != settled || !it->queued) continue;
      it->untilMs = std::max(settled, from);
      it->queued = false;
    }
  });
}

void FolderMount::forgetSelfWrite(const QString& path, qint64 untilMs) {
  const QString canonical = canonicalPath(path);
  std::lock_guard guard(lock_);
  const auto it = pendingSelfWrites_.constFind(canonical);
  if (it != pendingSelfWrites_.constEnd() && it->untilMs == untilMs) pendingSelfWrites_.erase(it);
}

void FolderMount::onStreamBatch(qint64 generation, const QStringList& paths) {
  QStringList canonical;
  {
    std::lock_guard guard(lock_);
    // A batch the watcher posted before it was stopped belongs to an earlier root.
    if (generation != watchGeneration_) return;
    // The events of our own writes name them as they were marked, already canonical: a large
    // rewrite's batches are not looked up again path by path.
    const bool allMarked = std::all_of(paths.cbegin(), paths.cend(),
                                       [&](const QString& path) { return pendingSelfWrites_.contains(path); });
    if (allMarked) canonical = paths;
  }
  if (canonical.isEmpty()) {
    canonical.reserve(paths.size());
    for (const QString& path : paths) canonical.append(canonicalPath(path));
  }
  QList<FileStamp> stamps;
  stamps.reserve(canonical.size());
  for (const QString& path : canonical) stamps.append(stampOf(path));
  const qint64 now = nowMs_();
  std::optional<QStringList> outside;
  {
    std::lock_guard guard(lock_);
    outside = notSelfWrites(canonical, stamps, now);
  }
  if (outside) accumulateAndDebounce(*outside);
}

std::optional<QStringList> FolderMount::notSelfWrites(const QStringList& canonicalPaths,
                                                      const QList<FileStamp>& stamps, qint64 nowMs) {
  pendingSelfWrites_.removeIf(
      [nowMs](const auto& entry) { return !entry.value().queued && entry.value().untilMs <= nowMs; });
  if (pendingSelfWrites_.isEmpty()) return canonicalPaths;
  // Path by path: one outside edit among a rewrite's own writes brings back that file alone, not
  // every file the rewrite wrote.
  QStringList outside;
  for (qsizetype i = 0; i < canonicalPaths.size(); ++i) {
    const auto it = pendingSelfWrites_.constFind(canonicalPaths[i]);
    // Another program's save after ours, within the window, is theirs.
    if (it == pendingSelfWrites_.constEnd() || (it->left && *it->left != stamps[i])) outside.append(canonicalPaths[i]);
  }
  if (outside.isEmpty()) return std::nullopt;
  return outside;
}

void FolderMount::accumulateAndDebounce(const QStringList& canonicalPaths) {
  if (const auto root = url()) {
    const QString canonicalRoot = canonicalPath(*root);
    for (const QString& path : canonicalPaths) {
      if (const auto relative = pathInside(canonicalRoot, path)) pendingChanged_.insert(*relative);
    }
  }
  if (debounceWork_) eventQueue_->cancel(*debounceWork_);
  qint64 generation;
  {
    std::lock_guard guard(lock_);
    generation = watchGeneration_;
  }
  debounceWork_ = eventQueue_->postAfter(kDebounceMs, [this, generation] { deliver(generation); });
}

void FolderMount::deliver(qint64 generation) {
  debounceWork_.reset();
  qint64 current;
  std::vector<ChangeListener> listeners;
  {
    std::lock_guard guard(lock_);
    current = watchGeneration_;
    listeners = changeListeners_;
  }
  if (current != generation) {
    pendingChanged_.clear();
    return;
  }
  const QStringList paths(pendingChanged_.begin(), pendingChanged_.end());
  pendingChanged_.clear();
  // Called without the lock: a listener may add or remove listeners.
  for (const ChangeListener& listener : listeners) {
    if (!listener.handler) continue;
    if (paths.isEmpty() || listener.folder.isEmpty()) {
      listener.handler(paths);
      continue;
    }
    QStringList under;
    for (const QString& path : paths) {
      if (path.startsWith(listener.folder)) under.append(path);
    }
    if (!under.isEmpty()) listener.handler(under);
  }
}

}  // namespace ostrel::shell
