/*
 * Runs the whole application over a temporary folder and checks how its windows share state. A
 * window's root leads to its scope, the scope to the workspace's session, and the session to the
 * stores and the journal list; many checks compare the addresses of stores to tell sharing from
 * copying. Titles and window stamps come from a binder that acts a turn of the event loop later,
 * so tests process events before reading them. Windows are mostly deleted by the test while the
 * app still lives. Some tests start a second app beside the fixture's to vary its arguments or
 * folder.
 */
#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "Nuvra/App/kept_draft.h"
#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/App/settings_view.h"
#include "Nuvra/App/window_root.h"
#include "Nuvra/Views/day_rail.h"
#include "Nuvra/Views/journal_switcher.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/Views/workspace_sheets.h"
#include "OstrelBinding/ostrel_store.h"
#include "OstrelShell/Chrome/quick_add_panel.h"
#include "OstrelShell/Chrome/sidebar_row.h"
#include "OstrelShell/Workspace/app_workspace_coordinator.h"
#include "OstrelShell/Workspace/workspace_switcher.h"
#include "OstrelShell/Workspace/workspace_window_binder.h"

using namespace nuvra;

namespace {

// An application over a temporary data folder and temporary defaults.
class Windows : public testing::Test {
 protected:
  // The members are built in the order of their declaration: the folder, the settings file in it,
  // the defaults, then the app that points to both. The app already runs when a test body begins,
  // so whatever a test must prepare beforehand needs an app of its own.
  Windows()
      : settings_(dir_.filePath("defaults.ini"), QSettings::IniFormat),
        app_(*qApp, {&settings_, &defaults_, dir_.path(), {"nuvra"}}) {}

  // Days are named by their first millisecond and listed newest first: 20 days after the epoch is
  // 1970-01-21 and 19 days is 1970-01-20, so the older day has index 1. Each entry lies 5 ms after
  // its midnight.
  QList<EntryDay> twoDays() {
    const qint64 day = 86'400'000;
    return {EntryDay{20 * day, {JournalEntry{newEntryId(), 20 * day + 5, "b"}}},
            EntryDay{19 * day, {JournalEntry{newEntryId(), 19 * day + 5, "a"}}}};
  }

  QTemporaryDir dir_;
  QSettings settings_;
  ostrel::platform::MemoryDefaults defaults_;
  NuvraApp app_;
};

}  // namespace

// The fixture has already built an app here, so this reads Qt's setting as the app leaves it.
TEST_F(Windows, ClosingTheLastWindowEndsTheApplication) {
  EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
}

TEST_F(Windows, TwoWindowsShareOneAppStateAndThePrimaryStore) {
  JournalWindow* first = app_.makeWindow(std::nullopt);
  JournalWindow* second = app_.makeWindow(std::nullopt);
  auto* firstRoot = first->findChild<WorkspaceWindowRoot*>();
  auto* secondRoot = second->findChild<WorkspaceWindowRoot*>();
  ASSERT_TRUE(firstRoot && secondRoot);
  // Addresses are compared, since two stores over one database could hold equal entries and still
  // miss each other's changes.
  EXPECT_EQ(&firstRoot->windowSession().store(), app_.defaultSession().primaryStore.get());
  EXPECT_EQ(&secondRoot->windowSession().store(), app_.defaultSession().primaryStore.get());
  ASSERT_TRUE(app_.defaultSession().primaryStore->save("one store behind both", QDateTime::currentMSecsSinceEpoch()));
  // A single save, made on the store and not through a window, appears in both rails.
  EXPECT_EQ(first->rail()->days().size(), 1);
  EXPECT_EQ(second->rail()->days().size(), 1);

  // Both rails get the same two known days, so that an index means the same day in each.
  first->setDays(twoDays());
  second->setDays(twoDays());
  // The click is signalled in the first window only. The day reaches the second through the shared
  // app state, which moves its selection and its title.
  emit first->rail()->dayList()->dayClicked(19 * 86'400'000LL);
  EXPECT_EQ(app_.app().view(), NuvraView::day(19 * 86'400'000LL));
  EXPECT_EQ(second->rail()->dayList()->selectedIndex(), 1);
  EXPECT_FALSE(second->rail()->todayRow()->isSelected());
  EXPECT_EQ(second->title(), "Tuesday");  // 1970-01-20
  delete first;
  delete second;
}

