// Remembers a folder across launches: its path together with the identity (device and inode) it
// had when the bookmark was made.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace ostrel::platform {

struct ResolvedBookmark {
  QString path;
  // True when the folder now at the path is not the one the bookmark was made from;
  // the caller should make a new bookmark.
  bool stale = false;
};

// Bookmark data for the folder at `path`; nothing when no folder is there.
std::optional<QByteArray> createFolderBookmark(const QString& path);

// The folder the data names; nothing when the data cannot be read or no folder is at its path.
std::optional<ResolvedBookmark> resolveFolderBookmark(const QByteArray& data);

}  // namespace ostrel::platform
