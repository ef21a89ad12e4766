// The workspace a quick entry goes to, for a panel that can capture into any workspace: the
// frontmost window's workspace when the host can tell, else the last one chosen (kept in the user
// defaults), else the built-in workspace. QuickEntryTargetChip shows it ("To", tile, name, chevron)
// and opens a list of all workspaces to pick another. Main thread only.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QSettings>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "OstrelShell/Workspace/workspace_registry.h"

namespace ostrel::workspace {

class WorkspaceTile;

inline const QString captureTargetKey = QStringLiteral("ostrel.workspace.captureTarget");

class QuickEntryTarget : public QObject {
  Q_OBJECT

 public:
  // The frontmost window's workspace id, when there is one.
  using FrontmostWorkspaceID = std::function<std::optional<QString>()>;

  // Reads the defaults but writes nothing to them. `defaults` must outlive the object.
  QuickEntryTarget(std::shared_ptr<WorkspaceRegistry> registry, QSettings* defaults,
                   FrontmostWorkspaceID frontmostWorkspaceID = {}, QObject* parent = nullptr);

  WorkspaceRegistry& registry() const { return *registry_; }
  const WorkspaceInfo& target() const { return target_; }
  // Targets that workspace and remembers it; an id the registry lacks changes and stores nothing.
  void retarget(const QString& id);
  // The workspaces by recent use.
  QList<WorkspaceInfo> choices() const { return registry_->byRecency(); }

 signals:
  void targetChanged(const WorkspaceInfo& target);

 private:
  std::shared_ptr<WorkspaceRegistry> registry_;
  QSettings* defaults_;
  WorkspaceInfo target_;
};

// One row per workspace by recent use: its tile and name, then a checkmark for the target, else
// "Ctrl+1" to "Ctrl+9" for the first nine, which those keys choose. A pick retargets and calls back.
class QuickEntryRetargetList : public QFrame {
  Q_OBJECT

 public:
  QuickEntryRetargetList(QuickEntryTarget& model, std::function<void()> onPick, QWidget* parent = nullptr);

  QList<QPushButton*> rows() const { return rows_; }
  // The hint at the end of a row: "✓", "Ctrl+N" or empty.
  static QString hintOf(const QPushButton* row);

 private:
  void pick(const QString& id);

  QuickEntryTarget& model_;
  std::function<void()> onPick_;
  QList<QPushButton*> rows_;
};

// The target as a small chip; a click shows or hides the list under it.
class QuickEntryTargetChip : public QPushButton {
  Q_OBJECT

 public:
  explicit QuickEntryTargetChip(QuickEntryTarget& model, QWidget* parent = nullptr);

  bool showingPicker() const { return picker_ != nullptr && picker_->isVisible(); }
  QuickEntryRetargetList* picker() const { return picker_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void togglePicker();

  QuickEntryTarget& model_;
  WorkspaceTile* tile_;
  QLabel* name_;
  QuickEntryRetargetList* picker_ = nullptr;
};

}  // namespace ostrel::workspace
