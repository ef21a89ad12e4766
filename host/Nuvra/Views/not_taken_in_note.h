// The note at the head of the journal window that lists the day files the journal store left as
// they are because it cannot read them exactly, each with its reason, and apart from them the
// copies of day files a sync tool or a merge left beside them. Hidden while there are none.
//
// Up to three files are listed whole. A longer list folds to one line with its counts and a
// "Show" button, so that it never pushes the composer out of the window; opened, it is listed
// whole in a box of at most ten lines that scrolls (and takes the keyboard's focus), and "Hide"
// folds it again. A new list keeps the note open or folded; an empty one folds it.
#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QTextEdit;
class QToolButton;

namespace nuvra {

class JournalFace;

class NotTakenInNote : public QFrame {
  Q_OBJECT

 public:
  explicit NotTakenInNote(QWidget* parent = nullptr);

  // The store whose list the note shows (may be null); it must outlive the note or be replaced first.
  void setStore(JournalFace* store);
  // The whole list, every file with its reason, whether folded or not, for the tests.
  QString text() const;
  // The line a long list folds to ("69 copies of day files not taken in"); empty for a short list.
  QString summary() const;
  bool isOpen() const { return open_; }
  // "Show" or "Hide" beside the folded line; not shown for a short list.
  QToolButton* toggleButton() const { return toggle_; }
  // The box the list is shown in while open, or always for a short list.
  QTextEdit* listView() const { return list_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void setOpen(bool open);
  void fitList();

  QPointer<JournalFace> store_;
  QMetaObject::Connection connection_;
  QWidget* summaryRow_;
  QLabel* summary_;
  QToolButton* toggle_;
  QTextEdit* list_;
  bool open_ = false;
};

}  // namespace nuvra
