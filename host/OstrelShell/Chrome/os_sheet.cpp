/*
 * Builds a modal dialog as a column of header, body and footer and keeps its height equal to what
 * they need. A change inside the column reaches event() as a layout request, on which fitHeight()
 * measures the column again at the sheet's fixed width; a sheet of fixed height skips that. The
 * two divider lines lie outside the layout, so resizeEvent() and an event filter on header and
 * footer put them back in place. Colours come from applyColors(), at construction and again on a
 * palette change.
 */
#include "OstrelShell/Chrome/os_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace ostrel::shell {
namespace {

using Fairglow::ColorName;

// A plain child widget does not paint its palette's Window colour by itself, hence
// autoFillBackground.
void fill(QWidget* widget, ColorName name) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, Fairglow::color(name));
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

// WindowText is the role a QLabel draws its text with.
void ink(QWidget* widget, ColorName name) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, Fairglow::color(name));
  widget->setPalette(palette);
}

// A line of the divider colour drawn over a part's edge; it takes no clicks and no space.
QWidget* hairline(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setAttribute(Qt::WA_TransparentForMouseEvents);
  line->setObjectName(QStringLiteral("hairline"));
  return line;
}

// Rounds to the nearest whole number, halves away from zero: 12.5 gives 13.
int points(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

QPushButton* makeProminentButton(const QString& title, ColorName tint) {
  auto* button = new QPushButton(title);
  QPalette palette = button->palette();
  // Both groups are set, so the tint stays when the window loses focus; the Disabled group gets
  // its own pair below.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Button, Fairglow::color(tint));
    palette.setColor(group, QPalette::ButtonText, Fairglow::color(ColorName::accentContrast));
  }
  // Disabled, it sinks into the sheet: the action cannot be taken yet.
  palette.setColor(QPalette::Disabled, QPalette::Button, Fairglow::color(ColorName::bgSunken));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, Fairglow::color(ColorName::fgFaint));
  button->setPalette(palette);
  return button;
}

int OsSheet::widthOf(Width width) {
  switch (width) {
    case Width::sm: return points(Fairglow::sheetSm);
    case Width::md: return points(Fairglow::sheetMd);
    case Width::lg: return points(Fairglow::sheetLg);
  }
  // Reached only by a value outside the enum, which then counts as md.
  return points(Fairglow::sheetMd);
}

// The parts start without a parent; adding them to the layouts below hands them to the sheet,
// which then deletes them with itself.
OsSheet::OsSheet(const QString& title, const Style& style, QWidget* parent)
    : QDialog(parent),
      header_(new QWidget),
      title_(new QLabel(title)),
      subtitle_(new QLabel),
      body_(new QWidget),
      bodyLayout_(new QVBoxLayout(body_)),
      footer_(new QWidget),
      hint_(new QLabel),
      actions_(new QHBoxLayout),
      fixedHeight_(style.fixedHeight) {
  setWindowTitle(title);
  setWindowModality(Qt::WindowModal);
  setFixedWidth(widthOf(style.width));
  if (style.fixedHeight) setFixedHeight(points(Fairglow::sheetLgHeight));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->setSizeConstraint(QLayout::SetNoConstraint);  // the width class holds, whatever the content

  auto* heading = new QVBoxLayout(header_);
  heading->setContentsMargins(24, 16, 24, 12);
  heading->setSpacing(2);
  // Titles, subtitles and hints come from the caller, so they are shown literally, even if they
  // hold something like markup.
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(FairglowType::serif(21, QFont::Medium));
  subtitle_->setTextFormat(Qt::PlainText);
  subtitle_->setFont(FairglowType::serif(12));
  heading->addWidget(title_);
  heading->addWidget(subtitle_);
  column->addWidget(header_);

  bodyLayout_->setSpacing(0);
  column->addWidget(body_, style.fixedHeight ? 1 : 0);

  auto* foot = new QHBoxLayout(footer_);
  foot->setContentsMargins(24, 12, 24, 12);
  foot->setSpacing(8);
  hint_->setTextFormat(Qt::PlainText);
  hint_->setFont(FairglowType::mono(12));
  hint_->setText(style.footerHint.value_or(QString()));
  hint_->setVisible(style.footerHint.has_value());
  foot->addWidget(hint_);
  foot->addStretch(1);
  actions_->setSpacing(8);
  foot->addLayout(actions_);
  column->addWidget(footer_);

  headerLine_ = hairline(this);
  footerLine_ = hairline(this);
  // The filters go on only after both lines exist, because eventFilter() leads to
  // placeHairlines(), which uses both pointers.
  header_->installEventFilter(this);
  footer_->installEventFilter(this);
  setSubtitle(style.subtitle);
  setBodyPadding(style.bodyPadding);
  applyColors();
  fitHeight();
}

