// Quick entry over a real temporary workspace: where a commit lands while the window shows another
// journal, a refused save, the text kept over a restart, toggling, one panel across many shows, and
// the commands that reach it.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Nuvra/tests/store_waits.h"
#include "Nuvra/App/kept_draft.h"
#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/App/quick_entry_controller.h"
#include "Nuvra/App/window_root.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/State/window_session.h"
#include "Nuvra/Model/journal.h"
#include "Nuvra/Views/day_rail.h"
#include "Nuvra/Views/composer.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/Views/store_problem_banner.h"
#include "OstrelShell/Chrome/quick_add_panel.h"
#include "OstrelShell/Editor/markdown_editor.h"
#include "OstrelShell/Forms/capture_field.h"

using namespace nuvra;

namespace {

// The live entries of the workspace database as "body @ journal" (the root journal's have none),
// one a line, over a connection of the test's own.
std::string storedEntries(const QString& path) {
  // Gives an empty string when the file cannot be opened or the query cannot be prepared, so a
  // caller's comparison fails instead of crashing.
  sqlite3* db = nullptr;
  QStringList rows;
  // Read-only and without the create flag: a missing database fails to open here and is not made
  // by the check.
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    // No ORDER BY: several rows come in no promised order, so a caller expecting more than one
    // must sort the lines first.
    if (sqlite3_prepare_v2(db, "SELECT body, IFNULL(journal_id, 'root') FROM documents WHERE deleted_at IS NULL AND kind = 'log'", -1,
                           &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        // SQLite owns the column text and may free it at the next step, so fromUtf8 copies it at
        // once.
        rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) + " @ " +
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
      }
    }
    // Finalizing comes before closing, as sqlite3_close refuses a connection with a live
    // statement. A null statement, after a failed prepare, is accepted.
    sqlite3_finalize(statement);
  }
  // Closed outside the if, as a failed open can still hand back a connection that has to be
  // closed.
  sqlite3_close(db);
  return rows.join('\n').toStdString();
}

QString fileText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QAction* actionTitled(const QList<QAction*>& actions, const QString& title) {
  for (QAction* action : actions) {
    if (action->text() == title) return action;
  }
  return nullptr;
}

// The fixture owns the window and the app, and a test may restart both on the same home and
// defaults. What an earlier app left there is what the next one starts from.
class QuickEntry : public testing::Test {
 protected:
  // A failed ASSERT inside start leaves just start; the wrapper makes SetUp stop as well.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start(true)); }

  // The app on a temporary home; with `mounted`, over a folder of day files.
  void start(bool mounted) {
    // Also the restart path: the old window goes before the app that made it, and both are gone
    // before the next app opens the same data folder. On the first call both are null and nothing
    // happens.
    delete window_;
    app_.reset();
    ASSERT_TRUE(home_.isValid());
    folder_ = home_.filePath("journal");
    ASSERT_TRUE(QDir().mkpath(folder_));
    // defaults_ outlives each app, so an unmounted start has to remove the key or it would mount
    // the folder an earlier start set.
    if (mounted) defaults_.setValue(QStringLiteral("nuvra.folderMount"), folder_);
    else defaults_.remove(QStringLiteral("nuvra.folderMount"));
    app_ = std::make_unique<NuvraApp>(*qApp, NuvraEnvironment{&settings_, &defaults_, home_.filePath("data"),
                                                              {"nuvra"}, QTimeZone::utc()});
    window_ = app_->makeWindow(std::nullopt);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    // Borrowed from the session and replaced at each start; the pointer is stale between an app's
    // reset and the next start.
    root_ = app_->defaultSession().primaryStore.get();
    // The folder may still be read once the window is up. Entries checked before that ends could
    // change under the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !root_->readingFolder(); }, 30'000));
  }
  void TearDown() override {
    delete window_;
    app_.reset();
  }

  QuickEntryController& controller() { return app_->quickEntry(); }
  // Needs a panel, which does not exist before the first show or toggle, so tests call show first.
  ostrel::shell::MarkdownEditor* editor() { return controller().panel()->field()->editor(); }

  // Declared before settings_, whose initializer takes a path from it: members are built in the
  // order they are declared.
  QTemporaryDir home_;
  QString folder_;
  QSettings settings_{home_.filePath("nuvra.ini"), QSettings::IniFormat};
  ostrel::platform::MemoryDefaults defaults_;
  std::unique_ptr<NuvraApp> app_;
  JournalWindow* window_ = nullptr;
  JournalFace* root_ = nullptr;
};

