// Reading a journal's day files out of the mounted folder: which files belong to a journal, the
// day each one is for, and the entries of a store that has no database. Static functions that see
// only their arguments, so that they can run on the mount's event queue.
#pragma once

#include <QHash>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <optional>

#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/day_file_ledger.h"
#include "OstrelBinding/ostrel_markdown.h"
#include "OstrelShell/Persistence/folder_mount.h"

namespace nuvra {

// A day file to bring in line with the database: the day's entries as listed, newest first (none:
// the file is removed), and the digest of the text the read found in it (none: no file). The
// blocks of entries in conflict stay as the file has them (`kept`).
struct DayRewrite {
  QString path;
  QList<JournalEntry> entries;
  std::optional<QByteArray> expected;
  NuvraArchive::KeptBlocks kept;
  // What the read saw of the file, where that vouches for its text: the file is not read again
  // while it still matches.
  std::optional<ostrel::shell::ReadStamp> seen = std::nullopt;
  NuvraArchive::Bases bases = {};  // the revision each entry's text was made from, as its history holds it
  // Ids (in lower case) of the file's blocks whose entries the database keeps on another day, in
  // that day's file: a file of nothing else goes.
  QSet<QString> elsewhere = {};
  // A file of the day outside the journal's layout that the read took in, with the text it read:
  // moved, not copied. It goes once `path` holds the day, synced, while it still holds that text.
  struct Moved {
    QString path;
    QString text;
  };
  std::optional<Moved> replaces = std::nullopt;
};

// What one read of the folder hands to the engine, on its thread.
struct DiskRead {
  // The journal's entries, newest first; none when they could not be listed, so that what the
  // store shows stays as it is.
  std::optional<QList<JournalEntry>> entries;
  // When set, `entries` are those of these local days alone: the store's other days stay as they are.
  std::optional<QSet<QDate>> onlyDays;
  // The journal was deleted meanwhile: its entries are the default journal's, its day files the
  // delete's to settle, and nothing more is written into either.
  bool journalDeleted = false;
  // Day files left with an outside version of an entry in conflict; the next write-back rewrites them.
  QStringList heldForConflict;
  // Day files not taken in, by relative path, with the reason. They are left as they are. A folder
  // that could not be listed stands here for the files in it (unlistedKey).
  QHash<QString, QString> refused;
  // Day files read whole or found gone: an earlier refusal of them no longer stands.
  QStringList readable;
  // Day files not rewritten, by relative path, since they would not read back as their entries.
  QHash<QString, NuvraArchive::Unwritable> notWritten;
  // Why days were held or the journal not listed, each a sentence for the window.
  QStringList problems;
  // The day files the read failed to write or remove, or whose folder it could not sync.
  QList<ostrel::shell::FolderMountError> failed;
  // Every day file of the journal was looked at, so a refusal not made again no longer stands.
  bool fullScan = false;
  // The day-file blocks of the entries the read wrote or compared, for the store's later
  // write-backs: a save into a day read here derives only its new entry's block.
  NuvraArchive::BlockMemo blocks;
  // The day files the read leaves to rewrite once what it took in is shown.
  QList<DayRewrite> rewriteBehind;
};

namespace DiskFiles {

// The relative paths to read, the folders that could not be listed, and the copies of day files.
struct JournalPaths {
  QStringList paths;
  QList<ostrel::shell::FolderMountError> unlisted;  // listFailed, by the folder's relative path
  QHash<QString, QString> copies;                   // isDayFileCopy, there: path -> why it is not taken in
  QStringList copiesGone;                           // isDayFileCopy, given and no longer there
};
// Every "*.md" file under `archivePrefix` (hidden ones skipped) when no paths are given, with the
// folders there that could not be listed, whose files are not among them, and the copies of day
// files there; else each given day file of the journal (isDayFile), once, in order, and each given
// copy, as there or gone. No copy is read.
JournalPaths scopedJournalPaths(const ostrel::shell::FolderMount& mount, const std::optional<QStringList>& changedPaths,
                                const QString& archivePrefix);

// Whether `path` is one of the journal's day files: under `archivePrefix`, and named exactly as
// one (dayKey gives its day). No other file is taken in, nor written over.
bool isDayFile(const QString& path, const QString& archivePrefix);

// Whether `path` is named as a copy of one of the journal's day files that a sync tool or a merge
// leaves beside it: under `archivePrefix`, a real date's eight digits, "_log", more text and ".md"
// ("20240105_log.sync-conflict-20240105-120000-ABCDEF.md", "20240105_log (conflict #1).md"), or a
// day file's whole name and more text ("20240105_log.md.orig", "20240105_log.md~"). Its words are
// the other side's: it is listed as not taken in, for the user to merge them by hand.
bool isDayFileCopy(const QString& path, const QString& archivePrefix);

// "YYYY-MM-DD" from a file name of exactly eight ASCII digits and "_log.md" that spell a real date;
// else none.
std::optional<QString> dayKey(const QString& logPath);

// The place of the day `key`'s file ("YYYY-MM-DD") in the journal's layout: under `archivePrefix`,
// by year and month, as NuvraArchive::dayFilePath names it ("Journal/2026/03/20260305_log.md").
// A day file anywhere else under the prefix (the flat "Journal/20260305_log.md" of other programs)
// is the day's only while nothing stands in that place: it is taken in and moved there. Beside a
// file in that place it would be a second version of the day, and is left as it is, listed.
QString layoutPath(const QString& key, const QString& archivePrefix);
// Whether nothing stands at `placed`; false as well when that cannot be told.
bool placeFree(const ostrel::shell::FolderMount& mount, const QString& placed);
// Why a day file outside the layout, beside the day's own file at `placed`, is not taken in.
QString besideDaysFile(const QString& placed);

// A folder that could not be listed stands among the files not taken in as its path and a "/",
// for every day file in it, with StoreProblem::folderNotListed as the reason.
QString unlistedKey(const ostrel::shell::FolderMountError& unlisted);
// Whether `path` is among `notTakenIn` (a set, or a hash by path), or lies in a folder that is.
template <typename Listed>
bool isLeftAlone(const Listed& notTakenIn, const QString& path) {
  if (notTakenIn.isEmpty()) return false;
  if (notTakenIn.contains(path)) return true;
  for (qsizetype at = path.indexOf('/'); at >= 0; at = path.indexOf('/', at + 1)) {
    if (notTakenIn.contains(path.left(at + 1))) return true;
  }
  return false;
}

// The start of the day a "YYYY-MM-DD" key names in `zone`, in milliseconds; none unless the key is
// exactly that form and a real date.
std::optional<qint64> dayStart(const QString& key, const QTimeZone& zone);

// The journal, zone and folder a day file's prose is taken in for: see readDayFile.
struct ProseAsEntry {
  QString journalId;
  QTimeZone zone;
  QString root;  // the mounted folder: the same words in another folder's file are another entry
};

// One day file as the ingest sees it: its text (none: no file), and why it is not taken in when
// the app cannot read it exactly or it holds the marks of an unfinished merge (holdsMergeMarks). A
// file another program has open for writing is not read; it is refused as such until its writer
// closes it.
// With `prose`, words without an entry marker (a file of plain prose, or prose before the first
// entry) read as a new entry of the file's day, created at the file's modification time when that
// falls on the day, else at the day's start; its id comes from the journal, the file, the day and
// the words, so that the same file read again gives the same entry, and another file another. That
// holds only while every word of the file before its first entry stays in that entry: a front
// matter of other keys than the app's own, or one of the words' own, leaves them outside any entry.
struct DayFile {
  std::optional<QString> text;
  ostrel::binding::markdown::ParsedDayFile parsed;
  std::optional<QString> refusal;
  bool beingWritten = false;
  std::optional<ostrel::shell::ReadStamp> stamp;  // see FolderMount::FileRead
  QList<JournalEntry> entries;  // of its blocks, in order, once taken in
};
DayFile readDayFile(const ostrel::shell::FolderMount& mount, const QString& path,
                    const std::optional<ProseAsEntry>& prose = std::nullopt);
// The same, of what a read of the file at `path` gave.
DayFile dayFileOf(ostrel::shell::FolderMount::FileRead read, const QString& path,
                  const std::optional<ProseAsEntry>& prose = std::nullopt);

// The id readDayFile gives the prose `body` of the day `key` ("YYYY-MM-DD") in the file at `path`.
QString proseId(const ProseAsEntry& as, const QString& path, const QString& key, const QString& body);

// Why a parsed day file cannot be taken in exactly, or none when every block is an entry the app
// carries whole: text outside the blocks, a front matter that cannot be read, an id that is not an
// id, no readable creation time, an empty body, a body past the limit or an id used twice.
// With `entries`, the entries of its blocks are appended there on the way, in order.
std::optional<QString> refusalOf(const ostrel::binding::markdown::ParsedDayFile& parsed,
                                 QList<JournalEntry>* entries = nullptr);

// True when a day file's text holds words that no entry block carries: text outside the blocks,
// a block without an id or a block whose front matter cannot be read. A file the app wrote holds
// none.
bool holdsUncarriedText(const QString& text);
bool holdsUncarriedText(const ostrel::binding::markdown::ParsedDayFile& parsed);

// The entries of every day file under "Journal/", newest first, the prose of a day in `zone` among
// them; files that are not taken in, copies of day files and day files outside the layout beside
// their day's own are skipped and listed. Files taken in are noted in the ledger.
DiskRead readFromDisk(ostrel::shell::FolderMount& mount, DayFileLedger& ledger, const QTimeZone& zone);

}  // namespace DiskFiles
}  // namespace nuvra
