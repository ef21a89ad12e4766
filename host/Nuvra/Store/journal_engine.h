// JournalEngine: one journal's state, and every decision about it, on one thread.
//
// Thread: the engine is used on one thread only, its queue's: the folder mount's event queue, or
// without a mount its store's own queue on the main thread. It owns, and nothing else touches:
//   - the journal's entries, newest first, and their grouping by local day;
//   - the saves no read has shown yet (PendingSaves);
//   - the days still to write back, and the ledger of what each day file holds (TouchedDays), with
//     the days held back: those whose write failed, or that waited while the folder chosen was not
//     there (gone, or an empty folder in its place), written again after a growing wait;
//   - the day files not taken in, with why (OutsideEdits);
//   - the workspace's open conflicts, and the problems to show.
// Every event (a save, a folder change, another store's write, a resolution, a reload) runs to its
// end before the next begins: a read of the folder never races a save, so no count of changes is
// compared between a read's start and end. After each event the engine hands what the window shows
// to its Output, once the state is whole again.
//
// The threads a journal's store runs, and what each may touch:
//   - the engine's queue (the mount's event queue; without a folder, the store's own queue on the
//     main thread's event loop): everything the engine owns;
//   - the main thread: the store's adapter (NuvraStore) and what it shows; it counts each event it
//     posts (`eventComing`). A save's ticket that the queue drops untaken records its entry in the
//     database on the thread that drops it, touching nothing of the engine's;
//   - the read-ahead thread of one ingest run (a FilesAhead its BulkRun makes): reads and parses
//     day files through a reading of its own, and touches nothing else;
//   - a pool thread (`Output::aside`): copies the database's log back into its file, counting the
//     copies asked (in its BulkRun), and gives freed memory back to the system;
//   - the mount's sync threads: sync the files the day rewrites staged, which the queue puts in
//     place once each is synced.
//
// Where the entries are kept besides their day files is the engine's Sink: the database's facades,
// or none. While the journal's day files move to another folder, the engine neither reads nor
// writes them. Without a database, `keepOnlyWhatIsStored` takes an entry only when its day file holds it,
// and `opening` stands in while the workspace's database is checked: it reads and saves nothing.
//
// Failures: every fallible step gives its reason; what is not the answer to a call of the window (a
// day not written, a failed listing, a held day) goes to the problems the Snapshot carries. A save's
// day file is written before its database row, and so is that of keeping mine or both; a merge and
// keeping theirs settle the database first (see `resolve`), and a save's ticket dropped untaken as
// the app quits writes only the database, whose entry the next read writes into its day file.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>

#include "Nuvra/Model/entry_codec.h"
#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Model/core_call.h"
#include "Nuvra/Store/bulk_run.h"
#include "Nuvra/Store/day_rewrites.h"
#include "Nuvra/Store/disk_ingest.h"
#include "Nuvra/Store/journal_face.h"
#include "Nuvra/Store/outside_edits.h"
#include "Nuvra/Store/pending_saves.h"
#include "Nuvra/Store/touched_days.h"
#include "OstrelBinding/ostrel_records.h"
#include "OstrelShell/Persistence/folder_mount.h"
#include "platform/clock.h"

namespace nuvra {

// What the window shows of a journal at one moment; never changed once handed out.
struct JournalSnapshot {
  // The entries by local day in the engine's zone, newest day first. Shared day by day with the
  // engine: its next change of one day copies the list of days, not the entries of the others.
  QList<EntryDay> days;
  // The entries in the engine's order when that is not newest first; none: the days' entries in turn.
  std::optional<QList<JournalEntry>> unordered;
  QList<OpenConflict> openConflicts;
  QList<NotTakenIn> notTakenIn;
  QStringList problems;  // the latest failures, one a sentence, oldest first
  bool reading = false;  // a first read of the folder has not been applied yet
  ReadProgress progress;
  quint64 savesSeen = 0;  // the saves numbered up to here are in `entries`, or were answered
  quint64 readsSeen = 0;  // likewise the reads of the whole folder asked for
  quint64 problemsSeen = 0;  // and the problems reported or dismissed by the window
  qsizetype blocksDerived = 0;
};

// Always held by a shared_ptr: a task it posts to itself finds it gone, or there.
class JournalEngine : public std::enable_shared_from_this<JournalEngine> {
 public:
  using RecordsFacade = ostrel::binding::records::RecordsFacade;
  using ConflictFacade = ostrel::binding::records::ConflictFacade;
  using Resolution = JournalFace::Resolution;
  using Way = JournalFace::Way;

  struct Sink {
    std::shared_ptr<RecordsFacade> records;  // none: no database
    std::shared_ptr<ConflictFacade> conflicts;
    bool keepOnlyWhatIsStored = false;
    bool opening = false;
    std::function<void()> beforePlan = nullptr;  // a throw fails a day's plan (tests)
    // True while the journal's day files are still moving to its folder: the engine then works
    // as without a folder, its saves kept in the database only (none: never).
    std::function<bool()> folderMoving = nullptr;
  };

