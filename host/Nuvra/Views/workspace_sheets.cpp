/*
 * Builds two dialogs that change a shared workspace registry and report a change only after the
 * registry has accepted it. A refusal comes back as an error value, becomes a sentence and is
 * shown in a label hidden until then, while the sheet stays open with the typed text. On success
 * the first sheet emits the new id and closes; the second rebuilds its list from the registry,
 * then emits changed(). In the second, updateButtons() derives the states of Rename and Remove
 * from the selection, the name field and isShown_.
 */
#include "Nuvra/Views/workspace_sheets.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "OstrelShell/Workspace/workspace_tile.h"

namespace nuvra {

using ostrel::shell::OsSheet;
using ostrel::shell::Fairglow::ColorName;
using namespace ostrel::workspace;

namespace {

OsSheet::Style sheetStyle() {
  return {.subtitle = {}, .width = OsSheet::Width::sm, .fixedHeight = false, .bodyPadding = 20, .footerHint = {}};
}

QLabel* makeNoteLabel() {
  auto* label = new QLabel;
  label->setWordWrap(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ostrel::shell::Fairglow::color(ColorName::danger));
  label->setPalette(palette);
  label->hide();
  return label;
}

// Empty text hides the label, so the same call shows a reason and clears it.
void showNote(QLabel& label, const QString& text) {
  label.setText(text);
  label.setVisible(!text.isEmpty());
}

}  // namespace

QString workspaceErrorText(const WorkspaceRegistryError& error) {
  // There is no default case, so a compiler can warn about a kind that is added but not handled
  // here.
  switch (error.kind) {
    case WorkspaceRegistryError::Kind::notFound:
      return QObject::tr("The workspace \"%1\" no longer exists.").arg(error.detail);
    case WorkspaceRegistryError::Kind::emptyName: return QObject::tr("A workspace needs a name.");
    case WorkspaceRegistryError::Kind::cannotRemoveDefault:
      return QObject::tr("The Default workspace cannot be removed.");
    case WorkspaceRegistryError::Kind::notSaved:
      // The full stop is added here: a detail of "disk full" reads "Nothing was changed: disk
      // full."
      return QObject::tr("Nothing was changed: %1.").arg(error.detail);
  }
  return {};
}

NewWorkspaceSheet::NewWorkspaceSheet(WorkspaceRegistry& registry, QWidget* parent)
    : OsSheet(tr("New Workspace"), sheetStyle(), parent),
      registry_(registry),
      name_(new QLineEdit),
      error_(makeNoteLabel()),
      create_(ostrel::shell::makeProminentButton(tr("Create"), ColorName::accent)) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  name_->setPlaceholderText(tr("Name"));
  name_->setAccessibleName(tr("Workspace name"));
  column->addWidget(name_);
  column->addWidget(error_);
  setContent(body);
  auto* cancel = new QPushButton(tr("Cancel"));
  addAction(cancel);
  addAction(create_);
  create_->setDefault(true);
  // The field starts empty and textChanged has not fired yet, so the button is switched off by
  // hand.
  create_->setEnabled(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(create_, &QPushButton::clicked, this, &NewWorkspaceSheet::create);
  connect(name_, &QLineEdit::textChanged, this,
          [this](const QString& text) { create_->setEnabled(!text.trimmed().isEmpty()); });
  connect(name_, &QLineEdit::returnPressed, this, [this] {
    if (create_->isEnabled()) create();
  });
}

void NewWorkspaceSheet::create() {
  const auto added = registry_.add(name_->text());
  if (!added) {
    showNote(*error_, workspaceErrorText(added.error()));
    return;
  }
  // Emitted before accept(), so a receiver called directly still finds the sheet open.
  emit created(added->id);
  accept();
}

ManageWorkspacesSheet::ManageWorkspacesSheet(WorkspaceRegistry& registry, IsShown isShown, QWidget* parent)
    : OsSheet(tr("Workspaces"), sheetStyle(), parent),
      registry_(registry),
      isShown_(std::move(isShown)),
      list_(new QListWidget),
      name_(new QLineEdit),
      rename_(new QPushButton(tr("Rename"))),
      remove_(new QPushButton(tr("Remove"))),
      note_(makeNoteLabel()) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  list_->setAccessibleName(tr("Workspaces"));
  list_->setIconSize(QSize(16, 16));
  name_->setAccessibleName(tr("Workspace name"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(name_, 1);
  buttons->addWidget(rename_);
  buttons->addWidget(remove_);
  column->addWidget(list_);
  column->addLayout(buttons);
  column->addWidget(note_);
  setContent(body);
  auto* done = ostrel::shell::makeProminentButton(tr("Done"), ColorName::accent);
  addAction(done);
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
  connect(list_, &QListWidget::currentRowChanged, this, [this] {
    const QListWidgetItem* current = list_->currentItem();
    name_->setText(current ? current->text() : QString());
    // setText() emits textChanged only when the text differs, so moving to a row with the same
    // name would not refresh the buttons without this call.
    updateButtons();
  });
  connect(name_, &QLineEdit::textChanged, this, &ManageWorkspacesSheet::updateButtons);
  connect(rename_, &QPushButton::clicked, this, &ManageWorkspacesSheet::renameSelected);
  connect(remove_, &QPushButton::clicked, this, &ManageWorkspacesSheet::removeSelected);
  reload(defaultWorkspaceID);
}

QString ManageWorkspacesSheet::selectedID() const {
  const QListWidgetItem* item = list_->currentItem();
  return item ? item->data(Qt::UserRole).toString() : QString();
}

void ManageWorkspacesSheet::reload(const QString& selectID) {
  // Clearing and refilling would move the current row and run the constructor's handler at each
  // move; the field and buttons are set once at the end instead.
  const QSignalBlocker quiet(list_);
  list_->clear();
  for (const WorkspaceInfo& info : registry_.list()) {
    auto* item = new QListWidgetItem(workspaceTileIcon(info.identity(), 16), info.name, list_);
    item->setData(Qt::UserRole, info.id);
    if (info.id == selectID) list_->setCurrentItem(item);
  }
  // The id asked for may be missing from the registry; the first row is then taken, so a list that
  // is not empty has a selection.
  if (!list_->currentItem() && list_->count() > 0) list_->setCurrentRow(0);
  const QListWidgetItem* current = list_->currentItem();
  name_->setText(current ? current->text() : QString());
  updateButtons();
}

void ManageWorkspacesSheet::updateButtons() {
  const QString id = selectedID();
  const QListWidgetItem* current = list_->currentItem();
  // With "Home" selected, " Home " trims to the same name and leaves Rename off, while "Work"
  // turns it on.
  rename_->setEnabled(current && !name_->text().trimmed().isEmpty() && name_->text().trimmed() != current->text());
  // Serves as both the tooltip and the rule: Remove is on only while a workspace is selected and
  // no reason stands against it.
  QString why;
  if (id == defaultWorkspaceID) {
    why = tr("The Default workspace cannot be removed.");
  } else if (!id.isEmpty() && isShown_ && isShown_(id)) {
    why = tr("A window shows this workspace: close it or switch it to another workspace first.");
  }
  remove_->setEnabled(!id.isEmpty() && why.isEmpty());
  remove_->setToolTip(why);
  // Selecting or editing takes away an earlier refusal, so a new note must be shown after this
  // call.
  showNote(*note_, QString());
}

void ManageWorkspacesSheet::renameSelected() {
  const QString id = selectedID();
  const auto renamed = registry_.rename(id, name_->text());
  if (!renamed) {
    showNote(*note_, workspaceErrorText(renamed.error()));
    return;
  }
  reload(id);
  emit changed();
}

void ManageWorkspacesSheet::removeSelected() {
  const QString id = selectedID();
  // Asked again: a window may have switched to it since the selection.
  if (id == defaultWorkspaceID || (isShown_ && isShown_(id))) {
    updateButtons();
    return;
  }
  const auto removed = registry_.remove(id);
  if (!removed) {
    showNote(*note_, workspaceErrorText(removed.error()));
    return;
  }
  // The removed id is no longer listed, so the selection goes to the default workspace.
  reload(defaultWorkspaceID);
  emit changed();
}

}  // namespace nuvra

#include "moc_workspace_sheets.cpp"
