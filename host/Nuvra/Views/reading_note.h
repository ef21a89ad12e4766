// A quiet line that says how far a journal's first read has come ("Reading day files… 1,240 of
// 3,650"), so that a window still filling up does not look like a journal without entries. Hidden
// once the read is applied.
#pragma once

#include <QLabel>
#include <QPointer>

namespace nuvra {

class JournalFace;

// What the note says for `store`; empty while nothing is being read.
QString readingText(const JournalFace* store);

// No Q_OBJECT: it declares no signals or slots.
class ReadingNote : public QLabel {
 public:
  explicit ReadingNote(QWidget* parent = nullptr);

  // The store whose read the note follows (may be null); it must outlive the note or be replaced first.
  void setStore(JournalFace* store);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void applyColors();

  QPointer<JournalFace> store_;
  QMetaObject::Connection connection_;
};

}  // namespace nuvra
