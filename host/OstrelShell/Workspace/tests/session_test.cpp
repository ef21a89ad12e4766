/*
 * Runs WorkspaceWindowSession against the fixture's controller, registry, settings and
 * coordinator, and checks what a window shows, what is stored and in which order things happen.
 * The Session fixture wires the confirm and rebind callbacks to one event list, so their relative
 * order can be asserted. A typical test opens a session, then changes the clock, the consent flag
 * or the coordinator's windows, acts, and compares the registry times and settings keys with their
 * earlier values.
 */
#include <QSignalSpy>

#include "OstrelShell/Workspace/workspace_window_session.h"
#include "fixture.h"

namespace ostrel::workspace {
namespace {

using Outcome = WorkspaceSwitchOutcome;

class Session : public WorkspaceFixture {
 protected:
  // The callbacks capture this, so the session must be destroyed before the fixture. They read
  // consent when called, which lets a test change it after open().
  std::unique_ptr<WorkspaceWindowSession> open(const char* token, std::optional<QString> initialID = {}) {
    return std::make_unique<WorkspaceWindowSession>(
        controller, token, initialID, &defaults,
        [this](const WorkspaceBinding& current, const WorkspaceBinding& proposed) {
          events.append("confirm " + current.workspaceID + ">" + proposed.workspaceID);
          return consent;
        },
        [this](const WorkspaceBinding& b) {
          // Logging the stored key at the moment of the call shows whether the settings had
          // already been written when the owner was told to rebind.
          events.append("rebind " + b.workspaceID + " last used " + defaults.value(lastUsedWorkspaceKey).toString());
        });
  }
  QString stored(const QString& key) { return defaults.value(key).toString(); }

