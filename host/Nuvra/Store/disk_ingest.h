// Taking a journal's day files, changed outside the app, into the workspace database through the
// core's reconcile plan, and rewriting the day files the plan leaves behind. Static functions that
// see only their arguments: outside changes are taken in on the mount's event queue.
#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <optional>

#include "Nuvra/Model/core_call.h"
#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/Store/day_file_ledger.h"
#include "Nuvra/Store/day_write_back.h"
#include "Nuvra/Store/disk_read.h"
#include "OstrelBinding/ostrel_records.h"
#include "OstrelShell/Persistence/folder_mount.h"

namespace nuvra::DiskIngest {

using ostrel::binding::records::ConflictFacade;
using ostrel::binding::records::RecordsFacade;

struct Journal {
  QString id;             // "root-journal" for the root journal
  QString archivePrefix;  // "Journal/", "Journals/<slug>/"
};

// How far a run has come: `done` of its `total` day files, and the entries of the files taken in
// since the last report, as their files hold them.
struct FilesRead {
  qint64 done = 0;
  qint64 total = 0;
  QList<JournalEntry> entries;
};
// Who follows a run. Before each file it is asked whether it would hear of the run now, told how
// many plan items wait for their commit; when it would, the days read since are committed first,
// so that the report carries their entries. It hears once more after the last file.
// With `commitDue`, the days applied join one transaction held open across those reports: once
// they are applied, it is asked whether to commit and hear of them now, or read on without a
// commit (and without taking any event), as when nothing waits for the database.
struct OnFilesRead {
  std::function<bool(size_t planned)> due;
  std::function<void(FilesRead)> heard;
  std::function<bool()> commitDue = nullptr;
  explicit operator bool() const { return bool(heard); }
};

// Reconciles the journal's day files among `changedPaths` (none: every day file) with the
// database at `nowMs`, then rewrites the days it touched (every day on a full scan) from the
// database. An entry id is taken in the form the database holds it in, whatever the case of its
// letters, else in lower case (EntryIds); a day file is removed only when each of its blocks is
// marked deleted in it. A day is held, its file left as it is, when its listing, plan or application fails
// (the read's problems say why); in a day with an entry in conflict, that entry's block is
// written as the file has it, and the day is listed as held for the conflict. A day whose file
// would not read back as its entries is left as it is and listed as not written. A file the app
// cannot read exactly is not taken in at all and is listed as refused; a file another program is
// still writing is left for the report of its close. A folder of the journal that cannot be listed
// is listed as refused: no day file in it is taken in, written or removed, and the entries of its
// days stay as the database has them. A file is rewritten or removed only while it still holds the
// text this run read. Only day files (DiskFiles::isDayFile) are read; copies of them that a sync
// tool or a merge left (DiskFiles::isDayFileCopy) are listed as refused, never read, and a copy
// reported gone is no longer refused.
// With changed paths, only the days read are listed again and returned (`onlyDays`); a full scan
// returns the whole journal: the days it took in whole as their listings and plans tell, and the
// rest listed only where the database counts more entries than those. When that listing fails, nothing is rewritten and the result has no
// entries, only the reason among its problems; likewise when the mount begins to shut down, which ends the run between two files, two
// parts of a large day or two rewrites, and when the journal is deleted meanwhile (`journalDeleted`):
// the database refuses it, nothing more is written into it, and its day files are left for the delete.
// A full scan reads the newest day first; `onFilesRead`, when given, follows it, and the rewrites of
// files that hold their day's entries already, only in another form, are then left to
// `rewriteBehind`, for rewriteDays once the window shows what was taken in.
// The plans of many days are applied in one transaction while they hold at most `planPart` items:
// each commit writes every page its entries touched, but a save waits for a whole part.
constexpr size_t kPlanPart = 200;
// For a read no save can wait on, on the thread saves are made on.
constexpr size_t kPlanPartAlone = 5000;
// What a run reads and writes through.
struct Sources {
  ostrel::shell::FolderMount& mount;
  RecordsFacade& records;
  ConflictFacade* conflicts;  // none: no conflict is open
  DayFileLedger& ledger;
  std::function<void()> beforePlan = nullptr;  // a throw fails a day's plan (tests)
};
// Who cuts the run's end (the listing of what the database holds, the planning of the rewrites
// and their writes) into slices: `over` is asked between two steps; once it says so, `between`
// takes the events queued meanwhile, false when the run is to end there, as when the mount shuts
// down. `changed` names the local days those events changed since it was last asked, the events
// taken between the files' slices too: the run leaves those days to them (neither planned nor
// written here) and lists them again at its end.
struct Slices {
  std::function<bool()> over;
  std::function<bool()> between;
  std::function<QSet<QDate>()> changed;
  explicit operator bool() const { return over && between && changed; }
};
// One run: the day files among `changedPaths` (none: every day file), taken in at `nowMs`.
struct Run {
  std::optional<QStringList> changedPaths;
  qint64 nowMs = 0;
  OnFilesRead onFilesRead = {};
  size_t planPart = kPlanPart;
  // The documents the caller knows to be in open conflict; none: the run lists them.
  std::optional<QSet<QString>> openConflicts = std::nullopt;
  Slices slices = {};
};
DiskRead reconcileFromDisk(const Sources& sources, const QTimeZone& zone, const Journal& journal, Run run);

// What rewriteDays did not write, and the blocks of the days it wrote or compared.
struct Rewritten {
  QHash<QString, NuvraArchive::Unwritable> notWritten;  // would not read back as their entries
  NuvraArchive::BlockMemo blocks;
  QStringList changedMeanwhile;  // left as they are: another program changed them since the read
  QList<ostrel::shell::FolderMountError> failed;  // writes, removals and folder syncs that failed
  QList<DayRewrite> left;                         // not looked at: `enough` said so first
  QString unsynced;  // with `left`: the folder it begins in, whose files replaced so far are not synced yet
};
// Brings each day file in line with its entries, while it still holds the text the read found;
// a file changed since is left as it is. Each folder is synced once, after its last file. None
// when the mount began to shut down meanwhile: each day is replaced whole or not at all, and the
// next full read goes on. `enough`, when given, is asked before each day but the first: once it
// says so, the days not yet looked at are left, in order of path; a folder split between the two
// parts is synced once, by the call that writes the rest (`unsynced`, from the earlier one).
std::optional<Rewritten> rewriteDays(ostrel::shell::FolderMount& mount, DayFileLedger& ledger, const QTimeZone& zone,
                                     QList<DayRewrite> days, const std::function<bool()>& enough = {},
                                     QString unsynced = {});

// rewriteDays cut into slices that carry the days written ahead from one to the next: a slice that
// ends waits for none of their syncs, and the disk stays busy while the queue takes what waits
// between two. A staged day is put in place in a later slice only while its file still holds what
// the read found, so a save or an outside edit made between the two stands. Let go unfinished
// (`stop`, or destroyed), the staged days' files stay as they were.
class DayRewrites {
 public:
  DayRewrites(ostrel::shell::FolderMount& mount, DayFileLedger& ledger, QTimeZone zone, QList<DayRewrite> days);
  // One slice: goes on until `enough`, asked before each day but the first, says so, or until
  // every day is put in place and its folder synced (`finished`). What it settled; `left` and
  // `unsynced` stay empty. None when the mount began to shut down: the staged days are put in
  // place, what was replaced is synced, and nothing more is written.
  std::optional<Rewritten> next(const std::function<bool()>& enough);
  bool finished() const;
  // Ends the run where it is: the staged days are let go, what was replaced is synced.
  Rewritten stop();

 private:
  friend std::optional<Rewritten> rewriteDays(ostrel::shell::FolderMount&, DayFileLedger&, const QTimeZone&,
                                              QList<DayRewrite>, const std::function<bool()>&, QString);
  void settle(const QString& path, const DayWritten& wrote, Rewritten& done);
  void finishStaged(qsizetype ahead, Rewritten& done);
  void syncReplaced(Rewritten& done);
  // One day looked at: written, staged, or settled as it is.
  void take(const DayRewrite& day, ostrel::shell::FolderMount::Reading& reading, Rewritten& done);

  ostrel::shell::FolderMount& mount_;
  DayFileLedger& ledger_;
  QTimeZone zone_;
  QList<DayRewrite> days_;  // by path
  qsizetype at_ = 0;        // the first day not looked at
  StagedDays staged_;
  QString unsynced_;  // the folder of the files replaced last, not synced yet
};

}  // namespace nuvra::DiskIngest
