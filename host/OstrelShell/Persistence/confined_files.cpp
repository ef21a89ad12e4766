#include "OstrelShell/Persistence/confined_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string_view>

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <utility>

namespace ostrel::shell {
namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

bool plainComponents(const QStringList& parts) {
  if (parts.isEmpty()) return false;
  for (const QString& part : parts) {
    if (part.isEmpty() || part == "." || part == "..") return false;
  }
  return true;
}

// The folder `below` names under `dir`, opened by the kernel in one call that refuses any symbolic
// link and any step out of `dir`; nothing where it refuses, or has no openat2.
Fd openBeneath(int dir, const QStringList& below) {
  open_how how{};
  how.flags = kDirFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  const QByteArray path = QFile::encodeName(below.join('/'));
  return Fd(static_cast<int>(::syscall(SYS_openat2, dir, path.constData(), &how, sizeof how)));
}

// Opens the folder holding the last component; with `create`, makes the missing folders on the way.
int openParent(const QString& root, const QStringList& parts, const BeforeTouch* create, Fd& out, QString& outPath) {
  Fd dir(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) return errno;
  if (parts.size() > 1) {
    // Every folder on the way there and no link: one call. Otherwise the walk below decides, and
    // makes what is missing.
    const QStringList folders = parts.first(parts.size() - 1);
    if (Fd parent = openBeneath(dir.get(), folders); parent.ok()) {
      out = std::move(parent);
      outPath = root + '/' + folders.join('/');
      return 0;
    }
  }
  QString path = root;
  for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
    path += '/' + parts[i];
    const QByteArray name = QFile::encodeName(parts[i]);
    int fd = ::openat(dir.get(), name.constData(), kDirFlags);
    if (fd < 0 && errno == ENOENT && create) {
      if (*create) (*create)(path);
      if (::mkdirat(dir.get(), name.constData(), 0777) != 0 && errno != EEXIST) return errno;
      fd = ::openat(dir.get(), name.constData(), kDirFlags);
    }
    if (fd < 0) return errno;
    dir = Fd(fd);
  }
  out = std::move(dir);
  outPath = path;
  return 0;
}

int writeAll(int fd, QByteArrayView data) {
  const char* at = data.constData();
  qsizetype left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, at, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    at += n;
    left -= n;
  }
  return 0;
}

int removeAt(int dir, const QString& path, const QByteArray& name, const BeforeTouch& before) {
  if (::unlinkat(dir, name.constData(), 0) == 0 || errno == ENOENT) return 0;
  const int unlinkError = errno;
  if (unlinkError != EISDIR && unlinkError != EPERM) return unlinkError;
  Fd folder(::openat(dir, name.constData(), kDirFlags));
  if (!folder.ok()) return errno == ENOENT ? 0 : (errno == ENOTDIR ? unlinkError : errno);
  QList<QByteArray> children;
  {
    DIR* listing = ::fdopendir(::dup(folder.get()));
    if (!listing) return errno;
    while (const dirent* entry = ::readdir(listing)) {
      const QByteArray child(entry->d_name);
      if (child != "." && child != "..") children.append(child);
    }
    ::closedir(listing);
  }
  for (const QByteArray& child : children) {
    const QString childPath = path + '/' + QFile::decodeName(child);
    if (before) before(childPath);
    if (const int err = removeAt(folder.get(), childPath, child, before)) return err;
  }
  if (::unlinkat(dir, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT) return errno;
  return 0;
}

// A read lease on a file opened read-only: the kernel grants it only while no process has the
// file open for writing, and while it is held a program opening the file for writing waits until
// it is let go. So what is read under it is a file no writer is in the middle of.
class ReadLease {
 public:
  enum class State { held, writerOpen, unsupported };

  explicit ReadLease(int fd) : fd_(fd) {
    // A writer arriving now makes the kernel signal the holder: SIGURG is ignored unless handled,
    // and the owner is cleared at once, so the break is only waited out, never delivered.
    ::fcntl(fd, F_SETSIG, SIGURG);
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
      ::fcntl(fd, F_SETOWN, 0);
      state_ = State::held;
    } else {
      // Another user's file, or a file system without leases: only the watch can tell.
      state_ = errno == EAGAIN ? State::writerOpen : State::unsupported;
    }
  }
  ~ReadLease() {
    if (state_ == State::held) ::fcntl(fd_, F_SETLEASE, F_UNLCK);
  }
  ReadLease(const ReadLease&) = delete;
  ReadLease& operator=(const ReadLease&) = delete;

  State state() const { return state_; }

 private:
  int fd_;
  State state_ = State::unsupported;
};

