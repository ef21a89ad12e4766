/*
 * Lays out a key cap and a verb label in one row and keeps the verb's colour in step with the
 * palette. Colour is set once at the end of construction and again on each palette change.
 */
#include "OstrelShell/Forms/capture_commit_hint.h"

#include <QEvent>
#include <QHBoxLayout>

#include "OstrelShell/Chrome/keycap.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace ostrel::shell {

CaptureCommitHint::CaptureCommitHint(const QString& keycap, const QString& verb, QWidget* parent)
    : QWidget(parent),
      keycap_(new Keycap(keycap, this, Fairglow::ColorName::accent)),
      verb_(new QLabel(verb, this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(keycap_, 0, Qt::AlignVCenter);
  verb_->setObjectName(QStringLiteral("commitVerb"));
  verb_->setTextFormat(Qt::PlainText);  // a destination name is the user's text
  verb_->setFont(FairglowType::mono(Fairglow::fsTiny));
  row->addWidget(verb_, 0, Qt::AlignVCenter);
  applyColors();
}

// Only the text role is replaced in a copy of the label's palette. The palette is set on the
// child, so the resulting change event goes to the label and does not re-enter this widget's
// changeEvent.
void CaptureCommitHint::applyColors() {
  QPalette palette = verb_->palette();
  palette.setColor(QPalette::WindowText, Fairglow::color(Fairglow::ColorName::fgMuted));
  verb_->setPalette(palette);
}

void CaptureCommitHint::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) applyColors();
}

}  // namespace ostrel::shell

#include "moc_capture_commit_hint.cpp"
