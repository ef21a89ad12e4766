/*
 * Checks the names under which a workspace keeps its folder mount and database, and that a device
 * id is made once, stored in the defaults and then read back unchanged.
 */
#include "Nuvra/App/session_keys.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include "OstrelShell/Workspace/workspace_store.h"

using ostrel::platform::MemoryDefaults;

TEST(SessionKeys, FolderMountKeyAndDatabaseFilePerWorkspace) {
  // The default workspace's names carry no suffix; for another its name is worked in, as notes in
  // both strings of the second row.
  const struct {
    const char* workspace;
    const char* key;
    const char* file;
  } cases[] = {
      {"default", "nuvra.folderMount", "workspace.wheel"},
      {"notes", "nuvra.folderMount.notes", "workspace.notes.wheel"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nuvra::folderMountKey(c.workspace), c.key);
    EXPECT_EQ(ostrel::workspace::WorkspaceStore::workspaceFileName(c.workspace), c.file);
  }
}

TEST(SessionKeys, DeviceIdIsAnUpperCaseUuidStoredOnce) {
  MemoryDefaults defaults;
  const QString first = nuvra::deviceId(defaults);
  EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$").match(first).hasMatch()) << first.toStdString();
  EXPECT_EQ(defaults.value("nuvra.deviceId").toString(), first);
  EXPECT_EQ(nuvra::deviceId(defaults), first);
}

TEST(SessionKeys, AStoredDeviceIdIsKeptAsItIs) {
  MemoryDefaults defaults;
  // Not a UUID, so a deviceId that checked or replaced the stored form would fail here.
  defaults.setValue("nuvra.deviceId", "from-an-earlier-launch");
  EXPECT_EQ(nuvra::deviceId(defaults), "from-an-earlier-launch");
}
