#include "Nuvra/Views/not_taken_in_note.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "Nuvra/Store/journal_face.h"
#include "OstrelShell/Fairglow/fairglow.h"

namespace nuvra {

namespace Fairglow = ostrel::shell::Fairglow;

NotTakenInNote::NotTakenInNote(QWidget* parent) : QFrame(parent), label_(new QLabel) {
  setObjectName("bwNotTakenIn");
  setAccessibleName(tr("Day files not taken in"));
  label_->setWordWrap(true);
  label_->setTextFormat(Qt::PlainText);
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Fairglow::space4, Fairglow::space3, Fairglow::space4, Fairglow::space3);
  layout->addWidget(label_);
  setStyleSheet(QStringLiteral("#bwNotTakenIn { background: %1; border-bottom: 1px solid %2; } QLabel { color: %3; }")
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

QString NotTakenInNote::text() const { return label_->text(); }

void NotTakenInNote::refresh() {
  const QList<NotTakenIn> files = store_ ? store_->notTakenIn() : QList<NotTakenIn>{};
  setVisible(!files.isEmpty());
  if (files.isEmpty()) {
    label_->clear();
    return;
  }
  // A copy of a day file holds no day back: it is told apart from the files and folders that do.
  QList<NotTakenIn> holding, copies;
  for (const NotTakenIn& file : files) (file.copy ? copies : holding).append(file);
  const auto listed = [](const QList<NotTakenIn>& of) {
    QStringList lines;
    for (const NotTakenIn& file : of) lines.append(QStringLiteral("%1 \u2014 %2").arg(file.path, file.reason));
    return lines;
  };
  QStringList lines;
  if (!holding.isEmpty()) {
    // A folder that could not be listed is named with a closing "/".
    const auto folders =
        std::count_if(holding.begin(), holding.end(), [](const NotTakenIn& f) { return f.path.endsWith('/'); });
    const qsizetype dayFiles = holding.size() - folders;
    const QString ofFiles = dayFiles == 1 ? tr("1 day file") : tr("%1 day files").arg(dayFiles);
    const QString ofFolders = folders == 1 ? tr("1 folder") : tr("%1 folders").arg(folders);
    const QString what = folders == 0 ? ofFiles : dayFiles == 0 ? ofFolders : tr("%1 and %2").arg(ofFiles, ofFolders);
    lines.append(holding.size() > 1 ? tr("%1 not taken in. They are left exactly as they are, and entries written "
                                         "to their days wait in the database until they can be read:")
                                          .arg(what)
                 : folders == 0     ? tr("1 day file not taken in. It is left exactly as it is, and entries written "
                                         "to its day wait in the database until it can be read:")
                                    : tr("1 folder not taken in. It is left exactly as it is, and entries written to "
                                         "its days wait in the database until it can be read:"));
    lines.append(listed(holding));
  }
  if (!copies.isEmpty()) {
    lines.append(copies.size() == 1 ? tr("1 copy of a day file not taken in. It is left as it is, and its words are in "
                                         "no entry until you merge them into the day file:")
                                    : tr("%1 copies of day files not taken in. They are left as they are, and their "
                                         "words are in no entry until you merge them into the day files:")
                                          .arg(copies.size()));
    lines.append(listed(copies));
  }
  label_->setText(lines.join('\n'));
}

}  // namespace nuvra

#include "moc_not_taken_in_note.cpp"
