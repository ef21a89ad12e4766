// The texts the window shows when what the user wrote could not be stored where it belongs. Each
// names the problem and the folder or file concerned.
#pragma once

#include <QString>
#include <optional>

#include "Nuvra/Model/nuvra_archive.h"
#include "OstrelCore/ostrel_records.h"
#include "OstrelShell/Persistence/folder_mount_error.h"

namespace nuvra::StoreProblem {

// A day file not written or removed, or the folder unreachable; `folder` is the mounted root.
QString folderFailure(const ostrel::shell::FolderMountError& error, const std::optional<QString>& folder);

// Why the records facade refused an entry, in words.
QString refusal(const ostrel::binding::records::RecordsError& error);

// Why a new entry cannot go into its day file, in words: the file would not read back as it.
QString unwritable(const NuvraArchive::Unwritable& why);

// The day file at `path` in `folder` was left as it is: it would not read back as its entries.
QString dayFileRefused(const QString& path, const NuvraArchive::Unwritable& why, const std::optional<QString>& folder);

// The database refused a new entry (`reason`), which its day file in `folder` still holds.
QString keptInDayFileOnly(const QString& reason, const QString& folder);

// Nothing holds the new entry: `reason` says why; the text stays in the composer.
QString notSaved(const QString& reason);
// Reasons for notSaved.
QString noFolderAndNoDatabase();
QString journalDeleted();
QString dayFileNotWritten(const QString& path, const std::optional<QString>& folder);

// Why a conflict was not resolved, each a sentence shown under the way out chosen.
QString resolutionRefused(const QString& reason);  // the database refused the write
QString theirsUnreadable(const QString& reason);   // the outside version could not be read
QString theirsGone();                              // no revision holds the outside version any more
QString emptyMerge();
QString noDatabaseToResolve();

// The workspace database `problem` cannot be used; the session works from the day files in
// `folder`, or keeps nothing without one.
QString databaseUnusable(const QString& problem, const std::optional<QString>& folder);

}  // namespace nuvra::StoreProblem
