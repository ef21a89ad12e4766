// Journals end to end, driving the real widgets: a journal made from the sheet keeps its entries
// under its own folder, a second of the same folder is refused, a rename moves its day files, and
// a delete from a second window hands its entries to the default journal in both windows.
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Nuvra/tests/store_waits.h"
#include "Nuvra/App/window_root.h"
#include "Nuvra/Views/journal_switcher.h"
#include "Nuvra/Views/manage_journals_sheet.h"
#include "Nuvra/Views/new_journal_sheet.h"
#include "Nuvra/tests/e2e/mounted_app.h"

using namespace nuvra;

namespace {

QString journalsTodayFile(const QString& prefix) {
  const QDate today = QDate::currentDate();
  return prefix + QStringLiteral("%1/%2/%3_log.md")
                      .arg(today.year(), 4, 10, QLatin1Char('0'))
                      .arg(today.month(), 2, 10, QLatin1Char('0'))
                      .arg(today.toString(QStringLiteral("yyyyMMdd")));
}

QString journalsReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList journalsFilesUnder(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  return files;
}

// The journal id the workspace database gives the live entry with this body ("" for the default
// journal's, "missing" when there is none), over a connection of the test's own.
QString journalOfEntry(const QString& database, const QString& body) {
  sqlite3* db = nullptr;
  QString journal = QStringLiteral("missing");
  if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT coalesce(journal_id, '') FROM documents WHERE body = ? AND deleted_at IS NULL",
                           -1, &statement, nullptr) == SQLITE_OK) {
      const QByteArray text = body.toUtf8();
      sqlite3_bind_text(statement, 1, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(statement) == SQLITE_ROW)
        journal = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return journal;
}

void chooseJournalItem(JournalWindow* window, const QString& text) {
  for (QAction* action : window->journalSwitcher()->journalMenu()->actions()) {
    if (action->text() == text) return action->trigger();
  }
  FAIL() << "no menu item " << text.toStdString();
}

WindowSession& journalSelectionOf(JournalWindow* window) {
  return window->findChild<WorkspaceWindowRoot*>()->windowSession();
}

bool journalShowsEntry(const JournalFace& store, const QString& body) {
  for (const JournalEntry& entry : store.entries())
    if (entry.body == body) return true;
  return false;
}

