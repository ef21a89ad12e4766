/*
 * Checks that the window order follows shows, activations and destruction, and which window flags
 * count as panels. settle() delivers pending events before the order is read.
 */
#include "platform/windoworder/window_activation_order.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>

namespace ostrel::platform {
namespace {

void settle() { QGuiApplication::processEvents(); }

TEST(WindowActivationOrder, ShowAndActivationMoveAWindowToTheFront) {
  WindowActivationOrder order;
  QWindow a, b;
  a.show();
  b.show();
  settle();
  EXPECT_EQ(order.windows(), (QList<QWindow*>{&b, &a}));

  a.requestActivate();
  settle();
  EXPECT_EQ(order.windows(), (QList<QWindow*>{&a, &b}));

  // Hidden first, because showing a window that is already visible sends no new show event.
  b.hide();
  b.show();
  settle();
  EXPECT_EQ(order.windows().front(), &b);
}

TEST(WindowActivationOrder, ForgetsDestroyedWindowsAndIgnoresChildren) {
  WindowActivationOrder order;
  QWindow parent;
  auto doomed = std::make_unique<QWindow>();
  parent.show();
  doomed->show();
  auto child = new QWindow(&parent);
  child->show();
  settle();
  doomed.reset();
  // Null must be accepted and add nothing to the list.
  order.bringToFront(nullptr);
  EXPECT_EQ(order.windows(), QList<QWindow*>{&parent});
}

TEST(IsPanelWindow, ToolAndPopupWindowsArePanels) {
  const struct {
    Qt::WindowFlags flags;
    bool panel;
  } cases[] = {
      {Qt::Window, false},
      {Qt::Dialog, false},
      {Qt::Tool, true},
      {Qt::Popup, true},
      {Qt::Tool | Qt::FramelessWindowHint, true},
      {Qt::Window | Qt::WindowStaysOnTopHint, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isPanelWindow(c.flags), c.panel) << int(c.flags);
}

}  // namespace
}  // namespace ostrel::platform

int main(int argc, char** argv) {
  // Must come before the QGuiApplication, which picks its platform plugin when constructed;
  // offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
