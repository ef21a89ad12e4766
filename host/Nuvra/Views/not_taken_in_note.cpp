#include "Nuvra/Views/not_taken_in_note.h"

#include <QLabel>
#include <QVBoxLayout>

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
  QStringList lines{files.size() == 1 ? tr("1 day file not taken in. It is left exactly as it is, and entries "
                                           "written to its day wait in the database until it can be read:")
                                      : tr("%1 day files not taken in. They are left exactly as they are, and "
                                           "entries written to their days wait in the database until they can "
                                           "be read:")
                                            .arg(files.size())};
  for (const NotTakenIn& file : files) lines.append(QStringLiteral("%1 \u2014 %2").arg(file.path, file.reason));
  label_->setText(lines.join('\n'));
}

}  // namespace nuvra

#include "moc_not_taken_in_note.cpp"
