/*
 * Resolves paths to a form without symbolic links and tests containment on that form.
 * canonicalPath first asks the kernel through reachedWithoutLinks and walks the components itself
 * only when that fails. pathInside compares text alone, so both of its arguments must have been
 * through canonicalPath.
 */
#include "OstrelShell/Persistence/mount_paths.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>

namespace ostrel::shell {
namespace {

// Links followed before a path is taken as written, as the kernel does.
constexpr int kMaxLinks = 40;

std::optional<QString> readLink(const QString& path) {
  QByteArray target(4096, '\0');
  const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target.data(), target.size());
  // readlink cuts a long target without an error, so a completely filled buffer counts as a
  // failure.
  if (n < 0 || n >= target.size()) return std::nullopt;
  target.truncate(n);
  return QFile::decodeName(target);
}

// The root is the empty string here and is its own parent, so ".." cannot climb above it.
QString parentOf(const QString& resolved) {
  const qsizetype slash = resolved.lastIndexOf('/');
  return slash <= 0 ? QString() : resolved.left(slash);
}

}  // namespace

// One call instead of an lstat per component; where it fails, canonicalPath walks.
bool reachedWithoutLinks(const QString& absolute) {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, QFile::encodeName(absolute).constData(), &how, sizeof how);
  if (fd < 0) return false;
  ::close(static_cast<int>(fd));
  return true;
}

QString canonicalPath(const QString& path) {
  const QString absolute = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
  QStringList rest = absolute.split('/', Qt::SkipEmptyParts);
  if (!rest.contains(QStringLiteral("..")) && reachedWithoutLinks(absolute)) return absolute;
  // The walk moves components from rest to resolved, which at each step holds a prefix already
  // free of links.
  QString resolved;  // empty stands for "/"
  int links = 0;
  while (!rest.isEmpty()) {
    const QString part = rest.takeFirst();
    if (part == ".") continue;
    if (part == "..") {
      resolved = parentOf(resolved);
      continue;
    }
    const QString candidate = resolved + '/' + part;
    struct stat st;
    if (::lstat(QFile::encodeName(candidate).constData(), &st) != 0) {
      // Whatever the reason lstat failed, the rest stays as written: with only "/a" present,
      // "/a/new/x.md" comes back unchanged.
      rest.prepend(candidate);
      return QDir::cleanPath(rest.join('/'));
    }
    if (S_ISLNK(st.st_mode)) {
      const auto target = readLink(candidate);
      if (!target || ++links > kMaxLinks) {
        rest.prepend(candidate);
        return QDir::cleanPath(rest.join('/'));
      }
      // The target's components go before the remaining ones, so links inside it are resolved too.
      // A relative target continues from the link's folder: with "/a/l" pointing to "../b",
      // "/a/l/c" becomes "/b/c". An absolute one starts again at the root.
      rest = target->split('/', Qt::SkipEmptyParts) + rest;
      if (target->startsWith('/')) resolved.clear();
      continue;
    }
    resolved = candidate;
  }
  return resolved.isEmpty() ? QStringLiteral("/") : resolved;
}

std::optional<QString> pathInside(const QString& canonicalRoot, const QString& canonicalTarget) {
  const QStringList root = canonicalRoot.split('/', Qt::SkipEmptyParts);
  const QStringList target = canonicalTarget.split('/', Qt::SkipEmptyParts);
  // Equal paths give nothing. Whole components are compared, so "/data/notes2" is not inside
  // "/data/notes".
  if (target.size() <= root.size()) return std::nullopt;
  for (qsizetype i = 0; i < root.size(); ++i) {
    if (root[i] != target[i]) return std::nullopt;
  }
  return target.mid(root.size()).join('/');
}

QString pathExtension(const QString& name) {
  const qsizetype dot = name.lastIndexOf('.');
  return dot <= 0 ? QString() : name.mid(dot + 1);
}

}  // namespace ostrel::shell
