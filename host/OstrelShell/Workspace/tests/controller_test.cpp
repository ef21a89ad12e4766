/*
 * Checks how the workspace controller picks the workspace to start with and how it settles
 * requests to switch or to open a new window. The registry holds default, travel and notes, and
 * the fake coordinator is a plain window list, so each expected outcome follows from those two.
 * The resolve calls return an outcome to compare, openInNewWindow acts on one through the
 * coordinator, and didBind records that a window now shows a workspace.
 */
#include <QSignalSpy>

#include "fixture.h"

namespace ostrel::workspace {
namespace {

using Outcome = WorkspaceSwitchOutcome;
using Controller = WorkspaceFixture;

// A front window bound to an id the registry lacks falls through to the stored id: with w1 on
// "removed" and "travel" stored the answer is "travel", not the "notes" of w2. A stored id the
// registry lacks ends at "default".
TEST_F(Controller, BootstrapPrefersTheFrontWindowThenTheLastUsedId) {
  const struct {
    const char* name;
    QList<FakeCoordinator::Window> windows;
    bool withCoordinator;
    std::optional<QString> lastUsed;
    const char* expected;
  } cases[] = {
      {"fresh", {}, false, std::nullopt, "default"},
      {"last used", {}, false, "travel", "travel"},
      {"last used removed", {}, false, "removed", "default"},
      {"no windows", {}, true, "notes", "notes"},
      {"front window", {{"w1", "travel"}, {"w2", "notes"}}, true, "notes", "travel"},
      // Only the front window is asked; the second one is not consulted.
      {"front window removed", {{"w1", "removed"}, {"w2", "notes"}}, true, "travel", "travel"},
  };
  for (const auto& c : cases) {
    // One controller and one settings file serve all rows, so a row without a last-used id must
    // find none stored.
    defaults.clear();
    if (c.lastUsed) defaults.setValue(lastUsedWorkspaceKey, *c.lastUsed);
    coordinator.windows = c.windows;
    controller.setCoordinator(c.withCoordinator ? &coordinator : nullptr);
    EXPECT_EQ(controller.bootstrapWorkspaceID(), c.expected) << c.name;
  }
}

// The rows fix the order of the checks. An asker already bound to the target gets noop, even when
// another window shows it too, as with w2 and w3. Then an unknown id is missing, then the
// front-most window with the target is raised, and failing that the asker is rebound.
TEST_F(Controller, ResolvesSwitchesAgainstTheOpenWindows) {
  useCoordinator({{"w1", "travel"}, {"w2", "notes"}, {"w3", "notes"}, {"w4", "removed"}});
  const struct {
    const char* asker;
    const char* target;
    Outcome expected;
  } cases[] = {
      {"w1", "travel", Outcome::noop()},
      {"w4", "removed", Outcome::noop()},  // the window check comes before the registry
      {"w1", "gone", Outcome::missing("gone")},
      {"w1", "notes", Outcome::raiseExisting("w2")},
      {"w2", "notes", Outcome::noop()},
      {"w3", "travel", Outcome::raiseExisting("w1")},
      {"w2", "default", Outcome::rebind(bindingOf("default"))},
  };
  for (const auto& c : cases) EXPECT_EQ(controller.resolveSwitch(c.asker, c.target), c.expected) << c.asker << c.target;
}

// The asker's own window does not count as one that shows the target: w1 asking for travel gets a
// rebind, while no asker at all raises w1. From w2, notes leads to w3.
TEST_F(Controller, ResolvesNewWindowRequestsLeavingTheAskerOut) {
  useCoordinator({{"w1", "travel"}, {"w2", "notes"}, {"w3", "notes"}});
  const struct {
    std::optional<QString> asker;
    const char* target;
    Outcome expected;
  } cases[] = {
      {"w1", "travel", Outcome::rebind(bindingOf("travel"))},
      {std::nullopt, "travel", Outcome::raiseExisting("w1")},
      {"w2", "notes", Outcome::raiseExisting("w3")},
      {std::nullopt, "gone", Outcome::missing("gone")},
      {"w1", "default", Outcome::rebind(bindingOf("default"))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(controller.resolveOpenInNewWindow(c.asker, c.target), c.expected) << c.target;
  }
}

TEST_F(Controller, OpenInNewWindowRaisesOrOpensThroughTheCoordinator) {
  useCoordinator({{"w1", "travel"}, {"w2", "notes"}});
  controller.openInNewWindow("w1", "notes");
  controller.openInNewWindow("w1", "default");
  controller.openInNewWindow("w1", "gone");
  // The three requests cover the three outcomes: w2 is raised, default is opened, and the missing
  // id leaves no trace in either list.
  EXPECT_EQ(coordinator.raised, QStringList{"w2"});
  EXPECT_EQ(coordinator.opened, QList<WorkspaceBinding>{bindingOf("default")});
}

TEST_F(Controller, WithoutCoordinatorOnlyMissingOrRebind) {
  EXPECT_EQ(controller.resolveSwitch("w1", "travel"), Outcome::rebind(bindingOf("travel")));
  EXPECT_EQ(controller.resolveSwitch("w1", "gone"), Outcome::missing("gone"));
  EXPECT_EQ(controller.resolveOpenInNewWindow(std::nullopt, "notes"), Outcome::rebind(bindingOf("notes")));
  controller.openInNewWindow(std::nullopt, "notes");  // nothing to do it with

  // The coordinator is held weakly: once it is gone, the controller has none.
  auto* transient = new FakeCoordinator;
  transient->windows = {{"w1", "travel"}};
  controller.setCoordinator(transient);
  EXPECT_EQ(controller.resolveSwitch("w1", "travel"), Outcome::noop());
  // Nothing calls setCoordinator(nullptr), so the same switch going from noop to rebind shows that
  // the deletion alone was enough.
  delete transient;
  EXPECT_EQ(controller.coordinator(), nullptr);
  EXPECT_EQ(controller.resolveSwitch("w1", "travel"), Outcome::rebind(bindingOf("travel")));
}

TEST_F(Controller, DidBindMarksOpenedRemembersAndSignals) {
  QSignalSpy changed(&controller, &WorkspaceController::changed);
  // The registry reads its clock from this field, so moving it keeps the opening time apart from
  // the creation times.
  now += 5000;
  controller.didBind("w1", "notes");
  EXPECT_EQ(registry->get("notes")->lastOpenedAt, now);
  EXPECT_EQ(defaults.value(lastUsedWorkspaceKey).toString(), "notes");
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(controller.binding("gone"), std::nullopt);
  EXPECT_EQ(controller.binding("travel")->identity().monogram, "T");
}

}  // namespace
}  // namespace ostrel::workspace
