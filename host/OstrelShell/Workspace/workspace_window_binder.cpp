/*
 * Carries a workspace's name and colour onto a main window. The binder hears of a new binding,
 * takes a snapshot and queues the work; the queued step finds the window, applies title, toolbar
 * label and coloured edge through applyWorkspaceIdentity(), then stamps it. Label and edge are
 * looked up by object name first, so repeated updates reuse them. The edge belongs to no layout:
 * an event filter keeps it in place.
 */
#include "OstrelShell/Workspace/workspace_window_binder.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QToolBar>

#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/shown_name.h"
#include "OstrelShell/Workspace/app_workspace_coordinator.h"
#include "OstrelShell/Workspace/workspace_tile.h"
#include "OstrelShell/Workspace/workspace_window_session.h"

namespace ostrel::workspace {

namespace {

constexpr int kEdgeHeight = 2;

// Keeps the edge across the window's full width, its bottom on the top of the window's content,
// above every other child.
class EdgePlacer final : public QObject {
 public:
  EdgePlacer(QMainWindow& window, WorkspaceIdentityEdge& edge) : QObject(&edge), window_(window), edge_(edge) {
    window_.installEventFilter(this);
    if (QWidget* content = window_.centralWidget()) content->installEventFilter(this);
    place();
  }

  // The content moves after the window's layout has run, when the title bar grows or shrinks.
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Resize:
      case QEvent::Move:
      case QEvent::Show: place(); break;
      default: break;
    }
    // False lets the event go on to its receiver: the filter only watches.
    return false;
  }

 private:
  void place() {
    const QWidget* content = window_.centralWidget();
    const int top = content ? content->geometry().top() : kEdgeHeight;
    // Content that starts at 40 puts the edge at 38. Content at 0 or 1 would give a negative
    // position, so the edge stays at 0 and overlaps it; without content, top equals the edge's
    // height and the result is 0 too.
    edge_.setGeometry(0, qMax(0, top - kEdgeHeight), window_.width(), kEdgeHeight);
    // A child widget created later is stacked above its older siblings, so the edge is raised
    // again at each placement.
    edge_.raise();
  }

  QMainWindow& window_;
  WorkspaceIdentityEdge& edge_;
};

void installIdentityEdge(QMainWindow& window, WorkspaceSwatch swatch) {
  auto* edge = window.findChild<WorkspaceIdentityEdge*>(kIdentityEdgeName, Qt::FindDirectChildrenOnly);
  if (!edge) {
    edge = new WorkspaceIdentityEdge(&window);
    // Not leaked: the placer makes itself a child of the edge and is deleted with it, which also
    // ends its event filters.
    new EdgePlacer(window, *edge);
    // A child added to a window that is already visible stays hidden until it is shown explicitly.
    edge->show();
  }
  edge->setSwatch(swatch);
}

void installAccessory(QMainWindow& window, const WorkspaceInfo& info) {
  auto* accessory = window.findChild<WorkspaceTitlebarAccessory*>(kTitlebarAccessoryName);
  if (!accessory) {
    auto* toolBar = window.findChild<QToolBar*>();
    // Without a toolbar there is no place for the label; the next update looks again.
    if (!toolBar) return;
    accessory = new WorkspaceTitlebarAccessory;
    const QList<QAction*> actions = toolBar->actions();
    // Inserting before the first action gives the leading end. A null action means append, which
    // in an empty toolbar is the same place. The toolbar takes ownership of the accessory.
    toolBar->insertWidget(actions.isEmpty() ? nullptr : actions.first(), accessory);
  }
  accessory->setInfo(info);
}

}  // namespace

WorkspaceTitlebarAccessory::WorkspaceTitlebarAccessory(QWidget* parent)
    : QWidget(parent), tile_(new WorkspaceTile({}, 16)), name_(new QLabel) {
  setObjectName(kTitlebarAccessoryName);
  setFixedSize(160, 28);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(6);
  // The tile and the label were made without a parent; adding them to this widget's layout makes
  // them its children, and so deletes them with it.
  row->addWidget(tile_, 0, Qt::AlignVCenter);
  row->addWidget(name_, 1, Qt::AlignVCenter);
  QFont font = name_->font();
  font.setPixelSize(12);
  font.setWeight(QFont::Medium);
  name_->setFont(font);
  // The label speaks for itself: its parts are not read out one by one.
  name_->setAccessibleName(QString());
  setInfo(std::nullopt);
  applyColors();
}

