// NuvraStore: one journal's entries, newest first, behind every journal window.
//
// A thin adapter on the main thread over the journal's JournalEngine, which owns the journal's
// state and decides everything about it on its own serial queue: the folder mount's event queue,
// or without a mount a queue of the store's own on the main thread's event loop. The calls of the
// views go to the engine as events, and what the engine publishes comes back, on the main thread's
// event loop, as what the getters give and the signals tell. A save shows at once, pending, until
// the engine has taken it; one its queue never takes (the app quits first) is recorded in the
// database then.
//
// A journal of a workspace database has one store, shared by whatever shows it or saves to it. The
// store hears the notices of the other stores of its workspace (JournalSync), and wakes the views
// when the next entry freezes.
#pragma once

#include <QObject>
#include <QList>
#include <QSet>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>

#include "Nuvra/Model/core_call.h"
#include "Nuvra/Model/entry_codec.h"
#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/Store/entry_scan.h"
#include "Nuvra/Store/day_turn_timer.h"
#include "Nuvra/Store/freeze_timer.h"
#include "Nuvra/Store/journal_engine.h"
#include "Nuvra/Store/journal_face.h"
#include "Nuvra/Store/journal_sync.h"
#include "Nuvra/Store/kept_saves.h"
#include "Nuvra/Store/shown_entries.h"
#include "OstrelBinding/ostrel_records.h"
#include "OstrelShell/Persistence/folder_mount.h"
#include "platform/clock.h"
#include "platform/notification_center.h"
#include "platform/serial_queue.h"

namespace nuvra {

class NuvraStore final : public JournalFace {
  Q_OBJECT

 public:
  using RecordsFacade = ostrel::binding::records::RecordsFacade;
  using ConflictFacade = ostrel::binding::records::ConflictFacade;

  // Posted after every write of a database-backed store: see JournalSync.
  static constexpr const char* kJournalDidChange = JournalSync::kJournalDidChange;

  // A store of the journal `journalId` over the workspace database; `records` is required, `conflicts`
  // may be missing. Its archive prefix defaults to that of the journal's id. It loads the entries,
  // takes in the mounted folder's day files, reads the open conflicts and follows the journal's
  // other stores.
  NuvraStore(std::shared_ptr<RecordsFacade> records, std::shared_ptr<ConflictFacade> conflicts,
             std::shared_ptr<ostrel::shell::FolderMount> mount, const QTimeZone& zone, const QString& journalId,
             std::optional<QString> archivePrefix, NuvraStoreServices services = {}, QObject* parent = nullptr);

  // A store without a database: the given entries (none: starterEntries()) until a mounted folder's
  // "Journal/" day files replace them. It writes day files, never a database, and posts nothing.
  NuvraStore(std::optional<QList<JournalEntry>> entries, std::shared_ptr<ostrel::shell::FolderMount> mount,
             const QTimeZone& zone, NuvraStoreServices services = {}, QObject* parent = nullptr);
  // The engine goes on its own thread, after what is queued there.
  ~NuvraStore() override;

  const QList<JournalEntry>& entries() const override { return shown_.entries(); }
  const QList<OpenConflict>& openConflicts() const override { return snapshot_.openConflicts; }
  // The journal's day files that were not taken in, by path. Each stays byte for byte as it is until
  // it changes; entries saved to its day meanwhile wait in the database.
  const QList<NotTakenIn>& notTakenIn() const override { return snapshot_.notTakenIn; }
  // True while a first read of the folder has not been applied yet. Meanwhile the entries of the
  // files read so far show as they come.
  bool readingFolder() const override { return opening_ || snapshot_.reading || readsAsked_ > snapshot_.readsSeen; }
  ReadProgress readProgress() const override { return snapshot_.progress; }

  const QString& journalId() const override { return journalId_; }
  const QString& archivePrefix() const override { return archivePrefix_; }
  // The zone its days are shown in now: that of the latest change its views were told of.
  const QTimeZone& zone() const override { return dayTurn_.zone(); }
  qint64 nowMs() const override { return now_(); }

  // Trims the text; a blank text makes nothing. Nor does a text its day file could not be read back
  // with (longer than an entry may be, or holding an entry marker line): the problem is reported
  // before anything is written. Otherwise the new entry goes first, its day file is written, and
  // then it is recorded in the database. It is returned at once and stays pending until the engine
  // has taken it; should neither hold it then, it is taken back out, the problem is reported and
  // unsaved() gives its words back.
  std::optional<JournalEntry> save(const QString& text, qint64 nowMs) override;
  // The ids of the entries saved here that the engine has not taken yet.
  const QSet<QString>& pendingIds() const override { return shown_.pendingIds(); }

  // The latest failures to store what the user wrote, one a line, for the window to show; empty
  // when none, or once dismissed.
  QString problem() const override { return snapshot_.problems.join(QLatin1Char('\n')); }
  // Shows `message` in the windows of this store, beside the latest others (and logs it).
  void reportProblem(const QString& message) override;
  void dismissProblem() override;
  // The engine writes them again by itself too, after a growing wait and after each outside change.
  void writeHeldDays() override {
    run([](JournalEngine& engine) { engine.writeHeld(); });
  }

  // The entries of the local date of `ms` in `zone`, newest first.
  QList<JournalEntry> entriesOn(qint64 ms, const QTimeZone& zone) const override { return shown_.on(ms, zone); }
  // The entries by local day, newest day first; today is always there, possibly without entries.
  QList<EntryDay> days(const QTimeZone& zone, qint64 nowMs) const override { return shown_.days(zone, nowMs); }
  // Hits for a query: the search facade's when `search` is backed, else a scan of the entries.
  EntryHits findHits(const QString& query, const EntrySearch* search) const override {
    return nuvra::findHits(shown_.entries(), query, search);
  }

