#include "Nuvra/Views/jump_to_date_sheet.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace nuvra {

namespace Fairglow = ostrel::shell::Fairglow;
namespace FairglowType = ostrel::shell::FairglowType;

JumpToDateSheet::JumpToDateSheet(AppModel& app, QDate today, QWidget* parent)
    : QDialog(parent),
      app_(app),
      calendar_(new QCalendarWidget),
      go_(new QPushButton(tr("Go"))),
      cancel_(new QPushButton(tr("Cancel"))) {
  setWindowTitle(tr("Jump to Date"));
  setFixedWidth(static_cast<int>(Fairglow::sheetSm));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* title = new QLabel(tr("Jump to Date"));
  title->setFont(FairglowType::sans(Fairglow::fsBody, QFont::DemiBold));
  title->setContentsMargins(20, 16, 20, 12);
  column->addWidget(title);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(24, 24, 24, 24);
  calendar_->setSelectedDate(today);
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar_->setAccessibleName(tr("Date"));
  body->addWidget(calendar_);
  column->addLayout(body);

  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(20, 12, 20, 16);
  footer->addStretch(1);
  footer->addWidget(cancel_);
  footer->addWidget(go_);
  column->addLayout(footer);

  QPalette accent = go_->palette();
  accent.setColor(QPalette::Button, Fairglow::color(Fairglow::ColorName::accent));
  accent.setColor(QPalette::ButtonText, Fairglow::color(Fairglow::ColorName::accentContrast));
  go_->setPalette(accent);
  go_->setDefault(true);

  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);  // Escape rejects too
  connect(go_, &QPushButton::clicked, this, &JumpToDateSheet::go);
  for (QKeyCombination key : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
    connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, &JumpToDateSheet::go);
  }
}

void JumpToDateSheet::go() {
  app_.setView(NuvraView::day(calendar_->selectedDate().startOfDay().toMSecsSinceEpoch()));
  accept();
}

}  // namespace nuvra