// One session a workspace, so one store and engine a journal of its database: the windows on the
// Notes workspace share its default journal, which is not the default workspace's though both have
// one id; a window switched to Notes shows it at once, with nothing to open.
TEST_F(Windows, TheWindowsOfAWorkspaceShareItsStoresAndEveryWorkspaceHasItsOwn) {
  // The workspace "Notes" gets the id "notes", which the calls below use.
  ASSERT_TRUE(app_.workspaces().registry().add("Notes").ok());
  JournalWindow* first = app_.makeWindow(QString("notes"));
  JournalWindow* second = app_.makeWindow(QString("notes"));
  JournalWindow* other = app_.makeWindow(QString("default"));
  const auto rootOf = [](JournalWindow* window) { return window->findChild<WorkspaceWindowRoot*>(); };
  JournalFace& notes = rootOf(first)->windowSession().store();
  JournalFace& primary = *app_.defaultSession().primaryStore;
  EXPECT_EQ(&rootOf(second)->windowSession().store(), &notes);
  EXPECT_EQ(&rootOf(other)->windowSession().store(), &primary);
  EXPECT_NE(&notes, &primary);
  // Both default journals have the same id, so an id alone does not tell which store is meant; the
  // workspace has to be known too.
  EXPECT_EQ(notes.journalId(), primary.journalId());

  ASSERT_TRUE(notes.save("in the notes", QDateTime::currentMSecsSinceEpoch()));
  EXPECT_EQ(second->rail()->days().size(), 1);
  // The entry saved in Notes must not appear in the window on the default workspace.
  EXPECT_EQ(other->rail()->days().size(), 0);
  // The second window still shows Notes, so closing this one leaves the workspace's session in
  // use, and the switch below finds it open.
  delete first;
  rootOf(other)->scope().actions().switchInPlace("notes");
  // Checked with no event loop turn in between: the switch itself already gives the window the
  // open session.
  EXPECT_FALSE(rootOf(other)->scope().opening());
  EXPECT_EQ(&rootOf(other)->windowSession().store(), &notes);
  EXPECT_EQ(other->rail()->days().size(), 1);
  delete second;
  delete other;
}

TEST_F(Windows, TitleIsTheWorkspaceNameAndTheApplication) {
  const auto notes = app_.workspaces().registry().add("Notes");
  ASSERT_TRUE(notes.ok());
  const struct {
    // No workspace given means the default one, as the first case expects.
    std::optional<QString> workspace;
    const char* id;
    const char* title;
  } cases[] = {{std::nullopt, "default", "Default — nuvra"}, {QString("notes"), "notes", "Notes — nuvra"}};
  for (const auto& c : cases) {
    JournalWindow* window = app_.makeWindow(c.workspace);
    EXPECT_FALSE(ostrel::workspace::workspaceStamp(window));  // the binder waits for the next turn
    QCoreApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), c.title);
    const auto stamp = ostrel::workspace::workspaceStamp(window);
    // The stamp is read after the turn of the binder: it names the workspace the window is bound
    // to and carries a token for the window.
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->workspaceID, c.id);
    EXPECT_TRUE(stamp->token.startsWith("bwwin-"));
    EXPECT_TRUE(ostrel::workspace::workspaceActions(window));
    EXPECT_TRUE(window->findChild<WorkspaceWindowRoot*>()->scope().search().isBacked());
    delete window;
  }
}

