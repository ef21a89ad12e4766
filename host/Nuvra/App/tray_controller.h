// The app's icon in the system tray: a click shows or hides the popover of today's entries beside
// the icon (or at the pointer when the tray does not say where the icon is), kept inside the
// screen. Its menu reaches everything for trays that pass no clicks: "Today's Entries", "Quick
// Entry…", "Open Brackwheel Nuvra" and "Quit Brackwheel Nuvra". The icon goes with the controller.
// Main thread only.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>

#include "Nuvra/App/menu_bar_entry_view.h"
#include "platform/clock.h"

class QMenu;
class QSystemTrayIcon;

namespace nuvra {

class JournalFace;

// Where the popover of `size` goes: under the anchor (the icon's geometry, or the pointer when
// that is empty), centred on it, or over it when there is no room below; always inside `available`.
QPoint popoverPlace(const QRect& iconGeometry, const QPoint& pointer, const QSize& size, const QRect& available);

class TrayController : public QObject {
  Q_OBJECT

 public:
  inline static const QString toolTip = QStringLiteral("Brackwheel Nuvra");

  struct Actions {
    std::function<void(const QString& link)> openDayLink;
    std::function<void()> openApp;
    std::function<void()> quickEntry;
    std::function<void()> quit;
  };

  // Shows the icon at once; the popover is made now and kept, with its draft, for the controller's life.
  TrayController(std::shared_ptr<JournalFace> store, ostrel::platform::NowMs now, Actions actions,
                 QObject* parent = nullptr);
  ~TrayController() override;

  // The theme's "accessories-text-editor", else a drawn book.
  static QIcon trayIcon();

  void togglePopover();
  void showPopover();
  bool popoverVisible() const;

  QSystemTrayIcon& icon() const { return *icon_; }
  QMenu& menu() const { return *menu_; }
  MenuBarEntryView& view() const { return *view_; }

 private:
  std::unique_ptr<MenuBarEntryView> view_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace nuvra
