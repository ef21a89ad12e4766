// Closing the app at any moment: during a first import, right after saves, with a batch of outside
// changes pending. Each run must end at once and cleanly, and every entry the store took must be in
// the database and in its day file at the next start.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include "Nuvra/App/nuvra_session.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "program_path.h"

using namespace nuvra;

namespace {

// The app ends within a second of its last window closing (the slowest quit is recorded as a test
// property); the bound here is loose so that a busy shared machine does not fail a sound quit,
// while a quit that hangs on an import or a save still does.
#ifdef NUVRA_SANITIZED
// Every step of a sanitized build runs a few times slower; that build is there to catch memory
// faults on the same paths, which twenty closes walk as well as fifty.
constexpr int kRuns = 20;
constexpr qint64 kSlowdown = 3;
#else
constexpr int kRuns = 50;
constexpr qint64 kSlowdown = 1;
#endif
constexpr qint64 kQuitMs = 5000 * kSlowdown;

class Quit : public testing::Test {
 protected:
  void TearDown() override { RecordProperty("slowest_quit_ms", int(slowestMs_)); }

  qint64 slowestMs_ = 0;

  // A folder of day files to take in: `days` days of five entries each, before 2026.
  static void writeDays(const QString& folder, int days) {
    for (int d = 0; d < days; ++d) {
      const qint64 at = 1'700'000'000'000 + qint64(d) * 86'400'000;
      QList<JournalEntry> entries;
      for (int i = 4; i >= 0; --i) {
        entries.append({newEntryId(), at + i * 60'000, QString("day %1, entry %2").arg(d).arg(i)});
      }
      const QString path = folder + '/' + NuvraArchive::dayFilePath(at, QTimeZone::utc(), "Journal/");
      QDir().mkpath(QFileInfo(path).path());
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(NuvraArchive::serializeDay(entries, at, QTimeZone::utc()).toUtf8());
    }
  }

  // Runs the child once; checks that it ends with 0 within kQuitMs of closing its window, and that
  // every entry it acknowledged is stored twice over.
  // True when the child closed while its first import still ran.
  bool runOnce(const char* mode, int days, int delayMs) {
    bool duringImport = false;
    check(mode, days, delayMs, duringImport);
    return duringImport;
  }

  void check(const char* mode, int days, int delayMs, bool& duringImport) {
    QTemporaryDir data, folder;
    writeDays(folder.path(), days);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The sanitizer's leak scan at exit is its own work, not the app's quit; the other tests keep it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    child.setProcessEnvironment(env);
    child.start(QString::fromStdString(besideProgram(NUVRA_QUIT_CHILD)),
                {data.path(), folder.path(), mode, QString::number(delayMs)});
    ASSERT_TRUE(child.waitForStarted());
    QStringList acknowledged;
    QElapsedTimer sinceClosing;
    while (!sinceClosing.isValid() && child.state() != QProcess::NotRunning) {
      child.waitForReadyRead(100);
      while (child.canReadLine()) {
        const QString line = QString::fromUtf8(child.readLine()).trimmed();
        if (line.startsWith("ack ")) acknowledged << line.mid(4);
        if (line.startsWith("closing")) sinceClosing.start();
        duringImport = duringImport || line == "closing during the import";
      }
    }
    ASSERT_TRUE(sinceClosing.isValid()) << "the child ended before it closed its window";
    const bool ended = child.waitForFinished(int(kQuitMs));
    const qint64 took = sinceClosing.elapsed();
    if (!ended) {
      child.kill();
      child.waitForFinished();
    }
    ASSERT_TRUE(ended) << mode << ": still running " << took << " ms after its window closed";
    slowestMs_ = std::max(slowestMs_, took);
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    ASSERT_FALSE(acknowledged.isEmpty());

    ostrel::platform::MemoryDefaults defaults;
    defaults.setValue("nuvra.folderMount", folder.path());
    const NuvraSession next = makeSession("default", {&defaults, data.path(), {"nuvra"}, QTimeZone::utc()});
    JournalFace& store = *next.primaryStore;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store.readingFolder(); }, 120'000));
    EXPECT_TRUE(store.problem().isEmpty()) << store.problem().toStdString();
    for (const QString& ack : acknowledged) {
      const QString id = ack.section(' ', 0, 0), body = ack.section(' ', 1);
      const auto it = std::find_if(store.entries().begin(), store.entries().end(),
                                   [&](const JournalEntry& e) { return e.id == id; });
      ASSERT_NE(it, store.entries().end()) << qPrintable(body) << " is not in the database";
      EXPECT_EQ(it->body, body);
      QFile day(folder.filePath(NuvraArchive::dayFilePath(it->createdAt, QTimeZone::utc(), "Journal/")));
      ASSERT_TRUE(day.open(QIODevice::ReadOnly)) << qPrintable(body) << " has no day file";
      EXPECT_TRUE(QString::fromUtf8(day.readAll()).contains(body)) << qPrintable(body) << " is not in its day file";
    }
    QStringList leftovers;
    for (const QFileInfo& info : QDir(folder.path() + "/Journal").entryInfoList(QDir::Files | QDir::Hidden)) {
      if (info.fileName().endsWith(".tmp")) leftovers << info.fileName();
    }
    EXPECT_TRUE(leftovers.isEmpty()) << qPrintable(leftovers.join(", "));
  }
};

}  // namespace

TEST_F(Quit, ClosedDuringAFirstImport) {
  int duringImport = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    duringImport += runOnce("import", 1000, run % 5 * 40);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(duringImport, kRuns / 2);
}

TEST_F(Quit, ClosedRightAfterSaving) {
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    runOnce("save", 20, 200 + run % 5 * 40);
    if (HasFatalFailure()) return;
  }
}

TEST_F(Quit, ClosedWithABatchOfOutsideChangesPending) {
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    runOnce("batch", 20, 200);
    if (HasFatalFailure()) return;
  }
}
