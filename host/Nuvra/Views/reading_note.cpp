#include "Nuvra/Views/reading_note.h"

#include <QEvent>
#include <QLocale>

#include "Nuvra/Store/journal_face.h"
#include "OstrelShell/Fairglow/fairglow.h"

namespace nuvra {

namespace Fairglow = ostrel::shell::Fairglow;

QString readingText(const JournalFace* store) {
  if (!store || !store->readingFolder()) return {};
  const ReadProgress progress = store->readProgress();
  if (progress.total == 0) return QObject::tr("Reading the journal…");
  // The figures are grouped as the sentence around them is written.
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  return QObject::tr("Reading day files… %1 of %2").arg(english.toString(progress.done), english.toString(progress.total));
}

ReadingNote::ReadingNote(QWidget* parent) : QLabel(parent) {
  QFont small = font();
  small.setPixelSize(13);
  setFont(small);
  setWordWrap(true);  // the figures grow as the read goes on; a narrow sidebar takes them to a second line
  applyColors();
  refresh();
}

void ReadingNote::setStore(JournalFace* store) {
  disconnect(connection_);
  store_ = store;
  if (store_) connection_ = connect(store_, &JournalFace::readingChanged, this, &ReadingNote::refresh);
  refresh();
}

void ReadingNote::refresh() {
  const QString text = readingText(store_);
  setText(text);
  setAccessibleName(text);
  setVisible(!text.isEmpty());
}

void ReadingNote::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyColors();
  QLabel::changeEvent(event);
}

void ReadingNote::applyColors() {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Fairglow::color(Fairglow::ColorName::fgMuted));
  setPalette(p);
}

}  // namespace nuvra

#include "moc_reading_note.cpp"
