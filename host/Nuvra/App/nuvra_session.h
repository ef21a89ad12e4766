// A workspace session: what one workspace needs to show and record journal entries — its folder
// mount, the primary store of its root journal, its journal list and the shared stores of its
// other journals. Made on the main thread; never fails: a workspace whose database cannot be used
// works from memory over the same folder mount, and screenshot mode gets fixed sample entries.
#pragma once

#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <memory>

#include "Nuvra/App/journal_folder_work.h"
#include "Nuvra/App/workspace_database.h"
#include "Nuvra/Model/journal_store.h"
#include "Nuvra/State/shared_stores.h"
#include "Nuvra/Store/journal_face.h"
#include "OstrelShell/Workspace/checked_databases.h"
#include "platform/defaults.h"
#include "result/result.h"

namespace nuvra {

struct NuvraSession {
  std::shared_ptr<JournalFace> primaryStore;  // journal "root-journal"
  // None in screenshot mode; shut down when the application quits.
  std::shared_ptr<ostrel::shell::FolderMount> mount;
  std::shared_ptr<JournalStore> journals;    // empty in a session without a database
  std::shared_ptr<SharedStores> stores;      // one store a journal, the primary one among them
  // Moves and clears the folders of renamed and deleted journals; none without a database.
  std::shared_ptr<JournalFolderWork> folderWork;
  // The database file the session records to; empty when it works from memory, the file refused or
  // unusable, and then nothing else may open it either.
  QString database;
};

// What a session is made from; tests point it at temporary places.
struct SessionEnvironment {
  ostrel::platform::Defaults* defaults = nullptr;  // the folder mount's and the device id's
  QString dataLocation;                            // holds the "Brackwheel" folder
  QStringList arguments;                           // the launch arguments
  QTimeZone zone = QTimeZone::systemTimeZone();    // the zone the day files are written in
  // The zone the days are shown in, asked again every second: the system's as it changes.
  std::function<QTimeZone()> zoneNow = QTimeZone::systemTimeZone;
  // The database files known unchanged since they passed the check; none: every open checks in full.
  std::shared_ptr<ostrel::workspace::CheckedDatabases> checked = nullptr;
};

// Builds a new session for the workspace, in this order: the workspace database file brought up to
// date and let go, the device id, the facades, the folder mount (which restores and watches its
// folder), the primary store, the journal list, then the journal folder moves an earlier run left
// unfinished, queued ahead of every other journal's store. Every store of a database session listens
// to the mount's outside changes of its own journal's folder while it lives. Nothing is shared
// between two calls, not even for one workspace: the windows share one session a workspace
// (WorkspaceSessions).
NuvraSession makeSession(const QString& workspaceId, const SessionEnvironment& environment);

// The workspace's database file checked and brought up to date, or why it cannot be used
// (prepareWorkspaceDatabase()): the slow step of a session, which may run on any thread.
using PreparedDatabase = ostrel::Result<QString, DatabaseRefusal>;
PreparedDatabase prepareSessionDatabase(const QString& workspaceId, const SessionEnvironment& environment);

// The facades a session works through, opened over a prepared database file: the next slow step,
// which may run on any thread too.
struct SessionDatabase {
  PreparedDatabase prepared = PreparedDatabase(QString());
  // None when the file cannot be used or this facade not opened: the session then works from memory.
  std::shared_ptr<ostrel::binding::records::RecordsFacade> records;
  std::shared_ptr<ostrel::binding::records::ConflictFacade> conflicts;  // none: no conflicts, no revision history
  std::shared_ptr<JournalStore::Facade> journals;         // none: the journal list stays empty
  QString device;                                         // the device id they record under
  QStringList problems;  // why a facade could not be opened, said in the default journal's windows
};
// `device` is deviceId() of the session's defaults, read on the main thread.
SessionDatabase openSessionDatabase(PreparedDatabase prepared, const QString& device);

// makeSession() over a database file prepared before, on another thread.
NuvraSession makeSession(const QString& workspaceId, const SessionEnvironment& environment,
                         const PreparedDatabase& prepared);
// makeSession() over the facades opened before, on another thread.
NuvraSession makeSession(const QString& workspaceId, const SessionEnvironment& environment,
                         const SessionDatabase& database);

// What a window shows while its workspace's database is prepared behind it: no entries, a store
// that says it is reading and takes no save.
NuvraSession openingSession(const SessionEnvironment& environment);

}  // namespace nuvra