TEST_F(Windows, RenamingAWorkspaceRenamesEveryWindowShowingItAtOnce) {
  ASSERT_TRUE(app_.workspaces().registry().add("Notes").ok());
  JournalWindow* notes = app_.makeWindow(QString("notes"));
  JournalWindow* other = app_.makeWindow(QString("default"));
  QCoreApplication::processEvents();
  auto* root = notes->findChild<WorkspaceWindowRoot*>();
  // Remembered to show at the end that a rename leaves the window on the very same store.
  const JournalFace* shown = &root->windowSession().store();
  root->scope().actions().manageWorkspaces();
  ManageWorkspacesSheet* sheet = root->manageWorkspacesSheet();
  ASSERT_TRUE(sheet);
  // The row is looked up by its name, so the test does not depend on the order of the sheet's
  // list.
  const QList<QListWidgetItem*> rows = sheet->list()->findItems("Notes", Qt::MatchExactly);
  ASSERT_EQ(rows.size(), 1);
  sheet->list()->setCurrentItem(rows.first());
  sheet->nameField()->setText("Field notes");
  sheet->renameSelected();
  QCoreApplication::processEvents();  // the binder's turn

  // The new name has to arrive in each place that shows or keeps it: window title, toolbar label,
  // switcher, the accessible names for screen readers, and the scope's binding.
  EXPECT_EQ(notes->windowTitle(), "Field notes — nuvra");
  const auto* accessory = notes->findChild<ostrel::workspace::WorkspaceTitlebarAccessory*>();
  ASSERT_TRUE(accessory);
  EXPECT_EQ(accessory->nameLabel()->text(), "Field notes");
  EXPECT_EQ(accessory->accessibleName(), "Workspace: Field notes");
  EXPECT_EQ(root->switcher().current().name, "Field notes");
  EXPECT_EQ(root->switcher().accessibleName(), "Workspace: Field notes");
  EXPECT_EQ(root->scope().binding().info.name, "Field notes");
  // The window on the other workspace keeps its title, so the update follows the workspace and not
  // simply every window.
  EXPECT_EQ(other->windowTitle(), "Default — nuvra");
  EXPECT_EQ(&root->windowSession().store(), shown) << "renamed, not rebound";
  delete sheet;
  delete notes;
  delete other;
}

TEST_F(Windows, ASwitchShowsTheWorkspaceAtOnceAndItsOwnSessionOnceItsDatabaseIsOpen) {
  ASSERT_TRUE(app_.workspaces().registry().add("Notes").ok());
  JournalWindow* window = app_.makeWindow(std::nullopt);
  auto* root = window->findChild<WorkspaceWindowRoot*>();
  // The database of Notes in the data folder. The test looks for it only once the workspace has
  // finished opening.
  const QString file = dir_.filePath("Brackwheel/workspace.notes.wheel");

  root->scope().actions().switchInPlace("notes");
  EXPECT_TRUE(root->scope().opening());
  // While the database opens, the window has a store of its own that is neither the old
  // workspace's nor the final one. It reports that it is still reading and refuses to save, so no
  // text can land in the wrong journal or be lost.
  JournalFace& opening = root->windowSession().store();
  EXPECT_NE(&opening, app_.defaultSession().primaryStore.get());
  EXPECT_TRUE(opening.readingFolder());
  // nullopt is the refusal; after the opening, the same call succeeds.
  EXPECT_EQ(opening.save("too early", QDateTime::currentMSecsSinceEpoch()), std::nullopt);
  EXPECT_FALSE(root->scope().search().isBacked());
  QCoreApplication::processEvents();
  EXPECT_EQ(window->windowTitle(), "Notes — nuvra");

  // Opening finishes on the event loop, so the test waits on the condition, for at most ten
  // seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !root->scope().opening(); }, 10'000));
  EXPECT_TRUE(QFile::exists(file));
  EXPECT_TRUE(root->scope().search().isBacked());
  // Fetched again, because the session has replaced its store since `opening` was taken.
  JournalFace& own = root->windowSession().store();
  EXPECT_FALSE(own.readingFolder());
  EXPECT_TRUE(own.save("in time", QDateTime::currentMSecsSinceEpoch()));

  // Switched on before the database is open: the late session is not shown.
  root->scope().actions().switchInPlace("default");
  EXPECT_FALSE(root->scope().opening());
  root->scope().actions().switchInPlace("notes");
  root->scope().actions().switchInPlace("default");
  // That nothing happens cannot be waited for as a condition, so the loop runs for 300 ms to give
  // a late session the chance to arrive. The window must still be on the default store afterwards.
  QTest::qWait(300);
  EXPECT_FALSE(root->scope().opening());
  EXPECT_EQ(&root->windowSession().store(), app_.defaultSession().primaryStore.get());
  delete window;
}

