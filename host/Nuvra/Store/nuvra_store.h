// NuvraStore: one journal's entries, newest first, behind every journal window.
//
// A database-backed store records each new entry through the records facade, keeps the
// workspace's open conflicts at hand and resolves them, and tells the other stores of its journal
// about its writes, reloading when one of them writes.
//
// Setting the entries writes the touched day files through the folder mount at once, on the main
// thread; a new entry reaches its day file before the database. Outside edits of the journal's
// day files come back through the store's folder binding. A day file holding text the store has
// not seen is taken in, never overwritten. A one-shot timer wakes the store when its next entry
// freezes.
//
// Its jobs live in classes of their own: the day write-back (TouchedDays), the saves waiting for the
// database (PendingSaves), what the reads of outside edits leave (OutsideEdits) and the notices
// between the stores of a journal (JournalSync).
//
// Main thread only; the binding's read step, and a first listing started in the background, run on
// the mount's event queue.
#pragma once

#include <QHash>
#include <QSet>
#include <QObject>
#include <QList>
#include <QPointer>
#include <QTimeZone>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "Nuvra/Model/core_call.h"
#include "Nuvra/Model/entry_codec.h"
#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/day_file_ledger.h"
#include "Nuvra/Store/disk_ingest.h"
#include "Nuvra/Store/disk_read.h"
#include "Nuvra/Store/entry_search.h"
#include "Nuvra/Store/journal_sync.h"
#include "Nuvra/Store/outside_edits.h"
#include "Nuvra/Store/pending_saves.h"
#include "Nuvra/Store/touched_days.h"
#include "OstrelShell/Persistence/folder_mount.h"
#include "OstrelShell/Persistence/folder_mount_binding.h"
#include "platform/clock.h"
#include "platform/notification_center.h"
#include "platform/serial_queue.h"

namespace nuvra {

// Services a store can be given instead of the real ones (tests replace them).
struct NuvraStoreServices {
  ostrel::platform::NowMs now;                                  // default: the wall clock
  ostrel::platform::SerialQueue* timers = nullptr;              // main-thread timers; default: the store's own
  ostrel::platform::NotificationCenter* notifications = nullptr;  // default: the process's centre
  // With a mounted folder, the first listing of the database's entries and the first full read of
  // the folder, and the read of a folder opened later, run on the mount's event queue and are
  // applied later, so that a window can show and answer before a large journal has been listed and
  // its folder read; default: at once.
  bool readFolderInBackground = false;
  // A store without a database takes a new entry only when its day file holds it; otherwise the
  // entry lives in memory only (sample and test stores).
  bool keepOnlyWhatIsStored = false;
  // Where a save made during that first read is recorded, so that it never waits on the main thread
  // while the read holds the database; default: a thread of the store's own, started at the first
  // such save.
  ostrel::platform::SerialQueue* recordQueue = nullptr;
  // The session's gate of deleted journals, which the folder reads write through; none: nothing
  // stops a read running while its journal is deleted.
  std::shared_ptr<JournalGate> gate = nullptr;
  // A stand-in shown while its workspace's database is checked and opened behind the window, for a
  // store without a database: it says it is reading, and a save makes nothing, its words staying
  // with the writer.
  bool opening = false;
};

// How far a first read of the folder has come: `done` of `total` day files; a total of 0 while
// the journal's files are still being found.
struct ReadProgress {
  qint64 done = 0;
  qint64 total = 0;
  friend bool operator==(const ReadProgress&, const ReadProgress&) = default;
};

// `text` without the spaces and tabs at its ends; line breaks stay.
QStringView trimSpacesAndTabs(QStringView text);

class NuvraStore final : public QObject {
  Q_OBJECT

 public:
  using Binding = ostrel::shell::FolderMountBinding<DiskRead>;
  using RecordsFacade = DiskIngest::RecordsFacade;
  using ConflictFacade = DiskIngest::ConflictFacade;

  // Posted after every write of a database-backed store: see JournalSync.
  static constexpr const char* kJournalDidChange = JournalSync::kJournalDidChange;

  // A store of the journal `journalId` over the workspace database; `records` is required, `conflicts`
  // may be missing. Its archive prefix defaults to that of the journal's id. It loads the entries, takes in the mounted folder's day files,
  // reads the open conflicts, arms the freeze timer and follows the journal's other stores.
  NuvraStore(std::shared_ptr<RecordsFacade> records, std::shared_ptr<ConflictFacade> conflicts,
             std::shared_ptr<ostrel::shell::FolderMount> mount, const QTimeZone& zone, const QString& journalId,
             std::optional<QString> archivePrefix, NuvraStoreServices services = {}, QObject* parent = nullptr);