bool openForWriting(int fd) { return ReadLease(fd).state() == ReadLease::State::writerOpen; }

std::optional<QByteArray> readAllFrom(int fd) {
  QByteArray content;
  // Sized once: grown by doubling, a large day file would take up to twice its size, and more
  // while each larger buffer is filled from the last. A size no day file has is not trusted.
  constexpr off_t kMaxReserved = off_t{256} * 1024 * 1024;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxReserved) {
    content.reserve(static_cast<qsizetype>(st.st_size));
  }
  char buffer[64 * 1024];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) return content;
    content.append(buffer, n);
    at += n;
  }
}

QByteArray tempName() {
  return ".nuvra-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
}

struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  friend bool operator==(const Identity&, const Identity&) = default;
};

ReadStamp stampFrom(const struct stat& st) {
  return {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino), static_cast<qint64>(st.st_size),
          static_cast<qint64>(st.st_mtim.tv_sec),  static_cast<qint64>(st.st_mtim.tv_nsec),
          static_cast<qint64>(st.st_ctim.tv_sec),  static_cast<qint64>(st.st_ctim.tv_nsec)};
}

std::optional<Identity> identityAt(int dir, const char* name) {
  struct stat st;
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino};
}

// Writes `data` to a new hidden file in `dir`, left open in `file` for its sync; its name goes to
// `temp`. On failure nothing is left behind.
int writeTemp(int dir, const QString& dirPath, QByteArrayView data, const BeforeTouch& before, QByteArray& temp,
              Fd& file) {
  temp = tempName();
  if (before) before(dirPath + '/' + QFile::decodeName(temp));
  file = Fd(::openat(dir, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.ok()) return errno;
  if (const int err = writeAll(file.get(), data)) {
    file.reset();
    ::unlinkat(dir, temp.constData(), 0);
    return err;
  }
  // No write-out begun here: the sync that follows at once, here or on a sync thread, does it.
  return 0;
}

// Syncs and closes the file writeTemp left open, or waits for the sync begun beside (`synced`); its
// identity goes to `identity`. On failure it is removed.
int syncTemp(int dir, const QByteArray& temp, Fd file, Identity& identity, std::future<int>&& synced = {}) {
  int err = 0;
  if (synced.valid()) {
    err = synced.get();
  } else if (::fsync(file.get()) != 0) {
    err = errno;
  }
  struct stat st;
  if (!err && ::fstat(file.get(), &st) != 0) err = errno;
  if (::close(file.release()) != 0 && !err) err = errno;
  if (err) {
    ::unlinkat(dir, temp.constData(), 0);
    return err;
  }
  identity = {st.st_dev, st.st_ino};
  return 0;
}

// What stands at a name: nothing, a regular file (kept open, so that it can be read again later),
// or an item of another kind.
struct Found {
  bool exists = false;
  bool regular = false;
  bool asSeen = false;  // matches the caller's stamp: not read, and known to meet the expectation
  Identity identity;
  ReadStamp stamp;
  Fd file;
  std::optional<QByteArray> content;  // the regular file's, when it could be read
};

Found look(int dir, const char* name, const std::optional<ReadStamp>& seen) {
  Found found;
  Fd file(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (file.ok() ? ::fstat(file.get(), &st) == 0 : ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    found.exists = true;
    found.regular = S_ISREG(st.st_mode);
    found.identity = {st.st_dev, st.st_ino};
    found.stamp = stampFrom(st);
  } else {
    found.exists = errno != ENOENT;
  }
  if (found.regular && file.ok()) {
    found.asSeen = seen && found.stamp == *seen;
    // A file another program is writing is not known to hold anything yet. One as seen is not
    // read: whether a program has it open for writing is asked once, after the swap, where it counts.
    if (!found.asSeen) {
      const ReadLease lease(file.get());
      if (lease.state() != ReadLease::State::writerOpen) found.content = readAllFrom(file.get());
    }
    found.file = std::move(file);
  }
  return found;
}

// True when `at` still names the file `found` saw, with content that still meets `expected`, and
// no program holds it open for writing: what such a program writes next would go nowhere. A file
// found as seen is not read: the swap set its change time, but a write since would have moved its
// modification time or size.
bool stillAsFound(int dir, const char* at, const Found& found, const Expectation& expected) {
  if (identityAt(dir, at) != found.identity) return false;
  if (found.file.ok() && openForWriting(found.file.get())) return false;
  if (found.asSeen) {
    struct stat st;
    if (::fstat(found.file.get(), &st) != 0) return false;
    const ReadStamp now = stampFrom(st);
    return now.size == found.stamp.size && now.mtimeSec == found.stamp.mtimeSec &&
           now.mtimeNsec == found.stamp.mtimeNsec;
  }
  return expected(found.file.ok() ? readAllFrom(found.file.get()) : std::nullopt);
}

bool unsupported(int err) { return err == EINVAL || err == ENOSYS; }

// Syncs an open folder; 0, or the errno. A file system that offers no sync of folders is no failure.
int syncDir(int dir) {
  if (::fsync(dir) == 0 || errno == EINVAL || errno == ENOTSUP) return 0;
  return errno;
}

// A rename that never replaces an item. Where the file system cannot promise that, it looks first.
int renameNoReplace(int dir, const char* from, const char* to) {
  if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (!unsupported(errno)) return errno;
  if (identityAt(dir, to)) return EEXIST;
  return ::renameat(dir, from, dir, to) == 0 ? 0 : errno;
}

// After a swap that put our file `ours` at `name` over someone else's, now in `temp`: swaps back
// until `name` holds the newest of the others' files. A file renamed over `name` between two swaps
// came last, so it is swapped in in turn, and what a swap finally takes out of `name` unchanged
// (ours, or a file its own writer's newer save replaced) is removed. Left in `temp` only when
// writers keep replacing the file faster than it can be swapped back.
CheckedResult giveNameBack(int dir, const char* temp, const char* name, const Identity& ours) {
  constexpr int kMaxSwaps = 16;
  std::optional<Identity> put = ours;  // what the last swap put at `name`
  for (int swap = 0; swap < kMaxSwaps; ++swap) {
    const std::optional<Identity> back = identityAt(dir, temp);
    if (::renameat2(dir, temp, dir, name, RENAME_EXCHANGE) != 0) return {errno, false};
    if (identityAt(dir, temp) == put) {
      ::unlinkat(dir, temp, 0);
      return {0, true};
    }
    put = back;
  }
  return {0, true};
}

// Replaces `name` by the finished file `temp` only while `name` meets `expected`, and removes
// `temp` unless it ends up as `name` or names someone else's file.
//
// Linux has no rename that replaces a file only if it is still a given one (no compare-and-swap),
// so the check is made atomic after the fact: RENAME_EXCHANGE swaps the two names in one step,
// leaving `temp` naming exactly what was replaced; when that is not the file that was checked, or
// it was changed in place meanwhile, the swap is undone. What remains is a program that opened
// the old file before the swap and writes into it after it was checked: such writes go to a file
// no longer in the folder, as they would after any atomic save.
CheckedResult replaceIf(int dir, const char* temp, const char* name, const Expectation& expected,
                        const Identity& ours, const std::optional<ReadStamp>& seen) {
  const auto drop = [&](CheckedResult result) {
    ::unlinkat(dir, temp, 0);
    return result;
  };
  Found found = look(dir, name, seen);
  // Only regular files that could be read are ever replaced: a pipe, link or folder there is
  // someone else's.
  if (found.exists && (!found.regular || !(found.content || found.asSeen))) return drop({0, true});
  if (!found.asSeen && !expected(found.content)) return drop({0, true});
  found.content.reset();  // read again after the swap: a large file is not held twice meanwhile
  if (!found.exists) {
    const int err = renameNoReplace(dir, temp, name);
    return err ? drop({err == EEXIST ? 0 : err, err == EEXIST}) : CheckedResult{};
  }
  if (::renameat2(dir, temp, dir, name, RENAME_EXCHANGE) == 0) {
    if (stillAsFound(dir, temp, found, expected)) return drop({});
    return giveNameBack(dir, temp, name, ours);
  }
  if (!unsupported(errno)) return drop({errno, false});
  // A file system without RENAME_EXCHANGE: replaced after the check, which a file as seen has yet
  // to make of writers.
  if (found.asSeen && openForWriting(found.file.get())) return drop({0, true});
  if (::renameat(dir, temp, dir, name) != 0) return drop({errno, false});
  return {};
}

}  // namespace

std::optional<QByteArray> readConfined(const QString& root, const QString& relative) {
  ConfinedRead read = inspectConfined(root, relative, std::numeric_limits<qint64>::max());
  if (read.kind != ConfinedRead::Kind::content) return std::nullopt;
  return std::move(read.bytes);
}

namespace {

// The stamp of a file just read under `lease`, when it vouches for what was read: no writer could
// start while the lease was held, and nothing changed the file between the look and the end.
std::optional<ReadStamp> readStamp(int fd, const struct stat& looked, const ReadLease& lease) {
  struct stat st;
  if (lease.state() != ReadLease::State::held || ::fstat(fd, &st) != 0) return std::nullopt;
  const ReadStamp stamp = stampFrom(st);
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  if (stamp != stampFrom(looked) || !stampSettled(stamp, now.tv_sec, now.tv_nsec)) return std::nullopt;
  return stamp;
}

}  // namespace

bool stampSettled(const ReadStamp& stamp, qint64 nowSecs, qint64 nowNsecs) {
  // Whole seconds, or the 10 ms of exFAT, leave no fraction of a millisecond.
  const bool fine = stamp.ctimeNsec % 1'000'000 != 0;
  const auto before = [&](qint64 sec, qint64 nsec) {
    if (!fine) return sec < nowSecs - kStampMarginSecs;
    constexpr qint64 kNsecs = 1'000'000'000;  // nanoseconds since 1970 fit until 2262
    return sec * kNsecs + nsec < nowSecs * kNsecs + nowNsecs - kFineStampMarginNsecs;
  };
  return before(stamp.ctimeSec, stamp.ctimeNsec) && before(stamp.mtimeSec, stamp.mtimeNsec);
}

namespace {

// The folders ConfinedFolders holds open at most, besides the root.
constexpr qsizetype kHeldFolders = 64;

// inspectConfined's look and read of the file `name` in the folder `dir`.
ConfinedRead inspectAt(int dir, const QByteArray& name, qint64 maxBytes) {
  using Kind = ConfinedRead::Kind;
  struct stat st;
  if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return {errno == ENOENT ? Kind::missing : Kind::failed, {}};
  }
  if (!S_ISREG(st.st_mode)) return {Kind::notRegular, {}};
  // Non-blocking so that a pipe swapped in after the look cannot stall the read.
  Fd file(::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.ok()) return {errno == ENOENT ? Kind::missing : (errno == ELOOP ? Kind::notRegular : Kind::failed), {}};
  if (::fstat(file.get(), &st) != 0) return {Kind::failed, {}};
  if (!S_ISREG(st.st_mode)) return {Kind::notRegular, {}};
  // Held to the end of the read: no writer can start meanwhile.
  const ReadLease lease(file.get());
  if (lease.state() == ReadLease::State::writerOpen) return {Kind::beingWritten, {}};
  if (st.st_size > maxBytes) return {Kind::tooLarge, {}};
  QByteArray content;
  content.reserve(static_cast<qsizetype>(st.st_size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {Kind::failed, {}};
    }
    if (n == 0) {
      const qint64 modifiedMs = qint64{st.st_mtim.tv_sec} * 1000 + st.st_mtim.tv_nsec / 1'000'000;
      return {Kind::content, std::move(content), modifiedMs, readStamp(file.get(), st, lease)};
    }
    // It grew while it was read.
    if (content.size() + n > maxBytes) return {Kind::tooLarge, {}};
    content.append(buffer, n);
  }
}

}  // namespace

