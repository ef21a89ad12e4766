#include "Nuvra/Views/new_journal_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/journal_store.h"
#include "Nuvra/State/window_session.h"
#include "Nuvra/Views/journal_sheet_parts.h"
#include "Nuvra/Views/rail_icons.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace nuvra {

namespace Fairglow = ostrel::shell::Fairglow;
namespace FairglowType = ostrel::shell::FairglowType;
using Fairglow::ColorName;
using ostrel::shell::OsSheet;

namespace {

// The list's frame: filled with the background, outlined by a rounded border.
class MountList final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Fairglow::color(ColorName::border), 1));
    p.setBrush(Fairglow::color(ColorName::bg));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
};

QWidget* mountDivider() {
  auto* line = new QWidget;
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, Fairglow::color(ColorName::border));
  line->setPalette(p);
  return line;
}

}  // namespace

QString resolvedMountPath(const QString& name) {
  const QString trimmed = name.trimmed();
  const QString base = NewJournalSheet::tr("Mounts at Workspace");
  if (trimmed.isEmpty()) return base;
  // The id is made only when the journal is, so its folder can be named but not shown.
  const QString folder = Journals::journalSlug(trimmed).isEmpty()
                             ? NewJournalSheet::tr("Journals/ (a folder named by its id)")
                             : Journals::archivePrefix(QString(), trimmed);
  return base + QStringLiteral(" \u25B8 ") + folder;
}

NewJournalSheet::NewJournalSheet(JournalStore& journals, WindowSession& session, QWidget* parent)
    : OsSheet(QStringLiteral("New Journal"),
              {.subtitle = {}, .width = Width::md, .fixedHeight = false, .bodyPadding = 24, .footerHint = {}}, parent),
      journals_(journals),
      session_(session),
      name_(new QLineEdit),
      problem_(journalNameProblem()),
      path_(new QLabel),
      picker_(nullptr),
      create_(ostrel::shell::makeProminentButton(tr("Create"), ColorName::accent)),
      cancel_(new QPushButton(tr("Cancel"))) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  auto* nameGroup = new QVBoxLayout;
  nameGroup->setSpacing(8);
  nameGroup->addWidget(journalFieldLabel(QStringLiteral("Name")));
  name_->setPlaceholderText(tr("Field notes"));
  name_->setAccessibleName(QStringLiteral("Name"));
  nameGroup->addWidget(name_);
  nameGroup->addWidget(problem_);
  column->addLayout(nameGroup);

  auto* mountGroup = new QVBoxLayout;
  mountGroup->setSpacing(8);
  mountGroup->addWidget(journalFieldLabel(QStringLiteral("Mount point")));
  auto* hint = new QLabel(tr("Where the journal's folder lives in your documents"));
  hint->setFont(FairglowType::sans(12));
  tintJournalText(hint, ColorName::fgMuted);
  mountGroup->addWidget(hint);
  picker_ = mountPicker();
  mountGroup->addWidget(picker_);
  path_->setFont(FairglowType::mono(12));
  path_->setWordWrap(true);  // a long name's folder goes on to a second line
  tintJournalText(path_, ColorName::fgFaint);
  mountGroup->addWidget(path_);
  column->addLayout(mountGroup);
  setContent(body);

  addAction(cancel_);
  addAction(create_);
  // Return belongs to the name field, which refuses a blank name; no button takes it.
  cancel_->setAutoDefault(false);
  create_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);  // Escape rejects too
  connect(create_, &QPushButton::clicked, this, &NewJournalSheet::submit);
  connect(name_, &QLineEdit::returnPressed, this, &NewJournalSheet::submit);
  for (QKeyCombination key : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
    connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, [this] {
      if (create_->isEnabled()) submit();
    });
  }
  connect(name_, &QLineEdit::textChanged, this, &NewJournalSheet::nameChanged);
  nameChanged();
  name_->setFocus();
}

// Only the workspace can be chosen: every journal is listed, locked, so that the user sees that
// a new journal's folder stands beside theirs.
QWidget* NewJournalSheet::mountPicker() {
  auto* list = new MountList;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  const QColor accent = Fairglow::color(ColorName::accent);
  const QColor muted = Fairglow::color(ColorName::fgMuted);
  rows->addWidget(new MountRow(QStringLiteral("Workspace"), RailIcons::tray(accent), true, false));
  for (const Journal& journal : journals_.journals()) {
    rows->addWidget(mountDivider());
    rows->addWidget(new MountRow(journal.name, RailIcons::book(muted), false, true));
  }
  return list;
}

QList<MountRow*> NewJournalSheet::mountRows() const { return picker_->findChildren<MountRow*>(); }

void NewJournalSheet::nameChanged() {
  path_->setText(resolvedMountPath(name_->text()));
  const std::optional<QString> conflict = journals_.folderConflict(name_->text());
  problem_->setText(conflict.value_or(QString()));
  problem_->setVisible(conflict.has_value());
  create_->setEnabled(!name_->text().trimmed().isEmpty() && !conflict);
}

void NewJournalSheet::submit() {
  if (name_->text().trimmed().isEmpty()) return;  // as "Create", which is disabled meanwhile
  const CoreResult<Journal> journal = journals_.create(name_->text());
  if (!journal) {
    // The name stays, to try again or cancel; typing another clears the line.
    problem_->setText(journal.error());
    problem_->show();
    return;
  }
  session_.switchTo(journal->id);
  accept();
}

}  // namespace nuvra

#include "moc_new_journal_sheet.cpp"
