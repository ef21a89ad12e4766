// Shared fixture of the store tests: a temporary mounted folder whose watch the test drives, a
// hand-driven timer queue whose clock is the store's, and a private notification centre.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <sys/stat.h>

#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/journal_rows.h"
#include "Nuvra/Store/nuvra_store.h"
#include "Nuvra/tests/berlin_time.h"
#include "platform/manual_queue.h"
#include "platform/tests/qt_app.h"

namespace nuvra::testing {

constexpr qint64 kHour = 3'600'000;

// The day files of the fixture's today, 5 March 2026, and of the day before.
inline const QString kTodayFile = "Journal/2026/03/20260305_log.md";
inline const QString kYesterdayFile = "Journal/2026/03/20260304_log.md";

class NoWatch final : public ostrel::platform::FileWatcher {};

class StoreFixture : public ::testing::Test {
 protected:
  StoreFixture() : timers_(berlin("2026-03-05T12:00:00")) {}

  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    root_ = QDir(tmp_.path()).canonicalPath();
    mount_ = makeMount();
  }

  // Without `faults`, fileFault_ plays no part and the mount reads as it does in the app.
  std::shared_ptr<ostrel::shell::FolderMount> makeMount(bool faults = true) {
    auto mount = restoredMount(faults);
    EXPECT_TRUE(mount->set(root_));
    return mount;
  }

  // A mount over the fixture's defaults, as the next start of the app restores it.
  std::shared_ptr<ostrel::shell::FolderMount> restoredMount(bool faults = true) {
    auto queue = std::make_unique<ostrel::platform::ManualQueue>(timers_.nowMs());
    events_ = queue.get();
    ostrel::shell::FolderMountServices services;
    services.eventQueue = std::move(queue);
    services.nowMs = [q = events_] { return q->nowMs(); };
    if (faults) {
      services.fileFault = [this](const char* call, const QString& path) {
        return fileFault_ ? fileFault_(call, path) : 0;
      };
    }
    services.startWatcher = [this](const QString&, ostrel::platform::SerialQueue&,
                                   ostrel::platform::FileBatchHandler onBatch) {
      onBatch_ = std::move(onBatch);
      return std::make_unique<NoWatch>();
    };
    return std::make_shared<ostrel::shell::FolderMount>("nuvra.folderMount", defaults_, std::move(services));
  }

  NuvraStoreServices services() {
    NuvraStoreServices services{[this] { return timers_.nowMs(); }, &timers_, &center_};
    return services;
  }

  qint64 now() const { return timers_.nowMs(); }

  // Runs the mount's queue and the main thread's event loop until neither has anything left: every
  // call made so far is taken, and what it published is shown.
  void settle() {
    for (int quiet = 0; quiet < 3;) {  // a round posts to the loop for the next one
      QCoreApplication::processEvents();
      quiet = events_->runPending() ? 0 : quiet + 1;
    }
  }

  // Settles `conflict` the `way` chosen, answered once the queue has run.
  NuvraStore::Resolution resolved(NuvraStore& store, NuvraStore::Way way, const OpenConflict& conflict,
                                  const QString& merged = {}) {
    std::optional<NuvraStore::Resolution> answer;
    store.resolve(way, conflict, merged, [&](const NuvraStore::Resolution& done) { answer = done; });
    settle();
    EXPECT_TRUE(answer.has_value()) << "not answered";
    return answer.value_or(ostrel::err(QStringLiteral("not answered")));
  }

  // Another program's change of files under the root, reported once the mount's own writes are
  // old enough not to hide it. The store's read runs here; its result waits for processEvents().
  void reportOutsideChange(const QStringList& relativePaths, bool applyNow = true) {
    events_->advance(ostrel::shell::FolderMount::kSelfWriteWindowMs + 100);
    QStringList absolute;
    for (const QString& path : relativePaths) absolute.append(root_ + '/' + path);
    events_->post([this, absolute] { onBatch_(absolute); });
    events_->advance(ostrel::shell::FolderMount::kDebounceMs + 1);
    if (applyNow) settle();
  }

  std::optional<QString> fileText(const QString& path) const {
    QFile file(root_ + '/' + path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(file.readAll());
  }

  // With `modifiedMs`, the file's modification time is set to it.
  void writeOutside(const QString& path, const QString& text, std::optional<qint64> modifiedMs = std::nullopt) {
    QDir().mkpath(QFileInfo(root_ + '/' + path).path());
    QFile file(root_ + '/' + path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.flush();
    if (modifiedMs) {
      ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(*modifiedMs), QFileDevice::FileModificationTime));
    }
  }

  // Atomic writes replace the inode; an untouched file keeps it.
  ino_t inode(const QString& path) const {
    struct stat st {};
    return ::stat(QFile::encodeName(root_ + '/' + path).constData(), &st) == 0 ? st.st_ino : 0;
  }

  static QStringList bodies(const QList<JournalEntry>& entries) {
    QStringList out;
    for (const JournalEntry& e : entries) out.append(e.body);
    return out;
  }