TEST_F(Windows, TheCoordinatorOutlivesTheFirstWindowAndTheSecondGoesOnWorking) {
  auto* coordinator = app_.workspaces().coordinator();
  ASSERT_TRUE(coordinator);  // the application's, before any window
  JournalWindow* first = app_.makeWindow(std::nullopt);
  JournalWindow* second = app_.makeWindow(std::nullopt);
  first->show();
  second->show();
  QCoreApplication::processEvents();  // the binders stamp the windows
  EXPECT_EQ(coordinator->openWindowTokens().size(), 2);

  // The QPointer turns null when the window is destroyed, which shows that close() leads to
  // deletion and not just to hiding.
  QPointer<JournalWindow> closed = first;
  first->close();  // deletes itself
  // processEvents() does not deliver deferred deletions, so they are sent explicitly.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(closed);
  EXPECT_EQ(app_.workspaces().coordinator(), coordinator);
  // The closed window's token is gone and the one left still leads to the default workspace, so
  // the bookkeeping follows each window separately.
  const QStringList tokens = coordinator->openWindowTokens();
  ASSERT_EQ(tokens.size(), 1);
  EXPECT_EQ(coordinator->boundWorkspaceID(tokens[0]), "default");

  // The second window still saves and follows the app state.
  WorkspaceWindowRoot* root = second->findChild<WorkspaceWindowRoot*>();
  ASSERT_TRUE(root->windowSession().store().save("after the first closed", QDateTime::currentMSecsSinceEpoch()));
  EXPECT_EQ(second->rail()->days().size(), 1);
  app_.app().setView(NuvraView::activity());
  EXPECT_EQ(second->title(), "Activity");
  EXPECT_TRUE(second->rail()->activityRow()->isSelected());

  // And the workspace menu still opens windows through it.
  const qsizetype before = QApplication::topLevelWidgets().size();
  ostrel::workspace::WorkspaceBinding binding;
  binding.workspaceID = "default";
  coordinator->openWindow(binding);
  // Only an increase is asked for, not exactly one, because top-level widgets include more than
  // journal windows.
  EXPECT_GT(QApplication::topLevelWidgets().size(), before);
  QList<JournalWindow*> windows;  // collected first: a window takes its menus with it
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<JournalWindow*>(widget)) windows.append(window);
  }
  qDeleteAll(windows);
}

TEST_F(Windows, WindowsStillOpenAreClosedWithTheApplication) {
  // Declared outside the block, so it can be read after the app has been destroyed with the window
  // still shown.
  QPointer<JournalWindow> window;
  {
    NuvraApp app(*qApp, {&settings_, &defaults_, dir_.path(), {"nuvra"}});
    window = app.makeWindow(std::nullopt);
    window->show();
  }
  EXPECT_FALSE(window);
}

// The flag is one of the app's arguments, so the test needs an app of its own; the fixture's was
// started without it.
TEST_F(Windows, ScreenshotModeSearchesNothing) {
  NuvraApp app(*qApp, {&settings_, &defaults_, dir_.path(), {"nuvra", "--screenshot-seed"}});
  JournalWindow* window = app.makeWindow(std::nullopt);
  EXPECT_FALSE(window->findChild<WorkspaceWindowRoot*>()->scope().search().isBacked());
  EXPECT_EQ(app.defaultSession().primaryStore->entries().size(), 5);  // the fixed samples
  delete window;
}

