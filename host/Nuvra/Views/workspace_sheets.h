// The two workspace sheets: "New Workspace" (a name; "Create" while it is not blank) and
// "Workspaces" (rename one; remove one, never "default" nor one that an open window shows, and only
// its entry: its files stay). A change the registry refuses, or cannot save, is shown in the sheet
// with its reason.
#pragma once

#include <functional>

#include "OstrelShell/Chrome/os_sheet.h"
#include "OstrelShell/Workspace/workspace_registry.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace nuvra {

// Why the registry refused a change, for the user.
QString workspaceErrorText(const ostrel::workspace::WorkspaceRegistryError& error);

class NewWorkspaceSheet : public ostrel::shell::OsSheet {
  Q_OBJECT

 public:
  // The registry must outlive the sheet.
  NewWorkspaceSheet(ostrel::workspace::WorkspaceRegistry& registry, QWidget* parent = nullptr);

  QLineEdit* nameField() const { return name_; }
  QPushButton* createButton() const { return create_; }
  QLabel* errorLabel() const { return error_; }

  // Adds the workspace; on success emits created() and closes.
  void create();

 signals:
  void created(const QString& workspaceID);

 private:
  ostrel::workspace::WorkspaceRegistry& registry_;
  QLineEdit* name_;
  QLabel* error_;
  QPushButton* create_;
};

class ManageWorkspacesSheet : public ostrel::shell::OsSheet {
  Q_OBJECT

 public:
  // Whether an open window shows the workspace with that id.
  using IsShown = std::function<bool(const QString& workspaceID)>;

  // The registry must outlive the sheet.
  ManageWorkspacesSheet(ostrel::workspace::WorkspaceRegistry& registry, IsShown isShown, QWidget* parent = nullptr);

  QListWidget* list() const { return list_; }
  QLineEdit* nameField() const { return name_; }
  QPushButton* renameButton() const { return rename_; }
  QPushButton* removeButton() const { return remove_; }
  QLabel* noteLabel() const { return note_; }

  void renameSelected();
  void removeSelected();

 signals:
  // After every change made to the registry here.
  void changed();

 private:
  void reload(const QString& selectID);
  void updateButtons();
  QString selectedID() const;

  ostrel::workspace::WorkspaceRegistry& registry_;
  IsShown isShown_;
  QListWidget* list_;
  QLineEdit* name_;
  QPushButton* rename_;
  QPushButton* remove_;
  QLabel* note_;
};

}  // namespace nuvra
