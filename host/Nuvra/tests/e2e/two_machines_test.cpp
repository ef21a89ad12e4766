// Two real apps, each with its own folder and database, the folders kept in step by a copying step as
// a file-sync tool does: a file put in place by a rename, and now and then an older copy of a file
// brought back. Entries edited on one side only reach the other and open no conflict on either.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <sqlite3.h>

#include <cstdio>

#include "Nuvra/Model/nuvra_archive.h"
#include "database_bodies.h"
#include "program_home.h"

namespace nuvra::testing {
namespace {

const QString kDayFile = "Journal/2026/03/20260305_log.md";

// The number of open conflicts in a workspace database, read over a connection of the test's own.
int openConflicts(const QString& path) {
  sqlite3* db = nullptr;
  int count = -1;
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM conflicts WHERE resolved_at IS NULL", -1, &statement,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      count = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return count;
}

struct Side {
  e2e::ProgramHome home;
  QString folder;
  std::unique_ptr<QProcess> app;

  QString database() const { return home.home.filePath(".local/share/Brackwheel/workspace.wheel"); }
  QString text() const {
    QFile file(folder + '/' + kDayFile);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  // Put in place by a rename, as a sync tool does.
  void put(const QString& text) const {
    const QString path = folder + '/' + kDayFile;
    QFile file(path + ".sync-tmp");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    ASSERT_EQ(std::rename(QFile::encodeName(path + ".sync-tmp").constData(), QFile::encodeName(path).constData()), 0);
  }
  // Edited in place, as `sed -i` or an editor saving over the file.
  void edit(const QString& from, const QString& to) const {
    QFile file(folder + '/' + kDayFile);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QString text = QString::fromUtf8(file.readAll()).replace(from + '\n', to + '\n');
    file.resize(0);
    file.write(text.toUtf8());
  }
  bool holds(const QString& body) const { return e2e::databaseBodies(database()).contains(body); }
};

// Waits until `side`'s file stops changing for a while: the app has taken it in and written it back.
QString settled(const Side& side) {
  QString text = side.text();
  for (int still = 0; still < 3;) {
    QTest::qWait(500);
    const QString now = side.text();
    still = now == text ? still + 1 : 0;
    text = now;
  }
  return text;
}

TEST(TwoMachinesApps, AnEditOfOneSideOpensNoConflictThroughASyncThatBringsOlderCopiesBack) {
  Side sides[2];
  QList<JournalEntry> day;
  const QTimeZone berlin("Europe/Berlin");
  for (int i = 0; i < 4; ++i) {
    const qint64 ms = QDateTime(QDate(2026, 3, 5), QTime(8 + i, 0), berlin).toMSecsSinceEpoch();
    day.append({newEntryId(), ms, QString("entry %1").arg(i), 60});
  }
  const QString start = NuvraArchive::serializeDay(day, day.first().createdAt, berlin);
  for (Side& side : sides) {
    ASSERT_TRUE(side.home.ready());
    side.folder = side.home.home.filePath("journal");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(side.folder + '/' + kDayFile).path()));
    side.put(start);
    QSettings(side.home.home.filePath(".config/Brackwheel/nuvra.conf"), QSettings::IniFormat)
        .setValue("nuvra.folderMount", side.folder);
    QProcessEnvironment environment = side.home.environment();
    environment.insert("TZ", "Europe/Berlin");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    side.app = e2e::ProgramHome::start({}, environment);
  }
  for (const Side& side : sides) ASSERT_TRUE(QTest::qWaitFor([&] { return side.holds("entry 3"); }, 20'000));

  // Each round one side edits an entry; its file goes to the other side, and an older copy of it
  // comes back to the side that edited, which writes its own again; that goes across too.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const Side& mine = sides[round % 2];
    const Side& other = sides[1 - round % 2];
    const QString before = settled(mine);
    const QString body = QString("entry %1").arg(round), edited = body + ", edited";
    mine.edit(body, edited);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mine.holds(edited); }, 10'000));
    const QString written = settled(mine);
    mine.put(before);  // the older copy
    ASSERT_TRUE(QTest::qWaitFor([&] { return mine.text() != before; }, 10'000)) << "the older copy was left";
    other.put(settled(mine));
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.holds(edited); }, 10'000)) << written.toStdString();
    mine.put(settled(other));
    settled(mine);
  }
  for (Side& side : sides) {
    EXPECT_EQ(openConflicts(side.database()), 0);
    QStringList bodies = e2e::databaseBodies(side.database());
    bodies.sort();
    EXPECT_EQ(bodies, (QStringList{"entry 0, edited", "entry 1, edited", "entry 2, edited", "entry 3, edited"}));
    EXPECT_EQ(side.app->state(), QProcess::Running);
    side.app->kill();
    side.app->waitForFinished();
  }
  EXPECT_EQ(sides[0].text(), sides[1].text());
}

}  // namespace
}  // namespace nuvra::testing
