/*
 * Chooses the workspace that quick entries go to and builds the widgets that show and change it. A
 * pick by click or shortcut runs through QuickEntryTarget::retarget, which stores the id and, if
 * the target differs, emits targetChanged; the chip refreshes its tile and name on that signal.
 * After that the list's callback hides the popup. The chip and the list keep references to the
 * model, so it must outlive both.
 */
#include "OstrelShell/Workspace/quick_entry_target.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Workspace/workspace_tile.h"

namespace ostrel::workspace {

namespace {

constexpr int kShortcutRows = 9;

QLabel* sizedLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Workspace names are shown as typed; anything like markup in them is not interpreted.
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  label->setFont(font);
  // Lets clicks fall through to the button the label lies on.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

void secondary(QLabel* label) { label->setForegroundRole(QPalette::PlaceholderText); }

}  // namespace

QuickEntryTarget::QuickEntryTarget(std::shared_ptr<WorkspaceRegistry> registry, QSettings* defaults,
                                   FrontmostWorkspaceID frontmostWorkspaceID, QObject* parent)
    : QObject(parent), registry_(std::move(registry)), defaults_(defaults) {
  std::optional<QString> candidate = frontmostWorkspaceID ? frontmostWorkspaceID() : std::nullopt;
  if (!candidate && defaults_->contains(captureTargetKey)) candidate = defaults_->value(captureTargetKey).toString();
  // An id from the frontmost window sets the stored choice aside even when the registry does not
  // know it: with "gone" in front and "notes" stored, the target becomes "default", not "notes".
  std::optional<WorkspaceInfo> found = registry_->get(candidate.value_or(QStringLiteral("default")));
  if (!found) found = registry_->get(QStringLiteral("default"));
  // If the registry lacks even "default", a filled-in entry keeps target() usable.
  target_ = found.value_or(WorkspaceInfo{QStringLiteral("default"), defaultWorkspaceName, registry_->now(), {}, {}, {}});
}

void QuickEntryTarget::retarget(const QString& id) {
  std::optional<WorkspaceInfo> found = registry_->get(id);
  if (!found) return;
  // Stored before the comparison, because the constructor may have taken this same target from the
  // frontmost window without writing it to the defaults.
  defaults_->setValue(captureTargetKey, id);
  if (*found == target_) return;
  target_ = *found;
  emit targetChanged(target_);
}

// The rows, hints and shortcuts are a snapshot of choices() and the target at construction;
// nothing here updates them later.
QuickEntryRetargetList::QuickEntryRetargetList(QuickEntryTarget& model, std::function<void()> onPick, QWidget* parent)
    : QFrame(parent, Qt::Popup), model_(model), onPick_(std::move(onPick)) {
  setObjectName(QStringLiteral("bwCaptureTargetList"));
  setFrameShape(QFrame::StyledPanel);
  setMinimumWidth(220);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 6, 0, 6);
  column->setSpacing(2);
  const QList<WorkspaceInfo> choices = model_.choices();
  for (qsizetype n = 0; n < choices.size(); ++n) {
    const WorkspaceInfo& info = choices[n];
    auto* row = new QPushButton(this);
    row->setFlat(true);
    row->setAccessibleName(info.name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 5, 10, 5);
    layout->setSpacing(8);
    auto* tile = new WorkspaceTile(info.identity(), 16, row);
    tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(tile);
    layout->addWidget(sizedLabel(info.name, 13, QFont::Normal, row));
    layout->addSpacing(16);
    layout->addStretch(1);
    // n counts from 0, so the row at n = 2 reads "Ctrl+3". If that row is the target it shows the
    // checkmark instead, though Ctrl+3 still picks it. From n = 9 on, a row that is not the target
    // has an empty hint.
    QString hint;
    if (info.id == model_.target().id) hint = QStringLiteral("✓");
    else if (n < kShortcutRows) hint = tr("Ctrl+%1").arg(n + 1);
    QLabel* hintLabel = sizedLabel(hint, 11, hint == u"✓" ? QFont::DemiBold : QFont::Normal, row);
    hintLabel->setObjectName(QStringLiteral("hint"));
    if (hint != u"✓") secondary(hintLabel);
    layout->addWidget(hintLabel);
    // A push button's own size hint comes from its text and icon, not from a layout inside it, so
    // without this the row could be too low for its tile and labels.
    row->setMinimumHeight(layout->sizeHint().height());
    // The id is copied into the handler because info refers into choices, which is gone once the
    // constructor returns.
    connect(row, &QPushButton::clicked, this, [this, id = info.id] { pick(id); });
    if (n < kShortcutRows) {
      // The digit keys have consecutive codes, so n = 0 gives Key_1 and n = 8 gives Key_9.
      auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + n)), this);
      connect(key, &QShortcut::activated, this, [this, id = info.id] { pick(id); });
    }
    rows_.append(row);
    column->addWidget(row);
  }
}