ConfinedRead inspectConfined(const QString& root, const QString& relative, qint64 maxBytes) {
  using Kind = ConfinedRead::Kind;
  const QStringList parts = relative.split('/');
  if (!plainComponents(parts)) return {Kind::failed, {}};
  Fd dir;
  QString dirPath;
  if (const int err = openParent(root, parts, nullptr, dir, dirPath)) {
    return {err == ENOENT ? Kind::missing : (err == ENOTDIR || err == ELOOP ? Kind::notRegular : Kind::failed), {}};
  }
  return inspectAt(dir.get(), QFile::encodeName(parts.last()), maxBytes);
}

ConfinedFolders::ConfinedFolders(const QString& root)
    : root_(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

ConfinedFolders::~ConfinedFolders() {
  letGo();
  if (root_ >= 0) ::close(root_);
}

void ConfinedFolders::letGo() {
  for (const int fd : std::as_const(folders_)) ::close(fd);
  folders_.clear();
}

int ConfinedFolders::held(const QString& folder) {
  if (const auto found = folders_.constFind(folder); found != folders_.cend()) return *found;
  Fd opened = openBeneath(root_, folder.split('/'));
  if (!opened.ok()) return -1;
  // A tree of many folders holds no more descriptors than these, which the process needs too.
  if (folders_.size() >= kHeldFolders) letGo();
  folders_.insert(folder, opened.get());
  return opened.release();
}

int ConfinedFolders::folder(const QString& relativeFolder) {
  if (root_ < 0) return -1;
  if (relativeFolder.isEmpty()) return root_;
  return plainComponents(relativeFolder.split('/')) ? held(relativeFolder) : -1;
}

std::optional<ConfinedRead> ConfinedFolders::inspect(const QString& relative, qint64 maxBytes) {
  if (root_ < 0) return std::nullopt;
  const qsizetype slash = relative.lastIndexOf('/');
  const QString folder = slash < 0 ? QString() : relative.left(slash);
  const QByteArray name = QFile::encodeName(relative.mid(slash + 1));
  if (name.isEmpty() || name == "." || name == ".." || (slash >= 0 && !plainComponents(folder.split('/')))) {
    return std::nullopt;
  }
  const int dir = folder.isEmpty() ? root_ : held(folder);
  // Missing on the way, and no link there (that would be ELOOP): nothing stands at the path.
  if (dir < 0) return errno == ENOENT ? std::optional(ConfinedRead{}) : std::nullopt;
  ConfinedRead read = inspectAt(dir, name, maxBytes);
  if (read.kind == ConfinedRead::Kind::notRegular || read.kind == ConfinedRead::Kind::failed) return std::nullopt;
  return read;
}

FileStamp stampOf(const QString& absolutePath) {
  struct stat st;
  if (::lstat(QFile::encodeName(absolutePath).constData(), &st) != 0) return {};
  return {true, static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino), static_cast<qint64>(st.st_size),
          static_cast<qint64>(st.st_ctim.tv_sec), static_cast<qint64>(st.st_ctim.tv_nsec)};
}

