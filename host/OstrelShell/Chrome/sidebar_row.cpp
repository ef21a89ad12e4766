/*
 * Measures and draws one sidebar line, either as a button widget or straight onto a caller's
 * painter. Both ways share one static path: paint() asks layoutFor() for the rectangles and the
 * elided label and colors() for the tints, then draws highlight, focus ring, leading part, label
 * and trailing part in that order. The size hints, the layout and the drawing take their fonts and
 * trailing text from the same small helpers, and agree only while they keep doing so. The widget
 * adds its fields, a hover flag and the handling of clicks and keys.
 */
#include "OstrelShell/Chrome/sidebar_row.h"

#include "OstrelShell/Chrome/chrome_paint.h"
#include "OstrelShell/Chrome/focus_ring.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ostrel::shell {
namespace {

using Fairglow::ColorName;

constexpr int kOuter = 8;    // the highlight stands this far in from the sidebar's edges
constexpr int kInner = 12;   // label row padding inside the highlight
constexpr int kPadY = 6;
constexpr int kLeading = 16;
constexpr int kGap = 8;
constexpr int kTagPadX = 5;
constexpr int kTagPadY = 1;

// Composes both sides first, so an "é" stored as one code point equals an "e" followed by a
// combining accent, which QString's own == would tell apart.
bool canonicallyEqual(const QString& a, const QString& b) {
  return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// Joins several lambdas into one callable, from which std::visit picks by the type held. An
// alternative added to a variant without a lambda that takes it stops the build.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// Clang before 17 deduces no aggregate's template arguments by itself.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

bool operator==(const SidebarRow::Time& a, const SidebarRow::Time& b) {
  return canonicallyEqual(a.text, b.text);
}

bool operator==(const SidebarRow::SourceTag& a, const SidebarRow::SourceTag& b) {
  return canonicallyEqual(a.text, b.text);
}

// The names fill Colors in its declared order: icon, label, count. A time or a source tag does not
// use the third; paint() draws those in fgFaint whatever the state.
SidebarRow::Colors SidebarRow::colors(bool selected, bool muted) {
  if (selected) return {ColorName::accent, ColorName::accent, ColorName::accent};
  if (muted) return {ColorName::fgFaint, ColorName::fgMuted, ColorName::fgMuted};
  return {ColorName::fgMuted, ColorName::fg, ColorName::fgMuted};
}

namespace {

QFont labelFont(const SidebarRow::Fields& fields) {
  if (!fields.serifItalic) return chrome::systemFont(14);
  QFont font = FairglowType::serif(14);
  font.setItalic(true);
  return font;
}

QFont trailingFont(const SidebarRow::Fields& fields) {
  const bool tag = std::holds_alternative<SidebarRow::SourceTag>(fields.trailing);
  return FairglowType::mono(tag ? 11 : 12);
}

// Also serves as the accessible description, so a row without a trailing part gets an empty one.
QString trailingText(const SidebarRow::Fields& fields) {
  return std::visit(Overloaded{
                        [](std::monostate) { return QString(); },
                        [](const SidebarRow::Count& c) { return QString::number(c.value); },
                        [](const SidebarRow::Time& t) { return t.text; },
                        [](const SidebarRow::SourceTag& t) { return t.text; },
                    },
                    fields.trailing);
}

// Zero both ways when there is no trailing part. A tag adds its padding on both sides: text 30
// wide and 14 high gives 40 by 16.
QSize trailingSize(const SidebarRow::Fields& fields) {
  if (std::holds_alternative<std::monostate>(fields.trailing)) return {0, 0};
  const QFontMetrics metrics(trailingFont(fields));
  QSize size(metrics.horizontalAdvance(trailingText(fields)), metrics.height());
  if (std::holds_alternative<SidebarRow::SourceTag>(fields.trailing)) {
    size += QSize(2 * kTagPadX, 2 * kTagPadY);
  }
  return size;
}

}  // namespace

SidebarRow::SidebarRow(Fields fields, QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Going through setFields() also gives the accessible texts and the focus policy their first
  // values.
  setFields(std::move(fields));
}

void SidebarRow::setFields(Fields fields) {
  fields_ = std::move(fields);
  setAccessibleName(fields_.label);  // not setText: a "&" in a label is no mnemonic
  setAccessibleDescription(trailingText(fields_));
  // Tab reaches the row; a click does not take the focus, so the ring marks only the keyboard's place.
  setFocusPolicy(fields_.interactive ? Qt::TabFocus : Qt::NoFocus);
  // Label, indent and trailing part all feed the size hint, so the parent layout must ask for it
  // again; a repaint alone would keep the old size.
  updateGeometry();
  update();
}

void SidebarRow::setSelected(bool selected) {
  // Selection changes colours and highlight but nothing that is measured, so a repaint is enough
  // here.
  if (selected == fields_.selected) return;
  fields_.selected = selected;
  update();
}

// The tallest of the three parts decides: a label 19 high beside a tag 16 high gives 19 + 2 * 6 =
// 31.
int SidebarRow::rowHeight() const {
  const int content =
      std::max({kLeading, QFontMetrics(labelFont(fields_)).height(), trailingSize(fields_).height()});
  return content + 2 * kPadY;
}

SidebarRow::Layout SidebarRow::layout() const { return layoutFor(fields_, size()); }

// Works from 0,0. At width 240 with no indent and a trailing part 20 wide, the highlight spans 8
// to 232, the leading square 20 to 36, the trailing part 200 to 220, and the label gets 44 to 192.
SidebarRow::Layout SidebarRow::layoutFor(const Fields& fields, QSize size) {
  Layout l;
  const int h = size.height();
  // The indent shifts the leading part and the label but not the highlight. sizeHint() rounds it
  // the same way, which keeps the two sums equal.
  const int indent = static_cast<int>(std::lround(fields.indent));
  l.highlight = QRect(kOuter, 0, std::max(0, size.width() - 2 * kOuter), h);
  l.leading = QRect(kOuter + indent + kInner, (h - kLeading) / 2, kLeading, kLeading);

  const QSize trailing = trailingSize(fields);
  const int trailingRight = size.width() - kOuter - kInner;
  l.trailing = QRect(trailingRight - trailing.width(), (h - trailing.height()) / 2,
                     trailing.width(), trailing.height());
  l.trailingText = trailingText(fields);

  // QRect::right() is left + width - 1, hence the + 1 to reach the true edge.
  const int labelLeft = l.leading.right() + 1 + kGap;
  const int labelRight = l.trailing.left() - kGap;  // the flexible space is at least 8
  const QFontMetrics metrics(labelFont(fields));
  // The trailing part keeps its full width and the label gives way; the clamp keeps a very narrow
  // row from giving a negative width.
  l.label = QRect(labelLeft, 0, std::max(0, labelRight - labelLeft), h);
  l.labelText = metrics.elidedText(fields.label, Qt::ElideRight, l.label.width());
  return l;
}

// Adds up the same insets and gaps as layoutFor(), so the label fits without being elided. With no
// indent and a trailing part 20 wide, the fixed share is 92; a label of 100 asks for 192, and
// layoutFor() then gives it exactly 100.
QSize SidebarRow::sizeHint() const {
  const int fixed = 2 * kOuter + static_cast<int>(std::lround(fields_.indent)) + 2 * kInner +
                    kLeading + 2 * kGap + trailingSize(fields_).width();
  return {fixed + QFontMetrics(labelFont(fields_)).horizontalAdvance(fields_.label), rowHeight()};
}

// Takes the label's width back out, so a layout may squeeze the label away before it cuts into the
// other parts.
QSize SidebarRow::minimumSizeHint() const {
  return {sizeHint().width() - QFontMetrics(labelFont(fields_)).horizontalAdvance(fields_.label),
          rowHeight()};
}

void SidebarRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, fields_, rect(), hovering_, hasFocus(), devicePixelRatioF());
}

