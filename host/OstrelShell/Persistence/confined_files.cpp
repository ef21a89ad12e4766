#include "OstrelShell/Persistence/confined_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Opens the folder holding the last component; with `create`, makes the missing folders on the way.
int openParent(const QString& root, const QStringList& parts, const BeforeTouch* create, Fd& out, QString& outPath) {
  Fd dir(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) return errno;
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

int writeAll(int fd, const QByteArray& data) {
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

}  // namespace

std::optional<QByteArray> readConfined(const QString& root, const QString& relative) {
  const QStringList parts = relative.split('/');
  if (!plainComponents(parts)) return std::nullopt;
  Fd dir;
  QString dirPath;
  if (openParent(root, parts, nullptr, dir, dirPath) != 0) return std::nullopt;
  // Non-blocking so that a pipe put in place of a file cannot stall the read.
  Fd file(::openat(dir.get(), QFile::encodeName(parts.last()).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.ok()) return std::nullopt;
  struct stat st;
  if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  QByteArray content;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) return content;
    content.append(buffer, n);
  }
}

int writeConfined(const QString& root, const QString& relative, const QByteArray& data, const BeforeTouch& before) {
  const QStringList parts = relative.split('/');
  if (!plainComponents(parts)) return EINVAL;
  Fd dir;
  QString dirPath;
  if (const int err = openParent(root, parts, &before, dir, dirPath)) return err;

  const QByteArray temp = ".nuvra-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
  if (before) before(dirPath + '/' + QFile::decodeName(temp));
  Fd file(::openat(dir.get(), temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.ok()) return errno;
  int err = writeAll(file.get(), data);
  if (!err && ::fsync(file.get()) != 0) err = errno;
  if (::close(file.release()) != 0 && !err) err = errno;
  const QByteArray name = QFile::encodeName(parts.last());
  if (!err && ::renameat(dir.get(), temp.constData(), dir.get(), name.constData()) != 0) err = errno;
  if (err) {
    ::unlinkat(dir.get(), temp.constData(), 0);
    return err;
  }
  ::fsync(dir.get());
  return 0;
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

}  // namespace ostrel::shell
