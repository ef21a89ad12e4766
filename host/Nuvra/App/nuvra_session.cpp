#include "Nuvra/App/nuvra_session.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include "Nuvra/App/session_keys.h"
#include "Nuvra/App/workspace_database.h"
#include "Nuvra/Model/journal.h"
#include "Nuvra/Store/journal_tables.h"
#include "Nuvra/Store/kept_saves.h"
#include "Nuvra/Store/store_problem.h"
#include "Nuvra/Model/core_call.h"
#include "OstrelShell/Appearance/screenshot_mode.h"
#include "platform/notification_center.h"

namespace nuvra {

namespace {

// Every journal gets the one store: an in-memory session has no journals of its own.
NuvraSession singleStoreSession(std::shared_ptr<JournalFace> store,
                                std::shared_ptr<ostrel::shell::FolderMount> mount = nullptr) {
  NuvraSession session;
  session.primaryStore = store;
  session.mount = std::move(mount);
  session.journals = std::make_shared<JournalStore>(nullptr, QString());
  session.stores = std::make_shared<SharedStores>(store, [store](const QString&, const QString&) { return store; });
  return session;
}

QString databaseText(const char* text) { return QCoreApplication::translate("WorkspaceDatabase", text); }

// The facade `open` makes, or none with why it could not be opened added to `problems` by `says`.
template <class Facade, class Open, class Says>
std::shared_ptr<Facade> openFacade(Open&& open, QStringList& problems, Says&& says) {
  CoreResult<std::shared_ptr<Facade>> opened = callCore(open);
  if (opened) return std::move(*opened);
  problems.append(says(opened.error()));
  return nullptr;
}

// A first import or a batch of outside changes may still run on the mount's queue: it ends between
// two files, before anything it reaches goes. That starts as soon as the last window closes, when
// the app is to quit then: the events queued ahead of the quit find the mount stopping and show
// nothing more of the import.
void shutDownAtQuit(ostrel::shell::FolderMount& mount) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return;
  QObject::connect(application, &QCoreApplication::aboutToQuit, &mount, &ostrel::shell::FolderMount::shutDown);
  if (auto* gui = qobject_cast<QGuiApplication*>(application)) {
    QObject::connect(gui, &QGuiApplication::lastWindowClosed, &mount, [&mount] {
      if (QGuiApplication::quitOnLastWindowClosed()) mount.shutDown();
    });
  }
}

// Every store shows its days in the zone of the moment.
NuvraStoreServices servicesOf(const SessionEnvironment& environment) {
  NuvraStoreServices services;
  services.zone = environment.zoneNow;
  return services;
}

// The stores over the mount are the workspace's: they tell each other of their writes through a
// centre of their own, which lives as long as the mount every one of them holds. Another
// workspace's stores, over another database, hear none of it.
NuvraStoreServices servicesOf(const SessionEnvironment& environment, ostrel::shell::FolderMount& mount) {
  NuvraStoreServices services = servicesOf(environment);
  services.notifications = new ostrel::platform::NotificationCenter(&mount);
  return services;
}

}  // namespace

NuvraSession makeSession(const QString& workspaceId, const SessionEnvironment& environment) {
  if (ostrel::shell::ScreenshotMode::isActive(environment.arguments)) {
    return makeSession(workspaceId, environment, PreparedDatabase(QString()));  // touches no file
  }
  return makeSession(workspaceId, environment, prepareSessionDatabase(workspaceId, environment));
}

PreparedDatabase prepareSessionDatabase(const QString& workspaceId, const SessionEnvironment& environment) {
  return prepareWorkspaceDatabase(workspaceId, environment.dataLocation, environment.checked.get());
}

NuvraSession openingSession(const SessionEnvironment& environment) {
  NuvraStoreServices services = servicesOf(environment);
  services.opening = true;
  return singleStoreSession(makeJournal(QList<JournalEntry>{}, nullptr, environment.zone, services));
}

SessionDatabase openSessionDatabase(PreparedDatabase prepared, const QString& device) {
  SessionDatabase database;
  database.prepared = std::move(prepared);
  database.device = device;
  if (!database.prepared) return database;
  const std::string file = database.prepared->toStdString();
  const std::string id = device.toStdString();
  using ostrel::binding::records::ConflictFacade;
  using ostrel::binding::records::JournalsFacade;
  using ostrel::binding::records::RecordsFacade;
  const QString& path = *database.prepared;
  QStringList& problems = database.problems;
  database.records = openFacade<RecordsFacade>(
      [&] { return RecordsFacade::open(file, id, journalRecordTable()); }, problems, [&](const QString& why) {
        return databaseText("The journal database \"%1\" cannot be opened: %2.").arg(path, why);
      });
  if (!database.records) return database;
  database.conflicts = openFacade<ConflictFacade>([&] { return ConflictFacade::open(file); }, problems,
                                                  [&](const QString& why) {
                                                    return databaseText(
                                                               "Conflicts and revision history are off: the journal "
                                                               "database \"%1\" cannot be opened for them: %2.")
                                                        .arg(path, why);
                                                  });
  database.journals = openFacade<JournalsFacade>([&] { return JournalsFacade::open(file, id); }, problems,
                                                 [&](const QString& why) {
                                                   return databaseText(
                                                              "The journal list is off: the journal database "
                                                              "\"%1\" cannot be opened for it: %2.")
                                                       .arg(path, why);
                                                 });
  return database;
}