// Opening a connection writes to a database file: a file the session refused is not opened for
// the window's search either, and stays byte for byte as it was, without side files.
TEST_F(Windows, TheSearchLeavesADatabaseTheSessionRefusedAsItIs) {
  // A folder of its own, because the fixture's app already uses dir_ and the file must hold
  // foreign content before the app first sees it.
  QTemporaryDir data;
  ASSERT_TRUE(QDir().mkpath(data.filePath("Brackwheel")));
  const QString file = data.filePath("Brackwheel/workspace.wheel");
  // A valid SQLite file whose only table is not one of the journal's, so the file opens well but
  // does not fit the app.
  ostrel::binding::store::SqliteDb::open(file.toStdString())->allJson("CREATE TABLE songs(title TEXT)", "[]");
  // Hashes the whole file anew on each call, so a changed byte anywhere shows, even if the table
  // would still read the same.
  const auto digest = [&] {
    QFile read(file);
    return read.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(read.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray("unreadable");
  };
  const QByteArray before = digest();
  {
    NuvraApp app(*qApp, {&settings_, &defaults_, data.path(), {"nuvra"}});
    JournalWindow* window = app.makeWindow(std::nullopt);
    const ostrel::shell::WorkspaceSearch& search = window->findChild<WorkspaceWindowRoot*>()->scope().search();
    EXPECT_FALSE(search.isBacked());
    const auto hits = search.all("songs", 10);
    // Asserted, since the error may be read only when there is no result.
    ASSERT_FALSE(hits);
    EXPECT_EQ(hits.error(), "the journal database cannot be used");
    // SQLite puts these two files beside a database in write-ahead mode, so they would betray a
    // connection even if the main file had not changed.
    EXPECT_FALSE(QFile::exists(file + "-wal"));
    EXPECT_FALSE(QFile::exists(file + "-shm"));
    delete window;
  }
  // Compared after the block, so anything the app might write while shutting down is included.
  EXPECT_EQ(digest(), before);
}

TEST_F(Windows, ScreenshotModeNeitherShowsNorTouchesTheKeptDrafts) {
  // Both drafts are in the defaults before the screenshot app is built, so it had the chance to
  // load them.
  defaults_.setValue(kComposerDraftKey, "the user's words");
  defaults_.setValue(kQuickEntryDraftKey, "the user's thought");
  {
    NuvraApp app(*qApp, {&settings_, &defaults_, dir_.path(), {"nuvra", "--screenshot-seed"}});
    EXPECT_EQ(app.app().draft(), "");
    // A new draft, and below it the panel shown and hidden, are occasions on which a draft might
    // be stored. The defaults are compared only after the app has ended, so a write at shutdown
    // would show too.
    app.app().setDraft("pictured");
    app.quickEntry().show();
    EXPECT_EQ(app.quickEntry().panel()->text(), "");
    app.quickEntry().hide();
  }
  EXPECT_EQ(defaults_.value(kComposerDraftKey), "the user's words");
  EXPECT_EQ(defaults_.value(kQuickEntryDraftKey), "the user's thought");
}

TEST_F(Windows, AJournalSwitchFilesTheNewStoreUnderTheJournalsName) {
  JournalWindow* first = app_.makeWindow(std::nullopt);
  JournalWindow* second = app_.makeWindow(std::nullopt);
  WorkspaceWindowRoot* root = first->findChild<WorkspaceWindowRoot*>();
  // One journal list per workspace session, shared by the windows that show it.
  const std::shared_ptr<JournalStore> journals = root->scope().nuvraSession().journals;
  EXPECT_EQ(second->findChild<WorkspaceWindowRoot*>()->scope().nuvraSession().journals, journals);
  const CoreResult<Journal> work = journals->create("Work Log");
  ASSERT_TRUE(work);

  // Switches only the first window. The store it gets files its archive under a folder made from
  // the journal's name: "Work Log" becomes "work-log".
  root->windowSession().switchTo(work->id);
  EXPECT_EQ(root->windowSession().store().journalId(), work->id);
  EXPECT_EQ(root->windowSession().store().archivePrefix(), "Journals/work-log/");
  // A journal the list does not know gets the folder of its id.
  root->windowSession().switchTo("3f1c0c8e-0000-4000-8000-000000000001");
  // The switch still succeeds with an unknown id, and the id itself serves as the folder name.
  EXPECT_EQ(root->windowSession().store().archivePrefix(), "Journals/3f1c0c8e-0000-4000-8000-000000000001/");
  delete first;
  delete second;
}

namespace {

// The journals are the checkable items of the menu, so commands that cannot be checked are left
// out of the list.
QStringList journalItemsOf(JournalWindow* window) {
  QStringList items;
  for (QAction* action : window->journalSwitcher()->journalMenu()->actions())
    if (action->isCheckable()) items << action->text();
  return items;
}

}  // namespace

// The journal menu lists the journals of the workspace the window shows, and follows that one's list.
TEST_F(Windows, AWorkspaceSwitchGivesTheJournalMenuTheNewWorkspacesJournals) {
  ASSERT_TRUE(app_.workspaces().registry().add("Notes").ok());
  JournalWindow* window = app_.makeWindow(std::nullopt);
  auto* root = window->findChild<WorkspaceWindowRoot*>();
  // Held beyond the switch, so the test can still add a journal to the workspace that the window
  // has left.
  const std::shared_ptr<JournalStore> home = root->scope().nuvraSession().journals;
  ASSERT_TRUE(home->create("Trip"));
  EXPECT_EQ(journalItemsOf(window), (QStringList{"Journal", "Trip"}));

  root->scope().actions().switchInPlace("notes");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !root->scope().opening(); }, 10'000));
  const std::shared_ptr<JournalStore> notes = root->scope().nuvraSession().journals;
  ASSERT_TRUE(notes);
  ASSERT_NE(notes, home);
  // The new workspace starts with its own default journal; "Trip" stays behind in the other one.
  EXPECT_EQ(journalItemsOf(window), QStringList{"Journal"});
  ASSERT_TRUE(notes->create("Ideas"));
  ASSERT_TRUE(home->create("Work"));  // the other workspace's list is no longer followed
  // "Ideas" arrives because the menu follows the new list, and "Work" is missing because it went
  // into the old one.
  EXPECT_EQ(journalItemsOf(window), (QStringList{"Journal", "Ideas"}));
  // Index 0 is the default journal and index 1 the one just created. The switcher's own text then
  // has to follow the session.
  root->windowSession().switchTo(notes->journals().value(1).id);
  EXPECT_EQ(window->journalSwitcher()->text(), "Ideas");
  delete window;
}