  bool consent = true;
  QStringList events;
};

TEST(WorkspaceWindowToken, CountsUpWithinALaunch) {
  const QString first = WorkspaceWindowToken::next();
  ASSERT_TRUE(first.startsWith("bwwin-"));
  // The prefix is six characters long, so "bwwin-7" gives 7. toLongLong() returns 0 for text that
  // is not a number, so the check for at least 1 also catches a malformed suffix.
  const qint64 n = first.mid(6).toLongLong();
  EXPECT_GE(n, 1);
  // Compared with the first token and not with a fixed number, because tokens may have been drawn
  // earlier in the same process.
  EXPECT_EQ(WorkspaceWindowToken::next(), "bwwin-" + QString::number(n + 1));
}

TEST_F(Session, FirstWindowOfAFreshInstallShowsDefault) {
  // Read before open(), which sets lastOpenedAt on the registry's record; a binding fetched
  // afterwards would carry the new time.
  const WorkspaceBinding before = bindingOf("default");
  auto session = open("bwwin-1");
  EXPECT_EQ(session->binding(), before);  // the record as it was when bound
  EXPECT_EQ(stored(lastUsedWorkspaceKey), "default");
  // The key is spelled out here, while other tests build it with windowRestorationKey(), so a
  // change to the stored format shows up as a failure.
  EXPECT_EQ(stored("ostrel.workspace.window.bwwin-1"), "default");
  EXPECT_EQ(registry->get("default")->lastOpenedAt, now);
  EXPECT_TRUE(events.isEmpty());  // creating neither asks nor rebinds
}

TEST_F(Session, ChoosesInitialThenStoredThenBootstrap) {
  // The rows go down the order of preference: a known initial id, then the id stored for this
  // window, then the bootstrap choice. An unknown id at one step falls through to the next.
  const struct {
    const char* name;
    std::optional<QString> initialID;
    std::optional<QString> storedForWindow;
    QList<FakeCoordinator::Window> windows;
    const char* expected;
  } cases[] = {
      {"initial wins", "notes", "travel", {}, "notes"},
      {"initial unknown", "gone", "travel", {}, "travel"},
      {"stored unknown", std::nullopt, "gone", {}, "default"},
      {"front window", std::nullopt, std::nullopt, {{"w9", "travel"}}, "travel"},
  };
  for (const auto& c : cases) {
    // Opening a session writes the window's key, so rows would leak into each other. Without this,
    // the last row would find the "default" stored by the row before it and not look at the front
    // window.
    defaults.clear();
    // With "default" as the last used workspace, the "travel" expected in the last row can come
    // from window w9 alone.
    defaults.setValue(lastUsedWorkspaceKey, "default");
    if (c.storedForWindow) defaults.setValue(windowRestorationKey("w1"), *c.storedForWindow);
    useCoordinator(c.windows);
    // The session is a temporary and is gone after this statement, so the next check also shows
    // that destroying a session keeps its restoration key.
    EXPECT_EQ(open("w1", c.initialID)->binding().workspaceID, c.expected) << c.name;
    EXPECT_EQ(stored(windowRestorationKey("w1")), c.expected);
  }
}

TEST_F(Session, SwitchToTheShownWorkspaceDoesNothing) {
  auto session = open("w1", "travel");
  // Attached after open(), so that signals from the first binding are not counted.
  QSignalSpy changed(&controller, &WorkspaceController::changed);
  // Moving the clock makes an unwanted markOpened() visible: it would store the new time in place
  // of now - 1000.
  now += 1000;
  EXPECT_EQ(session->switchInPlace("travel"), Outcome::noop());
  EXPECT_TRUE(events.isEmpty());
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(registry->get("travel")->lastOpenedAt, now - 1000);
}

TEST_F(Session, DeclinedSwitchChangesNothing) {
  auto session = open("w1", "travel");
  const WorkspaceBinding before = session->binding();
  consent = false;
  now += 1000;
  EXPECT_EQ(session->switchInPlace("notes"), Outcome::noop());
  EXPECT_EQ(events, QStringList{"confirm travel>notes"});
  EXPECT_EQ(session->binding(), before);
  // No time at all means that notes was not marked as opened, neither before the question nor
  // after the refusal.
  EXPECT_EQ(registry->get("notes")->lastOpenedAt, std::nullopt);
  EXPECT_EQ(stored(lastUsedWorkspaceKey), "travel");
  EXPECT_EQ(stored(windowRestorationKey("w1")), "travel");
}

TEST_F(Session, AcceptedSwitchRebindsThenRecords) {
  auto session = open("w1", "travel");
  QSignalSpy bindingChanged(session.get(), &WorkspaceWindowSession::bindingChanged);
  QSignalSpy changed(&controller, &WorkspaceController::changed);
  // Fetched before the switch, since recording the switch changes lastOpenedAt while the outcome
  // and the session keep the earlier record.
  const WorkspaceBinding notes = bindingOf("notes");
  now += 1000;
  EXPECT_EQ(session->switchInPlace("notes"), Outcome::rebind(notes));
  // The owner rebinds before the switch is recorded as the last used workspace.
  EXPECT_EQ(events, (QStringList{"confirm travel>notes", "rebind notes last used travel"}));
  EXPECT_EQ(session->binding(), notes);
  EXPECT_EQ(bindingChanged.count(), 1);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(registry->get("notes")->lastOpenedAt, now);
  EXPECT_EQ(stored(lastUsedWorkspaceKey), "notes");
  EXPECT_EQ(stored(windowRestorationKey("w1")), "notes");
}

TEST_F(Session, SwitchToAWorkspaceShownElsewhereRaisesThatWindow) {
  auto session = open("w1", "travel");
  // The list includes w1 itself. The search skips the asking window and so arrives at w2.
  useCoordinator({{"w1", "travel"}, {"w2", "notes"}});
  EXPECT_EQ(session->switchInPlace("notes"), Outcome::raiseExisting("w2"));
  EXPECT_EQ(coordinator.raised, QStringList{"w2"});
  EXPECT_EQ(session->binding().workspaceID, "travel");
  // This window keeps its workspace, so there is nothing to confirm or rebind.
  EXPECT_TRUE(events.isEmpty());
}

TEST_F(Session, ActionsReportMissingSwitchTargetsOnly) {
  auto session = open("w1", "travel");
  useCoordinator({{"w1", "travel"}});
  QStringList hooks;
  WorkspaceSessionActions actions(
      *session, [&] { hooks.append("create"); }, [&] { hooks.append("manage"); },
      [&](const QString& id) { hooks.append("missing " + id); });
  // The capital and the trailing space check that the id reaches the hook exactly as it was given.
  actions.switchInPlace("Gone ");
  // A missing target is dropped here, because the controller's openInNewWindow() acts on the raise
  // and rebind outcomes and ignores the rest.
  actions.openInNewWindow("also-gone");
  actions.openInNewWindow("notes");
  actions.createWorkspace();
  actions.manageWorkspaces();
  EXPECT_EQ(hooks, (QStringList{"missing Gone ", "create", "manage"}));
  EXPECT_EQ(coordinator.opened, QList<WorkspaceBinding>{bindingOf("notes")});

  WorkspaceSessionActions bare(*session);  // hooks default to doing nothing
  bare.switchInPlace("gone");
  bare.createWorkspace();
}

// The last used workspace has to survive, because bootstrapping a later window reads it.
TEST_F(Session, ForgetRestorationRemovesOnlyTheWindowKey) {
  auto session = open("w1", "notes");
  session->forgetRestoration();
  EXPECT_FALSE(defaults.contains(windowRestorationKey("w1")));
  EXPECT_EQ(stored(lastUsedWorkspaceKey), "notes");
}

}  // namespace
}  // namespace ostrel::workspace
