/*
 * Reads, replaces or sets aside one small JSON file whose path is fixed at construction. Nothing
 * is cached, so load(), save() and keepUnreadable() each go to the disk. A missing file and one
 * that cannot be read give different results, which lets a caller tell a first start from damage.
 */
#include "OstrelShell/Workspace/workspace_registry_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ostrel::workspace {

namespace {
// The list of a few dozen workspaces is a few kilobytes.
constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
}  // namespace

FileStore::FileStore(const QString& dataLocation) {
  const QString folder = brackwheelFolder(dataLocation.isEmpty() ? QDir::tempPath() : dataLocation);
  QDir().mkpath(folder);  // a failure shows at the first save, which reports it
  url_ = folder + QStringLiteral("/workspaces.json");
}

std::optional<QByteArray> FileStore::load() {
  const QFileInfo info(url_);
  if (!info.exists()) return std::nullopt;
  QFile file(url_);
  // The size is tested first, so an oversized file is never read into memory.
  if (info.size() > kMaxBytes || !file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

Result<void, QString> FileStore::save(const QByteArray& bytes) {
  QSaveFile file(url_);
  // Only commit() replaces the old list. After a failed open or a short write the QSaveFile is
  // destroyed uncommitted and the old file stays.
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return {};
  const QString why = QStringLiteral("%1 cannot be written (%2)").arg(url_, file.errorString());
  qCritical("the workspace list is not saved: %s", qUtf8Printable(why));
  return err(why);
}

Result<void, QString> FileStore::keepUnreadable() {
  const QString aside = url_ + QStringLiteral(".unreadable");
  // POSIX rename() replaces an older set-aside file in one step, where QFile::rename refuses an
  // existing target.
  if (std::rename(QFile::encodeName(url_).constData(), QFile::encodeName(aside).constData()) == 0) return {};
  // Copied at once, since building the message may itself change errno.
  const int error = errno;
  if (error == ENOENT) return {};  // gone meanwhile: nothing left to keep
  const QString why = QStringLiteral("the unreadable %1 cannot be set aside as %2 (%3)")
                          .arg(url_, aside, QString::fromLocal8Bit(std::strerror(error)));
  qCritical("the workspace list is not saved: %s", qUtf8Printable(why));
  return err(why);
}

}  // namespace ostrel::workspace
