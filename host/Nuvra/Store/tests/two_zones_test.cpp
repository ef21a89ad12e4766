// One folder of day files written in more than one time zone: by two apps on it in two zones,
// each with its own database, and by one app whose machine travelled. Each entry stands in the day
// file of the day it was written on, once; no app moves an entry another placed, so the folder
// settles; a change of zone alone rewrites no day file.
#include <gtest/gtest.h>

#include <QDirIterator>

#include "Nuvra/Model/journal.h"
#include "Nuvra/Store/journal_tables.h"
#include "Nuvra/Store/tests/store_fixture.h"
#include "OstrelShell/Workspace/workspace_store.h"

namespace nuvra::testing {
namespace {

using ostrel::binding::records::ConflictFacade;
using ostrel::binding::records::RecordsFacade;

const QTimeZone kTokyo("Asia/Tokyo");
const QTimeZone kNewYork("America/New_York");

// The folder's day files, by path, with their texts.
QHash<QString, QString> dayFiles(const QString& root) {
  QHash<QString, QString> files;
  QDirIterator it(root, {"*_log.md"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    files.insert(QDir(root).relativeFilePath(file.fileName()), QString::fromUtf8(file.readAll()));
  }
  return files;
}

// How many day files hold each entry id.
QHash<QString, int> filesPerEntry(const QHash<QString, QString>& files) {
  QHash<QString, int> count;
  for (const QString& text : files) {
    for (const JournalEntry& e : NuvraArchive::parseDay(text)) ++count[e.id];
  }
  return count;
}

// One app on the shared folder: its own database and settings, in its own zone.
struct App {
  App(ostrel::platform::ManualQueue& timers, const QString& root, const QTimeZone& zone)
      : timers(timers), root(root), zone(zone) {
    const QString db = dbFolder.path() + "/workspace.wheel";
    ostrel::workspace::WorkspaceStore::open(db);
    records = RecordsFacade::open(db.toStdString(), "DEVICE", journalRecordTable());
    conflicts = ConflictFacade::open(db.toStdString());
    auto queue = std::make_unique<ostrel::platform::ManualQueue>(timers.nowMs());
    events = queue.get();
    ostrel::shell::FolderMountServices services;
    services.eventQueue = std::move(queue);
    services.nowMs = [q = events] { return q->nowMs(); };
    services.startWatcher = [this](const QString&, ostrel::platform::SerialQueue&,
                                   ostrel::platform::FileBatchHandler handler) {
      onBatch = std::move(handler);
      return std::make_unique<NoWatch>();
    };
    mount = std::make_shared<ostrel::shell::FolderMount>("nuvra.folderMount", defaults, std::move(services));
    EXPECT_TRUE(mount->set(root));
    start();
  }

  // Starts the app again, in `in` when given: as after a trip.
  void start(std::optional<QTimeZone> in = std::nullopt) {
    if (in) zone = *in;
    store.reset();
    store = std::make_unique<NuvraStore>(records, conflicts, mount, zone, kRootJournalId, std::nullopt,
                                         NuvraStoreServices{[this] { return timers.nowMs(); }, &timers, &center});
    settle();
  }

  void settle() {
    for (int quiet = 0; quiet < 3;) {
      QCoreApplication::processEvents();
      quiet = events->runPending() ? 0 : quiet + 1;
    }
  }

  // The watch reports every day file of the folder, once the app's own writes are too old to hide them.
  void reportAll() {
    events->advance(ostrel::shell::FolderMount::kSelfWriteWindowMs + 100);
    QStringList absolute;
    for (const QString& path : dayFiles(root).keys()) absolute.append(root + '/' + path);
    events->post([this, absolute] { onBatch(absolute); });
    events->advance(ostrel::shell::FolderMount::kDebounceMs + 1);
    settle();
  }

  QSet<QString> storedIds() const {
    QSet<QString> ids;
    for (const JournalEntry& e : JournalRows::loadAll(*records, kRootJournalId).value_or({})) ids.insert(e.id);
    return ids;
  }

  ostrel::platform::ManualQueue& timers;
  QString root;
  QTimeZone zone;
  QTemporaryDir dbFolder;
  ostrel::platform::MemoryDefaults defaults;
  ostrel::platform::NotificationCenter center;
  ostrel::platform::ManualQueue* events = nullptr;
  ostrel::platform::FileBatchHandler onBatch;
  std::shared_ptr<RecordsFacade> records;
  std::shared_ptr<ConflictFacade> conflicts;
  std::shared_ptr<ostrel::shell::FolderMount> mount;
  std::unique_ptr<NuvraStore> store;
};

qint64 at(const char* localTime, const QTimeZone& zone) {
  const QDateTime t = QDateTime::fromString(localTime, Qt::ISODate);
  return QDateTime(t.date(), t.time(), zone).toMSecsSinceEpoch();
}

// Entries at 08:00, 12:00 and 20:00 in Tokyo fall on two days in New York; an app there takes
// them in where Tokyo put them, and the two apps, taking in each other's writes, change nothing.
TEST(TwoZones, AppsInTwoZonesOnOneFolderKeepEachEntryInTheDayFileItWasWrittenIn) {
  QTemporaryDir folder;
  const QString root = QDir(folder.path()).canonicalPath();
  ostrel::platform::ManualQueue timers(at("2026-03-10T08:00:00", kTokyo));
  App tokyo(timers, root, kTokyo);
  for (const char* time : {"2026-03-10T08:00:00", "2026-03-10T12:00:00", "2026-03-10T20:00:00"}) {
    timers.advance(at(time, kTokyo) - timers.nowMs());
    ASSERT_TRUE(tokyo.store->save(QString("written at %1").arg(time), timers.nowMs()));
    tokyo.settle();
  }
  App newYork(timers, root, kNewYork);
  timers.advance(60'000);
  ASSERT_TRUE(newYork.store->save("written in New York", timers.nowMs()));
  newYork.settle();

  const QHash<QString, QString> settled = dayFiles(root);
  EXPECT_EQ(settled.keys(), QStringList{"Journal/2026/03/20260310_log.md"});
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    tokyo.reportAll();
    newYork.reportAll();
    tokyo.start();
    newYork.start();
    EXPECT_EQ(dayFiles(root), settled) << "an app moved an entry the other placed";
  }
  const QHash<QString, int> perEntry = filesPerEntry(settled);
  EXPECT_EQ(perEntry.size(), 4);
  for (auto it = perEntry.cbegin(); it != perEntry.cend(); ++it) EXPECT_EQ(it.value(), 1) << it.key().toStdString();
  const QSet<QString> ids(perEntry.keyBegin(), perEntry.keyEnd());
  EXPECT_EQ(tokyo.storedIds(), ids);
  EXPECT_EQ(newYork.storedIds(), ids);
}

// A journal kept in Berlin, its app started again in New York: no day file changes, and each entry
// stays in the one file of the day it was written on, late evenings included.
TEST(TwoZones, AStartInAnotherZoneRewritesNoDayFile) {
  QTemporaryDir folder;
  const QString root = QDir(folder.path()).canonicalPath();
  ostrel::platform::ManualQueue timers(berlin("2026-03-01T09:00:00"));
  App app(timers, root, kBerlin);
  for (int day = 0; day < 10; ++day) {
    for (const char* time : {"T00:30:00", "T09:00:00", "T23:30:00"}) {
      const QString local = QDate(2026, 3, 1).addDays(day).toString(Qt::ISODate) + time;
      timers.advance(berlin(local.toLatin1().constData()) - timers.nowMs());
      ASSERT_TRUE(app.store->save("at " + local, timers.nowMs()));
      app.settle();
    }
  }
  const QHash<QString, QString> before = dayFiles(root);
  ASSERT_EQ(before.size(), 10);
  app.start(kNewYork);
  app.reportAll();
  EXPECT_EQ(dayFiles(root), before);
  timers.advance(3'600'000);
  ASSERT_TRUE(app.store->save("back home", timers.nowMs()));  // a save writes the journal's days back
  app.settle();
  QHash<QString, QString> after = dayFiles(root), untouched = before;
  const QString today = NuvraArchive::dayFilePath(timers.nowMs(), kNewYork, "Journal/");
  after.remove(today);
  untouched.remove(today);
  EXPECT_EQ(after, untouched);
  for (const int files : filesPerEntry(dayFiles(root))) EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace nuvra::testing
