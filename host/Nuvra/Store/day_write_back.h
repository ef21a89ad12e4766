// Bringing one day file in line with a text, through the folder mount, without ever overwriting
// words the app has not seen.
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <optional>

#include "Nuvra/Store/day_file_ledger.h"
#include "OstrelShell/Persistence/folder_mount.h"

namespace nuvra {

enum class DayWrite {
  unchanged,  // the file already held the text (or was already gone)
  written,
  removed,
  unseen,     // the file holds text the ledger does not know, changed while it was written, is being
              // written by another program, or is not a file of text; left alone
  noFolder,   // the mount has no folder any more: nothing was written
  refused,    // the text would not read back as the day's entries (NuvraArchive::unwritable); left alone
  kept,       // not removed: the file holds an entry the app did not delete
};
// What a day write did, or why it failed, for the caller to tell the window: the mount only logs
// it. A file replaced or removed whose folder could not be synced fails too (syncFailed), though
// the ledger has its text.
using DayWritten = ostrel::Result<DayWrite, ostrel::shell::FolderMountError>;

// Whether the app deleted the entry of an id (in lower case). A day file is removed only when each of
// its blocks is an entry the file itself marks deleted or one this names; any other block keeps the
// file, whatever the caller believes the day holds.
using Deleted = std::function<bool(const QString& id)>;

// Writes `text` to `path`, or removes the file when `text` is none, unless the file already matches
// or holds text the ledger does not know. The file is replaced only if it still holds the text read
// here at that moment, so another program's save in between makes the day unseen, not lost.
DayWritten writeDay(ostrel::shell::FolderMount& mount, DayFileLedger& ledger, const QString& path,
                    const std::optional<QString>& text, const Deleted& deleted = {});
// The same, of a text already in UTF-8: a save's day is compared and written as the bytes made.
DayWritten writeDayUtf8(ostrel::shell::FolderMount& mount, DayFileLedger& ledger, const QString& path,
                        std::optional<QByteArrayView> utf8, const Deleted& deleted = {});

// As writeDay, but the file counts as seen only when it still holds the text read earlier by the
// same run, whose DayFileLedger::digest is `expected` (none: no file). A run keeps the digests of
// the files it read, not their texts. With FolderSync::byCaller, the caller syncs the day's folder.
// With `seen`, the stamp of that read: a file that still matches it is replaced without being read
// again; one that does not is read and compared.
DayWritten writeDayIfStill(ostrel::shell::FolderMount& mount, DayFileLedger& ledger, const QString& path,
                           const std::optional<QString>& text, const std::optional<QByteArray>& expected,
                           ostrel::shell::FolderSync sync = ostrel::shell::FolderSync::now,
                           const std::optional<ostrel::shell::ReadStamp>& seen = std::nullopt,
                           const Deleted& deleted = {});

// The stamp of a look at `path` now, through the folders `reading` holds, when the file still
// holds the text the run read, whose DayFileLedger::digest is `expected`, and the stamp vouches
// for it: for a run whose own read came too soon after the file's last change to be stamped.
// None otherwise, and while another program is writing the file.
std::optional<ostrel::shell::ReadStamp> stampIfStill(ostrel::shell::FolderMount::Reading& reading, const QString& path,
                                                     const QByteArray& expected);

// Day writes of one run whose syncs overlap: each text goes beside its file at once, on its way to
// the disk, and the file is replaced later, oldest first, on the terms of writeDayIfStill with a
// stamp; the caller syncs the days' folders. Let go with days still staged, their files stay as
// they were. Their syncs run side by side, on threads of their own.
class StagedDays {
 public:
  StagedDays(ostrel::shell::FolderMount& mount, DayFileLedger& ledger)
      : mount_(mount), ledger_(ledger), writing_(mount) {}

  // Begins writing `text`, whose DayFileLedger::digest is `digest`, to `path`, whose file the run
  // read as `expected` with the stamp `seen`. A result when the day is settled at once: another
  // program is writing the file.
  std::optional<DayWritten> stage(const QString& path, const QString& text, const QByteArray& digest,
                                  const QByteArray& expected, const ostrel::shell::ReadStamp& seen);
  qsizetype size() const { return static_cast<qsizetype>(staged_.size()); }
  struct Finished {
    QString path;
    DayWritten written;
  };
  // Replaces the file of the day staged first. Only with a day staged.
  Finished finishOldest();
  // Lets every staged day go: its file stays as it was.
  void letGo();
  // For a pause between two stages: the folders held are let go, and the next stage finds its
  // folder where its path leads then. The days staged stay staged.
  void pause() { writing_.letGo(); }

 private:
  struct Day {
    QString path;
    DayFileLedger::Noted noted;  // of the text staged: the text itself is not held
    QByteArray expected;
    ostrel::shell::ReadStamp seen;
    ostrel::shell::FolderMount::Staged write;
  };
  ostrel::shell::FolderMount& mount_;
  DayFileLedger& ledger_;
  ostrel::shell::FolderMount::Writing writing_;  // the folders written in, held open
  std::deque<Day> staged_;
};

// After a large day was read or written (`size`: its text's length, in UTF-16 code units or UTF-8
// bytes): its copies lie freed in the arena of the thread that made them, where the other threads
// cannot use them, and are handed back to the system at once.
void releaseAfterLargeDay(qint64 size);

}  // namespace nuvra