  // What the engine tells; each is called on the engine's thread.
  struct Output {
    std::function<void(const JournalSnapshot&)> publish;
    // The engine wrote these entries, and the open conflicts changed too when `conflicts` is set;
    // both lists empty: only the conflicts changed.
    std::function<void(const QStringList& changed, const QStringList& created, bool conflicts)> wrote;
    // Runs `task` on the engine's thread after what is queued there.
    std::function<void(std::function<void()> task)> post;
    // Runs `task` on the engine's thread `delayMs` from now (none: the engine waits for no time).
    std::function<void(qint64 delayMs, std::function<void()> task)> postAfter;
    // From inside bulk work on the engine's thread: runs what is queued there now (none: nothing).
    std::function<void()> runWaiting;
    // Runs `task` at once on a thread beside the engine's (none: the engine runs it in turn).
    std::function<void(std::function<void()> task)> aside;
  };

  // `mount` outlives every event on the engine's thread; the engine's destructor, which may run as
  // the mount's queue ends, does not touch it.
  JournalEngine(Sink sink, ostrel::shell::FolderMount* mount, QString journalId, QString archivePrefix,
                QTimeZone zone, ostrel::platform::NowMs now, Output output);
  ~JournalEngine();
  JournalEngine(const JournalEngine&) = delete;
  JournalEngine& operator=(const JournalEngine&) = delete;

  // Lists the journal's entries from the database, its newest ahead of the rest, and reads the open
  // conflicts; without a database, shows `initial`.
  void start(QList<JournalEntry> initial);
  // Takes in every day file of the mounted folder, numbered `number` among such reads; the window
  // says it is reading until it is applied, and with `showProgress` sees the entries of the files
  // read so far, and how many.
  void readFolder(quint64 number, bool showProgress);
  // A new entry (checked by the caller: trimmed, not blank, writable), numbered `number` among the
  // saves: its day file first, then the database. True when either holds it; else it is taken back
  // out and the problem reported.
  bool save(const JournalEntry& entry, quint64 number);
  // Any thread: an event of the window's (a save, a resolution, a switch, a reload) is on its way to
  // the engine's queue; its number goes with it to `eventTaken`. Bulk work under way ends its slice
  // after the file at hand, so that no event waits for the slice's budget.
  quint64 eventComing() { return bulk_.eventComing(); }
  void eventTaken(quint64 number) { bulk_.eventTaken(number); }
  // Saves again the entries an earlier run saved and never reported stored, once the first read is
  // applied: each whose id the database holds is dropped, each other saved; `stored` hears of both.
  void restore(const QList<JournalEntry>& saves, std::function<void(const QString& id)> stored);
  // Replaces the entries and writes back every day whose entries changed.
  void setEntries(QList<JournalEntry> entries);
  // Day files changed outside (none: any may have): taken in through the core's reconcile plan.
  void folderChanged(const std::optional<QStringList>& paths);
  // Another store of the journal wrote: these entries, or everything when none is named.
  void reload();
  void reloadEntries(const QStringList& changedIds, const QStringList& createdIds = {});
  void refreshConflicts();
  Resolution resolve(Way way, const OpenConflict& conflict, const QString& merged = {});
  void reserializeDay(const QString& documentId);
  // `number`: the window's count of its own reports and dismissals (0: the engine's own report).
  void reportProblem(const QString& message, quint64 number = 0);
  void dismissProblems(quint64 number);
  void writeFailed(const ostrel::shell::FolderMountError& error);
  // Writes the days held back, those whose write failed or that waited for the folder, when any
  // are: what the window's activation asks for, and the engine itself after a wait that grows from
  // kFirstRetryMs to kLastRetryMs while they stay held, and after each change the folder's watch
  // reports. Once none is held and the folder is there, the problems that told of them go.
  void writeHeld();
  static constexpr qint64 kFirstRetryMs = 1000;
  static constexpr qint64 kLastRetryMs = 30000;
  // Takes nothing more in, and writes no day file: the journal is let go, and may be deleted or moved.
  void retire() { retired_ = true; }

 private:
  using FolderMount = ostrel::shell::FolderMount;
  // Held through each event: the outermost publishes once the state is whole again.
  struct Event {
    explicit Event(JournalEngine& engine) : engine(engine) { ++engine.depth_; }
    ~Event() {
      if (--engine.depth_ == 0) engine.publish();
    }
    JournalEngine& engine;
  };