namespace {

bool isTempName(const QByteArray& name) {
  static constexpr std::string_view kHead = ".nuvra-", kTail = ".tmp";
  const std::string_view n(name.constData(), static_cast<size_t>(name.size()));
  if (n.size() <= kHead.size() + kTail.size() || !n.starts_with(kHead) || !n.ends_with(kTail)) return false;
  const std::string_view hex = n.substr(kHead.size(), n.size() - kHead.size() - kTail.size());
  return hex.size() <= 16 && std::all_of(hex.begin(), hex.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

void sweepTemps(int dir, const QString& path, qint64 beforeSecs, const BeforeTouch& before, int depth) {
  if (depth > 64) return;
  QList<QByteArray> names;
  {
    DIR* listing = ::fdopendir(::dup(dir));
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing)) {
      const QByteArray name(entry->d_name);
      // Only a folder or a temp file is looked at: not a call per day file of a large tree.
      const bool maybe = entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN || isTempName(name);
      if (maybe && name != "." && name != "..") names.append(name);
    }
    ::closedir(listing);
  }
  for (const QByteArray& name : names) {
    struct stat st;
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const QString child = path + '/' + QFile::decodeName(name);
    if (S_ISDIR(st.st_mode)) {
      Fd sub(::openat(dir, name.constData(), kDirFlags));
      if (sub.ok()) sweepTemps(sub.get(), child, beforeSecs, before, depth + 1);
    } else if (S_ISREG(st.st_mode) && isTempName(name) && st.st_uid == ::geteuid() && st.st_mtim.tv_sec < beforeSecs) {
      if (before) before(child);
      ::unlinkat(dir, name.constData(), 0);
    }
  }
}

}  // namespace

