/*
 * Lists the workspace's journals as rows that can be renamed in place or deleted. What is shown
 * follows from the store's list and three pieces of state: the id being edited, the draft name and
 * the last failure. Changes to the edit state and refused deletions go through rebuild(), which
 * throws the rows away and makes them anew, and the store's journalsChanged does the same, so a
 * draft survives a change made in another window. Renaming runs from startEditing to commit,
 * deleting from askToDelete to confirmDelete.
 */
#include "Nuvra/Views/manage_journals_sheet.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Nuvra/Model/journal_store.h"
#include "Nuvra/State/window_session.h"
#include "Nuvra/Views/journal_sheet_parts.h"

#include <QHBoxLayout>
#include "Nuvra/Views/rail_icons.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"
#include "OstrelShell/Fairglow/shown_name.h"

namespace nuvra {

namespace Fairglow = ostrel::shell::Fairglow;
namespace FairglowType = ostrel::shell::FairglowType;
using Fairglow::ColorName;

namespace {

// A row's container: on the sunken colour while it is being renamed.
class ManageJournalRow final : public QWidget {
 public:
  explicit ManageJournalRow(bool editing) : editing_(editing) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!editing_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Fairglow::color(ColorName::bgSunken));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
  }

 private:
  bool editing_;
};

QToolButton* journalIconButton(const QIcon& icon, const QString& help) {
  auto* button = new QToolButton;
  button->setIcon(icon);
  button->setToolTip(help);
  button->setAccessibleName(help);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

// Without a count it says "Its entries move", for 1 "Its 1 entry moves", for 12 "Its 12 entries
// move"; 0 takes the plural too. The names are joined with + and not put in by arg(), so a journal
// called "%1" appears as it is.
QString deleteJournalMessage(std::optional<qint64> entries, const QString& defaultName, const QString& journalName) {
  const QString clause = !entries      ? QStringLiteral("Its entries move")
                         : entries == 1 ? QStringLiteral("Its 1 entry moves")
                                        : QStringLiteral("Its %1 entries move").arg(QString::number(*entries));
  return clause + QStringLiteral(" to ") + defaultName +
         QStringLiteral(", your default journal \u2014 nothing is deleted. \u201C") + journalName +
         QStringLiteral("\u201D and its mounted folder are removed.");
}

ManageJournalsSheet::ManageJournalsSheet(JournalStore& journals, WindowSession& session, QWidget* parent)
    : OsSheet(QStringLiteral("Journals"),
              {.subtitle = {}, .width = Width::sm, .fixedHeight = false, .bodyPadding = 8, .footerHint = {}}, parent),
      journals_(journals),
      session_(session),
      list_(new QWidget),
      rowsLayout_(new QVBoxLayout(list_)),
      done_(new QPushButton(tr("Done"))) {
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(4);
  setContent(list_);
  addAction(done_);
  done_->setAutoDefault(false);  // Return belongs to the rename field
  connect(done_, &QPushButton::clicked, this, &QDialog::accept);  // Escape closes it too
  connect(&journals_, &JournalStore::journalsChanged, this, &ManageJournalsSheet::rebuild);
  rebuild();
}

// Rows that wait for their deletion are already out of the layout, so the list holds the current
// ones, in the order of the journals.
QList<QWidget*> ManageJournalsSheet::rows() const {
  QList<QWidget*> rows;
  for (int i = 0; i < rowsLayout_->count(); ++i) {
    if (QWidget* row = rowsLayout_->itemAt(i)->widget()) rows.append(row);
  }
  return rows;
}

void ManageJournalsSheet::rebuild() {
  // Later: the field whose key rebuilt the rows is still handling it.
  while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
    if (QWidget* row = item->widget()) {
      // deleteLater() leaves the row alive until control is back in the event loop; hidden, it
      // does not show among the new rows meanwhile.
      row->hide();
      row->deleteLater();
    }
    // takeAt() hands the layout item to the caller, and deleting it does not delete the row it
    // held.
    delete item;
  }
  for (const Journal& journal : journals_.journals()) {
    // editingId_ holds one id at most, so no more than one row is in edit mode.
    rowsLayout_->addWidget(editingId_ == journal.id ? editRow(journal) : displayRow(journal));
  }
  if (field_) {
    // The field that had the focus went with its old row, so the new one takes it. draftChanged()
    // then fills the problem line and sets the Save button, which the new row starts without.
    field_->setFocus();
    draftChanged();
  }
  adjustSize();
}