  // A store without a database: the given entries (none: starterFixture()) until a mounted folder's
  // "Journal/" day files replace them. It writes day files, never a database, and posts nothing.
  NuvraStore(std::optional<QList<JournalEntry>> entries, std::shared_ptr<ostrel::shell::FolderMount> mount,
             const QTimeZone& zone, NuvraStoreServices services = {}, QObject* parent = nullptr);
  ~NuvraStore() override;

  const QList<JournalEntry>& entries() const { return entries_; }
  // Replaces the entries, writes back every day whose entries changed and re-arms the freeze timer.
  void setEntries(QList<JournalEntry> entries);
  const QList<OpenConflict>& openConflicts() const { return openConflicts_; }
  // The journal's day files that were not taken in, by path. Each stays byte for byte as it is until
  // it changes; entries saved to its day meanwhile wait in the database.
  QList<NotTakenIn> notTakenIn() const { return outsideEdits_.notTakenIn(); }
  // True while a first read of the folder started in the background has not been applied yet.
  // Meanwhile the entries of the files read so far show as they come.
  bool readingFolder() const { return readingFolder_; }
  ReadProgress readProgress() const { return readProgress_; }

  // How many day-file blocks (each with its revision hash) the store derived itself so far; the
  // blocks of the entries a read of the folder wrote or compared are reused, never derived again.
  qsizetype blocksDerived() const { return touched_.blocks().derived(); }

  const QString& journalId() const { return journalId_; }
  const QString& archivePrefix() const { return archivePrefix_; }
  const QTimeZone& zone() const { return zone_; }
  qint64 nowMs() const { return now_(); }

  // Trims the text; a blank text makes nothing. Nor does a text its day file could not be read back
  // with (longer than an entry may be, or holding an entry marker line): the problem is reported
  // before anything is written. Otherwise the new entry goes first, its day file is written, and
  // then it is recorded in the database. The entry is returned only when the database or its day
  // file holds it; when neither does, it is taken back out, nothing is made and the problem is
  // reported. A part that failed is reported too.
  // During the first read of the folder the entry is recorded behind the window instead: it is
  // returned at once and stays pending until the database answers. Should neither the database nor
  // its day file hold it then, it is taken back out, the problem is reported and unsaved() gives
  // its words back.
  std::optional<JournalEntry> save(const QString& text, qint64 nowMs);
  // The ids of the entries saved here that the database has not confirmed yet.
  const QSet<QString>& pendingIds() const { return saves_.recording(); }

  // The latest failures to store what the user wrote, one a line, for the window to show; empty
  // when none, or once dismissed.
  QString problem() const { return problems_.join(QLatin1Char('\n')); }
  // Shows `message` in the windows of this store, beside the latest others (and logs it).
  void reportProblem(const QString& message);
  void dismissProblem();

  // The entries of the local date of `ms` in `zone`, newest first.
  QList<JournalEntry> entriesOn(qint64 ms, const QTimeZone& zone) const;
  // The entries by local day, newest day first; today is always there, possibly without entries.
  QList<EntryDay> days(const QTimeZone& zone, qint64 nowMs) const;
  // Hits for a query: the search facade's when `search` is backed, else a scan of the entries.
  QList<SearchHit> findHits(const QString& query, const EntrySearch* search) const;
  // The entries whose body holds `trimmed`, caselessly: the search without a database. Safe on any
  // thread over a copy of the entries.
  static QList<SearchHit> scanHits(const QList<JournalEntry>& entries, QStringView trimmed);

  // Mounts another folder and takes in its day files; a store that reads its folder in the
  // background at the start reads this one so too, readingFolder() meanwhile.
  void openFolder(const QString& folder);
  // Takes in a batch of outside changes (paths relative to the mounted folder; none: anything may
  // have changed) when it touches this store's journal, on the calling thread, and applies it on the
  // main thread: what the store's folder binding does with each batch of the mount's changes under
  // the journal's folder. The caller keeps the store alive meanwhile.
  void takeOutsideChanges(const QStringList& paths);
  // Takes nothing more in from the folder, for a store being let go while others may still hold it
  // for a moment: a read queued, running or reported after this applies nothing, the first read and
  // listing too, so that a journal deleted or moved meanwhile does not get its files' entries back.
  // Main thread.
  void retire() { context_->released = true; }
  // Rewrites the day file of the entry with `documentId` from the entries.
  void reserializeDay(const QString& documentId);