void WorkspaceTitlebarAccessory::setInfo(const std::optional<WorkspaceInfo>& info) {
  info_ = info;
  // Only the parts are hidden, not the accessory, so its fixed place in the toolbar stays and
  // nothing beside it shifts.
  tile_->setVisible(info_.has_value());
  name_->setVisible(info_.has_value());
  if (!info_) {
    setAccessibleName(QString());
    return;
  }
  tile_->setIdentity(info_->identity());
  constexpr int kNameRoom = 160;  // leaves the toolbar its other controls
  // By default a QLabel guesses whether its text is rich text; a name such as "<b>x</b>" must
  // appear as written.
  name_->setTextFormat(Qt::PlainText);
  name_->setText(shell::shownName(info_->name, name_->fontMetrics(), kNameRoom));
  setAccessibleName(tr("Workspace: %1").arg(info_->name));
}

void WorkspaceTitlebarAccessory::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyColors();
  QWidget::changeEvent(event);
}

void WorkspaceTitlebarAccessory::applyColors() {
  QPalette palette = name_->palette();
  // A colour set explicitly no longer follows the application's palette, so changeEvent() has to
  // come back here. Only the label's palette is set, so this widget gets no further palette change
  // from it.
  palette.setColor(QPalette::WindowText, shell::Fairglow::color(shell::Fairglow::ColorName::fgMuted));
  name_->setPalette(palette);
}

WorkspaceIdentityEdge::WorkspaceIdentityEdge(QWidget* parent) : QWidget(parent) {
  setObjectName(kIdentityEdgeName);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WorkspaceIdentityEdge::setSwatch(WorkspaceSwatch swatch) {
  swatch_ = swatch;
  update();
}

// Worked out at each call and never stored, so a palette change needs only a repaint.
QColor WorkspaceIdentityEdge::color() const { return swatchColor(swatch_, currentWorkspaceAppearance()); }

void WorkspaceIdentityEdge::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), color()); }

void WorkspaceIdentityEdge::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) update();
  QWidget::changeEvent(event);
}

void applyWorkspaceIdentity(QMainWindow& window, const WorkspaceInfo& info, const QString& appName) {
  // The desktop cuts a long title at its end, where the name would take the application's part.
  constexpr int kNameRoom = 480;
  window.setWindowTitle(shell::shownName(info.name, window.fontMetrics(), kNameRoom) + QStringLiteral(" — ") + appName);
  installAccessory(window, info);
  installIdentityEdge(window, resolveWorkspaceSwatch(info.id, info.color));
}

WorkspaceWindowBinder::WorkspaceWindowBinder(WorkspaceWindowSession& session, QString appName, QWidget* parent)
    : QWidget(parent), session_(session), appName_(std::move(appName)) {
  setObjectName(QStringLiteral("WorkspaceWindowBinder"));
  // The binder takes no room and is not seen; it sits in the widget tree so that window() leads to
  // the window it serves.
  setFixedSize(0, 0);
  hide();
  connect(&session_, &WorkspaceWindowSession::bindingChanged, this, &WorkspaceWindowBinder::scheduleUpdate);
  scheduleUpdate();
}

void WorkspaceWindowBinder::scheduleUpdate() {
  // Taken now, applied after the current change has run its course.
  const WorkspaceBinding binding = session_.binding();
  const QString token = session_.windowToken();
  // Queued calls run in the order they were posted, so after two quick changes the later binding
  // is applied last. With the binder as context, a call still waiting is dropped when the binder
  // is destroyed.
  QMetaObject::invokeMethod(
      this,
      [this, binding, token] {
        QWidget* top = window();
        auto* main = qobject_cast<QMainWindow*>(top);
        // window() returns the binder itself while it has no parent.
        if (top == this || !main) return;
        applyWorkspaceIdentity(*main, binding.info, appName_);
        stampWorkspace(main, token, binding.workspaceID);
      },
      Qt::QueuedConnection);
}

}  // namespace ostrel::workspace

#include "moc_workspace_window_binder.cpp"
