// The root of every window: owns the window's scope and its journal selection, feeds the journal
// window the days of the selected journal's store, binds the window to its workspace (title
// "<workspace> — nuvra", title-bar label, identity edge and stamp), heads its sidebar with the
// workspace switcher, gives it its menu bar, publishes its workspace actions and presents the
// workspace sheets.
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

#include "Nuvra/App/window_scope.h"
#include "Nuvra/State/window_session.h"
#include "Nuvra/Store/entry_search.h"
#include "OstrelShell/Workspace/workspace_controller.h"

namespace ostrel::workspace {
class WorkspaceSwitcher;
}

namespace nuvra {

class JournalWindow;
class ManageWorkspacesSheet;
class NewWorkspaceSheet;
class NuvraCommands;

inline const QString kAppName = QStringLiteral("nuvra");

// Keeps a window's selection on the journals that still exist and their folders: a deleted
// journal's windows show the default journal, and a renamed one's let its store go while its day
// files move and open it again on its new folder.
void followJournals(WindowSession& selection, const NuvraSession& session);

class WorkspaceWindowRoot : public QObject {
  Q_OBJECT

 public:
  // Becomes a child of `window`, so it lives exactly as long as the window. The controller and
  // the commands must outlive it.
  WorkspaceWindowRoot(JournalWindow& window, const NuvraWorkspaceScopes& scopes,
                      ostrel::workspace::WorkspaceController& controller,
                      const std::optional<QString>& initialWorkspaceID, QSettings* defaults,
                      NuvraCommands& commands);

  NuvraWindowScope& scope() const { return *scope_; }
  WindowSession& windowSession() const { return *windowSession_; }
  ostrel::workspace::WorkspaceSwitcher& switcher() const { return *switcher_; }
  // The workspace sheets while they are shown.
  NewWorkspaceSheet* newWorkspaceSheet() const;
  ManageWorkspacesSheet* manageWorkspacesSheet() const;

 private:
  void presentNewWorkspace();
  void presentManageWorkspaces();
  // A new journal selection on the scope's session, starting at its root journal.
  void selectWorkspaceSession();
  void watchStore();
  void showDays();

  JournalWindow& window_;
  QTimeZone zone_;  // the one the views were given
  NuvraCommands& commands_;
  NuvraWindowScope* scope_;
  ostrel::workspace::WorkspaceSwitcher* switcher_;
  QPointer<NewWorkspaceSheet> newSheet_;
  QPointer<ManageWorkspacesSheet> manageSheet_;
  std::unique_ptr<EntrySearch> search_;  // the scope's workspace search, as the store asks for it
  WindowSession* windowSession_ = nullptr;
  QMetaObject::Connection storeChanged_;
};

}  // namespace nuvra
