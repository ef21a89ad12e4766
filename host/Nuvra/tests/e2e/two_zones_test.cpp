// Two real apps on one folder, in Tokyo and in New York, each in a home and database of its own, as
// two machines sharing the folder run them: once both have taken the folder in, neither changes a
// day file again, and each entry stands in one day file and in both databases.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include "Nuvra/Model/nuvra_archive.h"
#include "database_bodies.h"
#include "program_home.h"

namespace nuvra::testing {
namespace {

struct DayFileState {
  QString text;
  QDateTime modified;
  friend bool operator==(const DayFileState&, const DayFileState&) = default;
};

QHash<QString, DayFileState> dayFiles(const QString& folder) {
  QHash<QString, DayFileState> files;
  QDirIterator it(folder, {"*_log.md"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (!file.open(QIODevice::ReadOnly)) continue;
    files.insert(QDir(folder).relativeFilePath(file.fileName()),
                 {QString::fromUtf8(file.readAll()), QFileInfo(file).fileTime(QFile::FileModificationTime)});
  }
  return files;
}

TEST(TwoZonesApps, TwoAppsInTwoZonesOnOneFolderChangeNoDayFileOnceSettled) {
  QTemporaryDir shared;
  const QString folder = shared.path() + "/journal";
  ASSERT_TRUE(QDir().mkpath(folder));
  // Written in Tokyo on 10 March: in New York, the first two fall on the 9th.
  const QTimeZone tokyo("Asia/Tokyo");
  QList<JournalEntry> day;
  QStringList bodies;
  for (const char* time : {"08:00:00", "12:00:00", "20:00:00"}) {
    const qint64 ms = QDateTime(QDate(2026, 3, 10), QTime::fromString(time), tokyo).toMSecsSinceEpoch();
    bodies.append(QString("written in Tokyo at %1").arg(time));
    day.append({newEntryId(), ms, bodies.last(), tokyo.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(ms)) / 60});
  }
  const QString path = folder + "/" + NuvraArchive::dayFilePath(day.first(), tokyo, "Journal/");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(NuvraArchive::serializeDay(day, day.first().createdAt, tokyo).toUtf8());
  file.close();

  e2e::ProgramHome homes[2];
  std::unique_ptr<QProcess> apps[2];
  const char* zones[2] = {"Asia/Tokyo", "America/New_York"};
  QElapsedTimer started;
  started.start();
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(homes[i].ready());
    QSettings(homes[i].home.filePath(".config/Brackwheel/nuvra.conf"), QSettings::IniFormat)
        .setValue("nuvra.folderMount", folder);
    QProcessEnvironment environment = homes[i].environment();
    environment.insert("TZ", zones[i]);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    apps[i] = e2e::ProgramHome::start({}, environment);
  }
  const auto database = [&](int i) {
    QStringList stored = e2e::databaseBodies(homes[i].home.filePath(".local/share/Brackwheel/workspace.wheel"));
    stored.sort();
    return stored;
  };
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(zones[i]);
    EXPECT_TRUE(QTest::qWaitFor([&] { return database(i) == bodies; }, 20'000)) << database(i).join('|').toStdString();
  }
  QTest::qWait(static_cast<int>(std::max<qint64>(0, 10'000 - started.elapsed())));
  const QHash<QString, DayFileState> settled = dayFiles(folder);
  QTest::qWait(20'000);
  EXPECT_EQ(dayFiles(folder), settled) << "an app went on changing the folder";
  for (auto& app : apps) {
    EXPECT_EQ(app->state(), QProcess::Running);
    app->kill();
    app->waitForFinished();
  }

  EXPECT_EQ(settled.keys(), QStringList{"Journal/2026/03/20260310_log.md"});
  QHash<QString, int> filesPerEntry;
  for (const DayFileState& state : settled) {
    for (const JournalEntry& e : NuvraArchive::parseDay(state.text)) ++filesPerEntry[e.id];
  }
  EXPECT_EQ(filesPerEntry.size(), 3);
  for (const int files : filesPerEntry) EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace nuvra::testing