void SidebarRow::paint(QPainter& painter, const Fields& fields, const QRect& rect, bool hovering, bool focused,
                       qreal devicePixelRatio) {
  painter.save();
  // Moving the origin lets one painter draw many rows, each at its own place; the outer save and
  // restore undo it, along with pen, brush and font.
  painter.translate(rect.topLeft());
  painter.setRenderHint(QPainter::Antialiasing);
  const Layout l = layoutFor(fields, rect.size());
  const Colors c = colors(fields.selected, fields.muted);

  if (fields.selected || hovering) {
    painter.save();
    // The clip gives the square accent bar the highlight's rounded corners. The inner save and
    // restore end it before the focus ring and the texts are drawn.
    painter.setClipPath(chrome::roundedRect(l.highlight, Fairglow::radius));
    QColor soft = Fairglow::color(ColorName::accentSoft);
    // Hover is the selection's fill at half opacity. On a selected row hovering changes nothing.
    if (!fields.selected) soft.setAlphaF(0.5f);
    painter.fillRect(l.highlight, soft);
    if (fields.selected) {
      painter.fillRect(QRect(l.highlight.topLeft(), QSize(3, l.highlight.height())),
                       Fairglow::color(ColorName::accent));
    }
    painter.restore();
  }

  if (focused) paintFocusRing(painter, l.highlight);

  std::visit(Overloaded{
                 [&](const Icon& icon) {
                   // Tint the icon's shape with the row's icon colour.
                   QPixmap pixmap = icon.icon.pixmap(QSize(14, 14), devicePixelRatio);
                   // An icon with no image, as in default-built fields, gives a null pixmap that
                   // cannot be painted on; its place stays blank.
                   if (pixmap.isNull()) return;
                   {
                     // SourceIn keeps the pixmap's alpha and replaces its colour. The block ends
                     // this painter before the pixmap is itself drawn.
                     QPainter tint(&pixmap);
                     tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                     tint.fillRect(pixmap.rect(), Fairglow::color(c.icon));
                   }
                   // Counted in logical units: 28 by 28 pixels at ratio 2 is 14 by 14, which sits
                   // 1 in from each edge of the leading square.
                   const QSizeF size = pixmap.deviceIndependentSize();
                   painter.drawPixmap(QPointF(l.leading.x() + (kLeading - size.width()) / 2,
                                              l.leading.y() + (kLeading - size.height()) / 2),
                                      pixmap);
                 },
                 [&](const Dot& dot) {
                   painter.setPen(Qt::NoPen);
                   painter.setBrush(Fairglow::color(dot.color));
                   painter.drawEllipse(QRectF(l.leading).center(), 3.5, 3.5);
                 },
                 [&](const Disclosure& disclosure) {
                   painter.save();
                   painter.translate(QRectF(l.leading).center());
                   if (disclosure.expanded) painter.rotate(90);
                   painter.setPen(QPen(Fairglow::color(ColorName::fgFaint), 1.6, Qt::SolidLine,
                                       Qt::RoundCap, Qt::RoundJoin));
                   painter.setBrush(Qt::NoBrush);
                   // Points right around the moved origin; the quarter turn above sends the tip
                   // from (2, 0) to (0, 2), so an expanded row points down.
                   const QPointF chevron[] = {{-1.5, -3.5}, {2, 0}, {-1.5, 3.5}};
                   painter.drawPolyline(chevron, 3);
                   painter.restore();
                 },
             },
             fields.leading);

  painter.setFont(labelFont(fields));
  painter.setPen(Fairglow::color(c.label));
  painter.drawText(l.label, Qt::AlignVCenter | Qt::AlignLeft, l.labelText);

  painter.setFont(trailingFont(fields));
  std::visit(Overloaded{
                 [](std::monostate) {},
                 [&](const Count&) {
                   painter.setPen(Fairglow::color(c.count));
                   painter.drawText(l.trailing, Qt::AlignCenter, l.trailingText);
                 },
                 [&](const Time&) {
                   painter.setPen(Fairglow::color(ColorName::fgFaint));
                   painter.drawText(l.trailing, Qt::AlignCenter, l.trailingText);
                 },
                 [&](const SourceTag&) {
                   painter.setPen(Fairglow::color(ColorName::fgFaint));
                   painter.drawText(l.trailing, Qt::AlignCenter, l.trailingText);
                   // The rectangle already includes the tag's padding, so the centred text keeps 5
                   // at the sides and 1 above and below it.
                   chrome::strokeInside(painter, l.trailing, Fairglow::radiusSm,
                                        Fairglow::color(ColorName::border), 1);
                 },
             },
             fields.trailing);
  painter.restore();
}