QWidget* ManageJournalsSheet::displayRow(const Journal& journal) {
  auto* row = new ManageJournalRow(false);
  row->setObjectName(journal.id);
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(12, 8, 12, 8);
  column->setSpacing(4);
  column->addLayout(displayLine(journal));
  // This is where a refused deletion shows. A refused rename shows in the edit row, through
  // draftChanged().
  if (const QString failure = failureOf(journal.id); !failure.isEmpty()) {
    QLabel* problem = journalNameProblem();
    problem->setText(failure);
    problem->show();
    column->addWidget(problem);
  }
  return row;
}

QHBoxLayout* ManageJournalsSheet::displayLine(const Journal& journal) {
  auto* layout = new QHBoxLayout;
  layout->setSpacing(8);
  const QColor muted = Fairglow::color(ColorName::fgMuted);
  auto* icon = new QLabel;
  icon->setPixmap(RailIcons::book(muted).pixmap(14, 14));
  layout->addWidget(icon);
  auto* name = new QLabel;
  name->setTextFormat(Qt::PlainText);
  name->setFont(FairglowType::sans(13));
  constexpr int kNameRoom = 200;  // of the sheet's 360, beside the book and the two buttons
  name->setText(ostrel::shell::shownName(journal.name, name->fontMetrics(), kNameRoom));
  layout->addWidget(name, 1);
  // The root journal gets a badge in place of the two buttons, so it can be neither renamed nor
  // deleted here; it is also where the entries of a deleted journal go.
  if (journal.id == QLatin1StringView(kRootJournalId)) {
    layout->addWidget(journalBadge(tr("Default")));
    return layout;
  }
  QToolButton* rename = journalIconButton(RailIcons::pencil(muted), tr("Rename"));
  QToolButton* remove = journalIconButton(RailIcons::trash(muted), tr("Delete"));
  layout->addWidget(rename);
  layout->addWidget(remove);
  // The journal is captured by value, since the reference belongs to the list rebuild() walks and
  // may be gone by the time of the click.
  connect(rename, &QToolButton::clicked, this, [this, journal] { startEditing(journal); });
  connect(remove, &QToolButton::clicked, this, [this, journal] { askToDelete(journal); });
  return layout;
}

QWidget* ManageJournalsSheet::editRow(const Journal& journal) {
  auto* row = new ManageJournalRow(true);
  row->setObjectName(journal.id);
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(12, 8, 12, 8);
  column->setSpacing(4);
  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  field_ = new QLineEdit(draftName_);
  field_->setPlaceholderText(tr("Name"));
  field_->setAccessibleName(tr("Name"));
  field_->installEventFilter(this);
  save_ = ostrel::shell::makeProminentButton(tr("Save"), ColorName::accent);
  save_->setAutoDefault(false);
  line->addWidget(field_, 1);
  line->addWidget(save_);
  column->addLayout(line);
  problem_ = journalNameProblem();
  column->addWidget(problem_);
  const QString id = journal.id;
  // Connected after the field has received its text, so making the row anew does not count as
  // typing and a failure outlives a rebuild. A real edit drops the failure, which was about the
  // earlier name.
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
    draftName_ = text;
    failure_.reset();
    draftChanged();
  });
  connect(field_, &QLineEdit::returnPressed, this, [this, id] { commit(id); });
  connect(save_, &QPushButton::clicked, this, [this, id] { commit(id); });
  return row;
}

