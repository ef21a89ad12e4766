// Settling conflicts between an outside edit of a day file and the database: the banner that says
// how many wait, the recovery sheet that lists them, and one row per conflict with the app's and the
// disk's version side by side and four ways out (Keep Mine, Keep Theirs, Keep Both, a merge).
//
// The sheet shows every open conflict of the workspace, but only the journal that holds an entry
// can settle it: a row of another journal's entry tells which journal to open and offers nothing.
// An entry keeps one conflict, naming the latest outside version: a row also names the earlier
// outside versions it replaced, and shows their texts when asked.
// Both versions are read when the list or the store changes, never while painting.
// The list holds still under the pointer: for a moment after cards come, go or change places, a
// click on the list does nothing, so that the click after a resolution never lands on the card that
// slid into its place; nor does the focus of a card that goes scroll the list. Main thread only.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QFrame>
#include <QHash>
#include <QPointer>

#include <functional>
#include <optional>

#include "Nuvra/Model/core_call.h"
#include "Nuvra/Model/entry_codec.h"
#include "Nuvra/Store/journal_face.h"
#include "result/result.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace nuvra {

class JournalStore;

// "1 conflict to review", else "<count> conflicts to review".
QString conflictBannerText(qsizetype count);

// A button that says how many conflicts wait, on one line where it fits and wrapped where it does
// not; clicking it opens the recovery sheet.
class ConflictBanner : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ConflictBanner(QWidget* parent = nullptr);

  void setCount(qsizetype count);
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  // Where the text goes in a banner `width` wide, and the rectangle its wrapped lines need there.
  QRect textRect(int width) const;
  QRect neededTextRect(int width) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;  // Return opens the sheet, as Space does
};

// What a row knows of its conflict, read afresh from the store at each refresh.
struct ConflictVersions {
  std::optional<QString> mine;    // the database's text of the entry
  std::optional<QString> mineUnread;  // why the database's text could not be read
  std::optional<QString> theirs;  // the disk version's text
  std::optional<QString> theirsUnread;  // why the disk version's text could not be read
  QList<Revision> earlier;  // the outside versions before the disk version, latest first
  std::optional<QString> earlierUnread;  // why they could not be read
  std::optional<qint64> createdAt;  // the entry's, when the store's journal holds it
  std::optional<QString> otherJournal;  // the name of another journal that holds it
};

class ConflictRow : public QFrame {
  Q_OBJECT

 public:
  // `journals` names the workspace's journals and may be null; both must outlive the row.
  // `createdAt`: the entry's creation time when the store's journal holds it.
  ConflictRow(JournalFace& store, const JournalStore* journals, const OpenConflict& conflict,
              const std::optional<qint64>& createdAt, QWidget* parent = nullptr);

  const OpenConflict& conflict() const { return conflict_; }
  // Reads both versions again for `conflict` (same document) and redraws; the merge draft stays.
  void refresh(const OpenConflict& conflict, const std::optional<qint64>& createdAt);
  const std::optional<QString>& mergeDraft() const { return mergeDraft_; }

  QLabel* titleLabel() const { return title_; }
  QLabel* detectedLabel() const { return detected_; }
  QLabel* mineText() const { return mine_; }
  QLabel* theirsText() const { return theirs_; }
  QLabel* noteLabel() const { return note_; }
  // What the row says of the earlier outside versions, the button that shows or hides their texts,
  // and those texts as shown, one label each, latest first.
  QLabel* earlierNote() const { return earlierNote_; }
  QPushButton* showEarlierButton() const { return showEarlier_; }
  QList<QLabel*> earlierTexts() const;
  QPushButton* keepMineButton() const { return keepMine_; }
  QPushButton* keepTheirsButton() const { return keepTheirs_; }
  QPushButton* keepBothButton() const { return keepBoth_; }
  QPushButton* mergeButton() const { return merge_; }
  // The merge editor and its buttons; null until "Merge…" is first pressed.
  QPlainTextEdit* mergeEditor() const { return editor_; }
  QPushButton* backButton() const { return back_; }
  QPushButton* saveMergeButton() const { return saveMerge_; }

 signals:
  // `part` of the row is to be seen whole: the merge editor, just opened.
  void wantsInView(QWidget* part);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* buildVersions();
  QWidget* buildMergeEditor();
  QWidget* buildEarlier();
  void fillEarlier();
  void redraw();
  void startMerge();
  void showDraft(const std::optional<QString>& draft);
  // Settles the conflict the way chosen; when it is still open afterwards, says so, and why.
  void resolve(JournalFace::Way way, const QString& merged = {});

  JournalFace& store_;
  const JournalStore* journals_;
  OpenConflict conflict_;
  ConflictVersions versions_;
  bool journalLooked_ = false;
  std::optional<QString> mergeDraft_;
  QLabel* title_;
  QLabel* detected_;
  QStackedWidget* pages_;
  QLabel* mine_;
  QLabel* theirs_;
  QPushButton* keepMine_;
  QPushButton* keepTheirs_;
  QPushButton* keepBoth_;
  QPushButton* merge_;
  QPlainTextEdit* editor_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* saveMerge_ = nullptr;
  QWidget* earlier_;
  QLabel* earlierNote_;
  QPushButton* showEarlier_;
  QWidget* earlierWell_;
  QVBoxLayout* earlierList_;
  QStringList earlierShown_;  // the revisions earlierList_ holds
  QLabel* note_;
};

// The sheet of open conflicts, 720 × 520, over one window's store. It closes itself when the last
// conflict is settled; "Done" and Escape close it at any time.
class ConflictRecoverySheet : public QDialog {
  Q_OBJECT

 public:
  // `store` and `journals` (may be null) must outlive the sheet.
  ConflictRecoverySheet(JournalFace& store, const JournalStore* journals, QWidget* parent = nullptr);

  // The rows in the store's order.
  QList<ConflictRow*> rows() const;
  ConflictRow* row(const QString& documentId) const { return rows_.value(documentId); }
  QPushButton* doneButton() const { return done_; }
  QWidget* emptyState() const { return empty_; }
  // How long the list takes no click after it moved.
  static constexpr int kStillMs = 600;

 private:
  void sync();
  void showWhole(QWidget* part);
  // Takes the clicks on the list for kStillMs from now.
  void holdStill();

  JournalFace& store_;
  const JournalStore* journals_;
  QHash<QString, QPointer<ConflictRow>> rows_;  // by document id, so a row keeps its draft
  QVBoxLayout* list_;
  QScrollArea* scroll_;
  QWidget* shield_;  // over the list while it holds still
  QTimer* still_;
  QWidget* empty_;
  QPushButton* done_;
  bool wasEmpty_;
  bool synced_ = false;
};

}  // namespace nuvra