// On the offscreen platform's 800 x 600 screen a journal window's own 1100 x 720 does not fit.
TEST_F(Windows, EveryWindowLiesWhollyOnTheScreenOfTheWindowItComesFrom) {
  JournalWindow* first = app_.makeWindow(std::nullopt);
  first->show();
  // The first window is made active before it opens another, as it would be when a user works in
  // it.
  QApplication::setActiveWindow(first);
  ASSERT_TRUE(QTest::qWaitForWindowActive(first));
  first->findChild<WorkspaceWindowRoot*>()->scope().actions().openInNewWindow("default");
  JournalWindow* second = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // openInNewWindow() hands back no window here, so the new one is found as the journal window
    // that is not the first.
    if (auto* window = qobject_cast<JournalWindow*>(widget); window && window != first) second = window;
  }
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
  app_.showSettings(false, second);
  // The available area leaves out panels and docks, and the comparison uses the frame, so title
  // bars and borders have to fit as well.
  const QRect screen = first->screen()->availableGeometry();
  const struct {
    const char* name;
    QWidget* window;
  } cases[] = {{"first", first}, {"opened from it", second}, {"settings", app_.settingsWindow()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.window, nullptr);
    EXPECT_TRUE(screen.contains(c.window->frameGeometry()))
        << c.window->frameGeometry().x() << "," << c.window->frameGeometry().y() << " "
        << c.window->frameGeometry().width() << "x" << c.window->frameGeometry().height();
  }
  // Lying on the screen is not enough: at the same corner, the new window would cover the one it
  // came from.
  EXPECT_NE(second->frameGeometry().topLeft(), first->frameGeometry().topLeft()) << "the second hides the first";
  // Writes a picture only if the variable is set, which lets someone look at the placement without
  // changing the test.
  if (const QByteArray shot = qgetenv("NUVRA_TEST_SHOT"); !shot.isEmpty()) {
    first->screen()->grabWindow(0).save(QString::fromUtf8(shot) + "-windows.png");
  }
  delete second;
  delete first;
}

