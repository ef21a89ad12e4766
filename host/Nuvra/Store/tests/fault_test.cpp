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
#include "Nuvra/tests/store_waits.h"
#include "program_path.h"

namespace nuvra::testing {
namespace {

constexpr int kKillRuns = 50;
constexpr int kOutsideEdits = 50;
constexpr int kMalformedWrites = 200;
constexpr int kSlowWrites = 120;

// The helper program that saves, edits or writes beside the store.
QString storeChild() { return QString::fromStdString(besideProgram(NUVRA_STORE_CHILD)); }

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

  // Runs `editor` on the day file while a store saves "saved <i>" into that day at short random
  // intervals; then, past the mount's own-write window, starts a fresh store (the next launch).
  // Returns the editor's lines and what the store saved.
  std::pair<QStringList, QStringList> raceStore(const QStringList& editorArguments, int maxPauseMs) {
    const qint64 morning = QDateTime(QDate(2026, 3, 5), QTime(8, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    mount_ = std::make_shared<ostrel::shell::FolderMount>("nuvra.folderMount", defaults_);
    EXPECT_TRUE(mount_->set(root_));
    store_ = startStore();
    QStringList ours{"saved 0"};
    EXPECT_TRUE(store_->save(ours[0], morning));
    EXPECT_TRUE(waitUntilTaken(*store_)) << "the editor edits the day file the first save writes";

    QProcess editor;
    editor.start(storeChild(), editorArguments);
    EXPECT_TRUE(editor.waitForStarted());
    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 1; editor.state() != QProcess::NotRunning; ++i) {
      if (elapsed.elapsed() > 240'000) {
        ADD_FAILURE() << "the editor did not finish";
        break;
      }
      const QString body = QStringLiteral("saved %1").arg(i);
      EXPECT_TRUE(store_->save(body, morning + i * 1'000));
      ours << body;
      QTest::qWait(QRandomGenerator::global()->bounded(1, maxPauseMs));
      editor.waitForFinished(0);
    }
    EXPECT_EQ(editor.exitCode(), 0);
    const QStringList lines = readLines(editor);
    EXPECT_TRUE(!lines.isEmpty() && lines.last() == "done");

    QTest::qWait(2 * ostrel::shell::FolderMount::kSelfWriteWindowMs);
    store_.reset();
    store_ = startStore();
    return {lines, ours};
  }

  // A store once it has listed its journal and read its folder, as the window then shows it.
  std::unique_ptr<NuvraStore> startStore() {
    return readStore(mount_);
  }
  std::unique_ptr<NuvraStore> readStore(const std::shared_ptr<ostrel::shell::FolderMount>& mount) {
    auto store =
        std::make_unique<NuvraStore>(records_, conflicts_, mount, QTimeZone::utc(), kRootJournalId, std::nullopt);
    EXPECT_TRUE(ostrel::testing::waitFor([&] { return !store->readingFolder(); }, 60'000)) << "the folder never read";
    return store;
  }

  // Every body the store's entries and their revisions (conflicts' outside versions among them) hold.
  QStringList everyBody() const {
    QStringList bodies;
    for (const JournalEntry& e : store_->entries()) {
      bodies << e.body;
      for (const Revision& r : store_->revisions(e.id)) bodies << r.body;
    }
    return bodies;
  }

  QTemporaryDir tmp_;
  QString root_, database_;
  ostrel::platform::MemoryDefaults defaults_;
  std::shared_ptr<ostrel::shell::FolderMount> mount_;
  std::unique_ptr<NuvraStore> store_;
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
    child.start(storeChild(), {"save", database_, root_, QString::number(run * 10'000)});
    ASSERT_TRUE(child.waitForStarted());
    while (!child.canReadLine()) ASSERT_TRUE(child.waitForReadyRead(30'000));
    ASSERT_EQ(child.readLine(), "ready\n");
    // The kill lands among the saves, however slow the machine: after the first is reported.
    while (!child.canReadLine()) ASSERT_TRUE(child.waitForReadyRead(30'000));
    QStringList lines = {QString::fromUtf8(child.readLine()).trimmed()};
    QThread::msleep(QRandomGenerator::global()->bounded(5, 120));
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    lines += readLines(child);
    for (const QString& line : lines) {
      const QStringList parts = line.split(' ');
      if (parts.size() == 3 && parts[0] == "saved") reported.append({parts[1], parts[2].toLongLong()});
    }
  }
  ASSERT_GE(reported.size(), kKillRuns);

  QSet<QString> inDatabase;
  for (const JournalEntry& e : JournalRows::loadAll(*records_, kRootJournalId).value_or(QList<JournalEntry>{})) {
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

// A resolution killed between its two steps loses no text any side held. Keeping mine and keeping
// both write the day file first, which then holds what was chosen; a merge and keeping theirs
// settle the database first, which then holds it, and the outside version is found in conflict again.
TEST_F(FaultTest, AResolutionKilledBetweenItsDayFileAndItsDatabaseLosesNothing) {
  const struct {
    const char* way;
    QStringList onDisk;  // the day files' entries at the kill, sorted
    QStringList shown;   // the entries after the next start, newest first
    bool stillOpen;      // the conflict is open after the next start
  } cases[] = {{"keepMine", {"database side"}, {"database side"}, true},
               {"keepBoth", {"database side", "their side"}, {"their side", "database side"}, true},
               {"keepTheirs", {"their side"}, {"their side"}, false},
               {"merge", {"their side"}, {"merged words"}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    root_ = QDir(tmp_.path()).canonicalPath() + "/folder-" + c.way;
    database_ = tmp_.path() + "/" + c.way + ".wheel";
    ASSERT_TRUE(QDir().mkpath(root_));
    ostrel::workspace::WorkspaceStore::open(database_);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(storeChild(), {"resolve", database_, root_, c.way});
    ASSERT_TRUE(child.waitForFinished(60'000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.exitCode();
    EXPECT_EQ(readLines(child), QStringList{"resolving"});
    QStringList onDisk;
    for (QDirIterator it(root_ + "/Journal", {"*.md"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
      QFile file(it.next());
      EXPECT_TRUE(file.open(QIODevice::ReadOnly));
      for (const JournalEntry& e : NuvraArchive::parseDay(QString::fromUtf8(file.readAll()))) onDisk << e.body;
    }
    onDisk.sort();
    EXPECT_EQ(onDisk, c.onDisk);

    records_ = RecordsFacade::open(database_.toStdString(), "TEST", journalRecordTable());
    conflicts_ = ConflictFacade::open(database_.toStdString());
    mount_ = std::make_shared<ostrel::shell::FolderMount>("nuvra.folderMount", defaults_);
    ASSERT_TRUE(mount_->set(root_));
    store_ = startStore();
    QStringList shown;
    for (const JournalEntry& e : store_->entries()) shown << e.body;
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(store_->openConflicts().size(), c.stillOpen ? 1 : 0);
    for (const char* text : {"database side", "their side"}) EXPECT_TRUE(everyBody().contains(text)) << text;
    expectDayFilesWhole();
  }
}

TEST_F(FaultTest, AnOutsideEditWhileTheStoreSavesKeepsBothTexts) {
  const QString day = "Journal/2026/03/20260305_log.md";
  const qint64 morning = QDateTime(QDate(2026, 3, 5), QTime(8, 0), QTimeZone::utc()).toMSecsSinceEpoch();
  ostrel::platform::MemoryDefaults defaults;
  auto mount = std::make_shared<ostrel::shell::FolderMount>("nuvra.folderMount", defaults);
  ASSERT_TRUE(mount->set(root_));
  auto store = readStore(mount);
  ASSERT_TRUE(store->save("saved 0", morning));
  ASSERT_TRUE(waitUntilTaken(*store)) << "the editor edits the day file the first save writes";

  // The editor saves the day file at random moments while the store saves into it without pause,
  // so that many of its saves land between the store's look at the file and its replacement.
  QProcess editor;
  editor.start(storeChild(), {"edit", root_, day, QString::number(kOutsideEdits)});
  ASSERT_TRUE(editor.waitForStarted());
  QStringList ours;
  QElapsedTimer elapsed;
  elapsed.start();
  for (int i = 1; editor.state() != QProcess::NotRunning; ++i) {
    ASSERT_LT(elapsed.elapsed(), 60'000) << "the editor did not finish";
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
  store = readStore(mount);

  QStringList everything;
  for (const JournalEntry& e : store->entries()) {
    everything << e.body;
    for (const Revision& r : store->revisions(e.id)) everything << r.body;
  }
  for (const QString& text : ours + theirs) EXPECT_TRUE(everything.contains(text)) << text.toStdString();
  // An editor's save that lands while the store undoes a swap is not left behind under a hidden name.
  EXPECT_EQ(QDir(root_ + "/Journal/2026/03").entryList(QDir::Files | QDir::Hidden), QStringList{"20260305_log.md"});
  expectDayFilesWhole();
}

TEST_F(FaultTest, OutsideWritesTheAppCannotReadLoseNothingWhileTheStoreSaves) {
  const QString day = "Journal/2026/03/20260305_log.md";
  const auto [lines, ours] = raceStore({"malformed", root_, day, QString::number(kMalformedWrites)}, 8);
  QSet<QString> theirs;
  for (const QString& line : lines) {
    if (line.startsWith("wrote ")) theirs.insert(line.mid(6));
    if (line.startsWith("withdrew ")) theirs.remove(line.mid(9));  // the writer took it out itself
  }
  ASSERT_FALSE(theirs.isEmpty());

  const QStringList bodies = everyBody();
  QFile file(root_ + '/' + day);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray left = file.readAll();
  for (const QString& text : ours) EXPECT_TRUE(bodies.contains(text)) << text.toStdString();
  for (const QString& text : std::as_const(theirs)) {
    const bool kept = left.contains(text.toUtf8()) ||
                      std::any_of(bodies.begin(), bodies.end(), [&](const QString& b) { return b.contains(text); });
    EXPECT_TRUE(kept) << text.toStdString();
  }
  // What is left is either a file the app wrote or took in whole, or one it lists as not taken in.
  const auto parsed = ostrel::binding::markdown::parseDayFile(QString::fromUtf8(left).toStdString());
  const bool whole = !DiskFiles::refusalOf(parsed) && QString::fromUtf8(left).toUtf8() == left;
  EXPECT_TRUE(whole || store_->notTakenIn().size() == 1);
}

TEST_F(FaultTest, ASlowInPlaceWriterRacingSavesLosesNothingAndCutsNoBody) {
  const QString day = "Journal/2026/03/20260305_log.md";
  const auto [lines, ours] = raceStore({"slow", root_, day, QString::number(kSlowWrites)}, 150);
  QStringList theirs;
  for (const QString& line : lines) {
    if (line.startsWith("added ") || line.startsWith("edited ")) theirs << line.section(' ', 2);
  }
  ASSERT_GE(theirs.size(), kSlowWrites);

  const QStringList bodies = everyBody();
  for (const QString& text : ours + theirs) EXPECT_TRUE(bodies.contains(text)) << text.toStdString();
  const QSet<QString> written(theirs.begin(), theirs.end());
  for (const QString& body : bodies) {
    EXPECT_TRUE(written.contains(body) || ours.contains(body)) << "a body neither side wrote: " << body.toStdString();
  }
  EXPECT_TRUE(store_->notTakenIn().isEmpty());
  expectDayFilesWhole();
}

}  // namespace
}  // namespace nuvra::testing