void SidebarRow::enterEvent(QEnterEvent* event) {
  // Set whether or not the row is interactive, so a row that takes no clicks still shows the hover
  // highlight.
  hovering_ = true;
  update();
  QWidget::enterEvent(event);
}

void SidebarRow::leaveEvent(QEvent* event) {
  hovering_ = false;
  update();
  QWidget::leaveEvent(event);
}

// QAbstractButton asks this before it accepts a press; on false the press goes on to the parent.
bool SidebarRow::hitButton(const QPoint& pos) const { return fields_.interactive && rect().contains(pos); }

void SidebarRow::keyPressEvent(QKeyEvent* event) {
  if (!fields_.interactive) {
    event->ignore();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter on the number pad carries KeypadModifier, so that one is masked out. With Ctrl,
      // Shift or Alt held the key goes to the base class instead.
      if (!(event->modifiers() & ~Qt::KeypadModifier)) {
        click();
        return;
      }
      break;
    // The base class would answer an arrow by moving the focus itself, and the key would not
    // travel on to the parent.
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
      event->ignore();  // the owner moves between its rows
      return;
    default: break;
  }
  // Space is handled here, by the button's own press and release.
  QAbstractButton::keyPressEvent(event);
}

}  // namespace ostrel::shell

#include "moc_sidebar_row.cpp"
