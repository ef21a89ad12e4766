// JournalFace: what a window sees of one journal, and the commands it sends. The views and the app
// hold a journal only as this; the engine, the folder mount and the core's facades stay behind it,
// so this header includes none of them. Main thread only.
//
// The getters give the latest snapshot the engine published, by reference (no copy); the signals
// say what changed in it. makeJournal is the one place a journal's store is made.
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>

#include "Nuvra/Model/conflict_values.h"
#include "Nuvra/Model/core_failure.h"
#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/Store/entry_search.h"
#include "platform/clock.h"

namespace ostrel::binding::records {
class RecordsFacade;
class ConflictFacade;
}  // namespace ostrel::binding::records
namespace ostrel::platform {
class SerialQueue;
class NotificationCenter;
}  // namespace ostrel::platform
namespace ostrel::shell {
class FolderMount;
}  // namespace ostrel::shell

namespace nuvra {

class JournalMoves;
class KeptSaves;

// How far a first read of the folder has come: `done` of `total` day files; a total of 0 while
// the journal's files are still being found.
struct ReadProgress {
  qint64 done = 0;
  qint64 total = 0;
  friend bool operator==(const ReadProgress&, const ReadProgress&) = default;
};

// A day file the store left as it is because it cannot read it exactly, or a copy of one.
struct NotTakenIn {
  QString path;    // relative to the mounted folder
  QString reason;  // a sentence
  // A copy that a sync tool or a merge left beside a day file: it holds no day back.
  bool copy = false;
  friend bool operator==(const NotTakenIn&, const NotTakenIn&) = default;
};

class JournalFace : public QObject {
  Q_OBJECT

 public:
  using Resolution = ostrel::Result<void, QString>;
  enum class Way { keepMine, keepTheirs, keepBoth, merge };

  using QObject::QObject;

  virtual const QList<JournalEntry>& entries() const = 0;
  virtual const QList<OpenConflict>& openConflicts() const = 0;
  // The journal's day files that were not taken in, by path. Each stays byte for byte as it is until
  // it changes; entries saved to its day meanwhile wait in the database. Copies of day files are
  // listed too, never read, until they are gone; they hold no day back.
  virtual const QList<NotTakenIn>& notTakenIn() const = 0;
  // True while a first read of the folder has not been applied yet. Meanwhile the entries of the
  // files read so far show as they come.
  virtual bool readingFolder() const = 0;
  virtual ReadProgress readProgress() const = 0;
  virtual const QString& journalId() const = 0;
  // The journal's folder inside the mounted folder, ending in "/".
  virtual const QString& archivePrefix() const = 0;
  // The zone its days are shown in now: that of the latest change its views were told of.
  virtual const QTimeZone& zone() const = 0;
  // The journal's clock, in milliseconds since 1970.
  virtual qint64 nowMs() const = 0;

  // Trims the text; a blank text makes nothing, nor does one its day file could not be read back
  // with (the problem is reported). Otherwise the new entry goes first, pending until the engine has
  // taken it; should nothing hold it then, it is taken back out, the problem is reported and
  // unsaved() gives its words back.
  virtual std::optional<JournalEntry> save(const QString& text, qint64 nowMs) = 0;
  // The ids of the entries saved here that the engine has not taken yet.
  virtual const QSet<QString>& pendingIds() const = 0;

  // The latest failures to store what the user wrote, one a line; empty when none, or once dismissed.
  virtual QString problem() const = 0;
  // Shows `message` in the windows of this journal, beside the latest others (and logs it).
  virtual void reportProblem(const QString& message) = 0;
  virtual void dismissProblem() = 0;
  // Writes again the day files whose write failed or that waited for the folder, when any did: a
  // fault may be gone by now (the window was activated). Their problems go once they are written.
  virtual void writeHeldDays() = 0;

  // The entries of the local date of `ms` in `zone`, newest first.
  virtual QList<JournalEntry> entriesOn(qint64 ms, const QTimeZone& zone) const = 0;
  // The entries by local day, newest day first; today is always there, possibly without entries.
  virtual QList<EntryDay> days(const QTimeZone& zone, qint64 nowMs) const = 0;
  // Hits for a query: the search facade's when `search` is backed, else a scan of the entries.
  virtual EntryHits findHits(const QString& query, const EntrySearch* search) const = 0;

  // Mounts another folder and takes in its day files, readingFolder() meanwhile.
  virtual void openFolder(const QString& folder) = 0;
  // Takes nothing more in from the folder, for a store being let go while others may still hold it.
  virtual void retire() = 0;
  // Many of the journal's entries changed in the database at once (a deleted journal's taken over):
  // lists the journal and its conflicts again and writes its changed days, on the journal's queue
  // ahead of what is posted there next, so that the window never waits on the files.
  virtual void takeInBehind() = 0;

