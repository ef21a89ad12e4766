/*
 * Turns a workspace identity into a painted badge. workspaceTileStyle() derives the measures and
 * colours from the side length, paintWorkspaceTile() draws with them, and the icon and the widget
 * both go through that painter, so they look alike. The widget asks for the appearance at every
 * paint, while an icon keeps the one it was made with and must be made anew when the palette
 * changes.
 */
#include "OstrelShell/Workspace/workspace_tile.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace ostrel::workspace {

namespace {

QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(opacity));
  return color;
}

QFont markFont(const WorkspaceIdentity& identity, double size) {
  if (identity.icon) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // setPixelSize() needs a value above zero, hence the floor of 1. A side of 18 gives 10.8,
    // rounded to 11.
    font.setPixelSize(qMax(1, qRound(size * 0.6)));
    return font;
  }
  return shell::FairglowType::sans(size * 0.56, QFont::DemiBold);
}

}  // namespace

WorkspaceTileStyle workspaceTileStyle(const WorkspaceIdentity& identity, double size,
                                      WorkspaceAppearance appearance) {
  const QColor swatch = swatchColor(identity.swatch, appearance);
  // For a side of 18 the corner radius is 5.04. An icon, when present, wins over the monogram here
  // and in markFont() alike, so mark and font stay matched.
  return {size * 0.28,     withOpacity(swatch, 0.18),      withOpacity(swatch, 0.35),
          identity.icon.value_or(identity.monogram), markFont(identity, size), swatch};
}

WorkspaceAppearance currentWorkspaceAppearance() {
  return shell::Fairglow::currentScheme() == shell::Fairglow::Scheme::dark ? WorkspaceAppearance::dark
                                                                             : WorkspaceAppearance::light;
}

void paintWorkspaceTile(QPainter& painter, const QRectF& rect, const WorkspaceIdentity& identity,
                        WorkspaceAppearance appearance) {
  const WorkspaceTileStyle style = workspaceTileStyle(identity, rect.width(), appearance);
  // Pen, brush, font and render hint all change below; the caller gets its painter back as it was.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(rect, style.cornerRadius, style.cornerRadius);
  painter.fillPath(shape, style.fill);
  // Stroked half a unit in, so the whole line lies inside the edge.
  const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(style.border, 1));
  painter.setBrush(Qt::NoBrush);
  // The radius shrinks by the same half unit as the rectangle, which keeps the border's curve
  // parallel to the fill's.
  painter.drawRoundedRect(inner, style.cornerRadius - 0.5, style.cornerRadius - 0.5);
  painter.setPen(style.markColor);
  painter.setFont(style.markFont);
  painter.drawText(rect, Qt::AlignCenter, style.mark);
  painter.restore();
}

QIcon workspaceTileIcon(const WorkspaceIdentity& identity, int size, WorkspaceAppearance appearance) {
  QIcon icon;
  for (const qreal ratio : {1.0, 2.0}) {
    // For a size of 18 the pixmaps are 18 and 36 pixels wide. With the device pixel ratio set,
    // both are painted in the same 18 × 18 logical units, so the second is only sharper.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's pixels are undefined, and the corners outside the rounded shape are never
    // painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintWorkspaceTile(painter, QRectF(0, 0, size, size), identity, appearance);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

WorkspaceTile::WorkspaceTile(const WorkspaceIdentity& identity, int size, QWidget* parent)
    : QWidget(parent), identity_(identity) {
  setFixedSize(size, size);
  // Clicks go to the widget beneath, so a tile does not block the control it sits on.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

void WorkspaceTile::setIdentity(const WorkspaceIdentity& identity) {
  if (identity == identity_) return;
  identity_ = identity;
  update();
}

void WorkspaceTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintWorkspaceTile(painter, QRectF(rect()), identity_, currentWorkspaceAppearance());
}

void WorkspaceTile::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) update();
  QWidget::changeEvent(event);
}

}  // namespace ostrel::workspace

#include "moc_workspace_tile.cpp"
