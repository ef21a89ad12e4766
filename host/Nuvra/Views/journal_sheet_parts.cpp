/*
 * Makes the sheets' small labels and paints the mount-point rows by hand, in the design's fonts
 * and colours. The label functions return widgets without a parent, which the caller must put into
 * a layout or delete. They take their colours once, when made, while MountRow looks its colours up
 * at each paint. A row's selected and locked states are fixed when it is built, so a new selection
 * needs new rows.
 */
#include "Nuvra/Views/journal_sheet_parts.h"

#include <QPainter>
#include <QPainterPath>

#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"
#include "OstrelShell/Fairglow/shown_name.h"

namespace nuvra {

namespace Fairglow = ostrel::shell::Fairglow;
namespace FairglowType = ostrel::shell::FairglowType;
using Fairglow::ColorName;

namespace {

constexpr const char* kBadgeLabel = "journal";

}  // namespace

void tintJournalText(QWidget* widget, ColorName color) {
  // Works on a copy of the widget's own palette, so that its other colours stay as they were.
  QPalette p = widget->palette();
  p.setColor(QPalette::WindowText, Fairglow::color(color));
  widget->setPalette(p);
}

QLabel* journalFieldLabel(const QString& text) {
  auto* label = new QLabel(text.toUpper());
  // The accessible name keeps the given case, so a screen reader gets the word and not a run of
  // capitals.
  label->setAccessibleName(text);
  label->setFont(FairglowType::mono(12));
  tintJournalText(label, ColorName::fgFaint);
  return label;
}

QLabel* journalNameProblem() {
  auto* label = new QLabel;
  label->setWordWrap(true);
  label->setFont(FairglowType::sans(12));
  tintJournalText(label, ColorName::danger);
  // Setting a text does not show the label; the caller has to show it as well.
  label->hide();
  return label;
}

QLabel* journalBadge(const QString& text) {
  auto* badge = new QLabel(text);
  badge->setFont(FairglowType::mono(12));
  badge->setContentsMargins(8, 1, 8, 1);
  badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; }")
                           .arg(Fairglow::color(ColorName::bgSunken).name(), Fairglow::color(ColorName::fgFaint).name()));
  return badge;
}

MountRow::MountRow(const QString& label, const QIcon& icon, bool selected, bool locked, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), selected_(selected), locked_(locked) {
  setText(label);
  setAccessibleName(label);
  // A disabled button emits no clicks, so the locked row needs no check elsewhere.
  setEnabled(!locked);
  setCursor(locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The height, 36, is fixed by the size policy; the width is a starting point, as the row expands.
QSize MountRow::sizeHint() const { return {240, 8 + 20 + 8}; }

void MountRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (selected_) {
    p.fillRect(rect(), Fairglow::color(ColorName::accentSoft));
    p.fillRect(QRect(0, 0, 3, height()), Fairglow::color(ColorName::accent));
  }
  const int iconSize = 14;
  const QRect iconRect(12, (height() - iconSize) / 2, iconSize, iconSize);
  icon_.paint(&p, iconRect);
  QFont font = FairglowType::sans(13, selected_ ? QFont::DemiBold : QFont::Normal);
  p.setFont(font);
  p.setPen(Fairglow::color(locked_ ? ColorName::fgMuted : ColorName::fg));
  int right = width() - 12;
  if (locked_) {
    const QFont mono = FairglowType::mono(12);
    const QString badge = QString::fromLatin1(kBadgeLabel);
    // The 16 is 8 pixels of padding on either side. In a row 240 wide with a badge text of 50, the
    // capsule is 66 wide and starts at 228 - 66 = 162, so the label must end by 154.
    const int w = QFontMetrics(mono).horizontalAdvance(badge) + 16;
    const int h = QFontMetrics(mono).height() + 2;
    const QRectF pill(right - w, (height() - h) / 2.0, w, h);
    QPainterPath capsule;
    capsule.addRoundedRect(pill, h / 2.0, h / 2.0);
    p.fillPath(capsule, Fairglow::color(ColorName::bgSunken));
    p.setFont(mono);
    p.setPen(Fairglow::color(ColorName::fgFaint));
    p.drawText(pill, Qt::AlignCenter, badge);
    right = static_cast<int>(pill.left()) - 8;
    p.setFont(font);
    p.setPen(Fairglow::color(ColorName::fgMuted));
  }
  // QRect::right() is the last pixel inside, here 12 + 14 - 1 = 25, so the text starts at 34, 8
  // pixels clear of the icon. The name is shortened to the width left before the badge or the
  // margin.
  const QRect textRect(iconRect.right() + 9, 0, right - iconRect.right() - 9, height());
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, ostrel::shell::shownName(text(), QFontMetrics(font), textRect.width()));
}

}  // namespace nuvra

#include "moc_journal_sheet_parts.cpp"
