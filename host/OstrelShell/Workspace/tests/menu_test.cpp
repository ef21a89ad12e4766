/*
 * Checks the three places that offer workspaces: the menu made by WorkspaceMenuBuilder, the
 * switcher button that pops one up, and the WorkspaceCommands submenu that follows the controller.
 * Menus are flattened into lists of strings so that order, shortcuts, check marks and disabled
 * rows are compared together. Picks are triggered on the real actions and end up in FakeActions,
 * which records them in order.
 */
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <memory>

#include "OstrelShell/Workspace/workspace_commands.h"
#include "OstrelShell/Workspace/workspace_menu.h"
#include "OstrelShell/Workspace/workspace_switcher.h"
#include "OstrelShell/Workspace/workspace_window_session.h"
#include "fixture.h"

namespace ostrel::workspace {
namespace {

// Records a pick as a word, with the id where there is one, so a test can compare the whole
// sequence of calls.
class FakeActions final : public WorkspaceMenuActions {
 public:
  void switchInPlace(const QString& id) override { calls.append("switch " + id); }
  void openInNewWindow(const QString& id) override { calls.append("open " + id); }
  void createWorkspace() override { calls.append("create"); }
  void manageWorkspaces() override { calls.append("manage"); }
  QStringList calls;
};

// Titles of the actionable items, "-" for separators, with their shortcut and check mark.
QStringList describe(const QMenu& menu) {
  QStringList rows;
  for (const QAction* a : menu.actions()) {
    if (a->isSeparator()) {
      rows.append("-");
      continue;
    }
    QString row = a->text();
    // The suffixes come in a fixed order, shortcut, check mark, then "(off)", which the expected
    // strings have to follow.
    if (!a->shortcut().isEmpty()) row += " [" + a->shortcut().toString() + "]";
    if (a->isChecked()) row += " *";
    if (!a->isEnabled()) row += " (off)";
    rows.append(row);
  }
  return rows;
}

class Menus : public WorkspaceFixture {
 protected:
  // Strips the fixture's registry down to the built-in workspace, which cannot be removed.
  void onlyDefault() {
    ASSERT_TRUE(registry->remove("travel").ok());
    ASSERT_TRUE(registry->remove("notes").ok());
  }
  // Twelve workspaces, "W01" … "W12" opened in that order after the first three.
  void twelve() {
    onlyDefault();
    // Eleven added to the built-in one make twelve. The two-digit names keep ids such as "w05"
    // equal in length.
    for (int i = 1; i <= 11; ++i) {
      const QString name = QString("W%1").arg(i, 2, 10, QChar('0'));
      ASSERT_TRUE(registry->add(name).ok());
      // The clock moves on before each opening, so no two share a time and W11 ends up the most
      // recent.
      now += 1000;
      // Relies on add putting the new workspace at the end of the list.
      registry->markOpened(registry->list().last().id);
    }
  }
  FakeActions actions;
};

TEST_F(Menus, OneWorkspace) {
  onlyDefault();
  // The test takes ownership of the menu that build returns. The last argument asks for the "Open
  // in New Window" row.
  std::unique_ptr<QMenu> menu(WorkspaceMenuBuilder::build(*registry, "default", &actions, true));
  EXPECT_EQ(describe(*menu), (QStringList{"Workspaces (off)", "Default *", "-", "Open in New Window", "-",
                                          "New workspace…", "Manage workspaces…"}));
  EXPECT_FALSE(menu->actions()[1]->icon().isNull());
}

TEST_F(Menus, TwelveWorkspacesCarryShortcutsOnlyAtPositionsThreeToNine) {
  twelve();
  std::unique_ptr<QMenu> menu(WorkspaceMenuBuilder::build(*registry, "w05", &actions, false));
  const QStringList rows = describe(*menu);
  // One header, twelve workspaces, then a separator and two commands. The false passed to build
  // leaves out "Open in New Window" and its separator.
  ASSERT_EQ(rows.size(), 1 + 12 + 3);
  EXPECT_EQ(rows[0], "Workspaces (off)");
  // Most recent first: W11 … W01, then the never-opened default.
  EXPECT_EQ(rows[1], "W11");
  EXPECT_EQ(rows[2], "W10");
  for (int position = 3; position <= 9; ++position) {
    SCOPED_TRACE(position);
    EXPECT_TRUE(rows[position].contains(QString("[Ctrl+%1]").arg(position)));
  }
  // Recency runs down from W11 at row 1, so W05 is at row 11 - 5 + 1 = 7. The check mark comes on
  // top of the shortcut and does not replace it.
  EXPECT_EQ(rows[7], "W05 [Ctrl+7] *");
  EXPECT_EQ(rows[10], "W02");
  EXPECT_EQ(rows[12], "Default");
  EXPECT_EQ(rows.mid(13), (QStringList{"-", "New workspace…", "Manage workspaces…"}));

  // A current id that the registry lacks marks no row, and the menu is built all the same.
  std::unique_ptr<QMenu> unknown(WorkspaceMenuBuilder::build(*registry, "gone", &actions, false));
  EXPECT_FALSE(describe(*unknown).join('\n').contains('*'));
}

TEST_F(Menus, PicksReachTheActions) {
  std::unique_ptr<QMenu> menu(WorkspaceMenuBuilder::build(*registry, "travel", &actions, true));
  for (QAction* a : menu->actions()) {
    if (!a->isSeparator()) a->trigger();
  }
  // The header is disabled and triggers nothing; "Open in New Window" names the current workspace.
  EXPECT_EQ(actions.calls, (QStringList{"switch default", "switch travel", "switch notes", "open travel", "create",
                                        "manage"}));
  // An action the builder did not make names no pick, so nothing must be forwarded.
  QAction stray("stray");
  pickWorkspaceMenuItem(&stray, &actions);
  EXPECT_EQ(actions.calls.size(), 6);
  // With null actions the menu is still built, and triggering a row has no effect.
  std::unique_ptr<QMenu> without(WorkspaceMenuBuilder::build(*registry, "travel", nullptr, true));
  without->actions()[1]->trigger();
  EXPECT_EQ(actions.calls.size(), 6);
}

TEST_F(Menus, SwitcherNamesItsWorkspaceAndPopsAFreshMenu) {
  WorkspaceSwitcher switcher(*registry->get("travel"), *registry, &actions);
  EXPECT_EQ(switcher.objectName(), "bwWorkspaceSwitcher");
  EXPECT_EQ(switcher.accessibleName(), "Workspace: Travel");
  EXPECT_EQ(switcher.text(), " Travel  ⌄");
  EXPECT_TRUE(switcher.autoRaise());
  switcher.setCurrent(*registry->get("notes"));
  EXPECT_EQ(switcher.accessibleName(), "Workspace: Notes");

  switcher.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&switcher));
  QTest::mouseClick(&switcher, Qt::LeftButton);
  // The click has returned while the menu is still open, so the switcher must show it without
  // blocking. A blocking menu would hang the test one line earlier.
  auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(popup);
  EXPECT_TRUE(describe(*popup).contains("Notes [Ctrl+3] *"));
  EXPECT_TRUE(describe(*popup).contains("Open in New Window"));
  popup->actions()[3]->trigger();  // after the header: Default, Travel, Notes
  popup->close();
  EXPECT_EQ(actions.calls.size(), 1);