TEST_F(QuickEntry, ACommitLandsInTheRootJournalWhileTheWindowShowsAnother) {
  const CoreResult<Journal> work = app_->defaultSession().journals->create(QStringLiteral("Work"));
  ASSERT_TRUE(work);
  WindowSession& selection = window_->findChild<WorkspaceWindowRoot*>()->windowSession();
  selection.switchTo(work->id);
  ASSERT_EQ(selection.activeJournalId(), work->id);

  controller().show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller().window()));
  QTest::keyClicks(editor(), "Between two meetings");
  QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);

  EXPECT_FALSE(controller().isVisible());
  EXPECT_TRUE(controller().panel()->text().isEmpty());
  // The store shows the entry right after the commit, with no wait; the day file and the database
  // are read only after waitUntilTaken below.
  ASSERT_EQ(root_->entries().size(), 1);
  const JournalEntry entry = root_->entries().first();
  EXPECT_EQ(entry.body, "Between two meetings");
  EXPECT_TRUE(selection.store().entries().isEmpty());
  ASSERT_TRUE(nuvra::waitUntilTaken(*root_));
  const QString dayFile = folder_ + "/" + NuvraArchive::dayFilePath(entry.createdAt, QTimeZone::utc(), "Journal/");
  EXPECT_EQ(NuvraArchive::dayFilePath(entry.createdAt, QTimeZone::utc(), "Journal/"),
            NuvraArchive::dayFilePath(QDateTime::currentMSecsSinceEpoch(), QTimeZone::utc(), "Journal/"));
  EXPECT_TRUE(fileText(dayFile).contains("Between two meetings")) << dayFile.toStdString();
  EXPECT_EQ(storedEntries(home_.filePath("data/Brackwheel/workspace.wheel")),
            "Between two meetings @ root");
}

WindowSession& selectionOf(JournalWindow* window) {
  return window->findChild<WorkspaceWindowRoot*>()->windowSession();
}

// The entries the window's day rail counts.
qint64 shownEntries(JournalWindow* window) {
  qint64 count = 0;
  for (const RailDay& day : window->rail()->days()) count += day.count;
  return count;
}

// One store, and so one engine, a journal of the workspace: every window that shows it, and the
// panel for the default journal, sees a save at once, before any notice could carry it. A window
// that switches away or closes lets its store go; the others keep it.
TEST_F(QuickEntry, TheWindowsOfAJournalAndThePanelShareItsOneStore) {
  const CoreResult<Journal> trip = app_->defaultSession().journals->create(QStringLiteral("Trip"));
  ASSERT_TRUE(trip);
  JournalWindow* second = app_->makeWindow(std::nullopt);
  JournalWindow* third = app_->makeWindow(std::nullopt);  // stays on the default journal
  WindowSession& a = selectionOf(window_);
  WindowSession& b = selectionOf(second);
  a.switchTo(trip->id);
  b.switchTo(trip->id);
  EXPECT_EQ(&a.store(), &b.store());
  // Trip must not share the root's store, or the counts of 1 and 0 below could not tell the
  // journals apart.
  ASSERT_NE(&a.store(), root_);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !a.store().readingFolder(); }, 30'000));

  ASSERT_TRUE(a.store().save("on the road", QDateTime::currentMSecsSinceEpoch()));
  // Counted straight after the save, without a wait, so an update that came later would be too
  // late for this check.
  EXPECT_EQ(shownEntries(second), 1);
  EXPECT_EQ(shownEntries(third), 0);

  controller().show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller().window()));
  QTest::keyClicks(editor(), "Between two meetings");
  QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(&selectionOf(third).store(), root_);
  EXPECT_EQ(shownEntries(third), 1);
  // The second window moves from Trip's one entry to the root's one: the count stays 1 but is of
  // another entry. The first window is now the last on Trip, and its next save raises its count
  // from 1 to 2.
  b.switchTo(QString::fromLatin1(kRootJournalId));
  EXPECT_EQ(shownEntries(second), 1);
  EXPECT_EQ(shownEntries(window_), 1) << "still the journal's store, taking saves";
  ASSERT_TRUE(a.store().save("further on", QDateTime::currentMSecsSinceEpoch()));
  EXPECT_EQ(shownEntries(window_), 2);
  ASSERT_TRUE(nuvra::waitUntilTaken(a.store()));
  ASSERT_TRUE(nuvra::waitUntilTaken(*root_));
  // Each save recorded once.
  QStringList stored = QString::fromStdString(storedEntries(home_.filePath("data/Brackwheel/workspace.wheel")))
                           .split('\n');
  // The query gives no order. Sorted by code unit, capital B comes before f and o, which is the
  // order of the expected list.
  stored.sort();
  EXPECT_EQ(stored, (QStringList{"Between two meetings @ root", "further on @ " + trip->id, "on the road @ " + trip->id}));
}

