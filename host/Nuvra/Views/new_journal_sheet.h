// The sheet in which the user names a new journal and sees where its folder will live. "Create"
// (Ctrl+Return, or Return in the field) makes the journal and shows it in the window; a name whose
// folder another journal already has is refused, and a journal the database does not make leaves
// the sheet open: either way the line under the field says why.
#pragma once

#include <QPointer>

#include "OstrelShell/Chrome/os_sheet.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace nuvra {

class JournalStore;
class MountRow;
class WindowSession;

// "Mounts at Workspace", then " ▸ " and the folder the journal's day files go to once there is a
// name: "Journals/field-notes/" for "Field notes"; a name without a letter or digit to name a
// folder by goes to a folder named by the new journal's id.
QString resolvedMountPath(const QString& name);

class NewJournalSheet final : public ostrel::shell::OsSheet {
  Q_OBJECT

 public:
  // Both must outlive the sheet.
  NewJournalSheet(JournalStore& journals, WindowSession& session, QWidget* parent = nullptr);

  QLineEdit* nameField() const { return name_; }
  QLabel* problemLabel() const { return problem_; }
  QLabel* pathLabel() const { return path_; }
  QPushButton* createButton() const { return create_; }
  QPushButton* cancelButton() const { return cancel_; }
  QList<MountRow*> mountRows() const;

  // Creates the journal and closes; a blank name leaves the sheet open, and so does a failure,
  // shown under the field.
  void submit();

 private:
  void nameChanged();
  QWidget* mountPicker();

  JournalStore& journals_;
  WindowSession& session_;
  QLineEdit* name_;
  QLabel* problem_;
  QLabel* path_;
  QWidget* picker_;
  QPushButton* create_;
  QPushButton* cancel_;
};

}  // namespace nuvra
