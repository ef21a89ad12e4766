// A text longer than an entry may be, pasted into each of the three places that write an entry (the
// window's composer, the quick-entry panel and the tray's capture field) and committed with
// Ctrl+Return: it is refused before anything is written, stays in its field with the reason beside
// it, and the day file and the database are as they were, so the next start takes the day in.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Nuvra/App/menu_bar_entry_view.h"
#include "Nuvra/App/quick_entry_controller.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Views/store_problem_banner.h"
#include "Nuvra/tests/e2e/mounted_app.h"
#include "OstrelShell/Chrome/menu_bar_capture_field.h"
#include "OstrelShell/Chrome/menu_bar_popover.h"
#include "OstrelShell/Chrome/quick_add_panel.h"

using namespace nuvra;

namespace {

constexpr int kWaitMs = 30'000;

qint64 storedEntries(const QString& database) {
  sqlite3* db = nullptr;
  qint64 count = -1;
  if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM documents", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      count = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return count;
}

// Pastes `text` into `editor` from the clipboard, then presses Ctrl+Return there. The X clipboard
// changes hands asynchronously: the paste waits until the clipboard holds the text, and the commit
// until the editor does. Ctrl+Return is a shortcut of the editor's window, heard only once the
// display server made that window active, which under load comes late.
void pasteAndCommit(QWidget* editor, const QString& text) {
  editor->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor->window(), kWaitMs));
  QApplication::clipboard()->setText(text);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::clipboard()->text() == text; }, kWaitMs));
  editor->setFocus();
  QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
  const auto holdsText = [editor] {
    if (const auto* rich = qobject_cast<const QTextEdit*>(editor)) return !rich->toPlainText().isEmpty();
    const auto* plain = qobject_cast<const QPlainTextEdit*>(editor);
    return plain && !plain->toPlainText().isEmpty();
  };
  ASSERT_TRUE(QTest::qWaitFor(holdsText, kWaitMs))
      << "the paste never reached the editor";
  QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
}

TEST(OverLimit, ALongerTextIsRefusedInEachFieldBeforeAnythingIsWritten) {
  e2e::MountedApp m;
  ASSERT_NO_FATAL_FAILURE(e2e::startAndSave(m, QStringLiteral("Short and kept")));
  const QString dayFile =
      m.folder + '/' +
      NuvraArchive::dayFilePath(QDateTime::currentMSecsSinceEpoch(), QTimeZone::systemTimeZone(), "Journal/");
  const QString database = m.home.filePath("data/Brackwheel/workspace.wheel");
  ASSERT_TRUE(QTest::qWaitFor([&] { return e2e::dayFileText(dayFile).contains("Short and kept"); }, kWaitMs));
  const QString dayBefore = e2e::dayFileText(dayFile);
  const qint64 storedBefore = storedEntries(database);
  ASSERT_EQ(storedBefore, 1);

  // 300,000 characters of lines of words, as a long text pasted from elsewhere would be.
  QString tooLong = QStringLiteral("Many words on a line of a long text pasted from elsewhere, line after line.\n")
                        .repeated(4'000)
                        .left(300'000);
  tooLong.back() = QLatin1Char('.');
  const QString reason =
      QStringLiteral("The entry was not saved: the entry is too large (300000 characters, at most 200000).");
  const auto unchanged = [&](const char* where) {
    SCOPED_TRACE(where);
    EXPECT_TRUE(e2e::dayFileText(dayFile) == dayBefore);
    EXPECT_EQ(storedEntries(database), storedBefore);
    EXPECT_EQ(m.store->entries().size(), 1);
  };

  // The composer: the words stay, the window says why.
  ASSERT_NO_FATAL_FAILURE(pasteAndCommit(m.editor, tooLong));
  ASSERT_TRUE(QTest::qWaitFor([&] { return m.window->problemBanner()->text().contains(reason); }, kWaitMs))
      << m.window->problemBanner()->text().toStdString();
  EXPECT_TRUE(m.editor->markdown() == tooLong);
  unchanged("composer");
  m.store->dismissProblem();
  m.app->app().setDraft(QString());

  // The quick-entry panel stays open with the words and the reason under them.
  QuickEntryController& quick = m.app->quickEntry();
  quick.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(quick.window()));
  ostrel::shell::QuickAddPanel* panel = quick.panel();
  ASSERT_NO_FATAL_FAILURE(pasteAndCommit(panel->field()->editor(), tooLong));
  EXPECT_TRUE(QTest::qWaitFor([&] { return panel->refusal()->isVisible(); }, kWaitMs));
  EXPECT_TRUE(panel->refusal()->text().contains(reason)) << panel->refusal()->text().toStdString();
  EXPECT_TRUE(quick.isVisible());
  EXPECT_TRUE(panel->text() == tooLong);
  unchanged("quick-entry panel");
  quick.hide();
  m.store->dismissProblem();

  // The tray's capture field, as its popover shows it, over the same store.
  MenuBarEntryView tray(m.app->defaultSession().primaryStore, [] { return QDateTime::currentMSecsSinceEpoch(); }, {});
  tray.refresh();
  tray.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tray));
  ASSERT_NO_FATAL_FAILURE(pasteAndCommit(tray.popover()->captureField()->editor(), tooLong));
  EXPECT_TRUE(QTest::qWaitFor([&] { return tray.popover()->notice()->isVisible(); }, kWaitMs));
  EXPECT_TRUE(tray.popover()->notice()->text().contains(reason)) << tray.popover()->notice()->text().toStdString();
  EXPECT_TRUE(tray.popover()->captureField()->text() == tooLong);
  EXPECT_TRUE(tray.text() == tooLong);
  unchanged("tray");

  // Nothing was written that the next start could not read: the day is taken in as before.
  tray.close();
  m.window->close();
  m.app.reset();
  m.app = std::make_unique<NuvraApp>(*qApp, NuvraEnvironment{m.settings.get(), &m.defaults,
                                                              m.home.filePath("data"), {"nuvra"}});
  m.app->finishLaunching();
  JournalFace* store = m.app->defaultSession().primaryStore.get();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !store->readingFolder(); }, kWaitMs));
  EXPECT_TRUE(store->notTakenIn().isEmpty());
  ASSERT_EQ(store->entries().size(), 1);
  EXPECT_EQ(store->entries().first().body, "Short and kept");
  m.app.reset();
}

}  // namespace
