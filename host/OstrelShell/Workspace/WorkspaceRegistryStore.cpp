#include "OstrelShell/Workspace/WorkspaceRegistryStore.h"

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
  QDir().mkpath(folder);  // a failure shows at the first save, which logs it
  url_ = folder + QStringLiteral("/workspaces.json");
}

std::optional<QByteArray> FileStore::load() {
  const QFileInfo info(url_);
  if (!info.exists()) return std::nullopt;
  QFile file(url_);
  if (info.size() > kMaxBytes || !file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

void FileStore::save(const QByteArray& bytes) {
  QSaveFile file(url_);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    qCritical("cannot save the workspace list to %s: %s", qUtf8Printable(url_),
              qUtf8Printable(file.errorString()));
  }
}

bool FileStore::keepUnreadable() {
  const QString aside = url_ + QStringLiteral(".unreadable");
  if (std::rename(QFile::encodeName(url_).constData(), QFile::encodeName(aside).constData()) == 0) {
    return true;
  }
  const int error = errno;
  if (error == ENOENT) return true;  // gone meanwhile: nothing left to keep
  qCritical("cannot keep the unreadable workspace list as %s: %s", qUtf8Printable(aside),
            std::strerror(error));
  return false;
}

}  // namespace ostrel::workspace
