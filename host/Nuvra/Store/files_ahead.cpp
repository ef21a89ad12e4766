#include "Nuvra/Store/files_ahead.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "Nuvra/Store/pacing.h"

namespace nuvra {

namespace {

// A file whose writer could not be told is left as it is, as one that could not be read.
QString notLookedAt(const ostrel::shell::FolderMountError& why) {
  return QStringLiteral("It could not be looked at: %1.").arg(QString::fromLocal8Bit(std::strerror(why.underlyingErrno)));
}

qsizetype bytesOf(const FileAhead& file) { return file.file.text ? file.file.text->size() * 2 : 0; }

// The prose's zone as a value of the worker's own: a zone shares its data between its copies.
std::optional<DiskFiles::ProseAsEntry> ownCopy(std::optional<DiskFiles::ProseAsEntry> prose) {
  if (!prose) return prose;
  if (const QTimeZone own(prose->zone.id()); own.isValid()) prose->zone = own;
  return prose;
}

}  // namespace

FileAhead FilesAhead::read(FolderMount::Reading& reading, const QString& path,
                           const std::optional<DiskFiles::ProseAsEntry>& prose, std::optional<FileAhead> before) {
  FileAhead ahead;
  DiskFiles::DayFile& file = ahead.file;
  // Half written: read once its writer closed it or renamed it into place, which reports it again.
  auto read = reading.readUnlessWritten(path);
  if (!read) file.refusal = notLookedAt(read.error());
  file.beingWritten = read && read->state == FolderMount::FileState::beingWritten;
  if (read && !file.beingWritten) {
    // The parse is the text's, the path's and the time's alone: the same text at the same time
    // parses the same.
    const bool same = before && before->file.text && read->state == FolderMount::FileState::text &&
                      read->modifiedMs == before->modifiedMs && read->text == *before->file.text;
    if (same) {
      before->file.stamp = read->stamp;
      before->checked = true;
      return std::move(*before);
    }
    ahead.modifiedMs = read->modifiedMs;
    file = DiskFiles::dayFileOf(std::move(*read), path, prose);
  }
  if (file.text) ahead.noted = DayFileLedger::noted(*file.text);
  return ahead;
}

FilesAhead::FilesAhead(const FolderMount& mount, QStringList paths, std::optional<DiskFiles::ProseAsEntry> prose,
                       bool onThread)
    : mount_(mount), paths_(std::move(paths)), prose_(onThread ? ownCopy(std::move(prose)) : std::move(prose)),
      reading_(mount) {
  if (!onThread) return;
  ended_ = false;
  try {
    worker_ = std::thread([this] { work(); });
  } catch (const std::system_error&) {
    ended_ = true;  // no thread to be had: the files are read in turn
  }
}

FilesAhead::~FilesAhead() {
  if (!worker_.joinable()) return;
  {
    const std::lock_guard lock(m_);
    stopped_ = true;
  }
  cv_.notify_all();
  worker_.join();
}

bool FilesAhead::mayRead() const {
  return next_ < paths_.size() && next_ < limit_ && (ready_.empty() || bytes_ < Pacing::kFilesAheadBytes);
}

std::map<qsizetype, FileAhead>::iterator FilesAhead::toCheck() {
  if (unchecked_ == 0) return ready_.end();
  // Checked in order: those below checkFrom_ are checked already, and not passed over again.
  const auto found = std::find_if(ready_.lower_bound(checkFrom_), ready_.end(),
                                  [](const auto& file) { return !file.second.checked; });
  if (found != ready_.end()) checkFrom_ = found->first;
  return found;
}

void FilesAhead::work() {
  std::unique_lock lock(m_);
  while (true) {
    cv_.wait(lock, [this] { return stopped_ || (!paused_ && (toCheck() != ready_.end() || mayRead())); });
    if (stopped_ || mount_.stopping()) break;
    // The files read before the last pause first, in order: the engine takes the lowest next.
    std::optional<FileAhead> before;
    qsizetype at = next_;
    if (const auto check = toCheck(); check != ready_.end()) {
      at = check->first;
      before = std::move(check->second);
      ready_.erase(check);
      bytes_ -= bytesOf(*before);
      --unchecked_;
    } else {
      ++next_;
    }
    busy_ = true;
    lock.unlock();
    FileAhead file;
    try {
      file = read(reading_, paths_[at], prose_, std::move(before));
    } catch (...) {
      file.failure = std::current_exception();  // thrown again where the file is taken, as if read there
    }
    lock.lock();
    busy_ = false;
    bytes_ += bytesOf(file);
    ready_.insert_or_assign(at, std::move(file));
    cv_.notify_all();
  }
  ended_ = true;
  cv_.notify_all();
}

FileAhead FilesAhead::take(qsizetype at) {
  std::unique_lock lock(m_);
  taken_ = at + 1;
  std::optional<FileAhead> before;
  if (!ended_) {
    paused_ = false;
    next_ = std::max(next_, at);
    limit_ = at + 1 + Pacing::kFilesAhead;
    cv_.notify_all();
    cv_.wait(lock, [&] {
      const auto found = ready_.find(at);
      return (found != ready_.end() && found->second.checked) || ended_;
    });
  }
  if (auto found = ready_.find(at); found != ready_.end()) {
    if (!found->second.checked) --unchecked_;
    before = std::move(found->second);
    ready_.erase(found);
    bytes_ -= bytesOf(*before);
    if (before->failure) std::rethrow_exception(before->failure);
    if (before->checked) return std::move(*before);
  }
  lock.unlock();
  // No worker reads any more: the thread that takes the file reads it, or checks it.
  return read(reading_, paths_[at], prose_, std::move(before));
}

void FilesAhead::drop() {
  std::unique_lock lock(m_);
  paused_ = true;
  cv_.wait(lock, [this] { return !busy_; });
  for (auto& file : ready_) file.second.checked = false;
  unchecked_ = static_cast<qsizetype>(ready_.size());
  checkFrom_ = taken_;
  reading_.letGo();
}

}  // namespace nuvra
