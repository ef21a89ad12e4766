// The sheet that lists the workspace's journals and renames or deletes them. A row turns into an
// inline name field for renaming (Return or "Save"; Escape leaves the field, a second Escape closes
// the sheet); deleting asks first, saying how many entries move to the default journal. The
// default journal is marked "Default" and offers neither. A rename or delete that fails says why
// under the journal's row.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <optional>

#include "Nuvra/Model/journal.h"
#include "OstrelShell/Chrome/os_sheet.h"

class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

namespace nuvra {

class JournalStore;
class WindowSession;

// "Its <n> entries move to <default>, your default journal — nothing is deleted. “<name>” and its
// mounted folder are removed." ("Its 1 entry moves" for one, "Its entries move" when not counted.)
QString deleteJournalMessage(std::optional<qint64> entries, const QString& defaultName, const QString& journalName);

class ManageJournalsSheet final : public ostrel::shell::OsSheet {
  Q_OBJECT

 public:
  // Both must outlive the sheet.
  ManageJournalsSheet(JournalStore& journals, WindowSession& session, QWidget* parent = nullptr);

  // The id of the row being renamed, if any.
  const std::optional<QString>& editingId() const { return editingId_; }
  void startEditing(const Journal& journal);
  void leaveEditing();
  // Saves the typed name; the row stays in edit mode, saying why, when the store refuses it.
  void commit(const QString& journalId);
  // Asks before deleting, with why the entries could not be counted if they could not; the
  // confirmation while it is open.
  void askToDelete(const Journal& journal);
  QMessageBox* deleteConfirmation() const { return confirmation_.data(); }

  // The row widgets, in order, and the controls of the row being renamed.
  QList<QWidget*> rows() const;
  QLineEdit* nameField() const { return field_.data(); }
  QPushButton* saveButton() const { return save_.data(); }
  QLabel* problemLabel() const { return problem_.data(); }  // under the row being renamed
  QPushButton* doneButton() const { return done_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  QWidget* displayRow(const Journal& journal);
  QHBoxLayout* displayLine(const Journal& journal);  // its symbol, name and badge or buttons
  QWidget* editRow(const Journal& journal);
  void draftChanged();
  void confirmDelete(const QString& journalId);
  QString failureOf(const QString& journalId) const;

  JournalStore& journals_;
  WindowSession& session_;
  QWidget* list_;
  QVBoxLayout* rowsLayout_;
  QPushButton* done_;
  std::optional<QString> editingId_;
  QString draftName_;
  // Why the last rename or delete failed, and of which journal: shown under its row until the
  // next action.
  struct Failure {
    QString journalId;
    QString problem;
  };
  std::optional<Failure> failure_;
  QPointer<QLineEdit> field_;
  QPointer<QPushButton> save_;
  QPointer<QLabel> problem_;
  QPointer<QMessageBox> confirmation_;
};

}  // namespace nuvra