void removeLeftoverTemps(const QString& root, qint64 beforeSecs, const BeforeTouch& before) {
  Fd dir(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.ok()) sweepTemps(dir.get(), root, beforeSecs, before, 0);
}

int writeConfined(const QString& root, const QString& relative, QByteArrayView data, const BeforeTouch& before) {
  const QStringList parts = relative.split('/');
  if (!plainComponents(parts)) return EINVAL;
  Fd dir;
  QString dirPath;
  if (const int err = openParent(root, parts, &before, dir, dirPath)) return err;

  QByteArray temp;
  Fd file;
  Identity written;
  if (const int err = writeTemp(dir.get(), dirPath, data, before, temp, file)) return err;
  if (const int err = syncTemp(dir.get(), temp, std::move(file), written)) return err;
  const QByteArray name = QFile::encodeName(parts.last());
  if (::renameat(dir.get(), temp.constData(), dir.get(), name.constData()) != 0) {
    const int err = errno;
    ::unlinkat(dir.get(), temp.constData(), 0);
    return err;
  }
  return syncDir(dir.get());
}

int removeConfined(const QString& root, const QString& relative, const BeforeTouch& before) {
  const QStringList parts = relative.split('/');
  if (!plainComponents(parts)) return EINVAL;
  Fd dir;
  QString dirPath;
  const int err = openParent(root, parts, nullptr, dir, dirPath);
  if (err == ENOENT || err == ENOTDIR) return 0;
  if (err) return err;
  return removeAt(dir.get(), dirPath + '/' + parts.last(), QFile::encodeName(parts.last()), before);
}

