/*
 * Checks that prepareWorkspaceDatabase yields a path to an openable, migrated store for each
 * workspace name, and an empty result when it cannot. Each test works in its own temporary folder,
 * which is removed when the test ends.
 */
#include "Nuvra/App/workspace_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "OstrelShell/Workspace/workspace_store.h"

using nuvra::prepareWorkspaceDatabase;

namespace {

// The file closes when this returns, so callers find the bytes on disk. A failed ASSERT leaves
// only this helper, not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

}  // namespace

TEST(WorkspaceDatabase, EachWorkspaceGetsItsOwnMigratedFile) {
  QTemporaryDir data;
  const struct {
    const char* workspace;
    const char* file;
  } cases[] = {{"default", "/Brackwheel/workspace.wheel"}, {"notes", "/Brackwheel/workspace.notes.wheel"}};
  for (const auto& c : cases) {
    const auto path = prepareWorkspaceDatabase(c.workspace, data.path());
    ASSERT_TRUE(path) << c.workspace;
    EXPECT_EQ(*path, data.path() + c.file);
    const auto store = ostrel::workspace::WorkspaceStore::open(*path);
    EXPECT_GT(store.schemaVersion(ostrel::workspace::WorkspaceStore::AppSchema::nuvra), 0u);
  }
}

TEST(WorkspaceDatabase, NoneWhenTheDataFolderOrTheFileIsUnusable) {
  QTemporaryDir data;
  const QString blocker = data.filePath("not-a-folder");
  writeFile(blocker, "x");  // the data location is a file: no "Brackwheel" folder can be made in it
  EXPECT_FALSE(prepareWorkspaceDatabase("default", blocker));

  ASSERT_TRUE(QDir(data.path()).mkpath("Brackwheel/workspace.wheel"));  // a folder where the file goes
  EXPECT_FALSE(prepareWorkspaceDatabase("default", data.path()));

  // Needs the "Brackwheel" folder that mkpath made above, since opening a file for writing creates
  // no folders.
  writeFile(data.filePath("Brackwheel/workspace.notes.wheel"), QByteArray(4096, 'z'));  // not a database
  EXPECT_FALSE(prepareWorkspaceDatabase("notes", data.path()));

  EXPECT_FALSE(prepareWorkspaceDatabase("a/b", data.path()));
}
