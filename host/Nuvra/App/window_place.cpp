#include "Nuvra/App/window_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace nuvra {
namespace {

constexpr int kCascadeStep = 28;

// What the desktop's frame adds around a window's client, and where the client stands in it.
struct Frame {
  QSize extra;
  QPoint offset;
};

// As around `like`; without it, room for a title bar and borders.
Frame frameLike(const QWidget* like) {
  if (!like) return {QSize(16, 48), QPoint(8, 40)};
  return {like->frameGeometry().size() - like->size(), like->geometry().topLeft() - like->frameGeometry().topLeft()};
}

// The area a frame may take: before a window first shows, one desktop puts its client where asked
// and another its frame, so the frame keeps room for either.
QRect roomFor(const QRect& available, const Frame& frame) {
  return available.adjusted(0, 0, -frame.offset.x(), -frame.offset.y());
}

void setFrame(QWidget& window, const QRect& frame, const Frame& like) {
  const QSize client = frame.size() - like.extra;
  window.setMinimumSize(window.minimumSize().boundedTo(client));
  window.resize(client);
  window.move(frame.topLeft() + like.offset);
}

}  // namespace

QRect fittedFrame(QPoint at, QSize size, const QRect& available) {
  QRect frame(at, size.boundedTo(available.size()));
  frame.moveLeft(std::clamp(frame.left(), available.left(), available.right() + 1 - frame.width()));
  frame.moveTop(std::clamp(frame.top(), available.top(), available.bottom() + 1 - frame.height()));
  return frame;
}

void placeCascaded(QWidget& window, const QWidget* from) {
  const QScreen* screen = from ? from->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const Frame frame = frameLike(from);
  const QRect available = roomFor(screen->availableGeometry(), frame);
  QSize size = (window.size() + frame.extra).boundedTo(available.size());
  QPoint at = available.center() - QPoint(size.width() / 2, size.height() / 2);
  if (from) {
    // One step on from `from`, shrunk to the room left there; where not even the window's least
    // size is left, the cascade starts again at the area's corner.
    at = from->frameGeometry().topLeft() + QPoint(kCascadeStep, kCascadeStep);
    const QSize least = window.minimumSize() + frame.extra;
    QRect room(at, available.bottomRight());
    if (!available.contains(at) || room.width() < least.width() || room.height() < least.height()) {
      room = available;
      at = available.topLeft();
    }
    size = size.boundedTo(room.size());
  }
  setFrame(window, fittedFrame(at, size, available), frame);
}

void placeOver(QWidget& window, QWidget* over) {
  if (!over || !over->windowHandle()) return;
  window.setWindowFlags((window.windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);  // only a dialog has a transient parent on X11
  window.winId();
  window.windowHandle()->setTransientParent(over->windowHandle());
  const Frame frame = frameLike(over);
  const QRect available = roomFor(over->screen()->availableGeometry(), frame);
  const QSize size = (window.size() + frame.extra).boundedTo(available.size());
  QRect centred(QPoint(), size);
  centred.moveCenter(over->frameGeometry().center());
  setFrame(window, fittedFrame(centred.topLeft(), size, available), frame);
}

}  // namespace nuvra
