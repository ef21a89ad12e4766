// The application's top-level windows from front to back. Qt cannot ask the
// window system for its stacking order, so this keeps an order of its own:
// a window moves to the front when it is shown or activated.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWindow>

namespace ostrel::platform {

class WindowActivationOrder : public QObject {
  Q_OBJECT
 public:
  // Watches the running QGuiApplication; make it before the first window is shown.
  explicit WindowActivationOrder(QObject* parent = nullptr);

  // Live top-level windows, the most recently shown or activated first.
  QList<QWindow*> windows() const;

  // Moves a window to the front at once, for a raise the window system reports later.
  void bringToFront(QWindow* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QList<QPointer<QWindow>> order_;
};

// Tool and popup windows are panels: never content windows.
bool isPanelWindow(Qt::WindowFlags flags);

}  // namespace ostrel::platform
