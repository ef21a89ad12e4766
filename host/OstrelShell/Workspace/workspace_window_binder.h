// Gives a window the identity of the workspace it shows, and stamps it so that the window
// coordinator finds it. After every change of the session's binding, on the next turn of the event
// loop: the title "<workspace> — <app>", one title-bar label with the workspace's tile and name at
// the leading end of the window's toolbar, one strip in the workspace's colour across the window
// above its content, then the stamp. Main thread only.
#pragma once

#include <QWidget>

#include <optional>

#include "OstrelShell/Workspace/workspace_info.h"

class QLabel;
class QMainWindow;

namespace ostrel::workspace {

class WorkspaceTile;
class WorkspaceWindowSession;

inline const QString kTitlebarAccessoryName = QStringLiteral("WorkspaceTitlebarAccessory");
inline const QString kIdentityEdgeName = QStringLiteral("bwWorkspaceIdentityEdge");

// The label in the title bar: 160 × 28, the tile at 16 and the name, announced as
// "Workspace: <name>". Empty without a workspace.
class WorkspaceTitlebarAccessory : public QWidget {
  Q_OBJECT

 public:
  explicit WorkspaceTitlebarAccessory(QWidget* parent = nullptr);

  const std::optional<WorkspaceInfo>& info() const { return info_; }
  void setInfo(const std::optional<WorkspaceInfo>& info);
  QLabel* nameLabel() const { return name_; }
  WorkspaceTile* tile() const { return tile_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyColors();

  std::optional<WorkspaceInfo> info_;
  WorkspaceTile* tile_;
  QLabel* name_;
};

// The 2-pixel strip in the swatch colour of the light or dark appearance, whichever shows.
class WorkspaceIdentityEdge : public QWidget {
  Q_OBJECT

 public:
  explicit WorkspaceIdentityEdge(QWidget* parent = nullptr);

  WorkspaceSwatch swatch() const { return swatch_; }
  void setSwatch(WorkspaceSwatch swatch);
  // The colour painted now.
  QColor color() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  WorkspaceSwatch swatch_ = WorkspaceSwatch::slate;
};

// Titles the window, installs or updates its one accessory and its one edge.
void applyWorkspaceIdentity(QMainWindow& window, const WorkspaceInfo& info, const QString& appName);

// An invisible widget to place in the window it binds; a binder that is in no window applies
// nothing, and the next binding change tries again.
class WorkspaceWindowBinder : public QWidget {
  Q_OBJECT

 public:
  // The session must outlive the binder. The first update is queued at once.
  WorkspaceWindowBinder(WorkspaceWindowSession& session, QString appName, QWidget* parent = nullptr);

 private:
  void scheduleUpdate();

  WorkspaceWindowSession& session_;
  QString appName_;
};

}  // namespace ostrel::workspace
