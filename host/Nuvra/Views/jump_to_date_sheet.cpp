/*
 * Offers a calendar and writes the chosen date to the shared AppModel as a day view. The button
 * and both shortcuts lead to go(), which sets the view and then accepts; Cancel rejects and leaves
 * the view alone.
 */
#include "Nuvra/Views/jump_to_date_sheet.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QShortcut>

namespace nuvra {

using ostrel::shell::OsSheet;
using ostrel::shell::Fairglow::ColorName;

JumpToDateSheet::JumpToDateSheet(AppModel& app, QDate today, QWidget* parent)
    : OsSheet(tr("Jump to Date"), {.subtitle = {}, .width = Width::sm, .fixedHeight = false, .bodyPadding = 24,
                                   .footerHint = {}},
              parent),
      app_(app),
      calendar_(new QCalendarWidget),
      go_(ostrel::shell::makeProminentButton(tr("Go"), ColorName::accent)),
      cancel_(new QPushButton(tr("Cancel"))) {
  calendar_->setSelectedDate(today);
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar_->setAccessibleName(tr("Date"));
  setContent(calendar_);
  addAction(cancel_);
  addAction(go_);
  go_->setDefault(true);

  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);  // Escape rejects too
  connect(go_, &QPushButton::clicked, this, &JumpToDateSheet::go);
  // Qt tells the main Return key from the keypad's Enter, so each needs a shortcut.
  for (QKeyCombination key : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
    connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, &JumpToDateSheet::go);
  }
}

void JumpToDateSheet::go() {
  // startOfDay() gives the first valid moment, which is not 00:00 where a clock change skips
  // midnight.
  app_.setView(NuvraView::day(calendar_->selectedDate().startOfDay().toMSecsSinceEpoch()));
  accept();
}

}  // namespace nuvra

#include "moc_jump_to_date_sheet.cpp"