// A folder conflict comes before an earlier failure and blocks Save; a failure alone is shown but
// leaves Save enabled, so the same name can be tried again. A draft of blanks such as "  " blocks
// Save, and without a conflict or failure no message is shown.
void ManageJournalsSheet::draftChanged() {
  if (!editingId_ || !save_) return;
  const std::optional<QString> conflict = journals_.folderConflict(draftName_, *editingId_);
  const QString problem = conflict.value_or(failureOf(*editingId_));
  problem_->setText(problem);
  problem_->setVisible(!problem.isEmpty());
  save_->setEnabled(!draftName_.trimmed().isEmpty() && !conflict);
}

QString ManageJournalsSheet::failureOf(const QString& journalId) const {
  return failure_ && failure_->journalId == journalId ? failure_->problem : QString();
}

// Starting on another row drops the draft and failure of the one being edited, as there is a
// single set of both.
void ManageJournalsSheet::startEditing(const Journal& journal) {
  failure_.reset();
  editingId_ = journal.id;
  draftName_ = journal.name;
  rebuild();
}

void ManageJournalsSheet::leaveEditing() {
  failure_.reset();
  editingId_.reset();
  draftName_.clear();
  rebuild();
}

// On failure nothing is rebuilt: the field keeps its text and cursor, and the store's message
// appears below it.
void ManageJournalsSheet::commit(const QString& journalId) {
  const CoreResult<void> renamed = journals_.rename(journalId, draftName_);
  if (renamed) return leaveEditing();
  failure_ = Failure{journalId, renamed.error()};
  draftChanged();
}

bool ManageJournalsSheet::eventFilter(QObject* watched, QEvent* event) {
  // Escape in the name field only leaves edit mode; the next one reaches the sheet and closes it.
  if (watched == field_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // The key first comes as a ShortcutOverride. Accepting that makes Qt deliver it as an ordinary
    // key press instead of running a shortcut, and the press then leaves edit mode. The field is
    // still alive afterwards because rebuild() deletes rows later.
    if (event->type() == QEvent::KeyPress) leaveEditing();
    event->accept();
    return true;
  }
  return OsSheet::eventFilter(watched, event);
}

void ManageJournalsSheet::askToDelete(const Journal& journal) {
  // At most one question is open; deleting the earlier box presses none of its buttons.
  delete confirmation_.data();
  // A failed count does not stop the question: the message goes without a number and the error is
  // added below it.
  const CoreResult<qint64> entries = journals_.entryCount(journal.id);
  const QString message =
      deleteJournalMessage(entries ? std::optional<qint64>(*entries) : std::nullopt,
                           journals_.name(QString::fromLatin1(kRootJournalId)), journal.name);
  confirmation_ = new QMessageBox(QMessageBox::Warning, tr("Delete journal?"), message, QMessageBox::NoButton, this);
  if (!entries) confirmation_->setInformativeText(entries.error());
  confirmation_->setAttribute(Qt::WA_DeleteOnClose);
  confirmation_->setWindowModality(Qt::WindowModal);
  QPushButton* remove = confirmation_->addButton(tr("Delete"), QMessageBox::DestructiveRole);
  QPushButton* cancel = confirmation_->addButton(tr("Cancel"), QMessageBox::RejectRole);
  // Return and Escape both land on Cancel, so deleting takes a deliberate choice of the other
  // button.
  confirmation_->setDefaultButton(cancel);
  confirmation_->setEscapeButton(cancel);
  connect(remove, &QPushButton::clicked, this, [this, id = journal.id] { confirmDelete(id); });
  confirmation_->open();
}

void ManageJournalsSheet::confirmDelete(const QString& journalId) {
  failure_.reset();
  const CoreResult<qint64> moved = journals_.deleteJournal(journalId);
  if (!moved) {
    // The journal still exists, so rebuild() puts the reason under its row.
    failure_ = Failure{journalId, moved.error()};
    return rebuild();
  }
  // Every window showing it leaves it through the journal list; this one at least.
  if (session_.activeJournalId() == journalId) session_.switchTo(QString::fromLatin1(kRootJournalId));
}

}  // namespace nuvra

#include "moc_manage_journals_sheet.cpp"
