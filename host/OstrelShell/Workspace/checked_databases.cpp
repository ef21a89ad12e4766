#include "OstrelShell/Workspace/checked_databases.h"

#include <QDateTime>
#include <QFile>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "OstrelBinding/binding_error.h"
#include "OstrelShell/Workspace/workspace_store.h"

namespace ostrel::workspace {
namespace {

constexpr qint64 kRetryMs = 250;
constexpr qint64 kGiveUpMs = 60'000;

qint64 nanoseconds(const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

qint64 nowNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return nanoseconds(now);
}

// A write stamps the file's times from a clock that only moves at each tick: 10 ms at most on a
// system that keeps times to the nanosecond, up to 2 s on one that keeps whole seconds (FAT). A file
// left alone longer than that cannot be written again without its times moving on.
qint64 quietNs(const FileState& state) {
  const bool wholeSeconds = state.modifiedNs % 1'000'000'000 == 0 && state.changedNs % 1'000'000'000 == 0;
  return wholeSeconds ? 2'000'000'000 : 100'000'000;
}

}  // namespace

std::optional<FileState> FileState::ofClosed(const QString& path) {
  if (QFile::exists(path + QStringLiteral("-wal")) || QFile::exists(path + QStringLiteral("-shm"))) return {};
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  return FileState{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size), nanoseconds(info.st_mtim),
                   nanoseconds(info.st_ctim)};
}

CheckedDatabases::~CheckedDatabases() = default;

bool CheckedDatabases::unchangedSinceCheck(const QString& path) const {
  // A file system mounted read-only since leaves the file's times as they were.
  if (::access(QFile::encodeName(path).constData(), W_OK) != 0) return false;
  const std::optional<FileState> now = FileState::ofClosed(path);
  std::lock_guard guard(mutex_);
  const auto passed = passed_.constFind(path);
  return now && passed != passed_.cend() && *passed == *now;
}

CheckedDatabases::Outcome CheckedDatabases::checkNow(const QString& path) {
  {
    std::lock_guard guard(mutex_);
    passed_.remove(path);
  }
  const qint64 started = nowNs();
  const std::optional<FileState> before = FileState::ofClosed(path);
  if (!before) return Outcome::open;
  if (started - std::max(before->modifiedNs, before->changedNs) < quietNs(*before)) return Outcome::recent;
  try {
    WorkspaceStore::check(path);
  } catch (const binding::store::StoreError&) {
    return Outcome::failed;
  } catch (const binding::BindingInternalError&) {
    return Outcome::failed;
  }
  if (FileState::ofClosed(path) != before) return Outcome::changed;
  std::lock_guard guard(mutex_);
  passed_.insert(path, *before);
  return Outcome::recorded;
}

void CheckedDatabases::checkWhenClosed(const QString& path) {
  if (!queue_) queue_ = std::make_unique<platform::ThreadQueue>(QStringLiteral("ostrel.workspace.check"));
  const qint64 giveUpAt = QDateTime::currentMSecsSinceEpoch() + kGiveUpMs;
  queue_->post([this, path, giveUpAt] { checkBehind(path, giveUpAt); });
}

// On the queue.
void CheckedDatabases::checkBehind(const QString& path, qint64 giveUpAtMs) {
  const Outcome outcome = checkNow(path);
  const bool again = outcome == Outcome::open || outcome == Outcome::recent || outcome == Outcome::changed;
  if (!again || QDateTime::currentMSecsSinceEpoch() >= giveUpAtMs) return;
  queue_->postAfter(kRetryMs, [this, path, giveUpAtMs] { checkBehind(path, giveUpAtMs); });
}

}  // namespace ostrel::workspace
