// A window's scope: its binding to one workspace, through the shell's workspace window session, the
// workspace session it shows, the window's own search over that workspace's database and the
// workspace menu actions it offers. The default workspace's session is made once and shared by
// every window showing it; any other workspace's is shared by the windows showing it while any of
// them does (WorkspaceSessions). A rebind shows the new workspace at once: unless another window
// shows it, its database is checked, brought up to date and opened behind the window, which
// meanwhile shows an opening session. Main thread only.
#pragma once

#include <QObject>
#include <QSettings>

#include <memory>
#include <optional>

#include "Nuvra/App/nuvra_session.h"
#include "Nuvra/App/workspace_sessions.h"
#include "OstrelShell/Search/workspace_search.h"
#include "OstrelShell/Search/search_worker.h"
#include "OstrelShell/Workspace/workspace_window_session.h"
#include "platform/serial_queue.h"

namespace nuvra {

// The default workspace's session, shared by all window scopes for the life of the application,
// and the other workspaces' sessions while a window shows them.
struct NuvraWorkspaceScopes {
  std::shared_ptr<const NuvraSession> primary;
  SessionEnvironment environment;  // how the other workspaces' sessions are made
  std::shared_ptr<WorkspaceSessions> others = std::make_shared<WorkspaceSessions>();
};

class NuvraWindowScope : public QObject {
  Q_OBJECT

 public:
  // Draws a new window token; the window session picks the workspace (the initial one when
  // registered, else the one remembered for the token, else the controller's choice). `scopes`,
  // the controller and `defaults` must outlive the scope.
  NuvraWindowScope(const NuvraWorkspaceScopes& scopes, ostrel::workspace::WorkspaceController& controller,
                   const std::optional<QString>& initialWorkspaceID, QSettings* defaults,
                   QObject* parent = nullptr);
  ~NuvraWindowScope() override;

  const NuvraSession& nuvraSession() const { return *nuvraSession_; }
  // Unbacked in screenshot mode, or when the session shown does not use the workspace's database.
  ostrel::shell::WorkspaceSearch& search() const { return *search_; }
  // Runs the window's searches off the UI thread over a search object of its own; made anew with
  // the search.
  ostrel::shell::SearchWorker& searchWorker() const { return *worker_; }
  ostrel::workspace::WorkspaceWindowSession& session() const { return *session_; }
  ostrel::workspace::WorkspaceSessionActions& actions() const { return *actions_; }
  const ostrel::workspace::WorkspaceBinding& binding() const { return session_->binding(); }
  // True while the workspace switched to is opened behind the window.
  bool opening() const { return opening_; }

 signals:
  // The window now shows another workspace, with its own session; after a switch to a workspace
  // that is opened behind the window, once with the opening session and again with its own.
  void rebound();
  // The workspace menus' "New workspace…" and "Manage workspaces…".
  void createRequested();
  void manageRequested();

 private:
  void rebind(const ostrel::workspace::WorkspaceBinding& binding);
  // Shows the workspace's own session, made over its prepared and opened database, unless the window
  // has been switched again since `ticket`.
  void opened(const QString& workspaceId, quint64 ticket, const SessionDatabase& database);
  // The workspace's shared session; made here when no window shows it.
  std::shared_ptr<const NuvraSession> sessionFor(const QString& workspaceId) const;
  void checkWhenClosed();
  // Gives what the sessions let go freed back to the system, on the queue.
  void releaseFreed();
  ostrel::platform::SerialQueue& queue();
  // Why the window's search opens no database: none needed in screenshot mode and while the
  // workspace's database is being opened, the reason when the session shown does not use it; nothing
  // when the search opens it.
  std::optional<QString> unbackedWhy() const;
  // Unbacked as unbackedWhy() says, else over the session's database file.
  std::unique_ptr<ostrel::shell::WorkspaceSearch> searchFor(const QString& workspaceId) const;
  std::unique_ptr<ostrel::shell::SearchWorker> workerFor(const QString& workspaceId) const;

  const NuvraWorkspaceScopes& scopes_;
  std::shared_ptr<const NuvraSession> nuvraSession_;
  std::unique_ptr<ostrel::shell::WorkspaceSearch> search_;
  std::unique_ptr<ostrel::shell::SearchWorker> worker_;
  ostrel::workspace::WorkspaceWindowSession* session_;
  ostrel::workspace::WorkspaceSessionActions* actions_;
  std::unique_ptr<ostrel::platform::SerialQueue> preparer_;  // made at the first switch
  quint64 rebinds_ = 0;
  QString shownDatabase_;  // the file of the database session shown, opened at a switch; empty: none
  bool opening_ = false;
};

}  // namespace nuvra