StagedWrite::StagedWrite(StagedWrite&& other) noexcept
    : dir_(std::exchange(other.dir_, -1)),
      file_(std::exchange(other.file_, -1)),
      temp_(std::move(other.temp_)),
      name_(std::move(other.name_)),
      synced_(std::move(other.synced_)) {}

StagedWrite& StagedWrite::operator=(StagedWrite&& other) noexcept {
  if (this != &other) {
    drop();
    dir_ = std::exchange(other.dir_, -1);
    file_ = std::exchange(other.file_, -1);
    temp_ = std::move(other.temp_);
    name_ = std::move(other.name_);
    synced_ = std::move(other.synced_);
  }
  return *this;
}

StagedWrite::~StagedWrite() { drop(); }

void StagedWrite::syncOn(SyncThreads& threads) {
  if (file_ >= 0 && !synced_.valid()) synced_ = threads.sync(file_);
}

void StagedWrite::drop() {
  if (synced_.valid()) synced_.wait();  // the file stays open while a thread syncs it
  synced_ = {};
  if (file_ >= 0) {
    ::close(std::exchange(file_, -1));
    ::unlinkat(dir_, temp_.constData(), 0);
  }
  if (dir_ >= 0) ::close(std::exchange(dir_, -1));
}

int stageConfined(const QString& root, const QString& relative, QByteArrayView data, const BeforeTouch& before,
                  StagedWrite& out) {
  out = StagedWrite();
  const QStringList parts = relative.split('/');
  if (!plainComponents(parts)) return EINVAL;
  Fd dir;
  QString dirPath;
  if (const int err = openParent(root, parts, &before, dir, dirPath)) return err;
  return out.begin(dir.release(), dirPath, parts.last(), data, before);
}

int stageConfinedIn(int dir, const QString& dirPath, const QString& name, QByteArrayView data,
                    const BeforeTouch& before, StagedWrite& out) {
  out = StagedWrite();
  if (name.isEmpty() || name == "." || name == ".." || name.contains('/')) return EINVAL;
  const int own = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return errno;
  return out.begin(own, dirPath, name, data, before);
}

