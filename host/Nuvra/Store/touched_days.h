// TouchedDays: the days a journal writes back to its day files through the folder mount, the
// days left to write at the next write-back (those a read held for a conflict, a file found changed
// meanwhile), and the days held back, to write again without waiting for a change (those whose write
// failed, or that waited for the folder).
//
// A day file holding words the journal has not seen is never written: it is returned as unseen, for
// the engine to take in. A day left without entries loses its file only when the journal holds none
// of the entries in it, whatever the case of their ids; otherwise the file stays as it is. A failed write is returned with why, for the engine to tell. Used on the
// journal engine's thread only, but for the static functions, which see only their arguments.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <memory>

#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/day_file_ledger.h"
#include "Nuvra/Store/day_write_back.h"
#include "OstrelShell/Persistence/folder_mount.h"

namespace nuvra {

class TouchedDays {
 public:
  // The day files left as they are, with an instant of the day of each.
  struct Unseen {
    QStringList paths;
    QHash<QString, qint64> days;  // every day the write looked at, by day file path
    // Days not written, by day file path, since their files would not read back as their entries.
    QHash<QString, NuvraArchive::Unwritable> refused;
    // The day files written, each synced to the disk.
    QSet<QString> written;
    // The writes and removals that failed, or whose folder could not be synced.
    QList<ostrel::shell::FolderMountError> failed;
  };

  // The revision each entry created in [first, second) was made from, as its history holds it:
  // a block written names it as its base, unless the block names one already.
  using BasesOf = std::function<NuvraArchive::Bases(qint64 first, qint64 second)>;

  // Without `basesOf`, a block names the base it had when last written, or none.
  TouchedDays(std::shared_ptr<DayFileLedger> ledger, const QTimeZone& zone, const QString& archivePrefix,
              BasesOf basesOf = nullptr);
  TouchedDays(const TouchedDays&) = delete;
  TouchedDays& operator=(const TouchedDays&) = delete;

  // Day file path -> an instant of that day, for every day whose entries differ between the lists.
  static QHash<QString, qint64> changedDays(const QList<JournalEntry>& before, const QList<JournalEntry>& after,
                                            const QTimeZone& zone, const QString& prefix);
  // Writes each of `days` from `entries` (removing a day left without entries); the day files left
  // as they are because they hold words not seen here, those of `leftAlone` (day files, and folders
  // ending in "/" for the files in them, as DiskFiles::isLeftAlone reads it) among them, and those
  // refused because they would not read back as their entries. A block that names no base takes
  // its entry's among `bases`.
  static Unseen writeDays(ostrel::shell::FolderMount& mount, DayFileLedger& ledger, const QList<JournalEntry>& entries,
                          QHash<QString, qint64> days, const QTimeZone& zone, const QSet<QString>& leftAlone,
                          NuvraArchive::BlockMemo* blocks, const NuvraArchive::Bases* bases = nullptr);

  // Notes a day to write at the next write-back.
  void markDirty(const QString& path, qint64 instant) { dirty_.insert(path, instant); }
  // Notes the days of these day files; a path that names no day is passed over.
  void markDirtyFiles(const QStringList& paths);
  // Notes the days whose entries differ between `before` and `after`.
  void markChanged(const QList<JournalEntry>& before, const QList<JournalEntry>& after);

  // Holds back the days of these day files; false when no path names a day.
  bool holdFiles(const QStringList& paths);
  // Holds back every noted day: none is written now.
  void holdNoted();
  bool holdsAny() const { return !held_.isEmpty(); }

  // Writes the noted and the held days from `entries` now, but those of `leftAlone`.
  Unseen writeNow(ostrel::shell::FolderMount& mount, const QList<JournalEntry>& entries,
                  const QSet<QString>& leftAlone);
  // Rewrites the day of entry `of` from `day`, its entries; refused when they would not read back.
  DayWritten writeDayOf(ostrel::shell::FolderMount& mount, const QList<JournalEntry>& day, const JournalEntry& of);
  // Whether the file of the day of entry `of` holds the day as `day`, its entries, has it.
  bool fileHolds(const ostrel::shell::FolderMount& mount, const QList<JournalEntry>& day, const JournalEntry& of) const;

  // The day-file blocks of the entries written so far, each with its revision hash.
  NuvraArchive::BlockMemo& blocks() { return blocks_; }
  const NuvraArchive::BlockMemo& blocks() const { return blocks_; }

 private:
  // The bases of the entries of the local days from that of `first` to that of `last`.
  NuvraArchive::Bases basesAround(qint64 first, qint64 last) const;

  std::shared_ptr<DayFileLedger> ledger_;
  QTimeZone zone_;
  QString archivePrefix_;
  BasesOf basesOf_;
  QHash<QString, qint64> dirty_;  // day file path -> an instant of the day
  QHash<QString, qint64> held_;   // likewise
  mutable NuvraArchive::BlockMemo blocks_;
};

}  // namespace nuvra
