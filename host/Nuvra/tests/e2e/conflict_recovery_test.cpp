// A conflict, end to end: the app started on a mounted folder, an entry saved with Ctrl+Return, then
// changed in the workspace database as another device's change would arrive and, differently, in
// its day file by another program. The banner comes up, the sheet opens from it, and each of the
// four ways settles the conflict so that the database and the day files agree and no text is lost.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>

#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/journal_tables.h"
#include "Nuvra/Views/conflict_recovery.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/tests/e2e/mounted_app.h"

using namespace nuvra;

namespace {

using Rows = QList<QStringList>;  // {id, body} pairs

Rows query(const QString& database, const char* sql) {
  sqlite3* db = nullptr;
  Rows rows;
  if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
          row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
        }
        rows << row;
      }
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Every entry of every day file under the folder, as {id, body}.
Rows dayFileEntries(const QString& folder) {
  Rows rows;
  QDirIterator files(folder + "/Journal", {"*_log.md"}, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    if (!file.open(QIODevice::ReadOnly)) continue;
    for (const JournalEntry& entry : NuvraArchive::parseDay(QString::fromUtf8(file.readAll()))) {
      rows << QStringList{entry.id, entry.body};
    }
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

void rewriteOutside(const QString& path, const QString& from, const QString& to) {
  QFile in(path);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QString text = QString::fromUtf8(in.readAll());
  in.close();
  ASSERT_TRUE(text.contains(from));
  text.replace(from, to);
  QSaveFile out(path);  // a new file renamed over the old one, as editors save
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(text.toUtf8());
  ASSERT_TRUE(out.commit());
}

struct Way {
  const char* name;
  std::function<void(ConflictRow&)> resolve;
};

void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

class ConflictEndToEnd : public ::testing::TestWithParam<Way> {};

TEST_P(ConflictEndToEnd, TheBannerLeadsToTheSheetAndTheResolutionReachesDatabaseAndDayFiles) {
  e2e::MountedApp m;
  ASSERT_NO_FATAL_FAILURE(e2e::startAndSave(m, QStringLiteral("Walked to the river")));
  QTemporaryDir& home = m.home;
  const QString& folder = m.folder;
  JournalWindow* window = m.window;
  JournalFace& store = *m.store;
  const QString database = home.filePath("data/Brackwheel/workspace.wheel");
  const QString id = store.entries().first().id;
  const Rows saved = query(database, "SELECT id, body FROM documents WHERE deleted_at IS NULL");
  ASSERT_EQ(saved, Rows({{id, "Walked to the river"}}));
  const Rows files = dayFileEntries(folder);
  ASSERT_EQ(files.size(), 1);

  // Another device's change arrives in the database; another program edits the day file.
  const qint64 later = QDateTime::currentMSecsSinceEpoch();
  auto device = ostrel::binding::records::RecordsFacade::open(database.toStdString(), "OTHER-DEVICE",
                                                             journalRecordTable());
  device->update(id.toStdString(), "Walked to the hill", later, later);
  QString dayFile;
  QDirIterator found(folder + "/Journal", {"*_log.md"}, QDir::Files, QDirIterator::Subdirectories);
  ASSERT_TRUE(found.hasNext());
  dayFile = found.next();
  QTest::qWait(1'200);  // past the window in which the mount takes changes for its own writes
  rewriteOutside(dayFile, "Walked to the river", "Walked to the sea");

  ConflictBanner* banner = window->conflictBanner();
  ASSERT_TRUE(QTest::qWaitFor([&] { return banner->isVisible(); }, 30'000));
  EXPECT_EQ(banner->text(), "1 conflict to review");
  QTest::mouseClick(banner, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->conflictSheet() && window->conflictSheet()->isVisible(); }, 30'000));
  ASSERT_EQ(window->conflictSheet()->rows().size(), 1);
  ConflictRow& row = *window->conflictSheet()->rows().first();
  EXPECT_EQ(row.theirsText()->text(), "Walked to the sea");
  EXPECT_EQ(row.mineText()->text(), "Walked to the hill");
  GetParam().resolve(row);

  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->conflictSheet() && !banner->isVisible(); }, 30'000));
  EXPECT_FALSE(m.app->app().showingConflictRecovery());
  const Rows live = query(database, "SELECT id, body FROM documents WHERE deleted_at IS NULL");
  EXPECT_EQ(live, dayFileEntries(folder));
  const Rows revisions = query(database, "SELECT document_id, body FROM revisions");
  for (const char* text : {"Walked to the river", "Walked to the hill", "Walked to the sea"}) {
    SCOPED_TRACE(text);
    const bool kept = std::any_of(live.begin(), live.end(), [&](const QStringList& r) { return r[1] == text; }) ||
                      std::any_of(revisions.begin(), revisions.end(), [&](const QStringList& r) { return r[1] == text; });
    EXPECT_TRUE(kept);
  }

  window->close();
  m.app.reset();
}

INSTANTIATE_TEST_SUITE_P(
    FourWays, ConflictEndToEnd,
    ::testing::Values(Way{"KeepMine", [](ConflictRow& r) { QTest::mouseClick(r.keepMineButton(), Qt::LeftButton); }},
                      Way{"KeepTheirs",
                          [](ConflictRow& r) { QTest::mouseClick(r.keepTheirsButton(), Qt::LeftButton); }},
                      Way{"KeepBoth", [](ConflictRow& r) { QTest::mouseClick(r.keepBothButton(), Qt::LeftButton); }},
                      Way{"Merge",
                          [](ConflictRow& r) {
                            QTest::mouseClick(r.mergeButton(), Qt::LeftButton);
                            r.mergeEditor()->setPlainText("Walked to the hill, then to the sea");
                            QTest::mouseClick(r.saveMergeButton(), Qt::LeftButton);
                          }}),
    [](const ::testing::TestParamInfo<Way>& info) { return std::string(info.param.name); });

}  // namespace
