// Faults from outside the process: a store killed at random moments while it saves, and another
// program editing the day file the store is saving into.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include "Nuvra/Model/journal.h"
#include "Nuvra/Store/disk_read.h"
#include "Nuvra/Store/tests/store_fixture.h"

namespace nuvra::testing {
namespace {

constexpr int kKillRuns = 50;
constexpr int kOutsideEdits = 50;

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    root_ = QDir(tmp_.path()).canonicalPath() + "/folder";
    database_ = tmp_.path() + "/workspace.wheel";
    ASSERT_TRUE(QDir().mkpath(root_));
    ostrel::workspace::WorkspaceStore::open(database_);
    records_ = RecordsFacade::open(database_.toStdString(), "TEST", journalRecordTable());
    conflicts_ = ConflictFacade::open(database_.toStdString());
  }

  static QStringList readLines(QProcess& process) {
    return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  }

  // Every day file under "Journal/" parses whole: a date, and every block an entry.
  void expectDayFilesWhole() {
    QDirIterator it(root_ + "/Journal", {"*.md"}, QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
      QFile file(it.next());
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      const QString text = QString::fromUtf8(file.readAll());
      const auto parsed = ostrel::binding::markdown::parseDayFile(text.toStdString());
      EXPECT_TRUE(parsed.header.date) << it.filePath().toStdString();
      EXPECT_FALSE(DiskFiles::holdsUncarriedText(parsed)) << it.filePath().toStdString();
      EXPECT_EQ(static_cast<size_t>(NuvraArchive::parseDay(text).size()), parsed.blocks.size());
      ++files;
    }
    EXPECT_GT(files, 0);
  }

  QTemporaryDir tmp_;
  QString root_, database_;
  std::shared_ptr<RecordsFacade> records_;
  std::shared_ptr<ConflictFacade> conflicts_;
};

TEST_F(FaultTest, EveryEntryReportedSavedSurvivesAKillAtAnyMoment) {
  struct Saved {
    QString id;
    qint64 createdAt;
  };
  QList<Saved> reported;
  for (int run = 0; run < kKillRuns; ++run) {
    QProcess child;
    child.start(NUVRA_STORE_CHILD, {"save", database_, root_, QString::number(run * 10'000)});
    ASSERT_TRUE(child.waitForStarted());
    while (!child.canReadLine()) ASSERT_TRUE(child.waitForReadyRead(30'000));
    ASSERT_EQ(child.readLine(), "ready\n");
    QThread::msleep(QRandomGenerator::global()->bounded(5, 120));
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    for (const QString& line : readLines(child)) {
      const QStringList parts = line.split(' ');
      if (parts.size() == 3 && parts[0] == "saved") reported.append({parts[1], parts[2].toLongLong()});
    }
  }
  ASSERT_GT(reported.size(), kKillRuns);

  QSet<QString> inDatabase;
  for (const JournalEntry& e : DiskIngest::loadAll(*records_, kRootJournalId).value_or(QList<JournalEntry>{})) {
    inDatabase.insert(e.id);
  }
  for (const Saved& saved : reported) {
    EXPECT_TRUE(inDatabase.contains(saved.id)) << saved.id.toStdString();
    QFile day(root_ + '/' + NuvraArchive::dayFilePath(saved.createdAt, QTimeZone::utc(), "Journal/"));
    ASSERT_TRUE(day.open(QIODevice::ReadOnly)) << day.fileName().toStdString();
    const QList<JournalEntry> onDisk = NuvraArchive::parseDay(QString::fromUtf8(day.readAll()));
    EXPECT_TRUE(std::any_of(onDisk.begin(), onDisk.end(), [&](const JournalEntry& e) { return e.id == saved.id; }))
        << saved.id.toStdString();
  }
  expectDayFilesWhole();
}

TEST_F(FaultTest, AnOutsideEditWhileTheStoreSavesKeepsBothTexts) {
  const QString day = "Journal/2026/03/20260305_log.md";
  const qint64 morning = QDateTime(QDate(2026, 3, 5), QTime(8, 0), QTimeZone::utc()).toMSecsSinceEpoch();
  ostrel::platform::MemoryDefaults defaults;
  auto mount = std::make_shared<ostrel::shell::FolderMount>("nuvra.folderMount", defaults);
  ASSERT_TRUE(mount->set(root_));
  auto store = std::make_unique<NuvraStore>(records_, conflicts_, mount, QTimeZone::utc(), kRootJournalId,
                                            std::nullopt);
  ASSERT_TRUE(store->save("saved 0", morning));

  // The editor saves the day file at random moments while the store saves into it without pause,
  // so that many of its saves land between the store's look at the file and its replacement.
  QProcess editor;
  editor.start(NUVRA_STORE_CHILD, {"edit", root_, day, QString::number(kOutsideEdits)});
  ASSERT_TRUE(editor.waitForStarted());
  QStringList ours;
  QElapsedTimer elapsed;
  elapsed.start();
  for (int i = 1; editor.state() != QProcess::NotRunning; ++i) {
    ASSERT_LT(elapsed.elapsed(), 20'000) << "the editor did not finish";
    const QString body = QStringLiteral("saved %1").arg(i);
    ASSERT_TRUE(store->save(body, morning + i * 1'000));
    ours << body;
    QCoreApplication::processEvents();
    editor.waitForFinished(0);
  }
  ASSERT_EQ(editor.exitCode(), 0);
  const QStringList lines = readLines(editor);
  ASSERT_TRUE(!lines.isEmpty() && lines.last() == "done");
  QStringList theirs;
  for (const QString& line : lines) {
    if (line.startsWith("added ") || line.startsWith("edited ")) theirs << line.section(' ', 2);
  }
  ASSERT_GE(theirs.size(), kOutsideEdits);

  // Past the mount's own-write window, a fresh store (the next launch) takes in whatever is left.
  QTest::qWait(2 * ostrel::shell::FolderMount::kSelfWriteWindowMs);
  store.reset();
  store = std::make_unique<NuvraStore>(records_, conflicts_, mount, QTimeZone::utc(), kRootJournalId, std::nullopt);

  QStringList everything;
  for (const JournalEntry& e : store->entries()) {
    everything << e.body;
    for (const Revision& r : store->revisions(e.id)) everything << r.body;
  }
  for (const QString& text : ours + theirs) EXPECT_TRUE(everything.contains(text)) << text.toStdString();
  expectDayFilesWhole();
}

}  // namespace
}  // namespace nuvra::testing