  // Unlike the builder, a switcher without actions makes no menu at all, so callers of buildMenu
  // have to expect null.
  WorkspaceSwitcher bare(*registry->get("travel"), *registry, nullptr);
  EXPECT_EQ(bare.buildMenu(), nullptr);
}

TEST_F(Menus, WorkspaceSubmenuFollowsTheController) {
  FakeActions* current = &actions;
  // The function is asked for the actions when an item is triggered, not once at construction.
  // Capturing current by reference lets the test change the answer later.
  WorkspaceCommands commands(controller, [&current]() -> WorkspaceMenuActions* { return current; });
  EXPECT_EQ(describe(commands), (QStringList{"Default", "Travel", "Notes [Ctrl+3]", "-", "New Window in Workspace", "-",
                                             "New workspace…", "Manage workspaces…"}));
  EXPECT_EQ(describe(*commands.newWindowMenu()), (QStringList{"Default", "Travel", "Notes"}));

  // A window binding "notes" moves it to the top, on the next turn of the event loop.
  ASSERT_TRUE(registry->add("Work").ok());
  controller.didBind("bwwin-1", "notes");
  // didBind has already returned, but the rows are still the old ones until events are processed.
  EXPECT_EQ(describe(commands).first(), "Default");
  QCoreApplication::processEvents();
  EXPECT_EQ(describe(commands).mid(0, 4), (QStringList{"Notes", "Default", "Travel [Ctrl+3]", "Work [Ctrl+4]"}));

  // The new-window menu was rebuilt as well: index 2 is Travel now, where it was Notes before.
  commands.newWindowMenu()->actions()[2]->trigger();
  commands.actions()[0]->trigger();
  commands.actions().last()->trigger();
  EXPECT_EQ(actions.calls, (QStringList{"open travel", "switch notes", "manage"}));
  // With no actions to ask for, a pick is dropped and the count stays at 3.
  current = nullptr;  // no workspace window is active
  commands.actions()[0]->trigger();
  EXPECT_EQ(actions.calls.size(), 3);
}

}  // namespace
}  // namespace ostrel::workspace