int StagedWrite::begin(int dir, const QString& dirPath, const QString& name, QByteArrayView data,
                       const BeforeTouch& before) {
  Fd folder(dir);
  QByteArray temp;
  Fd file;
  if (const int err = writeTemp(folder.get(), dirPath, data, before, temp, file)) return err;
  dir_ = folder.release();
  file_ = file.release();
  temp_ = std::move(temp);
  name_ = QFile::encodeName(name);
  return 0;
}

CheckedResult replaceStagedIf(StagedWrite staged, const Expectation& expected, FolderSync sync,
                              const std::optional<ReadStamp>& seen) {
  if (staged.file_ < 0) return {EINVAL, false};
  const Fd dir(std::exchange(staged.dir_, -1));
  // The slow part, syncing, comes before the check, so that the check stands as close to the
  // replacement as it can.
  Identity written;
  if (const int err = syncTemp(dir.get(), staged.temp_, Fd(std::exchange(staged.file_, -1)), written, std::move(staged.synced_))) {
    return {err, false};
  }
  const CheckedResult result =
      replaceIf(dir.get(), staged.temp_.constData(), staged.name_.constData(), expected, written, seen);
  if (result.err || result.changed || sync != FolderSync::now) return result;
  if (const int err = syncDir(dir.get())) return {err, false, true};
  return result;
}

CheckedResult writeConfinedIf(const QString& root, const QString& relative, QByteArrayView data,
                              const Expectation& expected, const BeforeTouch& before, FolderSync sync,
                              const std::optional<ReadStamp>& seen) {
  StagedWrite staged;
  if (const int err = stageConfined(root, relative, data, before, staged)) return {err, false};
  return replaceStagedIf(std::move(staged), expected, sync, seen);
}

int syncConfinedFolder(const QString& root, const QString& relativeFolder) {
  // Opened as the folder that holds a name inside it.
  const QStringList parts = relativeFolder.split('/') << QStringLiteral("-");
  if (!plainComponents(parts)) return 0;
  Fd dir;
  QString dirPath;
  const int err = openParent(root, parts, nullptr, dir, dirPath);
  if (err == ENOENT || err == ENOTDIR) return 0;
  return err ? err : syncDir(dir.get());
}

CheckedResult removeConfinedIf(const QString& root, const QString& relative, const Expectation& expected,
                               const BeforeTouch& before, FolderSync sync) {
  const QStringList parts = relative.split('/');
  if (!plainComponents(parts)) return {EINVAL, false};
  Fd dir;
  QString dirPath;
  if (const int err = openParent(root, parts, nullptr, dir, dirPath)) {
    if (err != ENOENT && err != ENOTDIR) return {err, false};
    return {0, !expected(std::nullopt)};
  }
  const QByteArray name = QFile::encodeName(parts.last());
  Found found = look(dir.get(), name.constData(), std::nullopt);
  // Not ours to remove, or not readable, so not known to be what the caller saw.
  if (found.exists && (!found.regular || !found.content)) return {0, true};
  if (!expected(found.content)) return {0, true};
  found.content.reset();  // read again once moved aside
  if (!found.exists) return {};

  // Moved aside first, so that what is then looked at is exactly what would be removed. As with a
  // write, what a program writes after this look into the file it opened earlier goes with it.
  const QByteArray temp = tempName();
  if (before) before(dirPath + '/' + QFile::decodeName(temp));
  if (const int err = renameNoReplace(dir.get(), name.constData(), temp.constData())) {
    if (err == ENOENT) return {};  // removed meanwhile
    return {err, false};
  }
  if (stillAsFound(dir.get(), temp.constData(), found, expected)) {
    if (::unlinkat(dir.get(), temp.constData(), 0) != 0) {
      const int err = errno;
      renameNoReplace(dir.get(), temp.constData(), name.constData());
      return {err, false};
    }
    if (sync != FolderSync::now) return {};
    if (const int err = syncDir(dir.get())) return {err, false, true};
    return {};
  }
  // Someone else's save came in between: it gets its name back, unless yet another file has
  // taken the name meanwhile, in which case it is left where it is rather than destroyed.
  renameNoReplace(dir.get(), temp.constData(), name.constData());
  return {0, true};
}

}  // namespace ostrel::shell
