/*
 * Builds one group of sidebar rows as a single column: the constructor lays down a gap or a header
 * row, then an inner layout that addWidget() fills. The title label and the button exist only when
 * asked for, so either pointer may stay null. Colours are set once at the end of construction and
 * again on each palette change.
 */
#include "OstrelShell/Chrome/sidebar_section.h"

#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace ostrel::shell {

using Fairglow::ColorName;

SidebarSection::SidebarSection(const QString& title, QAction* action, QWidget* parent)
    : QWidget(parent), items_(new QVBoxLayout) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // A title alone or an action alone still gets a full header row; the gap stands in only when
  // both are missing.
  if (title.isEmpty() && action == nullptr) {
    column->addSpacing(8);
  } else {
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 4);
    if (!title.isEmpty()) {
      QFont font = FairglowType::mono(11);
      font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
      title_ = new QLabel(title.toUpper(), this);
      title_->setFont(font);
      header->addWidget(title_);
    }
    // The stretch pushes the button to the trailing edge, with or without a title before it.
    header->addStretch(1);
    if (action != nullptr) {
      button_ = new QToolButton(this);
      button_->setDefaultAction(action);
      button_->setAutoRaise(true);
      button_->setIconSize(QSize(12, 12));
      button_->setToolTip(action->toolTip());
      button_->setAccessibleName(action->toolTip());
      header->addWidget(button_);
    }
    column->addLayout(header);
  }
  items_->setContentsMargins(0, 0, 0, 0);
  items_->setSpacing(0);
  column->addLayout(items_);
  applyColors();
}

void SidebarSection::addWidget(QWidget* item) { items_->addWidget(item); }

// Sets the palettes of the children, not of the section, so the change does not come back through
// changeEvent() in a loop.
void SidebarSection::applyColors() {
  for (QWidget* w : {static_cast<QWidget*>(title_), static_cast<QWidget*>(button_)}) {
    if (w == nullptr) continue;
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, Fairglow::color(ColorName::fgFaint));
    p.setColor(QPalette::ButtonText, Fairglow::color(ColorName::fgFaint));
    w->setPalette(p);
  }
}

void SidebarSection::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyColors();
  QWidget::changeEvent(event);
}

}  // namespace ostrel::shell

#include "moc_sidebar_section.cpp"