  // Conflicts and revisions; all nothing without a database. A resolution stores the version chosen
  // and marks the conflict resolved together, keeping first in the entry's history the database's
  // text when no revision holds it; when it cannot, it says why and the conflict stays open. The
  // resolutions take their conflict by value: one taken from openConflicts() outlives the refresh
  // of that list.
  using Resolution = ostrel::Result<void, QString>;
  ConflictFacade* conflictsFacade() const { return conflicts_.get(); }
  // Reads the open conflicts again; a failure empties the list and is reported.
  void refreshConflicts();
  // The entry's body as the database holds it, or why it could not be read; none without a database
  // and for an entry that is deleted or not there.
  CoreResult<std::optional<QString>> storedBody(const QString& documentId) const;
  // The first of `journalIds` whose live entries hold `documentId`; none when no list holds it. A
  // list that cannot be read is reported.
  std::optional<QString> journalHolding(const QString& documentId, const QStringList& journalIds);
  // The entry's revisions, latest first; empty when it has none, or when they cannot be read, which
  // is reported.
  QList<Revision> revisions(const QString& documentId);
  Resolution keepMine(OpenConflict conflict);    // the database version stays; the day file follows it
  Resolution keepTheirs(OpenConflict conflict);  // the outside version replaces the entry
  Resolution keepBoth(OpenConflict conflict);    // the outside version becomes a new entry, now
  Resolution merge(OpenConflict conflict, const QString& body);

  // Three sample entries before `nowMs`, newest first, with fresh ids.
  static QList<JournalEntry> starterFixture(qint64 nowMs);

 signals:
  // The entries, the open conflicts or what is frozen changed.
  void changed();
  // problem() changed: a new failure, or dismissed (empty).
  void problemChanged(const QString& message);
  // notTakenIn() changed.
  void notTakenInChanged();
  // readingFolder() or readProgress() changed.
  void readingChanged();
  // A save that stayed pending was taken back out: nothing holds `entry`, whose words go back to
  // the writer.
  void unsaved(const nuvra::JournalEntry& entry);

 private:
  NuvraStore(std::shared_ptr<RecordsFacade> records, const QString& journalId, const QString& archivePrefix,
             const QTimeZone& zone, NuvraStoreServices services, QObject* parent);

  // What the binding's read step uses; shared with the event queue.
  struct ReadContext {
    std::shared_ptr<DayFileLedger> ledger = std::make_shared<DayFileLedger>();
    std::shared_ptr<RecordsFacade> records;
    std::shared_ptr<ConflictFacade> conflicts;
    DiskIngest::Journal journal;
    QTimeZone zone;
    ostrel::platform::NowMs now;
    std::atomic<quint64> changes{0};  // bumped by every save and write-back on the main thread
    std::mutex running;               // one read at a time, on either thread
    // Set when the store is retired or goes: a read still queued then is dropped, and one running
    // is not applied, since its journal may be deleted or its folder moved by now, and taking the
    // files in would give their entries back to it.
    std::atomic<bool> released{false};
    DiskIngest::OnFilesRead onFilesRead;  // a full read's progress, heard on the mount's queue
  };

