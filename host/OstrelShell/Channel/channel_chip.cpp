/*
 * Draws the next channel's chip with the palette's colours and puts it into a toolbar. The size
 * hint and the painting share one set of measures and one font, so the fixed-size widget fits its
 * text; changing a measure moves both. The stripes come from paintStripes, clipped here to a
 * rounded square.
 */
#include "OstrelShell/Channel/channel_chip.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>

#include "OstrelShell/Channel/channel_palette.h"
#include "OstrelShell/Channel/channel_stripes.h"

namespace ostrel::shell {

namespace {

constexpr int kChipHeight = 18;
constexpr int kLeading = 5;
constexpr int kTrailing = 7;
constexpr int kSquare = 9;
constexpr int kGap = 5;
const QString kChipText = QStringLiteral("NEXT");

QFont chipFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(10);
  font.setWeight(QFont::Medium);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
  return font;
}

}  // namespace

ChannelChipView::ChannelChipView(QWidget* parent) : QWidget(parent) {
  setAccessibleName(tr("Next channel"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ChannelChipView::sizeHint() const {
  const int text = QFontMetrics(chipFont()).horizontalAdvance(kChipText);
  // The text begins at 5 + 9 + 5 = 19, which is also where paintEvent places it, and 7 stay free
  // behind it.
  return {kLeading + kSquare + kGap + text + kTrailing, kChipHeight};
}

void ChannelChipView::paintEvent(QPaintEvent*) {
  using ChannelPalette::Name;
  const Fairglow::Scheme scheme = ChannelPalette::schemeOf(palette());
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A pen of width 1 reaches half a pixel to each side of its path, so this inset keeps the
  // outline inside the widget.
  const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(ChannelPalette::color(Name::line, scheme), 1));
  painter.setBrush(ChannelPalette::color(Name::soft, scheme));
  painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);

  const QRectF square(kLeading, (height() - kSquare) / 2.0, kSquare, kSquare);
  QPainterPath rounded;
  rounded.addRoundedRect(square, 2, 2);
  // The clip must be gone before the outline is drawn, or the outer half of that line would be cut
  // off.
  painter.save();
  painter.setClipPath(rounded);
  paintStripes(painter, square, scheme);
  painter.restore();
  // The brush still holds the capsule's ground and would paint over the stripes.
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(rounded);

  painter.setFont(chipFont());
  painter.setPen(ChannelPalette::color(Name::fg, scheme));
  const QRectF text(square.right() + kGap, 0, width() - square.right() - kGap, height());
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, kChipText);
}

void ChannelTitlebarAccessory::install(QToolBar* toolbar) {
  if (!toolbar) return;
  // addWidget makes the toolbar the parent of the place, so a later call finds it by name among
  // the direct children.
  if (toolbar->findChild<QWidget*>(QLatin1String(identifier), Qt::FindDirectChildrenOnly)) return;
  auto* place = new QWidget;
  place->setObjectName(QLatin1String(identifier));
  auto* row = new QHBoxLayout(place);
  row->setContentsMargins(0, 0, 8, 0);
  row->addWidget(new ChannelChipView(place), 0, Qt::AlignVCenter);
  toolbar->addWidget(place);
}

}  // namespace ostrel::shell

#include "moc_channel_chip.cpp"