TEST_F(QuickEntry, ComposedTextArrivesInTheStoreUnchanged) {
  controller().show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller().window()));
  // The preedit is shown while composing and is not yet text: the commit string replaces it, so
  // the saved body must be the commit string alone.
  QInputMethodEvent preedit(QStringLiteral("にほんご"), {});
  QApplication::sendEvent(editor(), &preedit);
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("日本語メモ"));
  QApplication::sendEvent(editor(), &commit);
  QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_EQ(root_->entries().size(), 1);
  EXPECT_EQ(root_->entries().first().body, QStringLiteral("日本語メモ"));
  ASSERT_TRUE(nuvra::waitUntilTaken(*root_));
  EXPECT_EQ(storedEntries(home_.filePath("data/Brackwheel/workspace.wheel")),
            QStringLiteral("日本語メモ @ root").toStdString());
}

TEST_F(QuickEntry, ASaveThatFailsKeepsTheTextInTheOpenPanelAndSaysWhy) {
  // A damaged database and no folder: nothing can hold the entry.
  const QString database = home_.filePath("data/Brackwheel/workspace.wheel");
  // The app goes first so that it no longer holds the database while the file is replaced. window_
  // is set to null because start deletes it again.
  delete window_;
  window_ = nullptr;
  app_.reset();
  ASSERT_TRUE(QFile::remove(database));
  QFile damaged(database);
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  // 4096 bytes of x lack the header SQLite expects, so the file exists but is not a database.
  damaged.write(QByteArray(4096, 'x'));
  damaged.close();
  ASSERT_NO_FATAL_FAILURE(start(false));

  const QList<JournalEntry> before = root_->entries();  // the samples of a session without a database
  controller().show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller().window()));
  QTest::keyClicks(editor(), "do not lose me");
  QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);
  // Nothing holds it: its words come back to the panel.
  ASSERT_TRUE(QTest::qWaitFor([&] { return controller().panel()->text() == "do not lose me"; }, 10'000));
  EXPECT_EQ(root_->entries(), before);
  EXPECT_TRUE(controller().isVisible());
  EXPECT_FALSE(controller().panel()->refusal()->isHidden());
  // The panel shows the last line of the store's problem: of two lines, section with -1 gives the
  // second, of one line the line itself. The next check rules out that both are empty.
  EXPECT_EQ(controller().panel()->refusal()->text(), root_->problem().section('\n', -1));
  EXPECT_FALSE(controller().panel()->refusal()->text().isEmpty());
}

TEST_F(QuickEntry, TheTextComesBackAtTheNextStartUntilItIsSaved) {
  controller().show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller().window()));
  QTest::keyClicks(editor(), "left for later");
  QTest::keyClick(editor(), Qt::Key_Escape);
  ASSERT_FALSE(controller().isVisible());
  ASSERT_NO_FATAL_FAILURE(start(true));  // the same defaults, a new app

  controller().show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(controller().window()));
  EXPECT_EQ(controller().panel()->text(), "left for later");
  EXPECT_EQ(app_->app().draft(), "");  // the composer's draft is another
  // The keys go after the restored text, so the body expected below is the old text with the new
  // at its end.
  QTest::keyClicks(editor(), ", then saved");
  QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_FALSE(root_->entries().isEmpty());
  EXPECT_EQ(root_->entries().first().body, "left for later, then saved");
  ASSERT_NO_FATAL_FAILURE(start(true));

  controller().show();
  // A saved text leaves no draft: the restarted panel opens empty.
  EXPECT_EQ(controller().panel()->text(), "");
}