  // After the database answered: true when the database or the entry's day file holds it; else it is
  // taken back out and the problem reported.
  bool settle(const JournalEntry& entry, const std::optional<QString>& refused);
  // The answer to a save recorded behind the window.
  void recordedBehind(const JournalEntry& entry, const std::optional<QString>& refused);
  // True once the folder mount shuts down for the quit: the folder's reads are no longer shown.
  bool quitting() const;
  // True once the store is retired or goes: nothing more read is shown.
  bool retired() const { return context_->released.load(); }
  // Whether the entry's day file in the mounted folder holds its day as the entries have it.
  bool dayFileHolds(const JournalEntry& entry) const;
  // Follows the other stores of the journal: their writes reload the entries here.
  void startCrossWindowSync();
  // Sets the entries to the database's, keeping entries saved here that it lacks; nothing on failure.
  void reload();
  // As reload(), for these entries only: a changed one the store holds is replaced or dropped as the
  // database now holds it (one it lacks may be another journal's and stays out); a created one of
  // this journal is added. A failed read reloads everything.
  void reloadEntries(const QStringList& changedIds, const QStringList& createdIds = {});
  std::optional<std::string> journalArgument() const;  // none for the root journal
  // Resolves the conflict at `t`, replacing the entry's text with `body` when given.
  Resolution resolve(const OpenConflict& conflict, const std::optional<std::string>& body, qint64 t);
  // The outside version's text, as its revision holds it.
  CoreResult<QString> theirsBody(const OpenConflict& conflict) const;
  // Lists the database's entries on the mount's event queue, ahead of the folder read, and shows
  // them unless the store has loaded by then.
  void loadInBackground(ostrel::shell::FolderMount& mount);
  // Shows the journal's newest entries, listed ahead of the rest, with what was saved here.
  void showNewest(QList<JournalEntry> newest);
  void startBinding(std::shared_ptr<ostrel::shell::FolderMount> mount, Binding::Read read);
  void apply(DiskRead read, bool writeBackAfter);
  // Passes a full read's progress to the main thread, about every hundredth of its files.
  void reportFilesRead();
  // Shows how far the first read has come, with the entries read so far.
  void showFilesRead(DiskIngest::FilesRead read);
  void refreshConflictsAfterRead();
  // Replaces the entries of the local days `dates` by `days` (newest first) where they lie, priced
  // by those days, and tells the views; false, with nothing changed, unless the entries are in order.
  bool replaceDays(const QList<JournalEntry>& days, const QSet<QDate>& dates);
  // `days`, when given, is NuvraDay::group(entries, zone_), made where it costs the window nothing.
  void assign(QList<JournalEntry> entries, bool writeBack, std::optional<QList<EntryDay>> days = std::nullopt);
  // Writes back the days whose entries differ from each of `previousLists`, and the dirty days.
  // With `behind`, and while such a write runs, they are written on the mount's event queue.
  void syncToDisk(const QList<const QList<JournalEntry>*>& previousLists, bool behind = false);
  // Writes the dirty days from the entries on the mount's event queue; what changes here meanwhile
  // is noted dirty and written behind once it is back.
  void writeBehind(ostrel::shell::FolderMount& mount);
  void wroteBehind(TouchedDays::Unseen unseen, quint64 startedAt);
  // Takes the day files at `paths` in on the mount's event queue, after what is queued there.
  void ingestLater(const QStringList& paths);
  // Reloads on the mount's event queue, where the days that changed are written; then shows them.
  void reloadBehind();
  void reloadedBehind(QList<JournalEntry> loaded, quint64 startedAt, TouchedDays::Unseen unseen);
  // Notes the unseen day files for the next write-back and takes them in behind the window.
  void takeInUnseen(TouchedDays::Unseen unseen);
  void markFailedWrite(const ostrel::shell::FolderMountError& error);
  // Shows the day files left as they are since they would not read back as their entries.
  void reportUnwritten(const QHash<QString, NuvraArchive::Unwritable>& days);
  void scheduleFreezeTimer(qint64 nowMs);

  QList<JournalEntry> entries_;
  bool newestFirst_ = false;  // entries_ is known to be newest first
  QList<OpenConflict> openConflicts_;
  QStringList problems_;  // the latest few, distinct, oldest first
  std::shared_ptr<RecordsFacade> records_;
  std::shared_ptr<ConflictFacade> conflicts_;
  QString journalId_;
  QString archivePrefix_;
  QTimeZone zone_;
  ostrel::platform::NowMs now_;
  std::unique_ptr<ostrel::platform::SerialQueue> ownTimers_;
  ostrel::platform::SerialQueue* timers_;
  JournalSync* sync_;  // a child
  std::optional<ostrel::platform::SerialQueue::TimerId> freezeTimer_;

  std::shared_ptr<ReadContext> context_;
  PendingSaves saves_;
  TouchedDays touched_;
  OutsideEdits outsideEdits_;
  bool loaded_ = false;               // the entries came from a successful load or read
  bool inSync_ = false;               // a write-back is running
  bool readInBackground_ = false;     // the binding's first read runs on the mount's event queue
  bool keepOnlyWhatIsStored_ = false;
  bool opening_ = false;
  bool readingFolder_ = false;        // that read has not been applied yet
  ReadProgress readProgress_;
  mutable std::optional<QList<EntryDay>> days_;  // the entries by day in zone_, made when first asked for
  Binding::Read readStep_;          // the binding's read step, also run here for unseen files
  std::unique_ptr<Binding> binding_;
};

}  // namespace nuvra
