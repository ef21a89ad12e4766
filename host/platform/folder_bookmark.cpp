/*
 * Stores a folder as compact JSON with its path, device and inode, and later compares those
 * numbers with the folder then at the path. Resolving follows the path alone: a moved folder is
 * not searched for, and another folder at the old path is returned marked stale.
 */
#include "platform/folder_bookmark.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace ostrel::platform {
namespace {

constexpr auto kFormat = "nuvra.folderBookmark.1";

struct Identity {
  quint64 device;
  quint64 inode;
};

std::optional<Identity> folderIdentity(const QString& path) {
  struct stat st;
  // stat() follows symbolic links, so a link to a folder yields the identity of its target.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return Identity{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

}  // namespace

std::optional<QByteArray> createFolderBookmark(const QString& path) {
  const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
  const auto id = folderIdentity(absolute);
  if (!id) return std::nullopt;
  // The numbers are written as text because a JSON number read as a double loses precision above
  // 2^53.
  QJsonObject object{{"format", kFormat},
                     {"path", absolute},
                     {"device", QString::number(id->device)},
                     {"inode", QString::number(id->inode)}};
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ResolvedBookmark> resolveFolderBookmark(const QByteArray& data) {
  const QJsonDocument doc = QJsonDocument::fromJson(data);
  // Unreadable data gives an empty object, which then fails the format check.
  const QJsonObject object = doc.object();
  if (object.value("format").toString() != kFormat) return std::nullopt;
  const QString path = object.value("path").toString();
  bool deviceOk = false, inodeOk = false;
  const quint64 device = object.value("device").toString().toULongLong(&deviceOk);
  const quint64 inode = object.value("inode").toString().toULongLong(&inodeOk);
  if (path.isEmpty() || !deviceOk || !inodeOk) return std::nullopt;
  const auto now = folderIdentity(path);
  if (!now) return std::nullopt;
  return ResolvedBookmark{path, now->device != device || now->inode != inode};
}

}  // namespace ostrel::platform
