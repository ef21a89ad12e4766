#include "OstrelShell/Workspace/WorkspaceStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "printers.h"

namespace ostrel::workspace {
namespace {

TEST(WorkspaceFileName, NamesTheFileAfterTheId) {
  const struct {
    QString id;
    const char* file;
  } cases[] = {
      {"default", "workspace.wheel"},
      {"travel", "workspace.travel.wheel"},
      {"", "workspace..wheel"},
      {"Default", "workspace.Default.wheel"},
  };
  for (const auto& c : cases) EXPECT_EQ(WorkspaceStore::workspaceFileName(c.id), c.file);
}

TEST(DefaultWorkspaceURL, CreatesTheFolderOnceAndReturnsTheSamePath) {
  QTemporaryDir dir;
  const QString base = dir.path() + "/missing/data";
  const auto first = WorkspaceStore::defaultWorkspaceURL("travel", base);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(*first, base + "/Brackwheel/workspace.travel.wheel");
  EXPECT_TRUE(QDir(base + "/Brackwheel").exists());
  EXPECT_FALSE(QFile::exists(*first));  // the database file is the store's to create
  const auto second = WorkspaceStore::defaultWorkspaceURL("travel", base);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(*second, *first);
}

TEST(DefaultWorkspaceURL, RefusesIdsThatLeaveTheFolderBeforeTouchingAnything) {
  const QString ids[] = {"../evil", "a/b", "/", QString("a") + QChar(u'\0') + "b"};
  for (const QString& id : ids) {
    QTemporaryDir dir;
    const auto url = WorkspaceStore::defaultWorkspaceURL(id, dir.path());
    ASSERT_FALSE(url.ok()) << id.toStdString();
    EXPECT_EQ(url.error().kind, WorkspaceFileError::Kind::invalidId);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
  }
}

TEST(DefaultWorkspaceURL, ReportsAFolderItCannotHave) {
  QTemporaryDir dir;
  QFile blocker(dir.path() + "/Brackwheel");  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  for (const QString& base : {dir.path(), QString()}) {
    const auto url = WorkspaceStore::defaultWorkspaceURL("travel", base);
    ASSERT_FALSE(url.ok());
    EXPECT_EQ(url.error().kind, WorkspaceFileError::Kind::folderUnavailable);
  }
}

}  // namespace
}  // namespace ostrel::workspace
