/*
 * Builds the parts behind one journal window and keeps the window fed as its workspace, journal or
 * store changes. The scope's rebound signal leads to selectWorkspaceSession, which makes a new
 * journal selection; a change of that selection's store leads to watchStore, and a change within
 * the store to showDays. The first two run the next step directly at their end, so a workspace
 * switch refreshes everything down to the days.
 */
#include "Nuvra/App/window_root.h"

#include <QApplication>

#include "Nuvra/App/nuvra_commands.h"
#include "Nuvra/App/quick_entry_controller.h"
#include "Nuvra/Model/journal.h"
#include "Nuvra/Views/entry_hits.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/Views/workspace_sheets.h"
#include "OstrelShell/Chrome/suite_sidebar.h"
#include "OstrelShell/Workspace/app_workspace_coordinator.h"
#include "OstrelShell/Workspace/workspace_switcher.h"
#include "OstrelShell/Workspace/workspace_window_binder.h"

namespace nuvra {

using namespace ostrel::workspace;

namespace {

// The window's workspace search as the store's search; it follows the scope when it rebinds.
class ScopeSearch final : public EntrySearch {
 public:
  explicit ScopeSearch(const NuvraWindowScope& scope) : scope_(scope) {}

  bool isBacked() const override { return scope_.search().isBacked(); }

  EntryHits documents(const QString& query, const QString& kind, quint32 limit) const override {
    const auto found = scope_.search().documents(query, kind, limit);
    if (!found) return ostrel::err(found.error());
    return entryHits(*found);
  }

