// A journal's folder of day files as a whole: whether day files stand in it, moving them to another
// folder after a rename, and removing those a deleted journal left once the default journal holds
// their entries. The moves and removals run on the mount's event queue; each file is touched only
// while it still holds the text read for it, so a save made meanwhile is never lost.
#pragma once

#include <QString>
#include <QStringList>

#include "OstrelBinding/ostrel_records.h"
#include "OstrelShell/Persistence/folder_mount.h"

namespace nuvra::JournalFolders {

// The day files (DiskFiles::isDayFile) under a folder prefix such as "Journals/trip/", relative to
// the root; why not, when a folder there could not be listed.
ostrel::Result<QStringList, ostrel::shell::FolderMountError> dayFiles(const ostrel::shell::FolderMount& mount,
                                                                       const QString& prefix);
// Whether day files stand under the prefix; a folder that cannot be listed may hold some.
bool holdsDayFiles(const ostrel::shell::FolderMount& mount, const QString& prefix);

struct Outcome {
  int done = 0;  // files moved or removed
  int left = 0;  // files left where they were
  // Why files were left: the first failure of the database, the listing or a file; for a move,
  // then each file left for good, with why.
  QString problem{};
  // Every file was tried, and none failed in a way that may pass (a listing, a write or a removal
  // that failed, a quit): what was left stays for good.
  bool complete = true;
  // Adds a sentence after the problem told so far.
  void tell(const QString& sentence) { problem = problem.isEmpty() ? sentence : problem + QLatin1Char(' ') + sentence; }
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Writes each day file under `from` at the same place under `to`, only while nothing stands there,
// then removes it from `from` only while it still holds what was written. A file whose place holds
// another text, and one that changed meanwhile, stay beside what is there. Folders left empty go.
Outcome moveDayFiles(ostrel::shell::FolderMount& mount, const QString& from, const QString& to);

// Removes each day file under `prefix` whose every entry is a live entry of the default journal
// with the same text; anything else stays, with its folder. Folders left empty go.
Outcome removeTakenOver(ostrel::shell::FolderMount& mount, ostrel::binding::records::RecordsFacade& records,
                        const QString& prefix);

}  // namespace nuvra::JournalFolders
