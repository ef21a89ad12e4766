/*
 * Checks that a folder bookmark resolves to the path it was made from, turns stale when another
 * folder stands there, and gives nothing for a missing folder or unreadable data.
 */
#include "platform/folder_bookmark.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace ostrel::platform {
namespace {

TEST(FolderBookmark, ResolvesTheSameFolderAsFresh) {
  QTemporaryDir tmp;
  const QString folder = tmp.filePath("notes");
  ASSERT_TRUE(QDir().mkdir(folder));
  const auto data = createFolderBookmark(folder);
  ASSERT_TRUE(data);
  const auto resolved = resolveFolderBookmark(*data);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->path, folder);
  EXPECT_FALSE(resolved->stale);
}

TEST(FolderBookmark, AnotherFolderAtThePathIsStale) {
  QTemporaryDir tmp;
  const QString folder = tmp.filePath("notes");
  ASSERT_TRUE(QDir().mkdir(folder));
  const auto data = createFolderBookmark(folder);
  ASSERT_TRUE(data);
  // Keep the old folder alive so that the new one cannot take over its inode.
  ASSERT_TRUE(QDir().rename(folder, tmp.filePath("moved")));
  ASSERT_TRUE(QDir().mkdir(folder));
  const auto resolved = resolveFolderBookmark(*data);
  ASSERT_TRUE(resolved);
  // The path still resolves, so `stale` is the only sign that the folder was replaced.
  EXPECT_EQ(resolved->path, folder);
  EXPECT_TRUE(resolved->stale);
}

TEST(FolderBookmark, UnusableDataOrMissingFolderDoesNotResolve) {
  QTemporaryDir tmp;
  const QString folder = tmp.filePath("notes");
  ASSERT_TRUE(QDir().mkdir(folder));
  const auto data = createFolderBookmark(folder);
  ASSERT_TRUE(data);
  // The bookmark was made while the folder existed, so only its removal can make the first check
  // fail to resolve.
  ASSERT_TRUE(QDir().rmdir(folder));
  EXPECT_FALSE(resolveFolderBookmark(*data));
  // The explicit length keeps the bytes after the embedded zero, where a plain C string would end.
  EXPECT_FALSE(resolveFolderBookmark(QByteArray("\xff\x00garbage", 9)));
  EXPECT_FALSE(resolveFolderBookmark(QByteArray()));
  EXPECT_FALSE(createFolderBookmark(tmp.filePath("absent")));
}

}  // namespace
}  // namespace ostrel::platform
