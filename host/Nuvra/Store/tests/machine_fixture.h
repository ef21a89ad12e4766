// One app on a folder of day files, as a machine runs it: its own database, settings and watch, in
// a zone of its own. The watch is driven by hand (reportChanged).
#pragma once

#include <QDirIterator>
#include <QTimeZone>
#include <cstdio>
#include <optional>

#include "Nuvra/Model/journal.h"
#include "Nuvra/Store/journal_tables.h"
#include "Nuvra/Store/tests/store_fixture.h"
#include "OstrelShell/Workspace/workspace_store.h"

namespace nuvra::testing {

// One machine: its folder (a folder of its own, or `shared`), its database and the app's store over
// them, in `zone`.
struct Machine {
  explicit Machine(ostrel::platform::ManualQueue& timers, const QTimeZone& zone = kBerlin,
                   const std::optional<QString>& shared = std::nullopt)
      : timers(timers), zone(zone) {
    root = shared ? *shared : QDir(folder.path()).canonicalPath();
    const QString db = dbFolder.path() + "/workspace.wheel";
    ostrel::workspace::WorkspaceStore::open(db);
    records = ostrel::binding::records::RecordsFacade::open(db.toStdString(), "DEVICE", journalRecordTable());
    conflicts = ostrel::binding::records::ConflictFacade::open(db.toStdString());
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
  QTimeZone zone;
  QTemporaryDir folder, dbFolder;
  QString root;
  ostrel::platform::MemoryDefaults defaults;
  ostrel::platform::NotificationCenter center;
  ostrel::platform::ManualQueue* events = nullptr;
  ostrel::platform::FileBatchHandler onBatch;
  std::shared_ptr<ostrel::binding::records::RecordsFacade> records;
  std::shared_ptr<ostrel::binding::records::ConflictFacade> conflicts;
  std::shared_ptr<ostrel::shell::FolderMount> mount;
  std::unique_ptr<NuvraStore> store;
};

}  // namespace nuvra::testing