NuvraSession makeSession(const QString& workspaceId, const SessionEnvironment& environment,
                         const PreparedDatabase& prepared) {
  SessionDatabase database;  // none in screenshot mode, which touches no file
  if (!ostrel::shell::ScreenshotMode::isActive(environment.arguments)) {
    database = openSessionDatabase(prepared, prepared ? deviceId(*environment.defaults) : QString());
  }
  return makeSession(workspaceId, environment, database);
}

NuvraSession makeSession(const QString& workspaceId, const SessionEnvironment& environment,
                         const SessionDatabase& database) {
  if (ostrel::shell::ScreenshotMode::isActive(environment.arguments)) {
    return singleStoreSession(makeJournal(screenshotSeed(ostrel::platform::wallClockMs()),
nullptr, environment.zone, servicesOf(environment)));
  }
  auto mount = std::make_shared<ostrel::shell::FolderMount>(folderMountKey(workspaceId), *environment.defaults);
  shutDownAtQuit(*mount);
  // The starter entries in memory, over the same folder, whenever the database cannot be used. The
  // database is left as it is; the window says so, and no entry is taken that nothing keeps.
  const auto fallback = [&](const DatabaseRefusal& refusal) {
    NuvraStoreServices services = servicesOf(environment, *mount);
    services.keepOnlyWhatIsStored = true;
    auto store = makeJournal(std::nullopt, mount, environment.zone, services);
    store->reportProblem(StoreProblem::databaseUnusable(refusal.text, mount->url(), refusal.replaceable));
    return singleStoreSession(std::move(store), mount);
  };
  const PreparedDatabase& path = database.prepared;
  if (!path) return fallback(path.error());
  if (!database.records) {
    return fallback({database.problems.value(
        0, databaseText("The journal database \"%1\" cannot be opened.").arg(*path))});
  }
  const auto& records = database.records;
  const auto& conflicts = database.conflicts;

  // The window shows at once; the journal is listed and its folder taken in behind it.
  NuvraStoreServices services = servicesOf(environment, *mount);
  services.keptSaves = std::make_shared<KeptSaves>(*environment.defaults, KeptSaves::keyOf(workspaceId));
  const auto moves = std::make_shared<JournalMoves>(*environment.defaults, JournalMoves::keyOf(workspaceId));
  services.moves = moves;
  NuvraSession session;
  session.mount = mount;
  session.database = *path;
  session.primaryStore = makeJournal(records, conflicts, mount, environment.zone,
QString::fromLatin1(kRootJournalId), std::nullopt, services);
  session.journals = std::make_shared<JournalStore>(database.journals, database.device);
  // A journal list that cannot be set up or read says why in the default journal's windows.
  for (const QString& problem : database.problems) session.primaryStore->reportProblem(problem);
  for (const QString& problem : session.journals->openingProblems()) session.primaryStore->reportProblem(problem);
  QObject::connect(session.journals.get(), &JournalStore::listFailed, session.primaryStore.get(),
                   &JournalFace::reportProblem);
  // Weak: the journal list must not keep the folder mount alive.
  session.journals->setHoldsDayFiles([weak = std::weak_ptr(mount)](const QString& prefix) {
    const auto mounted = weak.lock();
    return mounted && JournalFolders::holdsDayFiles(*mounted, prefix);
  });
  session.journals->setMoves(moves);
  // Before any store of another journal is made: a move an earlier run left goes first on the queue.
  session.folderWork = std::make_shared<JournalFolderWork>(mount, records, *session.journals, moves,
                                                          session.primaryStore);
  // The day files a delete or a rename had to leave say why in the default journal's windows.
  const auto tell = [store = session.primaryStore.get()](const QString&, const JournalFolders::Outcome& outcome) {
    if (!outcome.problem.isEmpty()) store->reportProblem(outcome.problem);
  };
  QObject::connect(session.folderWork.get(), &JournalFolderWork::folderCleared, session.primaryStore.get(), tell);
  QObject::connect(session.folderWork.get(), &JournalFolderWork::folderMoved, session.primaryStore.get(), tell);
  session.stores = std::make_shared<SharedStores>(
      session.primaryStore,
      [records, conflicts, mount, zone = environment.zone, services](const QString& id, const QString& name) {
        return makeJournal(records, conflicts, mount, zone, id, Journals::archivePrefix(id, name),
services);
      });
  // Before any window leaves it: a deleted journal's store takes nothing more in.
  QObject::connect(session.journals.get(), &JournalStore::journalDeleted, session.journals.get(),
                   [stores = std::weak_ptr(session.stores)](const QString& id) {
                     if (const auto live = stores.lock()) live->retire(id);
                   });
  return session;
}

}  // namespace nuvra
