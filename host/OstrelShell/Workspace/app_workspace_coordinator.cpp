/*
 * Answers questions about the application's workspace windows by filtering Qt's top-level widgets
 * afresh on each call, so no list has to be kept in step as windows come and go. A window's token
 * and workspace id sit on the widget as a dynamic property. The token list, the lookup by token
 * and the raise share one filtered, front-to-back list, so a hidden or minimised window drops out
 * of their answers while it keeps its stamp.
 */
#include "OstrelShell/Workspace/app_workspace_coordinator.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace ostrel::workspace {

namespace {

const char* const kStampProperty = "_ostrel_workspaceStamp";

bool isTitled(const QWidget* window) {
  const Qt::WindowType type = window->windowType();
  return (type == Qt::Window || type == Qt::Dialog) && !window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

// The stamp test here is what lets users of contentWindows() dereference workspaceStamp() without
// checking it.
bool isContentWindow(const QWidget* window) {
  return window->isWindow() && window->isVisible() && !window->isMinimized() &&
         !platform::isPanelWindow(window->windowFlags()) && isTitled(window) && workspaceStamp(window);
}

}  // namespace

std::optional<WorkspaceWindowStamp> workspaceStamp(const QWidget* window) {
  const QVariant value = window->property(kStampProperty);
  // An unset property reads as an invalid QVariant, whose type does not match, so it comes out as
  // no stamp.
  if (value.metaType() != QMetaType::fromType<WorkspaceWindowStamp>()) return std::nullopt;
  return value.value<WorkspaceWindowStamp>();
}

void setWorkspaceStamp(QWidget* window, const std::optional<WorkspaceWindowStamp>& stamp) {
  // Setting an invalid QVariant removes a dynamic property.
  window->setProperty(kStampProperty, stamp ? QVariant::fromValue(*stamp) : QVariant());
}

void stampWorkspace(QWidget* window, const QString& token, const QString& workspaceID) {
  setWorkspaceStamp(window, WorkspaceWindowStamp{token, workspaceID});
}

AppWorkspaceCoordinator::AppWorkspaceCoordinator(platform::WindowActivationOrder& order, Spawn spawn,
                                                 QObject* parent)
    : WorkspaceWindowCoordinator(parent), order_(order), spawn_(std::move(spawn)) {}

QList<QWidget*> AppWorkspaceCoordinator::contentWindows() const {
  QList<QWidget*> unordered = QApplication::topLevelWidgets();
  QList<QWidget*> ordered;
  for (QWindow* handle : order_.windows()) {
    for (QWidget* widget : unordered) {
      if (widget->windowHandle() == handle) {
        ordered.append(widget);
        // This changes the list the inner loop is walking, so the break must follow at once.
        unordered.removeOne(widget);
        break;
      }
    }
  }
  // Windows shown before the order was watching go behind the ones it knows.
  ordered.append(unordered);
  ordered.removeIf([](const QWidget* w) { return !isContentWindow(w); });
  return ordered;
}

QWidget* AppWorkspaceCoordinator::contentWindow(const QString& windowToken) const {
  for (QWidget* window : contentWindows()) {
    // Should two windows share a token, the one nearer the front is taken.
    if (workspaceStamp(window)->token == windowToken) return window;
  }
  return nullptr;
}

QStringList AppWorkspaceCoordinator::openWindowTokens() {
  QStringList tokens;
  for (const QWidget* window : contentWindows()) tokens.append(workspaceStamp(window)->token);
  return tokens;
}

std::optional<QString> AppWorkspaceCoordinator::boundWorkspaceID(const QString& windowToken) {
  if (const QWidget* window = contentWindow(windowToken)) return workspaceStamp(window)->workspaceID;
  return std::nullopt;
}

void AppWorkspaceCoordinator::openWindow(const WorkspaceBinding& binding) {
  if (spawn_) spawn_(binding);
}

void AppWorkspaceCoordinator::raiseWindow(const QString& windowToken) {
  QWidget* window = contentWindow(windowToken);
  // A minimised or hidden window is not found either, so raising it does nothing.
  if (!window) return;
  window->raise();
  window->activateWindow();
  order_.bringToFront(window->windowHandle());
}

}  // namespace ostrel::workspace

#include "moc_app_workspace_coordinator.cpp"
