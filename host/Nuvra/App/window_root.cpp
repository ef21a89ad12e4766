#include "Nuvra/App/window_root.h"

#include "Nuvra/Model/journal.h"
#include "Nuvra/Views/journal_window.h"

namespace nuvra {

using namespace ostrel::workspace;

namespace {

// The window's workspace search as the store's search; it follows the scope when it rebinds.
class ScopeSearch final : public EntrySearch {
 public:
  explicit ScopeSearch(const NuvraWindowScope& scope) : scope_(scope) {}

  bool isBacked() const override { return scope_.search().isBacked(); }

  QList<SearchHit> documents(const QString& query, const QString& kind, quint32 limit) const override {
    QList<SearchHit> hits;
    for (const auto& hit : scope_.search().documents(query, kind, limit)) {
      std::optional<QString> title;
      if (hit.title) title = QString::fromStdString(*hit.title);
      hits.append(SearchHit{QString::fromStdString(hit.id), title, QString::fromStdString(hit.snippet), hit.createdAtMs,
                            hit.updatedAtMs, hit.score, QString::fromStdString(hit.kind)});
    }
    return hits;
  }

 private:
  const NuvraWindowScope& scope_;
};

}  // namespace

void followJournals(WindowSession& selection, const NuvraSession& session) {
  WindowSession* s = &selection;
  JournalStore* journals = session.journals.get();
  QObject::connect(journals, &JournalStore::journalDeleted, s, [s](const QString& id) {
    if (s->activeJournalId() == id) s->switchTo(QString::fromLatin1(kRootJournalId));
  });
  QObject::connect(journals, &JournalStore::journalFolderMoving, s, [s](const QString& id) { s->hold(id); });
  if (session.folderWork) {
    QObject::connect(session.folderWork.get(), &JournalFolderWork::folderMoved, s,
                     [s](const QString& id) { s->reopen(id); });
  }
}

QString windowTitle(const WorkspaceBinding& binding) {
  return binding.info.name + QStringLiteral(" — ") + kAppName;
}

WorkspaceWindowRoot::WorkspaceWindowRoot(JournalWindow& window, const NuvraWorkspaceScopes& scopes,
                                         WorkspaceController& controller,
                                         const std::optional<QString>& initialWorkspaceID, QSettings* defaults,
                                         ostrel::platform::WindowActivationOrder& order,
                                         AppWorkspaceCoordinator::Spawn spawn)
    : QObject(&window),
      window_(window),
      zone_(scopes.environment.zone),
      scope_(new NuvraWindowScope(scopes, controller, initialWorkspaceID, defaults, this)),
      search_(std::make_unique<ScopeSearch>(*scope_)) {
  setWorkspaceActions(&window_, &scope_->actions());
  connect(scope_, &NuvraWindowScope::rebound, this, [this] {
    applyBinding();
    selectWorkspaceSession();
  });
  applyBinding();
  selectWorkspaceSession();
  // The controller only refers to the coordinator; this root keeps it alive, and the next window
  // to appear after this one closes makes a new one.
  if (!controller.coordinator()) controller.setCoordinator(new AppWorkspaceCoordinator(order, std::move(spawn), this));
}

void WorkspaceWindowRoot::selectWorkspaceSession() {
  delete windowSession_;
  const NuvraSession& session = scope_->nuvraSession();
  // Weak: the journal list only names the folders of the journals switched to.
  WindowSession::NameForJournal nameForJournal = [journals = std::weak_ptr(session.journals)](const QString& id) {
    const std::shared_ptr<JournalStore> list = journals.lock();
    return list ? list->archiveName(id) : QString();
  };
  windowSession_ = new WindowSession(session.primaryStore, session.makeScoped, std::move(nameForJournal), this);
  followJournals(*windowSession_, session);
  window_.setJournalSelection(windowSession_, session.journals.get());
  connect(windowSession_, &WindowSession::storeChanged, this, &WorkspaceWindowRoot::watchStore);
  watchStore();
}

void WorkspaceWindowRoot::watchStore() {
  disconnect(storeChanged_);
  storeChanged_ = connect(&windowSession_->store(), &NuvraStore::changed, this, &WorkspaceWindowRoot::showDays);
  window_.setStore(&windowSession_->store(), search_.get(), zone_);
  showDays();
}

void WorkspaceWindowRoot::showDays() {
  window_.setDays(windowSession_->store().days(zone_, ostrel::platform::wallClockMs()));
}

void WorkspaceWindowRoot::applyBinding() {
  const WorkspaceBinding& binding = scope_->binding();
  window_.setWindowTitle(windowTitle(binding));
  stampWorkspace(&window_, scope_->session().windowToken(), binding.workspaceID);
}

}  // namespace nuvra
