/*
 * Shows a small translucent card in which one task or note is typed and handed to the owner. The
 * field's changes are mirrored in text_, the copy that commit() submits and the task summary is
 * computed from. The owner's answer to a submission decides what follows: a refusal is shown and
 * the draft kept, while acceptance empties the panel and closes it. Closing is left to the onClose
 * callback; Escape calls it directly and leaves the draft as it is.
 */
#include "OstrelShell/Chrome/quick_add_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include "OstrelShell/Chrome/chrome_paint.h"
#include "OstrelShell/Chrome/keycap.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"
#include "OstrelShell/Forms/capture_commit_hint.h"
#include "OstrelShell/Forms/capture_facets.h"

namespace ostrel::shell {

using Fairglow::ColorName;

namespace {

// No blur of what lies behind the window here: the elevated background, mostly opaque, stands in.
constexpr double kCardOpacity = 0.92;
// Laid over the elevated background, so half of that still shows through the tint.
constexpr double kTintOpacity = 0.5;

// Scales the colour's own alpha instead of replacing it: an alpha of 0.8 at opacity 0.5 gives 0.4.
QColor withOpacity(ColorName name, double opacity) {
  QColor color = Fairglow::color(name);
  color.setAlphaF(float(color.alphaF() * opacity));
  return color;
}

void setForeground(QWidget* widget, ColorName name) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, Fairglow::color(name));
  widget->setPalette(palette);
}

QLabel* monoLabel(const QString& text, const char* objectName, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(objectName));
  label->setTextFormat(Qt::PlainText);
  label->setFont(FairglowType::mono(Fairglow::fsTiny));
  return label;
}

}  // namespace

// Names the key that the constructor wires to commit() for this mode; the two must be changed
// together.
QString QuickAddPanel::commitKeycap(CaptureMode mode) {
  return mode == CaptureMode::task ? QStringLiteral("⏎") : QStringLiteral("Ctrl+↵");
}

// Both callbacks are called without a test for emptiness, so both must be set. The body uses now_,
// not `now`, which has been moved from.
QuickAddPanel::QuickAddPanel(CaptureMode mode, const QString& dest, Submit onSubmit, Close onClose,
                             QWidget* parent, ostrel::platform::NowMs now)
    : QWidget(parent), mode_(mode), onSubmit_(std::move(onSubmit)), onClose_(std::move(onClose)), now_(std::move(now)) {
  const bool task = mode == CaptureMode::task;
  setObjectName(QStringLiteral("quickAddPanel"));
  setFixedWidth(int(Fairglow::quickAddWidth));
  // Needed for the card's see-through fill, and so that the corners outside its rounded outline
  // stay clear.
  setAttribute(Qt::WA_TranslucentBackground);

  // The field gets the same clock as the facet summary, so both reckon from one source of time.
  // focusRequests_ is passed at its starting value; showEvent() counts it up.
  field_ = new CaptureField(mode, {}, CaptureField::Prominence::panel, true,
                            task ? CaptureField::TrailingMeta::toDestination(dest) : CaptureField::TrailingMeta::liveStamp(),
                            MarkdownEditorMode::visual,
                            task ? QStringLiteral("quick-capture-editor") : QStringLiteral("quick-entry-editor"),
                            focusRequests_, this, now_);
  divider_ = new QWidget(this);
  divider_->setFixedHeight(1);
  divider_->setAutoFillBackground(true);
  refusal_ = new QLabel(this);
  refusal_->setObjectName(QStringLiteral("quickAddRefusal"));
  refusal_->setTextFormat(Qt::PlainText);
  refusal_->setWordWrap(true);
  refusal_->setContentsMargins(24, 8, 24, 0);
  refusal_->hide();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* fieldBox = new QVBoxLayout;
  fieldBox->setContentsMargins(24, 16, 24, 12);
  fieldBox->addWidget(field_);
  column->addLayout(fieldBox);
  column->addWidget(divider_);
  column->addWidget(refusal_);
  // The footer must be made before applyColors(), which colours the labels it creates.
  column->addWidget(makeFooter(dest));
  applyColors();

  connect(field_, &CaptureField::textChanged, this, &QuickAddPanel::textDidChange);
  // In task mode the field itself reports the commit; in note mode the panel listens for
  // Ctrl+Enter.
  if (task) {
    connect(field_, &CaptureField::committed, this, &QuickAddPanel::commit);
  } else {
    // Ctrl+Enter is the same key on the number pad.
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
      // The context limits the shortcut to times when the panel or one of its children has the
      // focus.
      auto* shortcut = new QShortcut(key, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
      connect(shortcut, &QShortcut::activated, this, &QuickAddPanel::commit);
    }
  }
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, [this] { onClose_(); });
}