  // Conflicts and revisions; all nothing without a database.
  // The entry's body as the database holds it, or why it could not be read; none for an entry that
  // is deleted or not there.
  virtual CoreResult<std::optional<QString>> storedBody(const QString& documentId) const = 0;
  // The text of revision `rev`, or why it could not be read; none for a revision no longer stored.
  virtual CoreResult<std::optional<QString>> revisionBody(const QString& rev) const = 0;
  // The first of `journalIds` whose live entries hold `documentId`; none when no list holds it. A
  // list that cannot be read is reported.
  virtual std::optional<QString> journalHolding(const QString& documentId, const QStringList& journalIds) = 0;
  // Reads the entry's revisions, latest first, on the journal's queue (off the main thread while a
  // folder is mounted), after every change the views were told of; `answered` hears them on the
  // main thread, unless the store goes first. A failure is reported too.
  virtual void readRevisions(const QString& documentId,
                             std::function<void(CoreResult<QList<Revision>>)> answered) = 0;
  // The outside versions of the conflict's entry that an outside edit made before its own, since the
  // revision its file was based on, latest first; or why they could not be read. The conflict names
  // only the latest: these are the earlier ones it replaced, kept in the entry's history.
  virtual CoreResult<QList<Revision>> earlierOutside(const OpenConflict& conflict) const = 0;
  // Settles `conflict` the `way` chosen (`merged`: the text of a merge); `answered` hears once the
  // views show the outcome, unless the store goes first. When it cannot, it says why and the
  // conflict stays open.
  virtual void resolve(Way way, OpenConflict conflict, const QString& merged,
                       std::function<void(Resolution)> answered) = 0;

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
};

// Services a store can be given instead of the real ones (tests replace them).
struct NuvraStoreServices {
  ostrel::platform::NowMs now;                                  // default: the wall clock
  ostrel::platform::SerialQueue* timers = nullptr;              // main-thread timers; default: the store's own
  // Where the stores of one workspace tell each other of their writes (JournalSync); a workspace
  // session gives its stores one of their own. Default: the process's centre.
  ostrel::platform::NotificationCenter* notifications = nullptr;
  // A store without a database takes a new entry only when its day file holds it; otherwise the
  // entry lives in memory only (sample and test stores).
  bool keepOnlyWhatIsStored = false;
  // A stand-in shown while its workspace's database is checked and opened behind the window, for a
  // store without a database: it says it is reading, and a save makes nothing, its words staying
  // with the writer.
  bool opening = false;
  // Where a save made behind the window is kept until the engine reports it stored, and where the
  // saves an earlier run did not report come from; none: a save lives in memory until then.
  std::shared_ptr<KeptSaves> keptSaves = nullptr;
  // The zone the days are shown in, asked again every second, so that a change of the system's
  // zone moves today; none: the zone the store is made with. Day files stay in that one.
  std::function<QTimeZone()> zone = nullptr;
  // For a stand-in of a journal whose day files are being moved to this folder, without a database
  // or a folder: the reason it gives for refusing a save. Empty: none.
  QString movingTo{};
  // The workspace's journal folders still moving: while the store's is, it neither reads nor
  // writes its day files. None: no folder moves.
  std::shared_ptr<const JournalMoves> moves = nullptr;
  // Runs before the core plans a day file against the database; a throw fails that plan (tests).
  std::function<void()> beforePlan = nullptr;
};

// The journal `journalId` of the workspace database; `records` is required, `conflicts` may be
// missing; the archive prefix defaults to that of the journal's id.
std::shared_ptr<JournalFace> makeJournal(std::shared_ptr<ostrel::binding::records::RecordsFacade> records,
                                         std::shared_ptr<ostrel::binding::records::ConflictFacade> conflicts,
                                         std::shared_ptr<ostrel::shell::FolderMount> mount, const QTimeZone& zone,
                                         const QString& journalId, std::optional<QString> archivePrefix,
                                         NuvraStoreServices services = {});
// A journal without a database: the given entries (none: the sample entries) until a mounted
// folder's day files replace them.
std::shared_ptr<JournalFace> makeJournal(std::optional<QList<JournalEntry>> entries,
                                         std::shared_ptr<ostrel::shell::FolderMount> mount, const QTimeZone& zone,
                                         NuvraStoreServices services = {});

}  // namespace nuvra
