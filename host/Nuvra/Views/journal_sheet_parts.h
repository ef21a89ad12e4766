// Pieces the two journal sheets share: the small upper-case caption above a field, the line that
// says why a name cannot be used, and the rows of the new-journal sheet's mount-point list.
#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>

#include "OstrelShell/Fairglow/fairglow.h"

namespace nuvra {

// Sets the widget's text colour to a design colour.
void tintJournalText(QWidget* widget, ostrel::shell::Fairglow::ColorName color);

// Mono 12 in the faint colour, shown in upper case: "Name" reads NAME.
QLabel* journalFieldLabel(const QString& text);
// Sans 12 in the danger colour; hidden while empty.
QLabel* journalNameProblem();
// A small capsule badge ("Default", "journal"): mono 12, faint, on the sunken colour.
QLabel* journalBadge(const QString& text);

// One row of the mount-point list: a symbol and a label, marked while selected; a locked row is
// dimmed, carries the badge "journal" and cannot be clicked.
class MountRow final : public QAbstractButton {
  Q_OBJECT

 public:
  MountRow(const QString& label, const QIcon& icon, bool selected, bool locked, QWidget* parent = nullptr);

  bool selected() const { return selected_; }
  bool locked() const { return locked_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QIcon icon_;
  bool selected_;
  bool locked_;
};

}  // namespace nuvra
