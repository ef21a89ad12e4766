/*
 * Lays out a language label beside a copy button and switches the button's face between two texts.
 * setContent() stores the code for a later click, and copy() puts that stored text on the
 * clipboard and starts the timer that restores the face.
 */
#include "OstrelShell/Editor/code_block_chrome_view.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace ostrel::shell {

namespace {
using Fairglow::ColorName;
// HexArgb keeps the alpha channel, which the plain colour name would lose in the style sheet.
QString colourName(ColorName name) { return Fairglow::color(name).name(QColor::HexArgb); }
}  // namespace

CodeBlockChromeView::CodeBlockChromeView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  label_ = new QLabel(this);
  QFont font = FairglowType::mono(10, QFont::Medium);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  label_->setFont(font);
  label_->setStyleSheet(u"color: %1;"_qs.arg(colourName(ColorName::fgFaint)));
  copy_ = new QToolButton(this);
  copy_->setText(u"Copy"_qs);
  copy_->setToolTip(u"Copy code"_qs);
  copy_->setAccessibleName(u"Copy code"_qs);
  // The parent's policy does not extend to its children, so the button needs its own.
  copy_->setFocusPolicy(Qt::NoFocus);
  copy_->setFont(FairglowType::mono(10));
  copy_->setStyleSheet(u"QToolButton { color: %1; background: %2; border: 1px solid %3; border-radius: 5px;"
                       " padding: 1px 8px; }"_qs.arg(colourName(ColorName::fgMuted), colourName(ColorName::bgElevated),
                                                     colourName(ColorName::border)));
  row->addWidget(label_);
  row->addWidget(copy_);
  copied_.setSingleShot(true);
  copied_.setInterval(copiedMs);
  connect(&copied_, &QTimer::timeout, this, [this] { copy_->setText(u"Copy"_qs); });
  connect(copy_, &QToolButton::clicked, this, &CodeBlockChromeView::copy);
}

void CodeBlockChromeView::setContent(const QString& language, const QString& copyText) {
  label_->setText(language.toUpper());
  copyText_ = copyText;
  // A pending timeout belongs to the previous block's copy.
  copied_.stop();
  copy_->setText(u"Copy"_qs);
  // The label's width changes with the language, so the widget is fitted to its layout again.
  adjustSize();
}

QString CodeBlockChromeView::label() const { return label_->text(); }

void CodeBlockChromeView::copy() {
  QApplication::clipboard()->setText(copyText_);
  copy_->setText(u"Copied"_qs);
  // Starting a running timer restarts it: a second click after 1000 ms keeps "Copied" until 2500
  // ms after the first.
  copied_.start();
}

}  // namespace ostrel::shell

#include "moc_code_block_chrome_view.cpp"
