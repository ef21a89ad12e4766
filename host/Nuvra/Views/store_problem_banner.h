// The banner across the top of a journal window that shows why something the user wrote was not
// stored where it belongs (its store's problem()), with a button to dismiss it. Hidden while the
// store has no problem.
#pragma once

#include <QPointer>
#include <QToolBar>

#include "Nuvra/Store/journal_face.h"

class QLabel;
class QToolButton;

namespace nuvra {

class StoreProblemBanner : public QToolBar {
  Q_OBJECT

 public:
  explicit StoreProblemBanner(QWidget* parent = nullptr);

  // Follows `store` (may be null) from now on.
  void setStore(JournalFace* store);

  QString text() const;
  QToolButton* dismissButton() const { return dismiss_; }

 private:
  void show(const QString& message);

  QPointer<JournalFace> store_;
  QMetaObject::Connection connection_;
  QLabel* label_;
  QToolButton* dismiss_;
};

}  // namespace nuvra
