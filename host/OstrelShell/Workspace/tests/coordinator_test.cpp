/*
 * Runs the real coordinator over live Qt widgets and checks which windows it lists, in what order,
 * and which one it raises. The tests stamp a window with a token and a workspace id, show it, and
 * let Qt deliver its events before they ask anything, because the activation order learns of
 * changes that way. The stamp functions and the lookup of the active window's menu actions are
 * tested at the end without the coordinator.
 */
#include "OstrelShell/Workspace/app_workspace_coordinator.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

#include "printers.h"

#include "OstrelShell/Workspace/workspace_window_session.h"

namespace ostrel::workspace {
namespace {

class Coordinator : public testing::Test {
 protected:
  // The callback appends to spawned, which is constructed after coordinator, so it must not run
  // while the coordinator is being built.
  Coordinator() : coordinator(order, [this](const WorkspaceBinding& b) { spawned.append(b.workspaceID); }) {}

  // The stamp is set before the window is shown, so it is in place when the window becomes active.
  // The widget belongs to windows, and the returned pointer is valid until that entry is reset.
  QWidget* window(const QString& token, const QString& workspaceID, Qt::WindowFlags flags = Qt::Window) {
    windows.push_back(std::make_unique<QWidget>(nullptr, flags));
    QWidget* w = windows.back().get();
    stampWorkspace(w, token, workspaceID);
    w->show();
    settle();
    return w;
  }
  static void settle() { QApplication::processEvents(); }

  platform::WindowActivationOrder order;
  AppWorkspaceCoordinator coordinator;
  QStringList spawned;
  // Declared last and so destroyed first, while order and coordinator still exist.
  std::vector<std::unique_ptr<QWidget>> windows;
};

TEST_F(Coordinator, ListsStampedWindowsFrontMostFirst) {
  QWidget* a = window("a", "travel");
  window("b", "notes");
  EXPECT_EQ(coordinator.openWindowTokens(), (QStringList{"b", "a"}));
  a->activateWindow();
  settle();
  EXPECT_EQ(coordinator.openWindowTokens(), (QStringList{"a", "b"}));
  EXPECT_EQ(coordinator.boundWorkspaceID("b"), "notes");
  EXPECT_EQ(coordinator.boundWorkspaceID("zz"), std::nullopt);
}

TEST_F(Coordinator, LeavesOutWindowsThatAreNotContentWindows) {
  window("content", "travel");
  window("tool", "travel", Qt::Tool);
  window("popup", "travel", Qt::Popup);
  window("frameless", "travel", Qt::Window | Qt::FramelessWindowHint);
  window("hidden", "travel")->hide();
  window("minimised", "travel")->showMinimized();
  window("unstamped", "travel")->setProperty("_ostrel_workspaceStamp", 42);  // not a stamp
  window("closed", "travel");
  // The widget is destroyed here, not merely closed, so the list below has to be built without it.
  windows.back().reset();
  settle();
  // Built by hand because window() makes plain widgets. A stamped dialog does count as a content
  // window and, shown last, it comes first.
  auto dialog = std::make_unique<QDialog>();
  stampWorkspace(dialog.get(), "dialog", "notes");
  dialog->show();
  settle();

  EXPECT_EQ(coordinator.openWindowTokens(), (QStringList{"dialog", "content"}));
  for (const char* token : {"tool", "popup", "frameless", "hidden", "minimised", "unstamped", "closed"}) {
    EXPECT_EQ(coordinator.boundWorkspaceID(token), std::nullopt) << token;
  }
}

// Two windows share the token "same", and both the lookup and the raise take the front-most of
// them.
TEST_F(Coordinator, RaisesTheFrontMostWindowWithTheToken) {
  QWidget* back = window("same", "travel");
  QWidget* front = window("same", "notes");
  QWidget* other = window("other", "default");
  EXPECT_EQ(coordinator.boundWorkspaceID("same"), "notes");

  coordinator.raiseWindow("same");
  settle();
  EXPECT_EQ(QApplication::activeWindow(), front);
  // The order is now front, other, back. A token is listed once per window, so "same" appears
  // twice.
  EXPECT_EQ(coordinator.openWindowTokens(), (QStringList{"same", "other", "same"}));

  // With back active, the same token answers with the other workspace: the lookup follows the
  // current order, not the order of creation.
  back->activateWindow();
  settle();
  EXPECT_EQ(coordinator.boundWorkspaceID("same"), "travel");

  other->showMinimized();
  settle();
  coordinator.raiseWindow("other");  // not a content window: nothing happens
  settle();
  EXPECT_TRUE(other->isMinimized());
  EXPECT_EQ(coordinator.openWindowTokens().front(), "same");
}

TEST_F(Coordinator, NoWindowsAtAll) {
  EXPECT_TRUE(coordinator.openWindowTokens().isEmpty());
  EXPECT_EQ(coordinator.boundWorkspaceID("bwwin-1"), std::nullopt);
  coordinator.raiseWindow("bwwin-1");
}

TEST_F(Coordinator, OpenWindowCallsSpawn) {
  // The binding is handed to the callback given to the constructor, which here notes the workspace
  // id instead of making a window.
  coordinator.openWindow(WorkspaceBinding{"travel", WorkspaceInfo{"travel", "Travel", 0, {}, {}, {}}});
  EXPECT_EQ(spawned, QStringList{"travel"});
}

TEST_F(Coordinator, WindowsShownBeforeTheOrderExistedComeLast) {
  QWidget early;
  stampWorkspace(&early, "early", "travel");
  early.show();
  settle();
  // This order starts watching after early was activated, so it has no record of it, yet the
  // window must still be listed, behind late.
  platform::WindowActivationOrder freshOrder;
  AppWorkspaceCoordinator fresh(freshOrder, {});
  window("late", "notes");
  EXPECT_EQ(fresh.openWindowTokens(), (QStringList{"late", "early"}));
}

// Setting a stamp replaces the one before it, and setting nullopt removes it.
TEST(WindowStamp, SetReplaceAndRemove) {
  QWidget w;
  EXPECT_EQ(workspaceStamp(&w), std::nullopt);
  stampWorkspace(&w, "bwwin-3", "travel");
  EXPECT_EQ(workspaceStamp(&w), (WorkspaceWindowStamp{"bwwin-3", "travel"}));
  setWorkspaceStamp(&w, WorkspaceWindowStamp{"bwwin-3", "notes"});
  EXPECT_EQ(workspaceStamp(&w)->workspaceID, "notes");
  setWorkspaceStamp(&w, std::nullopt);
  EXPECT_EQ(workspaceStamp(&w), std::nullopt);
}

// Only its address matters: the test compares pointers and calls none of the actions.
class NoActions final : public WorkspaceMenuActions {
 public:
  void switchInPlace(const QString&) override {}
  void openInNewWindow(const QString&) override {}
  void createWorkspace() override {}
  void manageWorkspaces() override {}
};

TEST(FocusedWorkspaceActions, FollowTheActiveWindow) {
  QWidget first, second;
  auto actions = std::make_unique<NoActions>();
  setWorkspaceActions(&first, actions.get());
  first.show();
  second.show();
  second.activateWindow();
  QApplication::processEvents();
  EXPECT_EQ(focusedWorkspaceActions(), nullptr);
  first.activateWindow();
  QApplication::processEvents();
  EXPECT_EQ(focusedWorkspaceActions(), actions.get());
  // The window still has these actions assigned when they are destroyed, so the lookup must give
  // null and not the old address.
  actions.reset();
  EXPECT_EQ(focusedWorkspaceActions(), nullptr);
}

}  // namespace
}  // namespace ostrel::workspace