// Texts kept longer than an entry may be, each one unbroken run of letters (a pasted blob): they
// come back whole in the composer and the panel, and Ctrl+Return refuses each with the reason and
// keeps it, in its field and for the next start.
TEST_F(QuickEntry, KeptTextsOverTheLimitComeBackWholeAndAreRefusedWithTheReason) {
  // The limit is 200000, so 50000 more gives the 250000 named in the reason.
  const qsizetype length = NuvraArchive::kMaxBodyUnits + 50'000;
  const QString composerText = QString(length, u'c');
  const QString panelText = QString(length, u'p');
  const QString reason = QStringLiteral("the entry is too large (250000 characters, at most 200000)");
  defaults_.setValue(kComposerDraftKey, composerText);
  defaults_.setValue(kQuickEntryDraftKey, panelText);
  // The drafts are set once, before the loop, so the second run finds them only if the refusals of
  // the first kept them.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first start" : "next start");
    ASSERT_NO_FATAL_FAILURE(start(true));
    ostrel::shell::MarkdownEditor* composer = window_->composer()->field()->editor();
    // Compared inside EXPECT_TRUE, since a failed EXPECT_EQ would print both texts at their full
    // length.
    EXPECT_TRUE(composer->markdown() == composerText);
    QTest::keyClick(composer, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(window_->problemBanner()->text().contains(reason)) << window_->problemBanner()->text().toStdString();
    EXPECT_TRUE(composer->markdown() == composerText);
    EXPECT_TRUE(app_->app().draft() == composerText);
    root_->dismissProblem();

    controller().show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller().window()));
    EXPECT_TRUE(controller().panel()->text() == panelText);
    QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(controller().isVisible());
    EXPECT_FALSE(controller().panel()->refusal()->isHidden());
    EXPECT_TRUE(controller().panel()->refusal()->text().contains(reason));
    EXPECT_TRUE(editor()->markdown() == panelText);
    EXPECT_TRUE(root_->entries().isEmpty());
    controller().hide();
  }
}

TEST_F(QuickEntry, TogglingTwiceLeavesThePanelHiddenAndOnePanelServesEveryShow) {
  EXPECT_EQ(controller().panel(), nullptr);
  controller().toggle();
  EXPECT_TRUE(controller().isVisible());
  EXPECT_EQ(controller().window()->windowTitle(), "Quick Entry");
  EXPECT_TRUE(controller().window()->windowFlags().testFlags(Qt::Tool | Qt::FramelessWindowHint |
                                                            Qt::WindowStaysOnTopHint));
  controller().toggle();
  EXPECT_FALSE(controller().isVisible());

  ostrel::shell::QuickAddPanel* first = controller().panel();
  for (int i = 0; i < 10; ++i) {
    controller().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller().window()));
    EXPECT_EQ(controller().panel(), first);
    controller().hide();
  }
  // One showing toggle and ten shows make 11; hiding adds none.
  EXPECT_EQ(first->focusRequests(), 11);
  int panels = 0;
  // allWidgets covers hidden widgets too, so a panel left behind by an earlier show would be
  // counted. Each match adds 1.
  for (QWidget* widget : QApplication::allWidgets()) panels += qobject_cast<ostrel::shell::QuickAddPanel*>(widget) != nullptr;
  EXPECT_EQ(panels, 1);
}

TEST_F(QuickEntry, TheCommandsAndTheMenusShowThePanel) {
  // quick-entry shows the panel and leaves a visible one visible; toggle-quick-entry flips it.
  // From hidden the four requests give shown, shown, hidden, shown.
  const struct {
    const char* command;
    bool visibleAfter;
  } requests[] = {{"quick-entry", true}, {"quick-entry", true}, {"toggle-quick-entry", false}, {"toggle-quick-entry", true}};
  for (const auto& r : requests) {
    SCOPED_TRACE(r.command);
    EXPECT_TRUE(app_->handleRequest({r.command, {}, {}}).ok);
    EXPECT_EQ(controller().isVisible(), r.visibleAfter);
  }
  controller().hide();

  // The first menu found is taken as the file menu; value(0) gives null instead of failing on an
  // empty list.
  QMenu* file = window_->menuBar()->findChildren<QMenu*>().value(0);
  ASSERT_NE(file, nullptr);
  QAction* fileItem = actionTitled(file->actions(), "Quick Entry…");
  ASSERT_NE(fileItem, nullptr);
  EXPECT_TRUE(fileItem->shortcut().isEmpty());
  fileItem->trigger();
  EXPECT_TRUE(controller().isVisible());
  controller().hide();

  QAction* moreItem = actionTitled(window_->moreMenu()->actions(), "Quick Entry…");
  ASSERT_NE(moreItem, nullptr);
  moreItem->trigger();
  EXPECT_TRUE(controller().isVisible());
}

}  // namespace