// Looks the label up by its object name, since the workspace name in the row is a QLabel too.
QString QuickEntryRetargetList::hintOf(const QPushButton* row) {
  const auto* label = row->findChild<QLabel*>(QStringLiteral("hint"));
  return label ? label->text() : QString();
}

// Retargets first, so the callback already sees the new target. onPick_ is called without a test
// and must hold a function.
void QuickEntryRetargetList::pick(const QString& id) {
  model_.retarget(id);
  onPick_();
}

QuickEntryTargetChip::QuickEntryTargetChip(QuickEntryTarget& model, QWidget* parent)
    : QPushButton(parent), model_(model) {
  setObjectName(QStringLiteral("bwCaptureTarget"));
  setFlat(true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(6);
  QLabel* to = sizedLabel(tr("To"), 11, QFont::Normal, this);
  secondary(to);
  row->addWidget(to, 0, Qt::AlignVCenter);
  tile_ = new WorkspaceTile(model_.target().identity(), 16, this);
  tile_->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(tile_, 0, Qt::AlignVCenter);
  name_ = sizedLabel({}, 12, QFont::Medium, this);
  row->addWidget(name_, 0, Qt::AlignVCenter);
  QLabel* chevron = sizedLabel(QStringLiteral("⌄"), 9, QFont::DemiBold, this);
  secondary(chevron);
  row->addWidget(chevron, 0, Qt::AlignVCenter);
  setMinimumSize(row->sizeHint());
  connect(this, &QPushButton::clicked, this, &QuickEntryTargetChip::togglePicker);
  connect(&model_, &QuickEntryTarget::targetChanged, this, &QuickEntryTargetChip::refresh);
  // Fills in the name, which was made empty above, and sizes the chip to fit it.
  refresh();
}

void QuickEntryTargetChip::refresh() {
  tile_->setIdentity(model_.target().identity());
  name_->setText(model_.target().name);
  setAccessibleName(tr("Capture target: %1").arg(model_.target().name));
  // The minimum is taken again from the layout because the new name may be wider or narrower than
  // the last.
  setMinimumSize(layout()->sizeHint());
}

void QuickEntryTargetChip::togglePicker() {
  if (showingPicker()) {
    picker_->hide();
    return;
  }
  delete picker_;  // a list of the workspaces as they are now
  // The callback hides the list rather than deleting it: it runs inside a row's click handler,
  // where deletion would destroy the button and the callback while both are still in use.
  picker_ = new QuickEntryRetargetList(model_, [this] { picker_->hide(); }, this);
  picker_->adjustSize();
  // A popup is a top-level window, so it is placed in screen coordinates, with its corner at the
  // chip's lower left.
  picker_->move(mapToGlobal(QPoint(0, height())));
  picker_->show();
}

// The base class is not called, so no button frame or pressed look is drawn; the tile and labels
// are child widgets and paint themselves over this background.
void QuickEntryTargetChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 7, 7);
  painter.fillPath(shape, ostrel::shell::Fairglow::color(ostrel::shell::Fairglow::ColorName::bgElevated));
}

}  // namespace ostrel::workspace

#include "moc_quick_entry_target.cpp"
