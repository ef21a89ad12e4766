// Bringing a run's day files in line with the entries the database holds, a slice at a time:
// the rewrites after an ingest, and those left behind a first read.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <optional>

#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/day_file_ledger.h"
#include "Nuvra/Store/day_write_back.h"
#include "Nuvra/Store/disk_read.h"
#include "OstrelShell/Persistence/folder_mount.h"

namespace nuvra::DiskIngest {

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
// a file changed since is left as it is. A day's file outside the layout that the read took in
// (DayRewrite::replaces) is removed once the day's own file is written and synced, while it still
// holds the text read. Each folder is synced once, after its last file. None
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
  // `unsynced`: a folder an earlier run ended in, whose files replaced so far are not synced yet.
  DayRewrites(ostrel::shell::FolderMount& mount, DayFileLedger& ledger, QTimeZone zone, QList<DayRewrite> days,
              QString unsynced = {});
  // One slice: goes on until `enough`, asked before each day but the first, says so, or until
  // every day is put in place and its folder synced (`finished`). What it settled; `left` and
  // `unsynced` stay empty. None when the mount began to shut down: the staged days are put in
  // place, what was replaced is synced, and nothing more is written.
  std::optional<Rewritten> next(const std::function<bool()>& enough);
  bool finished() const;
  // Ends the run where it is: the staged days are let go, what was replaced is synced.
  Rewritten stop();
  // Ends the run between two days, as rewriteDays does once `enough` stops it: nothing stays
  // staged, the days not looked at go to `left`, and the folder they begin in, when files replaced
  // in it are not synced yet, to `unsynced`; a folder before it is synced now.
  void handOver(Rewritten& done);

 private:
  void settle(const QString& path, const DayWritten& wrote, Rewritten& done);
  void finishStaged(qsizetype ahead, Rewritten& done);
  void syncReplaced(Rewritten& done);
  // One day looked at: written, staged, or settled as it is.
  void take(const DayRewrite& day, ostrel::shell::FolderMount::Reading& reading, Rewritten& done);
  // A day whose file outside the layout was taken in: written to its place, then that file removed.
  void moveInto(const DayRewrite& day, const QString& text, Rewritten& done);

  ostrel::shell::FolderMount& mount_;
  DayFileLedger& ledger_;
  QTimeZone zone_;
  QList<DayRewrite> days_;  // by path
  qsizetype at_ = 0;        // the first day not looked at
  StagedDays staged_;
  QString unsynced_;  // the folder of the files replaced last, not synced yet
};

}  // namespace nuvra::DiskIngest