// Sets minimum and maximum height together, so the user cannot stretch a loose sheet either.
void OsSheet::fitHeight() {
  if (fixedHeight_) return;
  // Applies pending layout changes first, so the measurement below sees the present content.
  layout()->activate();
  const int forWidth = layout()->totalHeightForWidth(width());
  // totalHeightForWidth() is -1 when no part's height depends on its width; the size hint is used
  // then. Wrapped text does depend on it.
  setFixedHeight(forWidth > 0 ? forWidth : layout()->totalSizeHint().height());
}

bool OsSheet::event(QEvent* event) {
  const bool handled = QDialog::event(event);
  if (event->type() == QEvent::LayoutRequest) fitHeight();  // a loose sheet is as high as its parts
  return handled;
}

void OsSheet::setContent(QWidget* content) {
  // The old content is deleted at once, which also takes it out of the layout; pointers to it are
  // invalid afterwards. Passing null leaves the body empty.
  delete content_;
  content_ = content;
  if (content_) bodyLayout_->addWidget(content_, 1);
}

void OsSheet::addAction(QWidget* action) { actions_->addWidget(action); }

// A hidden label takes no room in the header, so showing or hiding it changes the height the sheet
// needs.
void OsSheet::setSubtitle(const std::optional<QString>& subtitle) {
  subtitle_->setText(subtitle.value_or(QString()));
  subtitle_->setVisible(subtitle.has_value());
}

void OsSheet::setBodyPadding(std::optional<double> padding) {
  const int p = points(padding.value_or(0));
  bodyLayout_->setContentsMargins(p, p, p, p);
}

void OsSheet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Fairglow::color(ColorName::bgElevated));
}

void OsSheet::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  placeHairlines();
}

bool OsSheet::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == header_ || watched == footer_) && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
    placeHairlines();
  }
  // The event is only observed: header and footer still receive it.
  return QDialog::eventFilter(watched, event);
}

// Uses sheet coordinates. A header at 0 and 60 high has its bottom() at 59, so the line covers the
// header's last row; the footer's line covers its first.
void OsSheet::placeHairlines() {
  // Kept over the parts' edges whenever a part moves or changes size.
  headerLine_->setGeometry(0, header_->geometry().bottom(), width(), 1);
  footerLine_->setGeometry(0, footer_->geometry().top(), width(), 1);
  headerLine_->raise();
  footerLine_->raise();
}

void OsSheet::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyColors();
  QDialog::changeEvent(event);
}

// Changes only the palettes of child widgets, never the sheet's own, so the call from
// changeEvent() does not set off another one.
void OsSheet::applyColors() {
  fill(header_, ColorName::accentTint);
  fill(headerLine_, ColorName::borderDivider);
  fill(footerLine_, ColorName::borderDivider);
  ink(title_, ColorName::fg);
  ink(subtitle_, ColorName::fgMuted);
  ink(hint_, ColorName::fgFaint);
}

}  // namespace ostrel::shell

#include "moc_os_sheet.cpp"
