// Killing the app (SIGKILL) while a renamed journal's day files move to its new folder. At the next
// start the move is finished before the journal is shown: every day file is in one folder, the new
// one, and every entry is there once and in the database once.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <signal.h>

#include "Nuvra/App/nuvra_session.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/journal_rows.h"
#include "program_path.h"

using namespace nuvra;

namespace {

// One file and one entry a day, so 1500 is the count expected of day files, of ids in them and of
// rows in the database. A long move also gives the kill time to land inside it.
constexpr int kDays = 1500;
constexpr qint64 kFirstDay = 1'500'000'000'000;

// Steps of a whole day keep the UTC time fixed: day 0 is 2017-07-14T02:40Z, day 1 is
// 2017-07-15T02:40Z, so no two days share a file. The cast is needed because 25 days of
// milliseconds already overflow an int.
qint64 dayAt(int d) { return kFirstDay + qint64(d) * 86'400'000; }

// The day files under a folder of the mount, relative to it.
QStringList dayFilesUnder(const QString& folder, const QString& prefix) {
  QStringList files;
  // A folder that does not exist gives an empty list, which the test reads as nothing left there.
  QDirIterator it(folder + '/' + prefix, {"*_log.md"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
  files.sort();
  return files;
}

// A journal "Trip" whose day files, one entry a day, the database holds; its id.
QString prepareTrip(const QString& data, const QString& folder) {
  ostrel::platform::SettingsDefaults defaults(data + "/nuvra.conf");
  // The child reads the mount from the same nuvra.conf in its own process, so it must be on disk
  // before the child starts.
  defaults.setValue("nuvra.folderMount", folder);
  defaults.sync();
  NuvraSession session = makeSession("default", {&defaults, data, {"nuvra"}, QTimeZone::utc()});
  const CoreResult<Journal> trip = session.journals->create("Trip");
  if (!trip) return {};
  // The files are laid down before the journal's store is opened, so that its first read finds
  // them all. An empty id returned from here on tells the test that preparing failed.
  for (int d = 0; d < kDays; ++d) {
    const QString path = folder + '/' + NuvraArchive::dayFilePath(dayAt(d), QTimeZone::utc(), "Journals/trip/");
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(NuvraArchive::serializeDay({{newEntryId(), dayAt(d), QString("day %1").arg(d)}}, dayAt(d),
                                          QTimeZone::utc())
                   .toUtf8());
  }
  const auto store = session.stores->open(trip->id, "Trip");
  if (!QTest::qWaitFor([&] { return !store->readingFolder(); }, 120'000)) return {};
  return trip->id;
}

// Starts the child, kills it `afterMs` after the first day file stands in the new folder.
bool killWhileMoving(const QString& data, const QString& folder, const QString& journalId, int afterMs) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QString::fromStdString(besideProgram(NUVRA_MOVE_CHILD)), {data, journalId, "Travel"});
  if (!child.waitForStarted()) return false;
  const QString first = folder + '/' + NuvraArchive::dayFilePath(dayAt(0), QTimeZone::utc(), "Journals/travel/");
  QElapsedTimer waited;
  waited.start();
  // waitForFinished(1) is both the pause between two looks and the way to notice a child that
  // ended by itself, as it does when the rename fails. After 60 s the loop gives up.
  while (!QFileInfo::exists(first) && child.state() != QProcess::NotRunning && waited.elapsed() < 60'000) {
    child.waitForFinished(1);
  }
  if (afterMs > 0) QThread::msleep(afterMs);
  // A pid of 0 would signal the test's own process group. The wait that follows reaps the child,
  // so the next session does not open the database beside a live one.
  if (child.state() != QProcess::NotRunning && child.processId() > 0) ::kill(pid_t(child.processId()), SIGKILL);
  child.waitForFinished();
  return QFileInfo::exists(first);
}

}  // namespace

TEST(Move, AMoveCutShortByAKillIsFinishedAtTheNextStart) {
  int cut = 0;
  for (const int afterMs : {0, 20, 100}) {
    SCOPED_TRACE(testing::Message() << "killed " << afterMs << " ms after the first file moved");
    QTemporaryDir data, folder;
    const QString id = prepareTrip(data.path(), folder.path());
    ASSERT_FALSE(id.isEmpty()) << "the journal was not prepared";
    ASSERT_TRUE(killWhileMoving(data.path(), folder.path(), id, afterMs)) << "no file moved";
    // Counts the runs whose kill left files in the old folder. A run whose move had already ended
    // still has to pass the checks below.
    cut += !dayFilesUnder(folder.path(), "Journals/trip/").isEmpty();

    ostrel::platform::SettingsDefaults defaults(data.path() + "/nuvra.conf");
    const SessionEnvironment environment{&defaults, data.path(), {"nuvra"}, QTimeZone::utc()};
    // Opened apart from the session and handed to it, so that the test can query the same records
    // directly.
    const SessionDatabase database =
        openSessionDatabase(prepareSessionDatabase("default", environment), "TEST-DEVICE");
    ASSERT_TRUE(database.records);
    const NuvraSession next = makeSession("default", environment, database);
    ASSERT_EQ(next.journals->archiveName(id), "Travel");
    const auto store = next.stores->open(id, "Travel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->readingFolder(); }, 120'000));
    // The stored note of the move may be cleared after the read ends, so it gets a wait of its
    // own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !defaults.value("nuvra.journalMoves").isValid(); }, 10'000))
        << "the move is never forgotten";
    EXPECT_TRUE(store->problem().isEmpty()) << store->problem().toStdString();
    EXPECT_TRUE(next.primaryStore->problem().isEmpty()) << next.primaryStore->problem().toStdString();

    EXPECT_EQ(dayFilesUnder(folder.path(), "Journals/trip/").size(), 0) << "day files left in the old folder";
    const QStringList moved = dayFilesUnder(folder.path(), "Journals/travel/");
    EXPECT_EQ(moved.size(), kDays);
    // Maps an entry id to the number of blocks that carry it, over all the moved files.
    QHash<QString, int> inFiles;
    for (const QString& path : moved) {
      QFile file(folder.filePath(path));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      for (const JournalEntry& entry : NuvraArchive::parseDay(QString::fromUtf8(file.readAll()))) ++inFiles[entry.id];
    }
    const auto listed = JournalRows::loadAll(*database.records, id);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), kDays);
    EXPECT_EQ(inFiles.size(), kDays);
    // Equal totals could still hide one entry swapped for another. Looking up each row's id shows
    // a lost entry as 0 and a doubled one as 2, and the loop goes on to report every such entry.
    for (const JournalEntry& entry : *listed) {
      if (inFiles.value(entry.id) != 1) ADD_FAILURE() << qPrintable(entry.body) << " is in " << inFiles.value(entry.id) << " day files";
    }
  }
  // If each of the three moves had ended before its kill, the checks above would have shown
  // nothing about finishing one.
  EXPECT_GT(cut, 0) << "no kill came before the move's end";
}