TEST(Journals, MadeRenamedAndDeletedEachKeepTheirOwnFolder) {
  e2e::MountedApp m;
  ASSERT_NO_FATAL_FAILURE(e2e::startAndSave(m, QStringLiteral("Before the trip")));
  const QString database = m.home.filePath("data/Brackwheel/workspace.wheel");
  JournalWindow* window = m.window;

  // A new journal from the sheet; the window shows it.
  ASSERT_NO_FATAL_FAILURE(chooseJournalItem(window, QStringLiteral("New Journal…")));
  NewJournalSheet* sheet = window->newJournalSheet();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheet, 30'000));
  QTest::keyClicks(sheet->nameField(), QStringLiteral("Trip"));
  QTest::keyClick(sheet->nameField(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->newJournalSheet(); }, 30'000));
  EXPECT_EQ(window->journalSwitcher()->text(), QStringLiteral("Trip"));
  const QString tripId = journalSelectionOf(window).activeJournalId();
  ASSERT_NE(tripId, QStringLiteral("root-journal"));

  // An entry saved there lives under its own folder and in its own journal.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window, 30'000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !journalSelectionOf(window).store().readingFolder(); }, 30'000));
  m.editor->setFocus();
  QTest::keyClicks(m.editor, QStringLiteral("Packed the tent"));
  QTest::keyClick(m.editor, Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return journalShowsEntry(journalSelectionOf(window).store(), "Packed the tent"); }, 30'000));
  ASSERT_TRUE(nuvra::waitUntilTaken(journalSelectionOf(window).store()));
  EXPECT_TRUE(journalsReadAll(m.folder + "/" + journalsTodayFile("Journals/trip/")).contains("Packed the tent"));
  EXPECT_FALSE(journalsReadAll(m.folder + "/" + journalsTodayFile("Journal/")).contains("Packed the tent"));
  EXPECT_EQ(journalOfEntry(database, "Packed the tent"), tripId);

  // A second "Trip" is refused, and says why.
  ASSERT_NO_FATAL_FAILURE(chooseJournalItem(window, QStringLiteral("New Journal…")));
  sheet = window->newJournalSheet();
  ASSERT_TRUE(sheet);
  QTest::keyClicks(sheet->nameField(), QStringLiteral("Trip"));
  EXPECT_FALSE(sheet->createButton()->isEnabled());
  EXPECT_EQ(sheet->problemLabel()->text(),
            QStringLiteral("\u201CTrip\u201D would share the folder Journals/trip/ with another journal."));
  sheet->cancelButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->newJournalSheet(); }, 30'000));

  // Renamed to "Travel": its day files move, the entry stays Travel's.
  ASSERT_NO_FATAL_FAILURE(chooseJournalItem(window, QStringLiteral("Manage Journals…")));
  ManageJournalsSheet* manage = window->manageJournalsSheet();
  ASSERT_TRUE(manage);
  QToolButton* rename = manage->rows().value(1)->findChildren<QToolButton*>().value(0);
  ASSERT_TRUE(rename);
  rename->click();
  ASSERT_TRUE(manage->nameField());
  manage->nameField()->selectAll();
  QTest::keyClicks(manage->nameField(), QStringLiteral("Travel"));
  QTest::keyClick(manage->nameField(), Qt::Key_Return);
  EXPECT_FALSE(manage->editingId());
  manage->doneButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return journalSelectionOf(window).store().archivePrefix() == "Journals/travel/"; }, 30'000));
  EXPECT_EQ(window->journalSwitcher()->text(), QStringLiteral("Travel"));
  // The window shows the new folder as soon as the move is queued; the files follow behind it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return journalShowsEntry(journalSelectionOf(window).store(), "Packed the tent"); }, 30'000));
  EXPECT_EQ(journalsFilesUnder(m.folder + "/Journals"), QStringList{m.folder + "/" + journalsTodayFile("Journals/travel/")});
  ASSERT_TRUE(nuvra::waitUntilTaken(journalSelectionOf(window).store()));
  EXPECT_EQ(journalOfEntry(database, "Packed the tent"), tripId);

  // Deleted from a second window showing Travel: both show the default journal with the entry.
  JournalWindow* second = m.app->makeWindow(std::nullopt);
  second->show();
  second->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(second, 30'000));
  ASSERT_NO_FATAL_FAILURE(chooseJournalItem(second, QStringLiteral("Travel")));
  ASSERT_EQ(journalSelectionOf(second).activeJournalId(), tripId);
  ASSERT_NO_FATAL_FAILURE(chooseJournalItem(second, QStringLiteral("Manage Journals…")));
  manage = second->manageJournalsSheet();
  ASSERT_TRUE(manage);
  manage->rows().value(1)->findChildren<QToolButton*>().value(1)->click();
  QMessageBox* confirm = manage->deleteConfirmation();
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Delete journal?"));
  EXPECT_TRUE(confirm->text().startsWith(QStringLiteral("Its 1 entry moves to Journal")));
  for (QAbstractButton* button : confirm->buttons())
    if (button->text() == QStringLiteral("Delete")) button->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(m.folder + "/Journals/travel"); }, 30'000));
  for (JournalWindow* w : {window, second}) {
    EXPECT_EQ(journalSelectionOf(w).activeJournalId(), QStringLiteral("root-journal"));
    EXPECT_EQ(w->journalSwitcher()->text(), QStringLiteral("Journal"));
    // The default journal takes the entries in behind the window, so they show a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return journalShowsEntry(journalSelectionOf(w).store(), "Packed the tent"); }, 30'000));
  }
  EXPECT_TRUE(journalsReadAll(m.folder + "/" + journalsTodayFile("Journal/")).contains("Packed the tent"));
  EXPECT_EQ(journalOfEntry(database, "Packed the tent"), QString());
  manage->doneButton()->click();

  // A new "Travel" starts empty.
  ASSERT_NO_FATAL_FAILURE(chooseJournalItem(second, QStringLiteral("New Journal…")));
  sheet = second->newJournalSheet();
  ASSERT_TRUE(sheet);
  QTest::keyClicks(sheet->nameField(), QStringLiteral("Travel"));
  ASSERT_TRUE(sheet->createButton()->isEnabled());
  sheet->createButton()->click();
  EXPECT_EQ(second->journalSwitcher()->text(), QStringLiteral("Travel"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !journalSelectionOf(second).store().readingFolder(); }, 30'000));
  EXPECT_TRUE(journalSelectionOf(second).store().entries().isEmpty());
  delete second;
}

}  // namespace
