// The small square badge that stands for a workspace wherever one is shown: a rounded square tinted
// and bordered in the workspace's swatch colour, with its icon or monogram in the middle. One
// painter serves the widget and the icons of menu items.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QWidget>

#include "OstrelShell/Workspace/workspace_identity.h"

class QPainter;

namespace ostrel::workspace {

// How a tile of side `size` looks under one appearance.
struct WorkspaceTileStyle {
  double cornerRadius = 0;  // size × 0.28
  QColor fill;              // the swatch at opacity 0.18
  QColor border;            // the swatch at opacity 0.35, one unit wide, inside the edge
  QString mark;             // the icon, else the monogram
  QFont markFont;           // an icon: system font at size × 0.6; a monogram: sans semibold at size × 0.56
  QColor markColor;         // the swatch
};

WorkspaceTileStyle workspaceTileStyle(const WorkspaceIdentity& identity, double size,
                                      WorkspaceAppearance appearance);

// The appearance the application shows now: dark when its palette is.
WorkspaceAppearance currentWorkspaceAppearance();

// Paints the tile into `rect`, a square.
void paintWorkspaceTile(QPainter& painter, const QRectF& rect, const WorkspaceIdentity& identity,
                        WorkspaceAppearance appearance);

// The tile at `size` as an icon, for menu items and buttons.
QIcon workspaceTileIcon(const WorkspaceIdentity& identity, int size,
                        WorkspaceAppearance appearance = currentWorkspaceAppearance());

// The tile as a widget, fixed at size × size. It carries no accessible name of its own: the view
// that places it names the workspace. Repaints in the new colours on a palette change.
class WorkspaceTile : public QWidget {
  Q_OBJECT

 public:
  WorkspaceTile(const WorkspaceIdentity& identity, int size, QWidget* parent = nullptr);

  const WorkspaceIdentity& identity() const { return identity_; }
  void setIdentity(const WorkspaceIdentity& identity);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  WorkspaceIdentity identity_;
};

}  // namespace ostrel::workspace
