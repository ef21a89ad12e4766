// Killing the app (SIGKILL) at moments between a commit in the composer, the quick-entry panel or
// the tray's field and its day file on disk: while the folder is first read, and while the read's
// rewrite of the day files runs behind the window. At the next start every entry committed is
// there once, in the database and in its day file: nothing lost, nothing doubled.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <QThread>
#include <algorithm>
#include <csignal>
#include <signal.h>

#include "Nuvra/App/nuvra_session.h"
#include "Nuvra/App/session_keys.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/journal_rows.h"
#include "Nuvra/Store/kept_saves.h"
#include "program_path.h"

using namespace nuvra;

namespace {

// Long enough that a commit made as the app starts lands while the read still runs.
constexpr int kDays = 3000;

// Another program's day files: the app's blocks, spaced by hand, so that the read rewrites each.
void writeDays(const QString& folder) {
  const qint64 first = 1'500'000'000'000;
  for (int d = 0; d < kDays; ++d) {
    const qint64 at = first + qint64(d) * 86'400'000;
    const QList<JournalEntry> entries{{newEntryId(), at + 60'000, QString("day %1, second").arg(d)},
                                      {newEntryId(), at, QString("day %1, first").arg(d)}};
    const QString path = folder + '/' + NuvraArchive::dayFilePath(at, QTimeZone::utc(), "Journal/");
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((NuvraArchive::serializeDay(entries, at, QTimeZone::utc()) + "\n\n").toUtf8());
  }
}

// Starts the child, waits for its "ack", kills it `afterMs` later; the body acknowledged, or none.
std::optional<QString> killAfterCommit(const QString& data, const QString& folder, const char* field,
                                       const char* when, int afterMs) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QString::fromStdString(besideProgram(NUVRA_KILL_CHILD)), {data, folder, field, when});
  if (!child.waitForStarted()) return std::nullopt;
  std::optional<QString> acked;
  QElapsedTimer waited;
  waited.start();
  while (!acked && child.state() != QProcess::NotRunning && waited.elapsed() < 60'000) {
    child.waitForReadyRead(5);
    while (child.canReadLine()) {
      const QString line = QString::fromUtf8(child.readLine()).trimmed();
      if (line.startsWith("ack ")) acked = line.mid(4);
    }
  }
  if (acked && afterMs > 0) QThread::msleep(afterMs);
  if (child.state() != QProcess::NotRunning && child.processId() > 0) ::kill(pid_t(child.processId()), SIGKILL);
  child.waitForFinished();
  return acked;
}

int countIn(const QList<JournalEntry>& entries, const QString& body) {
  return int(std::count_if(entries.begin(), entries.end(), [&](const JournalEntry& e) { return e.body == body; }));
}

}  // namespace

#ifdef NUVRA_SANITIZED
// Every start of a sanitized build reads the folder several times slower; that build is there to
// catch memory faults on the same paths, which one moment of each field and phase walks.
constexpr int kKillDelaysMs[] = {40};
#else
constexpr int kKillDelaysMs[] = {0, 40, 250};
#endif

TEST(Kill, NoCommittedEntryIsLostOrDoubledByAKill) {
  struct Case {
    const char* field;
    const char* when;
    int afterMs;
  };
  std::vector<Case> cases;
  for (const char* field : {"composer", "panel", "tray"}) {
    for (const char* when : {"read", "rewrite"}) {
      for (const int afterMs : kKillDelaysMs) cases.push_back({field, when, afterMs});
    }
  }
  int duringRead = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.field << ", " << c.when << ", killed " << c.afterMs << " ms after");
    QTemporaryDir data, folder;
    writeDays(folder.path());
    if (HasFatalFailure()) return;
    const std::optional<QString> body = killAfterCommit(data.path(), folder.path(), c.field, c.when, c.afterMs);
    ASSERT_TRUE(body) << "the child acknowledged no commit";
    duringRead += body->contains("while reading");

    ostrel::platform::SettingsDefaults defaults(data.path() + "/nuvra.conf");
    const SessionEnvironment environment{&defaults, data.path(), {"nuvra"}, QTimeZone::utc()};
    const SessionDatabase database =
        openSessionDatabase(prepareSessionDatabase("default", environment), deviceId(defaults));
    ASSERT_TRUE(database.records);
    const NuvraSession next = makeSession("default", environment, database);
    JournalFace& store = *next.primaryStore;
    // The kept copy is forgotten as the save is stored, a turn before the window is told of it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store.readingFolder() && !defaults.value(KeptSaves::keyOf("default")).isValid(); },
                                120'000))
        << "the kept save was never reported stored";
    EXPECT_TRUE(QTest::qWaitFor([&] { return countIn(store.entries(), *body) > 0; }, 10'000)) << "never shown";
    EXPECT_TRUE(store.problem().isEmpty()) << store.problem().toStdString();
    EXPECT_EQ(countIn(store.entries(), *body), 1) << qPrintable(*body);
    const auto listed = JournalRows::loadAll(*database.records, kRootJournalId);
    ASSERT_TRUE(listed);
    EXPECT_EQ(countIn(*listed, *body), 1) << qPrintable(*body) << " in the database";
    const auto it = std::find_if(listed->begin(), listed->end(), [&](const JournalEntry& e) { return e.body == *body; });
    if (it == listed->end()) continue;
    QFile day(folder.filePath(NuvraArchive::dayFilePath(it->createdAt, QTimeZone::utc(), "Journal/")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return day.exists(); }, 10'000));
    ASSERT_TRUE(day.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(day.readAll()).count(*body), 1) << qPrintable(*body) << " in its day file";
  }
  EXPECT_GT(duringRead, 0) << "no commit was made while the folder was read";
}
