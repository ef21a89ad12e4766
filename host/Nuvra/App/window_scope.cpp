#include "Nuvra/App/window_scope.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

#include "Nuvra/App/session_keys.h"
#include "OstrelShell/Appearance/screenshot_mode.h"
#include "platform/freed_memory.h"
#include "platform/thread_queue.h"

namespace nuvra {

using namespace ostrel::workspace;

NuvraWindowScope::NuvraWindowScope(const NuvraWorkspaceScopes& scopes, WorkspaceController& controller,
                                   const std::optional<QString>& initialWorkspaceID, QSettings* defaults,
                                   QObject* parent)
    : QObject(parent), scopes_(scopes) {
  // The session is the scope's child: its rebind handler must not keep the scope alive.
  QPointer<NuvraWindowScope> self(this);
  session_ = new WorkspaceWindowSession(
      controller, WorkspaceWindowToken::next(), initialWorkspaceID, defaults,
      [](const WorkspaceBinding&, const WorkspaceBinding&) { return true; },
      [self](const WorkspaceBinding& binding) {
        if (self) self->rebind(binding);
      },
      this);
  nuvraSession_ = sessionFor(session_->binding().workspaceID);
  search_ = searchFor(session_->binding().workspaceID);
  worker_ = workerFor(session_->binding().workspaceID);
  actions_ = new WorkspaceSessionActions(
      *session_, [this] { emit createRequested(); }, [this] { emit manageRequested(); }, {}, this);
}

NuvraWindowScope::~NuvraWindowScope() { checkWhenClosed(); }

// The database of a session let go is checked once its connections are closed, so that the next
// switch to its workspace need not check it again.
void NuvraWindowScope::checkWhenClosed() {
  if (shownDatabase_.isEmpty() || !scopes_.environment.checked) return;
  scopes_.environment.checked->checkWhenClosed(std::exchange(shownDatabase_, QString()));
}

std::shared_ptr<const NuvraSession> NuvraWindowScope::sessionFor(const QString& workspaceId) const {
  if (workspaceId == defaultWorkspaceID) return scopes_.primary;
  return scopes_.others->open(workspaceId, [&] { return makeSession(workspaceId, scopes_.environment); });
}

// Opening a connection writes to the file (its journal mode, its side files): a file the session
// refused is not opened for the search either.
std::optional<QString> NuvraWindowScope::unbackedWhy() const {
  if (opening_ || ostrel::shell::ScreenshotMode::isActive(scopes_.environment.arguments)) return QString();
  if (nuvraSession_->database.isEmpty()) {
    return QCoreApplication::translate("WorkspaceDatabase", "the journal database cannot be used");
  }
  return std::nullopt;
}

std::unique_ptr<ostrel::shell::WorkspaceSearch> NuvraWindowScope::searchFor(const QString& workspaceId) const {
  if (const std::optional<QString> why = unbackedWhy()) {
    return std::make_unique<ostrel::shell::WorkspaceSearch>(nullptr, ostrel::shell::WorkspaceSearch::OffsetNow{},
                                                            nullptr, *why);
  }
  return ostrel::shell::WorkspaceSearch::open(workspaceId, scopes_.environment.dataLocation);
}

std::unique_ptr<ostrel::shell::SearchWorker> NuvraWindowScope::workerFor(const QString& workspaceId) const {
  // The opener runs on the worker's threads: it copies what it needs, not the scope.
  return std::make_unique<ostrel::shell::SearchWorker>(
      [why = unbackedWhy(), workspaceId, dataLocation = scopes_.environment.dataLocation] {
        if (why) {
          return std::make_unique<ostrel::shell::WorkspaceSearch>(
              nullptr, ostrel::shell::WorkspaceSearch::OffsetNow{}, nullptr, *why);
        }
        return ostrel::shell::WorkspaceSearch::open(workspaceId, dataLocation);
      });
}

void NuvraWindowScope::rebind(const WorkspaceBinding& binding) {
  const QString id = binding.workspaceID;
  const quint64 ticket = ++rebinds_;
  const SessionEnvironment& environment = scopes_.environment;
  opening_ = id != defaultWorkspaceID && !ostrel::shell::ScreenshotMode::isActive(environment.arguments) &&
             !scopes_.others->find(id);
  // The session shown before is let go.
  nuvraSession_ = opening_ ? std::make_shared<const NuvraSession>(openingSession(environment)) : sessionFor(id);
  search_ = searchFor(id);
  worker_ = workerFor(id);
  checkWhenClosed();
  shownDatabase_ = scopes_.others->database(id);  // none while opening
  emit rebound();
  if (!opening_) {
    releaseFreed();
    return;
  }
  // Checking a large database file and opening it take a while: the window shows and answers
  // meanwhile.
  queue().post([id, environment, device = deviceId(*environment.defaults), ticket, self = QPointer(this)] {
    SessionDatabase database = openSessionDatabase(prepareSessionDatabase(id, environment), device);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, id, ticket, database = std::move(database)] {
          if (self) self->opened(id, ticket, database);
        },
        Qt::QueuedConnection);
  });
  releaseFreed();
}

ostrel::platform::SerialQueue& NuvraWindowScope::queue() {
  if (!preparer_) preparer_ = std::make_unique<ostrel::platform::ThreadQueue>(QStringLiteral("nuvra.session.open"));
  return *preparer_;
}

// The allocator keeps what the session let go and its threads freed: a run of switches would hold
// the most any workspace ever took.
void NuvraWindowScope::releaseFreed() {
  queue().post([] { ostrel::platform::releaseFreedMemory(); });
}

void NuvraWindowScope::opened(const QString& workspaceId, quint64 ticket, const SessionDatabase& database) {
  if (ticket != rebinds_) return;  // switched again meanwhile
  opening_ = false;
  // Another window may have opened the workspace meanwhile: its session is shown, this one let go.
  nuvraSession_ = scopes_.others->open(
      workspaceId, [&] { return makeSession(workspaceId, scopes_.environment, database); },
      database.records ? *database.prepared : QString());
  shownDatabase_ = scopes_.others->database(workspaceId);
  search_ = searchFor(workspaceId);
  worker_ = workerFor(workspaceId);
  emit rebound();
}

}  // namespace nuvra

#include "moc_window_scope.cpp"
