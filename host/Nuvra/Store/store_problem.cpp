/*
 * Words the problems of a journal's folder, day files and database as translated text, and keeps a
 * short list of such messages for a caller. Some functions return whole sentences; others return a
 * lower-case clause without a full stop, made to fill a place marker in another message, as
 * unwritable() does within dayFileRefused(). Nothing is stored here: the list addTo() trims
 * belongs to the caller.
 */
#include "Nuvra/Store/store_problem.h"

#include <QCoreApplication>
#include <cerrno>
#include <algorithm>
#include <cstring>

#include "Nuvra/Model/core_call.h"

namespace nuvra::StoreProblem {
namespace {

using ostrel::shell::FolderMountError;

// The context and the English text together are the key of a translation: when either changes, the
// old translation is no longer found and the English text shows.
QString tr(const char* text) { return QCoreApplication::translate("StoreProblem", text); }

// Only a missing folder gets the substitute; a folder given as an empty string stays empty.
QString folderName(const std::optional<QString>& folder) { return folder.value_or(tr("(no folder)")); }

}  // namespace

// The kinds with wording of their own return first. What is left is told apart only as a write or
// not, so a kind added later would be worded as a failed removal unless it gets its own branch
// above that.
QString folderFailure(const FolderMountError& error, const std::optional<QString>& folder) {
  if (error.kind == FolderMountError::Kind::accessDenied) {
    return tr("The folder \"%1\" cannot be reached: day files are neither read nor written until it is back.")
        .arg(error.path);
  }
  // Copied into a QString at once, since a later strerror call may overwrite the text it returned.
  const QString reason = QString::fromLocal8Bit(std::strerror(error.underlyingErrno));
  if (error.kind == FolderMountError::Kind::listFailed) {
    // An empty path names no folder below the journal's, so the journal's own folder is named
    // instead.
    return tr("The folder \"%1\" could not be listed: %2. Its day files are not taken in until it can be.")
        .arg(error.path.isEmpty() ? folderName(folder) : error.path, reason);
  }
  if (error.kind == FolderMountError::Kind::syncFailed) {
    // All three texts go in with one arg() call: a path that itself holds "%2" stays as it is,
    // where chained calls would fill it in.
    return tr("The change to \"%1\" in the folder \"%2\" may not outlast a crash: its folder could not be synced: %3.")
        .arg(error.path, folderName(folder), reason);
  }
  const bool write = error.kind == FolderMountError::Kind::writeFailed;
  // The path is the whole reason here, so the system's error text is left out.
  if (error.escapesMount()) {
    return (write ? tr("The day file \"%1\" was not written: its path leads out of the folder \"%2\".")
                  : tr("The day file \"%1\" was not removed: its path leads out of the folder \"%2\"."))
        .arg(error.path, folderName(folder));
  }
  return (write ? tr("The day file \"%1\" was not written in the folder \"%2\": %3.")
                : tr("The day file \"%1\" was not removed from the folder \"%2\": %3."))
      .arg(error.path, folderName(folder), reason);
}

QString folderAway(const QString& folder) {
  return tr("The folder \"%1\" is not available: its drive may have been removed, or the folder moved. New entries "
            "are kept and written to it when it is back. If you moved it, choose it again with Open Folder.")
      .arg(folder);
}

// A clause for use inside another message: as the reason of notSaved() it reads "The entry was not
// saved: the folder "X" is not available."
QString folderAwayReason(const QString& folder) { return tr("the folder \"%1\" is not available").arg(folder); }

QString folderNotListed(const FolderMountError& error) {
  // Either text ends without a full stop, because the sentence it goes into adds one.
  const QString why =
      error.underlyingErrno == EILSEQ
          ? tr("Its name is not UTF-8, so no path reaches into it")
          : tr("The folder could not be listed: %1").arg(QString::fromLocal8Bit(std::strerror(error.underlyingErrno)));
  return tr("%1. The day files in it are not taken in, and none is written there until it can be listed.").arg(why);
}

QString dayFilesLeft(const QString& from, const QString& to, const QStringList& left) {
  constexpr qsizetype kNamed = 5;
  // The place markers are taken in order of their numbers: the count goes in first where it stands.
  QString text = left.size() == 1 ? tr("1 day file stayed in %1 as the journal's folder became %2:").arg(from, to)
                                  : tr("%1 day files stayed in %2 as the journal's folder became %3:")
                                        .arg(QString::number(left.size()), from, to);
  // first() must not be asked for more than the list holds, hence the smaller of the two numbers.
  for (const QString& one : left.first(std::min(kNamed, left.size()))) text += QLatin1Char(' ') + one;
  // With 7 files left, five are named and the text ends "And 2 more."; with exactly five, nothing
  // is added.
  if (left.size() > kNamed) text += QLatin1Char(' ') + tr("And %1 more.").arg(left.size() - kNamed);
  return text;
}

QString moveUnfinished(const QString& from, const QString& to) {
  return tr("The day files moving from %1 to %2 did not all move; the rest move at the next start. Until then "
            "the journal's entries are kept in the journal database, and its day files are not written.")
      .arg(from, to);
}

// The file is only called "its" here, as it is "it" in changedWhileMoving(): the text has to
// follow one that names the file.
QString targetTaken(const QString& target) {
  return tr("Its place, %1, holds another text; both are kept.").arg(target);
}

QString changedWhileMoving(const QString& target) {
  return tr("It changed while it moved; %1 holds it as it was, and both are kept.").arg(target);
}

QString stillMoving(const QString& prefix) {
  return tr("The journal's day files are still moving to %1: its entries are kept in the journal database, and "
            "written there once every file has moved.")
      .arg(prefix);
}

// The reason is set before a full stop here and in the messages below that end with one, so it
// should come without its own.
QString resolutionRefused(const QString& reason) { return tr("The journal database refused it: %1.").arg(reason); }

QString theirsUnreadable(const QString& reason) {
  return tr("The version on disk could not be read from the journal database: %1.").arg(reason);
}

QString theirsGone() { return tr("The version on disk is no longer stored in the journal database."); }

QString emptyMerge() { return tr("The merged text is empty."); }

QString noDatabaseToResolve() { return tr("The journal database cannot be used."); }

QString notListed(const QString& reason) {
  return tr("The journal's entries could not be read from the journal database: %1.").arg(reason);
}

QString conflictsNotRead(const QString& reason) {
  return tr("The open conflicts could not be read from the journal database: %1.").arg(reason);
}

QString historyNotRead(const QString& reason) {
  return tr("The entry's history could not be read from the journal database: %1.").arg(reason);
}

QString journalNotFound(const QString& reason) {
  return tr("Which journal holds the entry could not be read from the journal database: %1.").arg(reason);
}

QString entryGone(const QString& id) { return tr("the entry %1 was gone when it was read").arg(id); }

// The date is written as year-month-day whatever the user's locale. A zone that moves across the
// date line can skip a whole local day, which then has no start.
QString noSuchDay(const QDate& date) {
  return tr("the day %1 has no start in the time zone").arg(date.toString(Qt::ISODate));
}

QString dayNotTakenIn(const QString& path, const QString& reason) {
  return tr("The day file \"%1\" was not taken into the journal database: %2. It is left as it is and tried "
            "again when it changes or the app starts.")
      .arg(path, reason);
}

// Each kind reads only the fields that belong to it: `id` for the two about ids, `units` for the
// size. The switch has no default, so a compiler can warn when a new kind lacks a case.
QString unwritable(const NuvraArchive::Unwritable& why) {
  using Kind = NuvraArchive::Unwritable::Kind;
  switch (why.kind) {
    case Kind::notAnId: return tr("the entry id \"%1\" is not an id").arg(why.id);
    case Kind::idTwice: return tr("two entries share the id \"%1\"").arg(why.id);
    case Kind::noTime: return tr("the creation time of the entry cannot be written as a date");
    case Kind::empty: return tr("the entry is empty");
    case Kind::tooLarge: return entryTooLarge(why.units, NuvraArchive::kMaxBodyUnits);
    case Kind::markerLine:
      return tr("a line of the entry reads as an entry marker (\"<!-- nuvra:entry … -->\"), which would cut it in "
                "two in its day file");
    case Kind::mergeMarks:
      return tr("lines of the entry read as the marks of an unfinished merge (\"<<<<<<<\", \"=======\", "
                "\">>>>>>>\"), for which its day file would not be taken in");
  }
  // Reached only by a value outside the cases above, and then the reason is empty.
  return {};
}

// The reason is nested as a clause: for an empty entry the message ends "since it would not read
// back: the entry is empty."
QString dayFileRefused(const QString& path, const NuvraArchive::Unwritable& why, const std::optional<QString>& folder) {
  return tr("The day file \"%1\" in the folder \"%2\" was left as it is, since it would not read back: %3.")
      .arg(path, folderName(folder), unwritable(why));
}

// The folder is not optional here, unlike in dayFileRefused(): the message holds only where a day
// file exists.
QString keptInDayFileOnly(const QString& reason, const QString& folder) {
  return tr("The journal database refused the entry (%1). It is kept in its day file in the folder \"%2\".")
      .arg(reason, folder);
}

QString keptForNextStart(const QString& reason) {
  return tr("The journal database refused the entry (%1) as the journal closed. It is kept and saved again when "
            "the journal opens next.")
      .arg(reason);
}

QString notSaved(const QString& reason) {
  return tr("The entry was not saved: %1. Your text is still where you wrote it.").arg(reason);
}

// The advice is joined with a semicolon, so that the whole still fits as one clause into a
// sentence such as that of notSaved().
QString beingMoved(const QString& prefix) {
  return tr("the journal's day files are being moved to its new folder, %1; save it again in a moment").arg(prefix);
}

// PendingSaves::recordIn() returns this as its failure when it is given no records to write to.
QString noFolderAndNoDatabase() { return tr("no folder is chosen and the journal database cannot be used"); }

QString dayFileNotWritten(const QString& path, const std::optional<QString>& folder) {
  return tr("its day file \"%1\" could not be written in the folder \"%2\"").arg(path, folderName(folder));
}

// Two choices give four texts: `folder` decides whether new entries still have a place to go,
// `replaceable` whether moving the file aside is described. `problem` has to be a full sentence
// with its full stop, since another sentence follows it directly.
QString databaseUnusable(const QString& problem, const std::optional<QString>& folder, bool replaceable) {
  if (folder) {
    const QString text = tr("%1 It is left as it is. New entries go only to the day files in the folder \"%2\", "
                            "which still hold the journal.")
                             .arg(problem, *folder);
    if (!replaceable) return text;
    // Only the default journal's days are taken in again: the other journals are listed in the
    // database alone.
    return text + QLatin1Char(' ') +
           tr("Moved aside, the file gives way at the next start to a new journal database, which takes in "
              "the default journal's day files; the revision history, the open conflicts and the list of the "
              "other journals are not in the day files and start empty.");
  }
  const QString text =
      tr("%1 It is left as it is. New entries cannot be kept until a folder for the day files is chosen.").arg(problem);
  if (!replaceable) return text;
  // Without a folder there are no day files to take in again, so this text promises an empty
  // database, where the one above promises the default journal's entries.
  return text + QLatin1Char(' ') +
         tr("Moved aside, the file gives way at the next start to a new, empty journal database: nothing it "
            "holds is carried over.");
}

}  // namespace nuvra::StoreProblem

namespace nuvra {

// Keeps the latest three messages, each once, the newest last. From A, B, C, adding B gives A, C,
// B; adding D then gives C, B, D.
void StoreProblem::addTo(QStringList& problems, const QString& message) {
  constexpr qsizetype kShown = 3;
  // Taken out before the list is trimmed, so a repeated message moves to the end without pushing
  // another one out.
  problems.removeAll(message);
  problems.append(message);
  if (problems.size() > kShown) problems.remove(0, problems.size() - kShown);
}

}  // namespace nuvra
