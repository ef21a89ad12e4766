#include "Nuvra/Store/files_ahead.h"

#include <algorithm>
#include <cstring>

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
                           const std::optional<DiskFiles::ProseAsEntry>& prose) {
  FileAhead ahead;
  DiskFiles::DayFile& file = ahead.file;
  // Half written: read once its writer closed it or renamed it into place, which reports it again.
  auto read = reading.readUnlessWritten(path);
  if (!read) file.refusal = notLookedAt(read.error());
  file.beingWritten = read && read->state == FolderMount::FileState::beingWritten;
  if (read && !file.beingWritten) file = DiskFiles::dayFileOf(std::move(*read), path, prose);
  if (file.text) ahead.noted = DayFileLedger::noted(*file.text);
  return ahead;
}

FilesAhead::FilesAhead(const FolderMount& mount, QStringList paths, std::optional<DiskFiles::ProseAsEntry> prose,
                       bool onThread)
    : mount_(mount), paths_(std::move(paths)), prose_(onThread ? ownCopy(std::move(prose)) : std::move(prose)),
      reading_(mount) {
  if (!onThread) return;
  ended_ = false;
  worker_ = std::thread([this] { work(); });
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
  return next_ < paths_.size() && next_ < limit_ && (ready_.isEmpty() || bytes_ < kAheadBytes);
}

void FilesAhead::work() {
  std::unique_lock lock(m_);
  while (true) {
    cv_.wait(lock, [this] { return stopped_ || mayRead(); });
    if (stopped_ || mount_.stopping()) break;
    const qsizetype at = next_++;
    const quint64 round = round_;
    busy_ = true;
    lock.unlock();
    FileAhead file = read(reading_, paths_[at], prose_);
    lock.lock();
    busy_ = false;
    if (round == round_) {
      bytes_ += bytesOf(file);
      ready_.insert(at, std::move(file));
    }
    cv_.notify_all();
  }
  ended_ = true;
  cv_.notify_all();
}

FileAhead FilesAhead::take(qsizetype at) {
  std::unique_lock lock(m_);
  taken_ = at + 1;
  if (!ended_) {
    next_ = std::max(next_, at);
    limit_ = at + 1 + kAhead;
    cv_.notify_all();
    cv_.wait(lock, [&] { return ready_.contains(at) || ended_; });
    if (auto found = ready_.find(at); found != ready_.end()) {
      FileAhead file = std::move(*found);
      ready_.erase(found);
      bytes_ -= bytesOf(file);
      return file;
    }
  }
  lock.unlock();
  // No worker reads any more: the thread that takes the file reads it.
  return read(reading_, paths_[at], prose_);
}

void FilesAhead::drop() {
  std::unique_lock lock(m_);
  ++round_;
  ready_.clear();
  bytes_ = 0;
  next_ = limit_ = taken_;
  cv_.wait(lock, [this] { return !busy_; });
  reading_.letGo();
}

}  // namespace nuvra