 private:
  // The scope, not its search object: a rebind replaces that object, and a reference kept to it
  // would dangle.
  const NuvraWindowScope& scope_;
};

// Whether an open window, minimised or not, shows the workspace.
bool shownByAWindow(const QString& workspaceID) {
  const QWidgetList windows = QApplication::topLevelWidgets();
  return std::any_of(windows.begin(), windows.end(), [&](const QWidget* window) {
    // Top-level widgets without a stamp are bound to no workspace and do not count.
    const auto stamp = workspaceStamp(window);
    return stamp && stamp->workspaceID == workspaceID;
  });
}

}  // namespace

// The selection is the receiver of these connections, so deleting it ends them even when the
// journal store lives on in a session another window shares.
void followJournals(WindowSession& selection, const NuvraSession& session) {
  WindowSession* s = &selection;
  JournalStore* journals = session.journals.get();
  QObject::connect(journals, &JournalStore::journalDeleted, s, [s](const QString& id) {
    if (s->activeJournalId() == id) s->switchTo(QString::fromLatin1(kRootJournalId));
  });
  QObject::connect(journals, &JournalStore::journalFolderMoving, s,
                   [s](const QString& id, const QString&, const QString& to) { s->hold(id, to); });
  if (session.folderWork) {
    QObject::connect(session.folderWork.get(), &JournalFolderWork::moveQueued, s,
                     [s](const QString& id) { s->reopen(id); });
  }
}

// The switcher and the search are built from scope_, so scope_ must stay declared before both in
// the class: members are initialised in the order of their declaration.
WorkspaceWindowRoot::WorkspaceWindowRoot(JournalWindow& window, const NuvraWorkspaceScopes& scopes,
                                         WorkspaceController& controller,
                                         const std::optional<QString>& initialWorkspaceID, QSettings* defaults,
                                         NuvraCommands& commands)
    : QObject(&window),
      window_(window),
      commands_(commands),
      scope_(new NuvraWindowScope(scopes, controller, initialWorkspaceID, defaults, this)),
      switcher_(new WorkspaceSwitcher(scope_->binding().info, controller.registry(), &scope_->actions())),
      search_(std::make_unique<ScopeSearch>(*scope_)) {
  setWorkspaceActions(&window_, &scope_->actions());
  window_.suiteSidebar()->setHeader(switcher_);
  new WorkspaceWindowBinder(scope_->session(), kAppName, &window_);
  // The store is looked up at each call, so the commands follow a rebind; they get null once the
  // scope is gone.
  commands_.install(window_, scope_->actions(), [scope = QPointer(scope_)]() -> JournalFace* {
    return scope ? scope->nuvraSession().primaryStore.get() : nullptr;
  });
  if (QuickEntryController* quickEntry = commands_.quickEntry()) addQuickEntryCommand(*window_.moreMenu(), *quickEntry);
  connect(scope_, &NuvraWindowScope::rebound, this, &WorkspaceWindowRoot::selectWorkspaceSession);
  // Also when the workspace shown is renamed: the binder retitles the window meanwhile.
  connect(&scope_->session(), &WorkspaceWindowSession::bindingChanged, switcher_,
          [this](const WorkspaceBinding& binding) { switcher_->setCurrent(binding.info); });
  connect(scope_, &NuvraWindowScope::createRequested, this, &WorkspaceWindowRoot::presentNewWorkspace);
  connect(scope_, &NuvraWindowScope::manageRequested, this, &WorkspaceWindowRoot::presentManageWorkspaces);
  // The scope binds its first workspace in its constructor without emitting rebound, so the first
  // selection is made by hand.
  selectWorkspaceSession();
}

void WorkspaceWindowRoot::selectWorkspaceSession() {
  // Null at the first call, where the delete does nothing. Later it drops the selection on the
  // previous workspace's session, along with the connections followJournals made for it.
  delete windowSession_;
  const NuvraSession& session = scope_->nuvraSession();
  // Weak: the journal list only names the folders of the journals switched to.
  WindowSession::NameForJournal nameForJournal = [journals = std::weak_ptr(session.journals)](const QString& id) {
    const std::shared_ptr<JournalStore> list = journals.lock();
    return list ? list->archiveName(id) : QString();
  };
  windowSession_ = new WindowSession(session.stores, std::move(nameForJournal), this);
  followJournals(*windowSession_, session);
  window_.setJournalSelection(windowSession_, session.journals.get());
  // The signal covers later changes of store; the selection's first store is taken up by the
  // direct call below.
  connect(windowSession_, &WindowSession::storeChanged, this, &WorkspaceWindowRoot::watchStore);
  watchStore();
}

void WorkspaceWindowRoot::watchStore() {
  // The store left behind may live on, and its changes would otherwise still call showDays. Before
  // the first connection the handle is empty and this does nothing.
  disconnect(storeChanged_);
  storeChanged_ = connect(&windowSession_->store(), &JournalFace::changed, this, &WorkspaceWindowRoot::showDays);
  // Set before showDays runs, which then finds the zone unchanged and does not give it to the
  // views a second time.
  zone_ = windowSession_->store().zone();
  window_.setStore(&windowSession_->store(), search_.get(), zone_);
  // A rebind of the scope makes a new worker as well, so the window is handed the current one
  // along with the store.
  window_.setSearchWorker(&scope_->searchWorker());
  showDays();
}

void WorkspaceWindowRoot::showDays() {
  JournalFace& store = windowSession_->store();
  // The system's zone changed: the views count their days in the new one.
  if (store.zone() != zone_) {
    zone_ = store.zone();
    window_.setZone(zone_);
  }
  window_.setDays(store.days(zone_, ostrel::platform::wallClockMs()));
}

NewWorkspaceSheet* WorkspaceWindowRoot::newWorkspaceSheet() const { return newSheet_.data(); }

ManageWorkspacesSheet* WorkspaceWindowRoot::manageWorkspacesSheet() const { return manageSheet_.data(); }

void WorkspaceWindowRoot::presentNewWorkspace() {
  // One sheet at a time: a repeated request does nothing while it exists. Closing deletes it,
  // which clears the guarded pointer and lets the next request make a new one.
  if (newSheet_) return;
  newSheet_ = new NewWorkspaceSheet(scope_->session().registry(), &window_);
  newSheet_->setAttribute(Qt::WA_DeleteOnClose);
  newSheet_->setWindowModality(Qt::WindowModal);
  // The controller hears of the changed registry first, then this window switches to the workspace
  // just created.
  connect(newSheet_, &NewWorkspaceSheet::created, this, [this](const QString& id) {
    scope_->session().controller().registryDidChange();
    scope_->actions().switchInPlace(id);
  });
  newSheet_->show();
}

void WorkspaceWindowRoot::presentManageWorkspaces() {
  if (manageSheet_) return;
  manageSheet_ = new ManageWorkspacesSheet(scope_->session().registry(), shownByAWindow, &window_);
  manageSheet_->setAttribute(Qt::WA_DeleteOnClose);
  manageSheet_->setWindowModality(Qt::WindowModal);
  connect(manageSheet_, &ManageWorkspacesSheet::changed, &scope_->session().controller(),
          &WorkspaceController::registryDidChange);
  manageSheet_->show();
}

}  // namespace nuvra

#include "moc_window_root.cpp"