namespace {

// Whether `shown` holds `shownAs` between a first-strong isolate and its pop, whole or cut with an
// ellipsis at its end.
bool showsIsolated(const QString& shown, const QString& shownAs) {
  // For a title such as "evil — nuvra" with the name isolated, the marks stand at 0 and 5 and the
  // text between them is "evil". For a cut name, the ellipsis is taken off and the rest has to be
  // the beginning of the full name.
  const qsizetype from = shown.indexOf(QChar(0x2068));
  const qsizetype to = shown.lastIndexOf(QChar(0x2069));
  // Either mark missing, or the two in the wrong order, counts as not isolated.
  if (from < 0 || to < from) return false;
  const QString inner = shown.mid(from + 1, to - from - 1);
  return inner == shownAs || (inner.endsWith(QChar(0x2026)) && shownAs.startsWith(inner.chopped(1)));
}

}  // namespace

TEST_F(Windows, NamesShowIsolatedFromTheirSurroundingsAndCutToTheirRoom) {
  JournalWindow* window = app_.makeWindow(std::nullopt);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  auto* root = window->findChild<WorkspaceWindowRoot*>();
  const std::shared_ptr<JournalStore> journals = root->scope().nuvraSession().journals;
  // The override character would turn the text after it around, so it is left out where the name
  // is shown. The long name begins with a Hebrew letter, which would set the direction of its
  // surroundings without the isolate, and its 10,001 characters fit nowhere uncut.
  const struct {
    const char* name;
    QString given;
    QString shownAs;
  } cases[] = {{"right-to-left override", QStringLiteral("\u202Eevil"), QStringLiteral("evil")},
               {"ten thousand characters", QStringLiteral("\u05D0") + QString(10'000, QLatin1Char('n')),
                QStringLiteral("\u05D0") + QString(10'000, QLatin1Char('n'))}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CoreResult<Journal> journal = journals->create(c.given);
    ASSERT_TRUE(journal);
    root->windowSession().switchTo(journal->id);
    // The same name is also given to the workspace, through the sheet a user would take, so a
    // single pass covers both kinds of name.
    root->scope().actions().manageWorkspaces();
    ManageWorkspacesSheet* sheet = root->manageWorkspacesSheet();
    ASSERT_TRUE(sheet);
    sheet->list()->setCurrentRow(0);  // the default workspace
    sheet->nameField()->setText(c.given);
    sheet->renameSelected();
    delete sheet;
    // Cleaning and cutting belong to the display alone; the stored name still has every character.
    EXPECT_EQ(journals->name(journal->id), c.given);  // kept as given
    QApplication::processEvents();
    auto* workspaceSwitcher = window->findChild<ostrel::workspace::WorkspaceSwitcher*>();
    ASSERT_NE(workspaceSwitcher, nullptr);
    const QStringList items = journalItemsOf(window);
    // Read after the events have been processed, because the title and the toolbar label follow a
    // rename only then. The journal just created is the last item of the menu, hence size() - 1.
    const struct {
      const char* where;
      QString text;
    } shown[] = {{"journal menu", window->journalSwitcher()->text()},
                 {"journal item", items.value(items.size() - 1)},
                 {"workspace menu", workspaceSwitcher->text()},
                 {"workspace in the toolbar",
                  window->findChild<ostrel::workspace::WorkspaceTitlebarAccessory*>()->nameLabel()->text()},
                 {"title", window->windowTitle()}};
    for (const auto& s : shown) {
      SCOPED_TRACE(s.where);
      EXPECT_TRUE(showsIsolated(s.text, c.shownAs)) << s.text.left(40).toStdString();
    }
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" — nuvra")));
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
      // Qt's toolbar has an extension button of this name and shows it when its controls do not
      // fit. A long name must be cut before it pushes them in there.
      const auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
      EXPECT_FALSE(more && more->isVisible()) << "the toolbar's controls went into its overflow";
    }
    // An upper bound in pixels, so the ten thousand characters cannot stretch the button.
    EXPECT_LE(window->journalSwitcher()->width(), 300);
    if (const QByteArray shot = qgetenv("NUVRA_TEST_SHOT"); !shot.isEmpty()) {
      // The length of the name keeps the pictures apart: 5 for the first case and 10001 for the
      // second.
      window->grab().save(QString::fromUtf8(shot) + "-names-" + QString::number(c.given.size()) + ".png");
    }
  }
  delete window;
}