  QTemporaryDir tmp_;
  QString root_;
  ostrel::platform::MemoryDefaults defaults_;
  ostrel::platform::ManualQueue timers_;
  ostrel::platform::ManualQueue* events_ = nullptr;
  ostrel::platform::FileBatchHandler onBatch_;
  // Fails the mount's file calls it answers with an errno, before they touch the disk.
  std::function<int(const char* call, const QString& relativePath)> fileFault_;
  ostrel::platform::NotificationCenter center_;
  std::shared_ptr<ostrel::shell::FolderMount> mount_;
};

}  // namespace nuvra::testing

#include "Nuvra/Model/journal.h"
#include "Nuvra/Store/journal_tables.h"
#include "Nuvra/Store/tests/spy_records.h"
#include "OstrelShell/Workspace/workspace_store.h"

namespace nuvra::testing {

using ostrel::binding::records::ConflictFacade;
using ostrel::binding::records::RecordsFacade;
using spies::SpyRecords;

// A conflicts facade that passes every call to a real one, and can refuse one named call once.
class SpyConflicts final : public ConflictFacade {
 public:
  explicit SpyConflicts(std::shared_ptr<ConflictFacade> real) : ConflictFacade(NoHandle{}), real_(std::move(real)) {}

  mutable std::string failOnce;
  mutable int passFirst = 0;

  std::optional<std::string> get(std::string_view id) const override {
    refuse("get");
    return real_->get(id);
  }
  mutable int openListings = 0;
  std::string listOpen() const override {
    refuse("listOpen"), ++openListings;
    return real_->listOpen();
  }
  std::string listRevisions(std::string_view id) const override {
    refuse("listRevisions");
    return real_->listRevisions(id);
  }
  void markResolved(std::string_view id, int64_t at) const override {
    refuse("markResolved");
    real_->markResolved(id, at);
  }
  void record(std::string_view id, const std::optional<std::string>& base, std::string_view rev, std::string_view body,
              int64_t createdAt, int64_t detectedAt) const override {
    refuse("record");
    real_->record(id, base, rev, body, createdAt, detectedAt);
  }
  std::optional<std::string> revisionBody(std::string_view rev) const override {
    refuse("revisionBody");
    return real_->revisionBody(rev);
  }

 private:
  void refuse(const char* call) const { SpyRecords::refuseNamed(failOnce, passFirst, call); }

  std::shared_ptr<ConflictFacade> real_;
};

// A real workspace database beside the mounted folder.
class DatabaseFixture : public StoreFixture {
 protected:
  // A copy of the log still under way ends before the database's folder goes.
  void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }
  void SetUp() override {
    StoreFixture::SetUp();
    ASSERT_TRUE(dbDir_.isValid());
    dbPath_ = dbDir_.path() + "/workspace.wheel";
    ostrel::workspace::WorkspaceStore::open(dbPath_);
    records_ = RecordsFacade::open(dbPath_.toStdString(), "TEST-DEVICE", journalRecordTable());
    conflicts_ = ConflictFacade::open(dbPath_.toStdString());
    spy_ = std::make_shared<SpyRecords>(records_);
  }

  // A store of the default journal over the spied database, nothing of its queue run yet: the test
  // drives its start and read.
  std::unique_ptr<NuvraStore> spiedStore() {
    return std::make_unique<NuvraStore>(spy_, conflicts_, mount_, kBerlin, kRootJournalId, std::nullopt, services());
  }

  // A store of `journalId` once it has listed its journal and read its folder.
  std::unique_ptr<NuvraStore> makeStore(const QString& journalId = kRootJournalId,
                                        std::shared_ptr<RecordsFacade> records = nullptr) {
    auto store = std::make_unique<NuvraStore>(records ? records : records_, conflicts_, mount_, kBerlin, journalId,
                                              std::nullopt, services());
    settle();
    return store;
  }

  // `count` day files from 1 January 2026 on, one entry "day <n>" each, as another program wrote them.
  QStringList writeDaysOutside(int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
      const qint64 at = berlin("2026-01-01T09:00:00") + i * 24 * kHour;
      paths.append(NuvraArchive::dayFilePath(at, kBerlin, "Journal/"));
      writeOutside(paths.last(), NuvraArchive::serializeDay({{newEntryId(), at, QString("day %1").arg(i)}}, at, kBerlin));
    }
    return paths;
  }

  QList<JournalEntry> stored(const QString& journalId = kRootJournalId) {
    return JournalRows::loadAll(*records_, journalId).value_or(QList<JournalEntry>{});
  }

  // How many times `body` stands as a whole entry body in the root journal's day files, and in the
  // database.
  int inFiles(const QString& body) const {
    int count = 0;
    QDirIterator files(root_ + "/Journal", {"*_log.md"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile file(files.next());
      if (file.open(QIODevice::ReadOnly)) count += QString::fromUtf8(file.readAll()).count("\n" + body + "\n");
    }
    return count;
  }
  int inDatabase(const QString& body) { return int(bodies(stored()).count(body)); }

  QTemporaryDir dbDir_;
  QString dbPath_;
  std::shared_ptr<RecordsFacade> records_;
  std::shared_ptr<ConflictFacade> conflicts_;
  std::shared_ptr<SpyRecords> spy_;
};

}  // namespace nuvra::testing
