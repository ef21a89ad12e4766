// The note at the head of the journal window that lists the day files the journal store left as
// they are because it cannot read them exactly, each with its reason, and apart from them the
// copies of day files a sync tool or a merge left beside them. Hidden while there are none.
#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;

namespace nuvra {

class JournalFace;

class NotTakenInNote : public QFrame {
  Q_OBJECT

 public:
  explicit NotTakenInNote(QWidget* parent = nullptr);

  // The store whose list the note shows (may be null); it must outlive the note or be replaced first.
  void setStore(JournalFace* store);
  // The text shown, for the tests and the accessibility tree.
  QString text() const;

 private:
  void refresh();

  QPointer<JournalFace> store_;
  QMetaObject::Connection connection_;
  QLabel* label_;
};

}  // namespace nuvra
