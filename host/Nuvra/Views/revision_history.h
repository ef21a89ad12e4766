// The revision history of one journal entry: every stored revision, newest first, with the text of
// the selected one beside the list. It never changes the entry: "Use this version" copies the text
// into the composer's draft, asking first when that would replace a draft already written.
// It follows the journal: whenever the store changes, the entry's text is taken from the store and
// its revisions are read again, on the store's queue, the selection staying on its revision.
// Main thread only.
#pragma once

#include <QAbstractButton>
#include <QList>

#include <optional>

#include "Nuvra/Model/core_call.h"
#include "Nuvra/Model/entry_codec.h"
#include "Nuvra/State/app_model.h"
#include "OstrelShell/Chrome/os_sheet.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace nuvra {

class JournalFace;

// When a revision was recorded, "MMM d · HH:mm" in the local time zone: "Mar 4 · 09:15".
QString revisionTimeText(qint64 recordedAtMs);

// One revision in the list: who made it, "Current" when it is the entry's text, and when. The three
// share a line while they fit; in a narrow list the time goes to a second line and the origin wraps.
// A click selects the row; so does a screen reader's press, its only action.
class RevisionRow : public QAbstractButton {
  Q_OBJECT

 public:
  RevisionRow(const Revision& revision, bool isCurrent, QWidget* parent = nullptr);

  QLabel* originLabel() const { return origin_; }
  QLabel* currentMark() const { return current_; }
  QLabel* timeLabel() const { return time_; }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Placement {
    QRect origin, current, time;
    int height = 0;
  };
  Placement place(int width) const;

  QLabel* origin_;
  QLabel* current_;
  QLabel* time_;
  bool selected_ = false;
};

class RevisionHistorySheet : public ostrel::shell::OsSheet {
  Q_OBJECT

 public:
  // `store` and `app` must outlive the sheet.
  RevisionHistorySheet(JournalFace& store, AppModel& app, const JournalEntry& entry, QWidget* parent = nullptr);

  // Shows another entry's history: reads its revisions and selects the first. The same entry
  // changes nothing: the sheet follows it by itself.
  void setEntry(const JournalEntry& entry);
  // The entry as the store last showed it.
  const JournalEntry& entry() const { return entry_; }

  const QList<Revision>& revisions() const { return revisions_; }
  QList<RevisionRow*> rows() const { return rows_; }
  int selected() const { return selected_; }
  void select(int index);

  QWidget* emptyState() const;
  QLabel* preview() const { return preview_; }
  QLabel* currentNote() const { return currentNote_; }
  QPushButton* useButton() const { return use_; }
  QPushButton* doneButton() const { return done_; }

  // Puts the shown revision's text into the draft, closes the sheet and focuses the composer.
  // A draft that is not blank is replaced only once the user agrees.
  void useThisVersion();

 private:
  // Takes the entry's text from the store, and asks for its revisions: one read at a time, the
  // latest change asking again once it is answered.
  void follow();
  void read();
  void take(const QString& documentId, const CoreResult<QList<Revision>>& listed);
  void showRows();
  void showActive();
  void apply(const QString& body);
  const Revision* active() const;

  JournalFace& store_;
  AppModel& app_;
  JournalEntry entry_;
  QList<Revision> revisions_;
  int selected_ = 0;
  bool reading_ = false;
  bool readAgain_ = false;
  std::optional<QString> marked_;  // the text the rows' "Current" marks were set against; none before the first answer
  QList<RevisionRow*> rows_;
  QStackedWidget* pages_;
  QVBoxLayout* list_;
  QLabel* preview_;
  QLabel* currentNote_;
  QPushButton* use_;
  QPushButton* done_;
};

}  // namespace nuvra
