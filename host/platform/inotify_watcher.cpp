#include "platform/inotify_watcher.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <climits>
#include <optional>
#include <thread>
#include <unordered_map>

namespace ostrel::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM |
                           IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
// How long the first change after a quiet spell waits for the events that belong with it.
constexpr auto kGather = std::chrono::milliseconds(20);
// A file changed without being closed and then left alone this long has no writer any more (a link
// made to it, or events lost); it no longer counts as being written.
constexpr auto kWriterSilence = std::chrono::seconds(30);

class InotifyWatcher final : public FileWatcher {
 public:
  InotifyWatcher(int fd, int wake, const QString& root, SerialQueue& queue, FileBatchHandler onBatch,
                 qint64 latencyMs)
      : fd_(fd), wake_(wake), root_(root), queue_(queue), onBatch_(std::move(onBatch)),
        latency_(std::chrono::milliseconds(latencyMs)) {}

  ~InotifyWatcher() override {
    if (thread_.joinable()) {
      const uint64_t one = 1;
      [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
      thread_.join();
    }
    ::close(fd_);
    ::close(wake_);
  }

  bool start() {
    if (!addTree(root_, false)) return false;
    thread_ = std::thread([this] { run(); });
    return true;
  }

  bool isBeingWritten(const QString& absolutePath) const override {
    std::lock_guard guard(writingLock_);
    const auto it = writing_.constFind(absolutePath);
    return it != writing_.constEnd() && Clock::now() - *it < kWriterSilence;
  }

 private:
  void run() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      int timeout = -1;
      if (flushAt_) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*flushAt_ - Clock::now()).count();
        timeout = static_cast<int>(std::clamp<qint64>(left, 0, INT_MAX));
      }
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
      const int ready = ::poll(fds, 2, timeout);
      if (ready < 0 && errno != EINTR) return;
      if (fds[1].revents) return;
      if (ready > 0 && (fds[0].revents & POLLIN)) {
        for (;;) {
          const ssize_t n = ::read(fd_, buffer, sizeof buffer);
          if (n <= 0) break;
          for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            handle(*event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
          }
        }
      }
      if (flushAt_ && Clock::now() >= *flushAt_) flush();
    }
  }

  void handle(const inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) {
      {
        std::lock_guard guard(writingLock_);
        writing_.clear();
      }
      note(root_);
      addTree(root_, false);
      return;
    }
    const auto it = dirs_.find(event.wd);
    if (it == dirs_.end()) return;
    if (event.mask & IN_IGNORED) {
      dirs_.erase(it);
      return;
    }
    const QString path = event.len ? it->second + '/' + QFile::decodeName(event.name) : it->second;
    if (event.mask & IN_ISDIR || !event.len) {
      note(path);
      if (event.mask & IN_ISDIR && event.mask & (IN_CREATE | IN_MOVED_TO)) addTree(path, true);
      if (event.mask & IN_ISDIR && event.mask & IN_MOVED_FROM) forgetTree(path);
      return;
    }
    handleFile(event.mask, path);
  }

  // A file is reported only once its writer is done with it: closed after writing, renamed into
  // place, moved away or deleted; never while it is half written.
  void handleFile(uint32_t mask, const QString& path) {
    const bool created = mask & IN_CREATE;
    if (created && !isRegularFile(path)) {
      note(path);  // a pipe, link or other item: no writer will close it
      return;
    }
    if (created || mask & IN_MODIFY) {
      std::lock_guard guard(writingLock_);
      writing_.insert(path, Clock::now());
    }
    if (mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE)) {
      {
        std::lock_guard guard(writingLock_);
        writing_.remove(path);
      }
      note(path);
    } else if (mask & IN_ATTRIB && !isBeingWritten(path)) {
      note(path);  // rights changed: a file that could not be read may be readable now
    }
  }

  static bool isRegularFile(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
  }

  // Watches `dir` and every folder under it; with `report`, also notes everything found there.
  bool addTree(const QString& dir, bool report) {
    const QByteArray native = QFile::encodeName(dir);
    const int wd = ::inotify_add_watch(fd_, native.constData(), kMask);
    if (wd < 0) return false;
    dirs_[wd] = dir;
    DIR* handle = ::opendir(native.constData());
    if (!handle) return true;
    while (const dirent* entry = ::readdir(handle)) {
      const QByteArray name(entry->d_name);
      if (name == "." || name == "..") continue;
      const QString child = dir + '/' + QFile::decodeName(name);
      bool isDir = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN) {
        struct stat st;
        isDir = ::lstat(QFile::encodeName(child).constData(), &st) == 0 && S_ISDIR(st.st_mode);
      }
      if (report) note(child);
      if (isDir) addTree(child, report);
    }
    ::closedir(handle);
    return true;
  }

  // Drops the watches of a folder that moved away; its new place, if inside, is watched anew.
  void forgetTree(const QString& dir) {
    const QString prefix = dir + '/';
    for (auto it = dirs_.begin(); it != dirs_.end();) {
      if (it->second == dir || it->second.startsWith(prefix)) {
        ::inotify_rm_watch(fd_, it->first);
        it = dirs_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void note(const QString& path) {
    if (!flushAt_) {
      const auto now = Clock::now();
      flushAt_ = lastFlush_ ? std::max(now + kGather, *lastFlush_ + latency_) : now + kGather;
    }
    if (!pendingSet_.contains(path)) {
      pendingSet_.insert(path);
      pending_.append(path);
    }
  }

  void flush() {
    queue_.post([handler = onBatch_, batch = pending_] { handler(batch); });
    pending_.clear();
    pendingSet_.clear();
    flushAt_.reset();
    lastFlush_ = Clock::now();
  }

  const int fd_;
  const int wake_;
  const QString root_;
  SerialQueue& queue_;
  const FileBatchHandler onBatch_;
  const Clock::duration latency_;
  std::thread thread_;
  // Touched only by the watch thread once it runs.
  std::unordered_map<int, QString> dirs_;  // watch descriptor -> folder path
  QStringList pending_;
  QSet<QString> pendingSet_;
  std::optional<Clock::time_point> flushAt_;
  std::optional<Clock::time_point> lastFlush_;
  // Files changed and not closed since, with their latest change; also read by other threads.
  mutable std::mutex writingLock_;
  QHash<QString, Clock::time_point> writing_;
};

}  // namespace

std::unique_ptr<FileWatcher> startInotifyWatcher(const QString& root, SerialQueue& queue, FileBatchHandler onBatch,
                                                 qint64 latencyMs) {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return nullptr;
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    ::close(fd);
    return nullptr;
  }
  auto watcher = std::make_unique<InotifyWatcher>(fd, wake, QDir::cleanPath(QDir(root).absolutePath()), queue,
                                                  std::move(onBatch), latencyMs);
  if (!watcher->start()) return nullptr;
  return watcher;
}

}  // namespace ostrel::platform