QWidget* QuickAddPanel::makeFooter(const QString& dest) {
  const bool task = mode_ == CaptureMode::task;
  auto* footer = new QWidget(this);
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(24, 10, 24, 10);
  commitHint_ = new CaptureCommitHint(commitKeycap(mode_),
                                      task ? QStringLiteral("file to ") + dest : QStringLiteral("save to today"), footer);
  row->addWidget(commitHint_, 0, Qt::AlignVCenter);
  // Only tasks have a facet summary. In note mode summary_ stays null, which textDidChange() and
  // applyColors() test for.
  if (task) {
    summary_ = monoLabel({}, "quickAddFacetSummary", footer);
    summary_->hide();
    row->addWidget(summary_, 0, Qt::AlignVCenter);
  }
  // The stretch pushes the cancel hint to the trailing edge, however long the destination or
  // summary is.
  row->addStretch(1);
  auto* cancel = new QHBoxLayout;
  cancel->setSpacing(8);
  cancelKeycap_ = new Keycap(QStringLiteral("esc"), footer);
  cancelLabel_ = monoLabel(QStringLiteral("cancel"), "quickAddCancel", footer);
  cancel->addWidget(cancelKeycap_, 0, Qt::AlignVCenter);
  cancel->addWidget(cancelLabel_, 0, Qt::AlignVCenter);
  row->addLayout(cancel);
  return footer;
}

// Must run on every change of the draft, since commit() reads text_ and not the field.
void QuickAddPanel::textDidChange(const QString& text) {
  text_ = text;
  if (!summary_) return;
  const QString summary = captureFacetSummary(text_, now_());
  summary_->setText(QStringLiteral("· ") + summary);
  // Without facets the text would be just the leading dot, so the label is hidden.
  summary_->setVisible(!summary.isEmpty());
}

void QuickAddPanel::setText(const QString& text) {
  field_->setText(text);
  field_->editor()->moveCursor(QTextCursor::End);
  // Called directly, so text_ and the summary are current on return whether or not the field has
  // signalled the change.
  textDidChange(text);
}

// A blank draft, for example two spaces and a line break, is not submitted; committing it just
// closes the panel. Other drafts are passed on untrimmed.
void QuickAddPanel::commit() {
  // QString::trimmed() takes the Unicode white space, line breaks included.
  if (!text_.trimmed().isEmpty()) {
    // A returned text is the reason for refusal: it is shown, and the panel stays open with the
    // draft intact for correction. No value means accepted.
    if (const std::optional<QString> refused = onSubmit_(text_)) {
      refusal_->setText(*refused);
      refusal_->show();
      return;
    }
    refusal_->hide();
    // Emptied only after acceptance, so the next showing starts with a fresh draft.
    field_->setText({});
    textDidChange({});
  }
  // Comes last: nothing of the panel is used after the owner has been told to close it.
  onClose_();
}

void QuickAddPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Each showing passes a number the field has not been given before, so a second showing differs
  // from the first and counts as a new request.
  field_->setFocusToken(++focusRequests_);
}

void QuickAddPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath card = chrome::roundedRect(rect(), Fairglow::radiusLg);
  painter.fillPath(card, withOpacity(ColorName::bgElevated, kCardOpacity));
  painter.fillPath(card, withOpacity(ColorName::accentTint, kTintOpacity));
  // Drawn last, so neither fill covers the border.
  chrome::strokeInside(painter, rect(), Fairglow::radiusLg, Fairglow::color(ColorName::border), 1);
}

void QuickAddPanel::applyColors() {
  QPalette palette = divider_->palette();
  palette.setColor(QPalette::Window, Fairglow::color(ColorName::borderDivider));
  divider_->setPalette(palette);
  setForeground(refusal_, ColorName::danger);
  if (summary_) setForeground(summary_, ColorName::fgFaint);
  if (cancelLabel_) setForeground(cancelLabel_, ColorName::fgFaint);
}

void QuickAddPanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Fairglow colours are copied into the child palettes, so they have to be read again when the
  // appearance changes; the card's own colours are read at each paint.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) applyColors();
}

}  // namespace ostrel::shell

#include "moc_quick_add_panel.cpp"
