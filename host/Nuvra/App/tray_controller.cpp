/*
 * Puts an icon with a menu in the system tray and toggles a popover beside it. A tray click goes
 * to togglePopover, which hides a visible popover or calls showPopover; that refreshes and sizes
 * the view, then asks popoverPlace for its position. The menu's first entry calls showPopover
 * directly, and the others run the caller's actions.
 */
#include "Nuvra/App/tray_controller.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>

#include "OstrelShell/Fairglow/fairglow.h"

namespace nuvra {

namespace {

// A closed book in the accent colour, for desktops whose icon theme has no text editor.
QPixmap drawnBook(int side) {
  namespace Fairglow = ostrel::shell::Fairglow;
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The book is laid out on a 16 by 16 grid, so it scales with the side: at 32 a unit is 2 pixels
  // and the cover is 20 by 26.
  const double unit = side / 16.0;
  const QRectF cover(3 * unit, 1.5 * unit, 10 * unit, 13 * unit);
  QPainterPath book;
  book.addRoundedRect(cover, unit, unit);
  painter.fillPath(book, Fairglow::color(Fairglow::ColorName::accent, Fairglow::Scheme::light));
  painter.setPen(QPen(Qt::white, unit));
  painter.drawLine(QPointF(5 * unit, 1.5 * unit), QPointF(5 * unit, 14.5 * unit));  // the spine
  painter.drawLine(QPointF(7 * unit, 5 * unit), QPointF(11 * unit, 5 * unit));       // the label
  return pixmap;
}

}  // namespace

// With a 1920x1080 area at the origin, a 24x24 icon at (1800, 1050) and a 300x400 popover, y
// starts at 1074, does not fit and becomes 650; x starts at 1661 and is clamped to 1620.
QPoint popoverPlace(const QRect& iconGeometry, const QPoint& pointer, const QSize& size, const QRect& available) {
  const QRect anchor = iconGeometry.isEmpty() ? QRect(pointer, QSize(1, 1)) : iconGeometry;
  int x = anchor.center().x() - size.width() / 2;
  int y = anchor.bottom() + 1;
  if (y + size.height() > available.bottom() + 1) y = anchor.top() - size.height();
  // std::max keeps the upper bound from falling below the lower one, which std::clamp requires; a
  // popover larger than the area is pinned to its left or top edge.
  x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - size.width()));
  y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
  return {x, y};
}

QIcon TrayController::trayIcon() {
  QIcon book;
  for (const int side : {16, 22, 32, 64}) book.addPixmap(drawnBook(side));
  return QIcon::fromTheme(QStringLiteral("accessories-text-editor"), book);
}

TrayController::TrayController(std::shared_ptr<JournalFace> store, ostrel::platform::NowMs now, Actions actions,
                               QObject* parent)
    : QObject(parent),
      view_(std::make_unique<MenuBarEntryView>(std::move(store), std::move(now),
                                               MenuBarEntryView::Actions{actions.openDayLink, actions.openApp},
                                               nullptr, Qt::Popup)),
      menu_(std::make_unique<QMenu>()),
      icon_(std::make_unique<QSystemTrayIcon>(trayIcon())) {
  menu_->setAttribute(Qt::WA_QuitOnClose, false);
  connect(menu_->addAction(tr("Today's Entries")), &QAction::triggered, this, &TrayController::showPopover);
  connect(menu_->addAction(tr("Quick Entry…")), &QAction::triggered, this, [actions] { actions.quickEntry(); });
  connect(menu_->addAction(MenuBarEntryView::openAppLabel), &QAction::triggered, this, [actions] { actions.openApp(); });
  menu_->addSeparator();
  connect(menu_->addAction(tr("Quit Brackwheel Nuvra")), &QAction::triggered, this, [actions] { actions.quit(); });

  icon_->setToolTip(toolTip);
  // The tray icon does not own the menu. menu_ is declared before icon_, so it is destroyed after
  // it.
  icon_->setContextMenu(menu_.get());
  connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) togglePopover();
  });
  icon_->show();
}

TrayController::~TrayController() { icon_->hide(); }

void TrayController::togglePopover() {
  if (popoverVisible()) view_->hide();
  else showPopover();
}

void TrayController::showPopover() {
  // Refreshing and sizing come first because the placement below uses view_->size().
  view_->refresh();
  view_->adjustSize();
  const QPoint pointer = QCursor::pos();
  const QRect iconGeometry = icon_->geometry();
  // screenAt gives null for a point on no screen, so the primary one stands in; with no screen,
  // the view is shown unmoved.
  QScreen* screen = QGuiApplication::screenAt(iconGeometry.isEmpty() ? pointer : iconGeometry.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) view_->move(popoverPlace(iconGeometry, pointer, view_->size(), screen->availableGeometry()));
  view_->show();
  view_->raise();
  view_->activateWindow();
}

bool TrayController::popoverVisible() const { return view_->isVisible(); }

}  // namespace nuvra

#include "moc_tray_controller.cpp"
