// One journal on two machines, each app with its own folder and database, the folders kept in
// step by a copying step as a file-sync tool does: new entries and edits of either side reach the
// other; an entry edited on both sides between two syncs is an open conflict on a side that holds
// both texts; nothing is undone or lost.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QRandomGenerator>
#include <cstdio>

#include "Nuvra/Model/journal.h"
#include "Nuvra/Store/journal_tables.h"
#include "Nuvra/Store/tests/store_fixture.h"
#include "OstrelShell/Workspace/workspace_store.h"

namespace nuvra::testing {
namespace {

using ostrel::binding::records::ConflictFacade;
using ostrel::binding::records::RecordsFacade;

// One machine: its folder, its database and the app's store over them.
struct Machine {
  explicit Machine(ostrel::platform::ManualQueue& timers) : timers(timers) {
    root = QDir(folder.path()).canonicalPath();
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

  void start() {
    store.reset();
    store = std::make_unique<NuvraStore>(records, conflicts, mount, kBerlin, kRootJournalId, std::nullopt,
                                         NuvraStoreServices{[this] { return timers.nowMs(); }, &timers, &center});
    settle();
  }

  void settle() {
    for (int quiet = 0; quiet < 3;) {
      QCoreApplication::processEvents();
      quiet = events->runPending() ? 0 : quiet + 1;
    }
  }

  // The watch reports `paths`, once the mount's own writes are too old to hide them.
  void reportChanged(const QStringList& paths) {
    events->advance(ostrel::shell::FolderMount::kSelfWriteWindowMs + 100);
    QStringList absolute;
    for (const QString& path : paths) absolute.append(root + '/' + path);
    events->post([this, absolute] { onBatch(absolute); });
    events->advance(ostrel::shell::FolderMount::kDebounceMs + 1);
    settle();
  }

  std::optional<QString> read(const QString& path) const {
    QFile file(root + '/' + path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(file.readAll());
  }

  // In place, as `sed -i` or an editor saving over the file.
  void write(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(root + '/' + path).path());
    QFile file(root + '/' + path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
  }

  // Replaced whole, as a sync tool puts a file it received in place.
  void replace(const QString& path, const QString& text) {
    write(path + ".sync-tmp", text);
    ASSERT_EQ(std::rename(QFile::encodeName(root + "/" + path + ".sync-tmp").constData(),
                          QFile::encodeName(root + '/' + path).constData()),
              0);
  }

  QStringList dayFiles() const {
    QStringList paths;
    QDirIterator it(root, {"*_log.md"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) paths.append(QDir(root).relativeFilePath(it.next()));
    return paths;
  }

  // The database's text of each entry, by id.
  QHash<QString, QString> stored() const {
    QHash<QString, QString> byId;
    for (const JournalEntry& e : JournalRows::loadAll(*records, kRootJournalId).value_or({})) byId.insert(e.id, e.body);
    return byId;
  }

  QSet<QString> conflicted() const {
    QSet<QString> ids;
    for (const OpenConflict& c : store->openConflicts()) ids.insert(c.documentId);
    return ids;
  }

  ostrel::platform::ManualQueue& timers;
  QTemporaryDir folder, dbFolder;
  QString root;
  ostrel::platform::MemoryDefaults defaults;
  ostrel::platform::NotificationCenter center;
  ostrel::platform::ManualQueue* events = nullptr;
  ostrel::platform::FileBatchHandler onBatch;
  std::shared_ptr<RecordsFacade> records;
  std::shared_ptr<ConflictFacade> conflicts;
  std::shared_ptr<ostrel::shell::FolderMount> mount;
  std::unique_ptr<NuvraStore> store;
};

class TwoMachinesTest : public ::testing::Test {
 protected:
  TwoMachinesTest() : timers_(berlin("2026-03-05T08:00:00")), a_(timers_), b_(timers_) {}

  // One pass of the sync tool: a file changed on one side since the last pass goes to the other;
  // changed on both, the first machine's wins. Each side's watch then reports what arrived.
  void sync() {
    QSet<QString> paths;
    for (const Machine* m : {&a_, &b_}) {
      for (const QString& path : m->dayFiles()) paths.insert(path);
    }
    QStringList toA, toB;
    for (const QString& path : std::as_const(paths)) {
      const std::optional<QString> inA = a_.read(path), inB = b_.read(path), last = synced_.value(path);
      if (inA == inB) {
        synced_.insert(path, inA);
        continue;
      }
      const bool aChanged = inA != last;
      if (aChanged && inA) {
        b_.replace(path, *inA);
        toB.append(path);
        synced_.insert(path, inA);
      } else if (inB) {
        a_.replace(path, *inB);
        toA.append(path);
        synced_.insert(path, inB);
      }
    }
    if (!toA.isEmpty()) a_.reportChanged(toA);
    if (!toB.isEmpty()) b_.reportChanged(toB);
  }

  // Syncs until both folders hold the same files.
  void syncUntilStill() {
    for (int pass = 0; pass < 10; ++pass) {
      sync();
      bool same = true;
      for (const QString& path : a_.dayFiles() + b_.dayFiles()) same = same && a_.read(path) == b_.read(path);
      if (same) return;
    }
    ADD_FAILURE() << "the folders never came to hold the same files";
  }

  // An edit of the entry's text in its day file, as `sed -i` makes it; false when the file lacks it.
  bool editOutside(Machine& m, const QString& from, const QString& to) {
    for (const QString& path : m.dayFiles()) {
      QString text = *m.read(path);
      if (!text.contains(from + '\n')) continue;
      m.write(path, text.replace(from + '\n', to + '\n'));
      m.reportChanged({path});
      return true;
    }
    return false;
  }

  ostrel::platform::ManualQueue timers_;
  Machine a_, b_;
  QHash<QString, std::optional<QString>> synced_;
};

class TwoMachinesRun : public TwoMachinesTest, public ::testing::WithParamInterface<quint32> {};

// Forty rounds of saves, edits of one side and edits of both, from a fixed seed; both apps start
// again halfway and at the end.
TEST_P(TwoMachinesRun, EditsOfEitherSideReachTheOtherAndOnlyEditsOfBothAreConflicts) {
  QRandomGenerator random(GetParam());
  QHash<QString, QString> expected;  // entry body written last, by the first line of its text
  QStringList lines;                 // each entry's first line, which names it
  int saves = 0, edits = 0, both = 0;
  QSet<QString> editedOnBoth;
  for (int round = 0; round < 40; ++round) {
    timers_.advance(60'000);
    Machine& m = random.bounded(2) ? a_ : b_;
    const int action = lines.size() < 4 ? 0 : random.bounded(5);
    if (action == 0) {
      const QString line = QString("entry %1").arg(++saves);
      ASSERT_TRUE(m.store->save(line, timers_.nowMs()));
      m.settle();
      lines.append(line);
      expected.insert(line, line);
    } else if (action < 4) {
      const QString line = lines[random.bounded(lines.size())];
      const QString edited = QString("%1, edit %2").arg(line).arg(++edits);
      if (editOutside(m, expected[line], edited)) expected[line] = edited;
    } else {
      // The same entry edited on both machines between two syncs.
      const QString line = lines[random.bounded(lines.size())];
      const QString now = expected[line];
      if (editOutside(a_, now, now + ", by a") && editOutside(b_, now, now + ", by b")) {
        ++both;
        editedOnBoth.insert(line);
        expected[line] = now + ", by a";  // the sync tool carries the first machine's file
      }
    }
    syncUntilStill();
    if (round == 20) {
      for (Machine* m : {&a_, &b_}) m->start();
      syncUntilStill();
    }
  }
  for (Machine* m : {&a_, &b_}) m->start();
  syncUntilStill();

  const QHash<QString, QString> inA = a_.stored(), inB = b_.stored();
  EXPECT_EQ(inA.size(), saves);
  EXPECT_EQ(QSet<QString>(inA.keyBegin(), inA.keyEnd()), QSet<QString>(inB.keyBegin(), inB.keyEnd()));
  int reached = 0, conflicts = 0;
  for (auto it = inA.cbegin(); it != inA.cend(); ++it) {
    const QString line = it.value().section(',', 0, 0);
    const bool conflicted = a_.conflicted().contains(it.key()) || b_.conflicted().contains(it.key());
    if (!editedOnBoth.contains(line)) {
      EXPECT_FALSE(conflicted) << line.toStdString() << ": edited on one side only";
      EXPECT_EQ(it.value(), expected[line]) << "undone on the first machine";
      EXPECT_EQ(inB.value(it.key()), expected[line]) << "undone on the second machine";
    }
    reached += it.value() == expected[line] && inB.value(it.key()) == expected[line];
    conflicts += conflicted;
  }
  // Each folder holds every entry once, as its database does but for an entry in conflict.
  for (const Machine* m : {&a_, &b_}) {
    QHash<QString, QString> inFolder;
    for (const QString& path : m->dayFiles()) {
      for (const JournalEntry& e : NuvraArchive::parseDay(*m->read(path))) {
        EXPECT_FALSE(inFolder.contains(e.id)) << "in two day files";
        inFolder.insert(e.id, e.body);
      }
    }
    EXPECT_EQ(inFolder.size(), saves);
    const QHash<QString, QString> inDb = m->stored();
    for (auto it = inDb.cbegin(); it != inDb.cend(); ++it) {
      if (m->conflicted().contains(it.key())) continue;
      EXPECT_EQ(inFolder.value(it.key()), it.value());
    }
  }
  // Every text either side made stands in both databases or in an open conflict's sheet.
  EXPECT_EQ(reached + conflicts, saves);
  std::printf("two machines: %d entries, %d edits, %d edited on both; %d reached both sides, %d open conflicts\n",
              saves, edits, both, reached, conflicts);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TwoMachinesRun, ::testing::Values(7u, 11u, 23u));

}  // namespace
}  // namespace nuvra::testing
