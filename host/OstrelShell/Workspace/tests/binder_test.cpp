/*
 * Tests how WorkspaceWindowBinder carries a session's workspace onto its window as a title, a
 * stamp, a titlebar accessory and a coloured edge. The fixture supplies a main window and a
 * session with the token "bwwin-7"; a test hangs a binder under the central widget and switches
 * the session's workspace. The binder does its work in a deferred turn, so processEvents() has to
 * run between a change and the checks of its effect.
 */
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QToolBar>

#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Workspace/app_workspace_coordinator.h"
#include "OstrelShell/Workspace/workspace_tile.h"
#include "OstrelShell/Workspace/workspace_window_binder.h"
#include "OstrelShell/Workspace/workspace_window_session.h"
#include "fixture.h"

namespace ostrel::workspace {
namespace {

class Binder : public WorkspaceFixture {
 protected:
  Binder() {
    auto* toolBar = new QToolBar;
    // Gives the toolbar an entry of its own, so that finding the accessory first shows it was put
    // ahead of existing content.
    toolBar->addWidget(new QLabel("heading"));
    // The window takes ownership of the toolbar, and of the central widget below.
    window.addToolBar(toolBar);
    window.setCentralWidget(new QWidget);
    window.resize(800, 500);
    EXPECT_TRUE(registry->setIdentity("notes", "violet", std::nullopt).ok());
  }

  // Searches the whole widget tree by object name, so an accessory left over from an earlier
  // binding would be counted too.
  QList<WorkspaceTitlebarAccessory*> accessories() const {
    return window.findChildren<WorkspaceTitlebarAccessory*>(kTitlebarAccessoryName);
  }
  QList<WorkspaceIdentityEdge*> edges() const {
    return window.findChildren<WorkspaceIdentityEdge*>(kIdentityEdgeName);
  }

  QMainWindow window;
  WorkspaceWindowSession session{controller, "bwwin-7", std::nullopt, &defaults, {}, {}};
};

TEST_F(Binder, AppliesNothingBeforeTheDeferredTurn) {
  // The central widget owns the binder, so the test does not delete it.
  new WorkspaceWindowBinder(session, "nuvra", window.centralWidget());
  EXPECT_TRUE(window.windowTitle().isEmpty());
  EXPECT_TRUE(accessories().isEmpty());
  EXPECT_TRUE(edges().isEmpty());
  EXPECT_FALSE(workspaceStamp(&window));
  QCoreApplication::processEvents();
  EXPECT_EQ(window.windowTitle(), "Default — nuvra");
  // The extra parentheses keep the macro from splitting the braced value at its comma.
  EXPECT_EQ(workspaceStamp(&window), (WorkspaceWindowStamp{"bwwin-7", "default"}));
}

TEST_F(Binder, KeepsOneAccessoryAndOneEdgeAcrossRebinds) {
  new WorkspaceWindowBinder(session, "nuvra", window.centralWidget());
  // Showing the window makes its layout run, which the size and position checks below depend on.
  window.show();
  // The first case switches to the workspace the window starts with, and "notes" comes up twice so
  // that a return to an earlier workspace is covered. "travel" is given no colour here, so its
  // swatch is whatever the resolver derives from the id.
  const struct {
    const char* target;
    const char* title;
    WorkspaceSwatch swatch;
  } cases[] = {
      {"default", "Default — nuvra", WorkspaceSwatch::slate},
      {"notes", "Notes — nuvra", WorkspaceSwatch::violet},  // its explicit colour
      {"travel", "Travel — nuvra", resolveWorkspaceSwatch("travel", std::nullopt)},
      {"notes", "Notes — nuvra", WorkspaceSwatch::violet},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    session.switchInPlace(c.target);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), c.title);
    ASSERT_EQ(accessories().size(), 1);
    WorkspaceTitlebarAccessory* accessory = accessories().first();
    EXPECT_EQ(accessory->size(), QSize(160, 28));
    EXPECT_EQ(accessory->accessibleName(), "Workspace: " + registry->get(c.target)->name);
    EXPECT_EQ(accessory->nameLabel()->text(), registry->get(c.target)->name);
    EXPECT_EQ(accessory->tile()->identity(), registry->get(c.target)->identity());
    ASSERT_EQ(edges().size(), 1);
    WorkspaceIdentityEdge* edge = edges().first();
    EXPECT_EQ(edge->swatch(), c.swatch);
    EXPECT_EQ(edge->height(), 2);
    EXPECT_EQ(edge->width(), window.width());
    // QRect::bottom() is top + height - 1, hence the + 1: an edge 2 high at y = 30 has bottom 31,
    // and the central widget must start at 32.
    EXPECT_EQ(edge->geometry().bottom() + 1, window.centralWidget()->geometry().top());
    EXPECT_EQ(workspaceStamp(&window), (WorkspaceWindowStamp{"bwwin-7", c.target}));
  }
  // The accessory stands at the toolbar's leading end.
  auto* toolBar = window.findChild<QToolBar*>();
  EXPECT_EQ(toolBar->widgetForAction(toolBar->actions().first()), accessories().first());
}

TEST_F(Binder, ABinderInNoWindowWaitsForTheNextChange) {
  // With no parent, the binder has no window to act on when its deferred turn comes.
  auto* binder = new WorkspaceWindowBinder(session, "nuvra");
  QCoreApplication::processEvents();
  binder->setParent(window.centralWidget());
  QCoreApplication::processEvents();
  // Gaining a parent does not set the binder off by itself; the switch below does.
  EXPECT_TRUE(window.windowTitle().isEmpty());
  EXPECT_FALSE(workspaceStamp(&window));
  session.switchInPlace("travel");
  QCoreApplication::processEvents();
  EXPECT_EQ(window.windowTitle(), "Travel — nuvra");
}

TEST_F(Binder, EdgeTakesTheDarkColourWithTheDarkPalette) {
  new WorkspaceWindowBinder(session, "nuvra", window.centralWidget());
  QCoreApplication::processEvents();
  // value(0) gives null for an empty list, so a missing edge fails the assertion below instead of
  // indexing out of range.
  WorkspaceIdentityEdge* edge = edges().value(0);
  ASSERT_TRUE(edge);
  // The palette belongs to the whole application and would carry over into later tests, so it is
  // put back at the end.
  const QPalette before = QApplication::palette();
  for (const auto scheme : {shell::Fairglow::Scheme::dark, shell::Fairglow::Scheme::light}) {
    QApplication::setPalette(shell::Fairglow::palette(scheme));
    const auto appearance =
        scheme == shell::Fairglow::Scheme::dark ? WorkspaceAppearance::dark : WorkspaceAppearance::light;
    EXPECT_EQ(edge->color(), swatchColor(WorkspaceSwatch::slate, appearance));
    const QImage painted = edge->grab().toImage();
    // The edge is 2 pixels high, so y = 1 is its lower row. rgb() compares plain 8-bit channels,
    // whereas QColor's == also looks at how the colour is stored.
    EXPECT_EQ(painted.pixelColor(5, 1).rgb(), swatchColor(WorkspaceSwatch::slate, appearance).rgb());
  }
  QApplication::setPalette(before);
}

}  // namespace
}  // namespace ostrel::workspace