  bool settle(const JournalEntry& entry, const std::optional<CoreFailure>& refused);
  bool dayFileHolds(const JournalEntry& entry) const;
  bool quitting() const { return mount_ && mount_->stopping(); }
  // The mount, while it has a folder and the journal's day files are not moving.
  FolderMount* mounted() const { return mount_ && mount_->isMounted() && !folderMoving() ? mount_ : nullptr; }
  bool folderMoving() const { return sink_.folderMoving && sink_.folderMoving(); }
  // The mount while the folder chosen is there (one look at it); else none: the window hears that
  // it is away, and it is looked at again after a while.
  FolderMount* reachable();
  // Writes the held days again after a while, unless that is asked already.
  void armRetry();
  // After a write-back: a wait for the days still held, or, with none and the folder there, their
  // problems taken away.
  void settleHeld();
  void reportHeld(const QString& message);
  std::optional<std::string> journalArgument() const;
  QList<JournalEntry> entriesOn(QDate date) const;
  void apply(DiskRead read);
  // What the rewrites left behind a full read do with the engine.
  BulkRun::Behind behind();
  // Once a full read and its rewrites are over: the free pages of the memory their parsing, plans
  // and writes used go back to the system, which the allocator would otherwise keep at their peak.
  void releaseFreedMemory();
  // After saves, once no event waits and no bulk work is under way, at most every kReleaseEveryMs:
  // what they freed goes back too.
  // A save's writes free their buffers in the arena of the engine's thread, which the allocator
  // keeps for that thread alone, and a run of saves grows it a little each.
  void releaseAfterSaves();
  static constexpr qint64 kReleaseIdleMs = 1000;
  static constexpr qint64 kReleaseEveryMs = 60000;
  // The files a first read took in so far, shown; with `shown`, published too.
  void showFilesRead(DiskIngest::FilesRead read, bool shown);
  bool replaceDays(const QList<JournalEntry>& days, const QSet<QDate>& dates);
  // Both give the day files they wrote back, each synced to the disk.
  QSet<QString> assign(QList<JournalEntry> entries, bool writeBack, std::optional<QList<EntryDay>> days = std::nullopt);
  QSet<QString> syncToDisk(const QList<const QList<JournalEntry>*>& previousLists);
  void takeInUnseen(TouchedDays::Unseen unseen);
  void reportUnwritten(const QHash<QString, NuvraArchive::Unwritable>& days);
  void refreshConflictsAfterRead();
  // The revision each entry created in [first, second) was made from, as its history holds it; none
  // without a database, or when it cannot be read (the window hears why).
  NuvraArchive::Bases basesOf(qint64 first, qint64 second);
  // The documents in open conflict, when the last listing of them holds; none: it failed.
  std::optional<QSet<QString>> knownConflicts() const;
  std::optional<JournalEntry> shownOrStored(const QString& id) const;
  CoreResult<QString> theirsBody(const OpenConflict& conflict) const;
  Resolution settleConflict(const OpenConflict& conflict, const std::optional<std::string>& body, qint64 t);
  Resolution keepCopy(const JournalEntry& copy);
  void publish();

  Sink sink_;
  FolderMount* mount_;
  QString journalId_;
  QString archivePrefix_;
  QTimeZone zone_;
  ostrel::platform::NowMs now_;
  DiskIngest::Journal journal_;
  Output output_;

  QList<JournalEntry> entries_;
  bool newestFirst_ = false;
  std::optional<QList<EntryDay>> days_;
  QList<OpenConflict> openConflicts_;
  bool conflictsKnown_ = false;  // openConflicts_ is the database's, as last listed
  QStringList problems_;
  QStringList heldProblems_;  // those of problems_ that tell of held days, or of the folder away
  bool away_ = false;         // the folder chosen was not there when last looked at
  bool retryArmed_ = false;
  qint64 retryDelayMs_ = kFirstRetryMs;
  bool releaseArmed_ = false;
  std::optional<qint64> releasedAt_;  // when saves' freed memory last went back
  std::shared_ptr<DayFileLedger> ledger_ = std::make_shared<DayFileLedger>();
  PendingSaves saves_;
  TouchedDays touched_;
  OutsideEdits outsideEdits_;
  bool loaded_ = false;   // the entries came from a successful load or read
  bool reading_ = false;  // the first read of the folder has not been applied yet
  bool showProgress_ = false;
  bool inSync_ = false;   // a write-back is running
  bool retired_ = false;
  bool writingMidRead_ = false;    // a save or resolution between two slices of the first read writes its day
  bool deleted_ = false;  // the database refused the journal as deleted: its day files are the delete's
  ReadProgress progress_;
  quint64 savesSeen_ = 0;
  quint64 readsSeen_ = 0;
  quint64 problemsSeen_ = 0;
  int depth_ = 0;  // events under way
  // Saves of an earlier run waiting for the first read, with whom to tell.
  QList<std::pair<QList<JournalEntry>, std::function<void(const QString&)>>> restoring_;
  // When bulk work yields to the events queued meanwhile; the only member used off the engine's
  // thread (its count of events coming, and its copies of the log).
  BulkRun bulk_;
};

}  // namespace nuvra
