#include "Nuvra/Views/not_taken_in_note.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "Nuvra/Store/journal_face.h"
#include "OstrelShell/Fairglow/fairglow.h"

namespace nuvra {

namespace Fairglow = ostrel::shell::Fairglow;

namespace {

// Up to this many files the list shows whole; a longer one folds to a line.
constexpr qsizetype kListedWhole = 3;
// An open list scrolls beyond this many lines, so that the composer keeps its room below it.
constexpr int kOpenLines = 10;

// "a", "a and b", "a, b and c".
QString joined(const QStringList& parts) {
  if (parts.size() == 1) return parts[0];
  if (parts.size() == 2) return NotTakenInNote::tr("%1 and %2").arg(parts[0], parts[1]);
  return NotTakenInNote::tr("%1, %2 and %3").arg(parts[0], parts[1], parts[2]);
}

// The files that hold a day back and could not be read, apart from the copies, which hold none.
// A folder that could not be listed is named with a closing "/".
struct Counted {
  qsizetype dayFiles = 0;
  qsizetype folders = 0;
  qsizetype copies = 0;
};

Counted counted(const QList<NotTakenIn>& files) {
  Counted c;
  for (const NotTakenIn& file : files) ++(file.copy ? c.copies : file.path.endsWith('/') ? c.folders : c.dayFiles);
  return c;
}

QString dayFilesAndFolders(const Counted& c) {
  QStringList parts;
  if (c.dayFiles == 1) parts.append(NotTakenInNote::tr("1 day file"));
  if (c.dayFiles > 1) parts.append(NotTakenInNote::tr("%1 day files").arg(c.dayFiles));
  if (c.folders == 1) parts.append(NotTakenInNote::tr("1 folder"));
  if (c.folders > 1) parts.append(NotTakenInNote::tr("%1 folders").arg(c.folders));
  return joined(parts);
}

QString copiesCounted(qsizetype copies) {
  return copies == 1 ? NotTakenInNote::tr("1 copy of a day file")
                     : NotTakenInNote::tr("%1 copies of day files").arg(copies);
}

QString summaryOf(const QList<NotTakenIn>& files) {
  const Counted c = counted(files);
  QStringList parts;
  if (c.dayFiles + c.folders > 0) parts.append(dayFilesAndFolders(c));
  if (c.copies > 0) parts.append(copiesCounted(c.copies));
  return NotTakenInNote::tr("%1 not taken in").arg(joined(parts));
}

QStringList listed(const QList<NotTakenIn>& of) {
  QStringList lines;
  for (const NotTakenIn& file : of) lines.append(QStringLiteral("%1 \u2014 %2").arg(file.path, file.reason));
  return lines;
}

QString holdingHeading(const Counted& c) {
  if (c.dayFiles + c.folders > 1) {
    return NotTakenInNote::tr("%1 not taken in. They are left exactly as they are, and entries written to their days "
                              "wait in the database until they can be read:")
        .arg(dayFilesAndFolders(c));
  }
  return c.folders == 0 ? NotTakenInNote::tr("1 day file not taken in. It is left exactly as it is, and entries "
                                             "written to its day wait in the database until it can be read:")
                        : NotTakenInNote::tr("1 folder not taken in. It is left exactly as it is, and entries written "
                                             "to its days wait in the database until it can be read:");
}

QString copiesHeading(qsizetype copies) {
  return copies == 1 ? NotTakenInNote::tr("1 copy of a day file not taken in. It is left as it is, and its words are "
                                          "in no entry until you merge them into the day file:")
                     : NotTakenInNote::tr("%1 copies of day files not taken in. They are left as they are, and their "
                                          "words are in no entry until you merge them into the day files:")
                           .arg(copies);
}

// Every file with its reason, under the heading of its kind.
QString listOf(const QList<NotTakenIn>& files) {
  QList<NotTakenIn> holding, copies;
  for (const NotTakenIn& file : files) (file.copy ? copies : holding).append(file);
  QStringList lines;
  if (!holding.isEmpty()) lines << holdingHeading(counted(holding)) << listed(holding);
  if (!copies.isEmpty()) lines << copiesHeading(copies.size()) << listed(copies);
  return lines.join('\n');
}

}  // namespace

NotTakenInNote::NotTakenInNote(QWidget* parent)
    : QFrame(parent), summaryRow_(new QWidget), summary_(new QLabel), toggle_(new QToolButton), list_(new QTextEdit) {
  setObjectName("bwNotTakenIn");
  setAccessibleName(tr("Day files not taken in"));
  summary_->setWordWrap(true);
  summary_->setTextFormat(Qt::PlainText);
  connect(toggle_, &QToolButton::clicked, this, [this] { setOpen(!open_); });
  auto* row = new QHBoxLayout(summaryRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(summary_, 1);
  row->addWidget(toggle_, 0, Qt::AlignVCenter);
  list_->setAccessibleName(tr("Files not taken in"));
  list_->setReadOnly(true);
  list_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->document()->setDocumentMargin(0);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Fairglow::space4, Fairglow::space3, Fairglow::space4, Fairglow::space3);
  layout->setSpacing(Fairglow::space2);
  layout->addWidget(summaryRow_);
  layout->addWidget(list_);
  setStyleSheet(QStringLiteral("#bwNotTakenIn { background: %1; border-bottom: 1px solid %2; } QLabel, QTextEdit { "
                               "color: %3; background: transparent; }")
                    .arg(Fairglow::color(Fairglow::ColorName::dangerSoft).name(),
                         Fairglow::color(Fairglow::ColorName::danger).name(),
                         Fairglow::color(Fairglow::ColorName::fg).name()));
  refresh();
}

void NotTakenInNote::setStore(JournalFace* store) {
  disconnect(connection_);
  store_ = store;
  if (store_) connection_ = connect(store_, &JournalFace::notTakenInChanged, this, &NotTakenInNote::refresh);
  refresh();
}

QString NotTakenInNote::text() const { return list_->toPlainText(); }

QString NotTakenInNote::summary() const { return summary_->text(); }

void NotTakenInNote::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  fitList();
}

void NotTakenInNote::refresh() {
  const QList<NotTakenIn> files = store_ ? store_->notTakenIn() : QList<NotTakenIn>{};
  setVisible(!files.isEmpty());
  if (files.isEmpty()) open_ = false;
  const bool folds = files.size() > kListedWhole;
  summary_->setText(folds ? summaryOf(files) : QString());
  summaryRow_->setVisible(folds);
  list_->setPlainText(listOf(files));
  setOpen(open_);
}

void NotTakenInNote::setOpen(bool open) {
  open_ = open;
  list_->setVisible(open_ || summaryRow_->isHidden());
  toggle_->setText(open_ ? tr("Hide") : tr("Show"));
  toggle_->setAccessibleName(open_ ? tr("Hide the files not taken in") : tr("Show the files not taken in"));
  fitList();
}

// As tall as the list needs at the note's width, up to kOpenLines; beyond that the list scrolls.
// Measured on a copy: the list's own document follows the width its scroll bar leaves. A folded
// list is not measured, however long.
void NotTakenInNote::fitList() {
  if (list_->isHidden()) return;
  const QMargins margins = layout()->contentsMargins();
  const std::unique_ptr<QTextDocument> probe(list_->document()->clone());
  probe->setTextWidth(std::max(1, contentsRect().width() - margins.left() - margins.right()));
  const int needed = static_cast<int>(std::ceil(probe->size().height()));
  list_->setFixedHeight(std::min(needed, kOpenLines * list_->fontMetrics().lineSpacing()));
}

}  // namespace nuvra

#include "moc_not_taken_in_note.cpp"
