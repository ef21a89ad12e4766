// Taking a journal's day files, changed outside the app, into the workspace database through the
// core's reconcile plan, and rewriting the day files the plan leaves behind. Static functions that
// see only their arguments: outside changes are taken in on the mount's event queue. A run asks for
// its day files read and parsed, one after another; how they are read ahead is its caller's
// (Sources::readAhead).
#pragma once

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>

#include "Nuvra/Model/core_call.h"
#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/Store/day_file_ledger.h"
#include "Nuvra/Store/disk_read.h"
#include "Nuvra/Store/files_ahead.h"
#include "Nuvra/Store/pacing.h"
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
// marked deleted in it. Each block written names a base: the one its file names for a block in step
// with the database, else what its history holds (JournalRows::loadBases). A day is held, its file left
// as it is, when its listing, plan or application fails
// (the read's problems say why); in a day with an entry in conflict, that entry's block is
// written as the file has it, and the day is listed as held for the conflict. A day whose file
// would not read back as its entries is left as it is and listed as not written. A file the app
// cannot read exactly is not taken in at all and is listed as refused; a file another program is
// still writing is left for the report of its close. A folder of the journal that cannot be listed
// is listed as refused: no day file in it is taken in, written or removed, and the entries of its
// days stay as the database has them. A file is rewritten or removed only while it still holds the
// text this run read. Only day files (DiskFiles::isDayFile) are read; copies of them that a sync
// tool or a merge left (DiskFiles::isDayFileCopy) are listed as refused, never read, and a copy
// reported gone is no longer refused. A day file outside the journal's layout (DiskFiles::layoutPath)
// is taken in only while nothing stands in its day's place, and moved there once the day is written;
// beside a file there, or another of its day read first, it is listed as refused and not read.
// Prose is an edit of the entry taken in from the prose of that same file only (proseAsEdit).
// With changed paths, only the days read are listed again and returned (`onlyDays`); a full scan
// returns the whole journal: the days it took in whole as their listings and plans tell, and the
// rest listed only where the database counts more entries than those. When that listing fails, nothing is rewritten and the result has no
// entries, only the reason among its problems; likewise when the mount begins to shut down, which ends the run between two files, two
// parts of a large day or two rewrites, and when the journal is deleted meanwhile (`journalDeleted`):
// the database refuses it, nothing more is written into it, and its day files are left for the delete.
// A full scan reads the newest day first; `onFilesRead`, when given, follows it, and the rewrites of
// files that hold their day's entries already, only in another form, are then left to
// `rewriteBehind`, for rewriteDays once the window shows what was taken in.
// The plans of many days are applied in one transaction while they hold at most `planPart` items
// (Pacing::kPlanPart).
// Makes what hands a run its day files, `paths` in the order the run takes them, each read and
// parsed (FilesAhead); how far ahead of the run, and on which thread, is the maker's. The run takes
// each file once, in order, and drops what is read ahead before it reports (the report may take
// events that change the files).
using ReadAhead = std::function<std::unique_ptr<FilesAhead>(const ostrel::shell::FolderMount& mount, QStringList paths,
                                                            DiskFiles::ProseAsEntry prose)>;
// What a run reads and writes through.
struct Sources {
  ostrel::shell::FolderMount& mount;
  RecordsFacade& records;
  ConflictFacade* conflicts;  // none: no conflict is open
  DayFileLedger& ledger;
  ReadAhead readAhead;  // BulkRun::readAhead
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
  size_t planPart = Pacing::kPlanPart;
  // The documents the caller knows to be in open conflict; none: the run lists them.
  std::optional<QSet<QString>> openConflicts = std::nullopt;
  Slices slices = {};
};
DiskRead reconcileFromDisk(const Sources& sources, const QTimeZone& zone, const Journal& journal, Run run);

}  // namespace nuvra::DiskIngest
