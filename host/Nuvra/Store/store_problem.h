// The texts the window shows when what the user wrote could not be stored where it belongs. Each
// names the problem and the folder or file concerned.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

#include "Nuvra/Model/nuvra_archive.h"
#include "OstrelShell/Persistence/folder_mount_error.h"

namespace nuvra::StoreProblem {

// A day file not written or removed, or the folder unreachable; `folder` is the mounted root.
QString folderFailure(const ostrel::shell::FolderMountError& error, const std::optional<QString>& folder);

// The folder chosen, `folder`, is not where it was: gone, or another, empty folder in its place
// (the mount point of a drive that was removed). Nothing is written there until it is back.
QString folderAway(const QString& folder);
// The same as a reason for notSaved.
QString folderAwayReason(const QString& folder);
// Why the folder `error` names (listFailed) stands among the files not taken in.
QString folderNotListed(const ostrel::shell::FolderMountError& error);

// Why a new entry cannot go into its day file, in words: the file would not read back as it.
QString unwritable(const NuvraArchive::Unwritable& why);

// The day file at `path` in `folder` was left as it is: it would not read back as its entries.
QString dayFileRefused(const QString& path, const NuvraArchive::Unwritable& why, const std::optional<QString>& folder);

// The database refused a new entry (`reason`), which its day file in `folder` still holds.
QString keptInDayFileOnly(const QString& reason, const QString& folder);

// The database refused a new entry (`reason`) as its journal closed; it is kept, and saved again
// when the journal opens next.
QString keptForNextStart(const QString& reason);

// Nothing holds the new entry: `reason` says why; the text stays in the composer.
QString notSaved(const QString& reason);
// Reasons for notSaved.
QString noFolderAndNoDatabase();
QString dayFileNotWritten(const QString& path, const std::optional<QString>& folder);
// The journal's day files are being moved to its new folder `prefix`.
QString beingMoved(const QString& prefix);

// Why a conflict was not resolved, each a sentence shown under the way out chosen.
QString resolutionRefused(const QString& reason);  // the database refused the write
QString theirsUnreadable(const QString& reason);   // the outside version could not be read
QString theirsGone();                              // no revision holds the outside version any more
QString emptyMerge();
QString noDatabaseToResolve();

// What a read of the journal database or of the folder could not do, with the core's `reason`.
QString notListed(const QString& reason);         // the journal's entries were not read
QString conflictsNotRead(const QString& reason);  // the open conflicts were not read
QString historyNotRead(const QString& reason);    // an entry's revisions were not read
QString journalNotFound(const QString& reason);   // which journal holds an entry was not found
QString entryGone(const QString& id);  // a listed entry was gone when read
QString noSuchDay(const QDate& date);  // the day has no start in the store's zone
// The day file at `path` was not taken into the database; it stays as it is and is tried again.
QString dayNotTakenIn(const QString& path, const QString& reason);

// A journal's folder moved from `from` to `to`, and these day files stayed in `from`, each with
// why ("path: why"); the first few are named.
QString dayFilesLeft(const QString& from, const QString& to, const QStringList& left);
// The move of a journal's day files from `from` to `to` stopped before its end; it goes on at the
// next start, and until then the journal's days are kept in the journal database only.
QString moveUnfinished(const QString& from, const QString& to);
// Why a day file did not move: its place in the new folder, `target`, holds another text.
QString targetTaken(const QString& target);
// Why a day file stayed as well as moved: it changed while it moved, and `target` holds it as it was.
QString changedWhileMoving(const QString& target);
// A store of a journal whose day files are still moving: its days are not written meanwhile.
QString stillMoving(const QString& prefix);

// `problems` with `message` last, once, and only the latest few kept.
void addTo(QStringList& problems, const QString& message);

// The workspace database `problem` cannot be used; the session works from the day files in
// `folder`, or keeps nothing without one. A `replaceable` file (damaged, or not a journal database)
// also says what moving it aside does: a new database at the next start, over the day files.
QString databaseUnusable(const QString& problem, const std::optional<QString>& folder, bool replaceable = false);

}  // namespace nuvra::StoreProblem
