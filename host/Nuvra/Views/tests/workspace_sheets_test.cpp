// The workspace sheets over a workspace list that cannot be saved: the sheet says why and keeps
// what the user typed; nothing looks changed.
#include "Nuvra/Views/workspace_sheets.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace nuvra {
namespace {

using ostrel::workspace::FileStore;
using ostrel::workspace::WorkspaceRegistry;

// Puts a file where a folder should be.
bool blockFolder(const QString& path) { return QFile(path).open(QIODevice::WriteOnly); }

// A registry over "workspaces.json" in a folder that is a file, so nothing can be saved.
class UnsavedWorkspaces : public ::testing::Test {
 protected:
  UnsavedWorkspaces() { EXPECT_TRUE(blocked_); }
  // Lets saves through again.
  void unblock() {
    ASSERT_TRUE(QFile::remove(dir_.filePath("Brackwheel")));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("Brackwheel"));
  }

  QTemporaryDir dir_;
  bool blocked_ = blockFolder(dir_.filePath("Brackwheel"));  // before the store makes the folder
  WorkspaceRegistry registry_{std::make_unique<FileStore>(dir_.path())};
};

TEST_F(UnsavedWorkspaces, NewWorkspaceSheetSaysWhyAndKeepsTheName) {
  NewWorkspaceSheet sheet(registry_);
  QSignalSpy created(&sheet, &NewWorkspaceSheet::created);
  sheet.nameField()->setText("Work");
  sheet.createButton()->click();

  EXPECT_EQ(created.count(), 0);
  EXPECT_NE(sheet.result(), QDialog::Accepted);
  EXPECT_FALSE(sheet.errorLabel()->isHidden());
  EXPECT_TRUE(sheet.errorLabel()->text().startsWith("Nothing was changed: "));
  EXPECT_TRUE(sheet.errorLabel()->text().contains("workspaces.json cannot be written"));
  EXPECT_EQ(sheet.nameField()->text(), "Work");
  EXPECT_FALSE(registry_.get("work"));

  unblock();
  sheet.createButton()->click();
  ASSERT_EQ(created.count(), 1);
  EXPECT_EQ(created[0][0].toString(), "work");
  EXPECT_TRUE(registry_.get("work"));
}

TEST_F(UnsavedWorkspaces, ManageSheetSaysWhyARenameWasNotMade) {
  ManageWorkspacesSheet sheet(registry_, {});
  QSignalSpy changed(&sheet, &ManageWorkspacesSheet::changed);
  ASSERT_EQ(sheet.list()->count(), 1);
  sheet.nameField()->setText("Home");
  ASSERT_TRUE(sheet.renameButton()->isEnabled());
  sheet.renameButton()->click();

  EXPECT_EQ(changed.count(), 0);
  EXPECT_FALSE(sheet.noteLabel()->isHidden());
  EXPECT_TRUE(sheet.noteLabel()->text().contains("workspaces.json cannot be written"));
  EXPECT_EQ(sheet.list()->item(0)->text(), "Default");
  EXPECT_EQ(sheet.nameField()->text(), "Home");
  EXPECT_EQ(registry_.get("default")->name, "Default");
}

}  // namespace
}  // namespace nuvra