  // Mounts another folder and takes in its day files, readingFolder() meanwhile.
  void openFolder(const QString& folder) override;
  // Takes nothing more in from the folder, for a store being let go while others may still hold it
  // for a moment, so that a journal deleted or moved meanwhile does not get its files' entries back.
  void retire() override;
  void takeInBehind() override;

  // Conflicts and revisions; all nothing without a database. A resolution stores the version chosen
  // and marks the conflict resolved together, keeping first in the entry's history the database's
  // text when no revision holds it; when it cannot, it says why and the conflict stays open.
  //
  // The entry's body as the database holds it, or why it could not be read; none without a database
  // and for an entry that is deleted or not there.
  CoreResult<std::optional<QString>> storedBody(const QString& documentId) const override;
  // The text of revision `rev`, or why it could not be read; none without a database and for a
  // revision no longer stored.
  CoreResult<std::optional<QString>> revisionBody(const QString& rev) const override;
  // The first of `journalIds` whose live entries hold `documentId`; none when no list holds it. A
  // list that cannot be read is reported.
  std::optional<QString> journalHolding(const QString& documentId, const QStringList& journalIds) override;
  // On the engine's queue, after what is queued there.
  void readRevisions(const QString& documentId,
                     std::function<void(CoreResult<QList<Revision>>)> answered) override;
  // The outside versions of the conflict's entry before its own, since the revision its file was
  // based on, latest first; or why they could not be read. None without a database.
  CoreResult<QList<Revision>> earlierOutside(const OpenConflict& conflict) const override;
  // Settles `conflict` the `way` chosen (`merged`: the text of a merge); `answered` hears on the
  // main thread once the views show the outcome, unless the store goes first.
  void resolve(Way way, OpenConflict conflict, const QString& merged,
               std::function<void(Resolution)> answered) override;

  // --- For tests, tools and benchmarks only; nothing of the app calls these. Reached from a session
  // through Nuvra/tests/session_store.h, never by downcasting the face elsewhere.
  // Replaces the entries, writes back every day whose entries changed.
  void setEntries(QList<JournalEntry> entries) {
    run([entries = std::move(entries)](JournalEngine& engine) mutable { engine.setEntries(std::move(entries)); });
  }
  // Rewrites the day file of the entry with `documentId` from the entries.
  void reserializeDay(const QString& documentId) {
    run([documentId](JournalEngine& engine) { engine.reserializeDay(documentId); });
  }
  // Takes in a batch of outside changes (paths relative to the mounted folder; none: anything may
  // have changed) when it touches this store's journal, as the mount's watch would.
  void takeOutsideChanges(const QStringList& paths);
  // Reads the open conflicts again; a failure empties the list and is reported.
  void refreshConflicts() {
    run([](JournalEngine& engine) { engine.refreshConflicts(); });
  }
  // The database's conflicts, to put conflicts there past what a window may do; none without one.
  ConflictFacade* conflictsFacade() const { return conflicts_.get(); }
  // How many day-file blocks (each with its revision hash) the store derived itself so far; the
  // blocks of the entries a read of the folder wrote or compared are reused, never derived again.
  qsizetype blocksDerived() const { return snapshot_.blocksDerived; }
  // The entry's revisions, latest first, read on the calling thread; empty when it has none, or
  // when they cannot be read, which is reported.
  QList<Revision> revisions(const QString& documentId);

 private:
  NuvraStore(JournalEngine::Sink sink, std::shared_ptr<ostrel::shell::FolderMount> mount, const QString& journalId,
             const QString& archivePrefix, const QTimeZone& zone, NuvraStoreServices services, QObject* parent);

  // Runs `event` on the engine's queue, after what is queued there.
  void run(std::function<void(JournalEngine&)> event);
  // Posts to the engine's queue: the mount's event queue, else the store's own.
  std::function<void(std::function<void()>)> poster() const;
  // What a save's ticket tells when the database refuses it as the queue drops it.
  PendingSaves::Ticket::Refused ticketRefused();
  // Asks the engine to read the whole folder.
  void askRead();
  // Saves again what an earlier run kept and never reported stored, unless the database holds it.
  void restoreKeptSaves();
  void show(JournalSnapshot snapshot);
  // What the views were shown, taken out of the store to be freed on the engine's thread.
  struct LetGo {
    JournalSnapshot snapshot;
    ShownEntries shown;
  };
  LetGo letGo();
  void shownChanged();

  std::shared_ptr<RecordsFacade> records_;
  std::shared_ptr<ConflictFacade> conflicts_;
  std::shared_ptr<ostrel::shell::FolderMount> mount_;
  std::shared_ptr<KeptSaves> kept_;
  QString journalId_;
  QString archivePrefix_;
  QTimeZone zone_;  // of the day files
  ostrel::platform::NowMs now_;
  bool opening_ = false;
  // Without a database or a folder, and keeping only what is stored: why every save is refused.
  std::optional<QString> refusal_;
  bool retired_ = false;
  std::unique_ptr<ostrel::platform::SerialQueue> ownQueue_;  // the engine's, without a mount
  std::unique_ptr<ostrel::platform::SerialQueue> ownTimers_;
  FreezeTimer freezeTimer_;
  DayTurnTimer dayTurn_;  // after the freeze timer, which it re-arms
  JournalSync* sync_;  // a child
  std::optional<ostrel::shell::FolderMount::ListenerId> listener_;
  std::shared_ptr<JournalEngine> engine_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>();  // a task queued for the engine runs while held

  JournalSnapshot snapshot_;
  ShownEntries shown_;
  quint64 savesMade_ = 0;
  quint64 readsAsked_ = 0;
  quint64 problemsAsked_ = 0;  // the window's own problem reports and dismissals
};

}  // namespace nuvra
