/*
 * Builds the capture input around a markdown editor and keeps three things in step with its text:
 * the placeholder, the rail of missing facets and the editor's height. Edits arrive through
 * markdownChanged and outside changes through setText, and both lead to textDidChange. The height
 * follows the document's size and, while it shows, the placeholder's, which is wrapped anew
 * whenever the editor's viewport is resized. The mode given at construction decides which children
 * exist, so the glyph, the trailing widget and the rail may be null.
 */
#include "OstrelShell/Forms/capture_field.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "OstrelShell/Chrome/chrome_paint.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "OstrelShell/Fairglow/fairglow_type.h"
#include "OstrelShell/Forms/capture_facets.h"
#include "OstrelShell/Forms/live_stamp.h"

namespace ostrel::shell {

using Fairglow::ColorName;

namespace {

// Sets both text roles, so the colour holds whichever of the two the widget draws with.
void setTextColor(QWidget* widget, ColorName name) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, Fairglow::color(name));
  palette.setColor(QPalette::Text, Fairglow::color(name));
  widget->setPalette(palette);
}

// The leading chip: a tinted rounded square with the mode's glyph.
class GlyphChip : public QLabel {
 public:
  GlyphChip(CaptureField::CaptureMode mode, QWidget* parent)
      : QLabel(mode == CaptureField::CaptureMode::task ? QStringLiteral("⊕") : QStringLiteral("✎"), parent) {
    setObjectName(QStringLiteral("captureGlyph"));
    setFixedSize(32, 32);
    setAlignment(Qt::AlignCenter);
    QFont font = this->font();
    font.setPixelSize(18);
    setFont(font);
    setTextColor(this, ColorName::accent);
    setAccessibleName(QString());
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(chrome::roundedRect(rect(), Fairglow::radius), Fairglow::color(ColorName::accentTint));
    chrome::strokeInside(painter, rect(), Fairglow::radius, Fairglow::color(ColorName::accentSoft), 1);
    // Ends before QLabel draws the glyph over the tint with a painter of its own.
    painter.end();
    QLabel::paintEvent(event);
  }
};

}  // namespace

QString CaptureField::placeholderText(CaptureMode mode) {
  return mode == CaptureMode::task ? QStringLiteral("Capture a task…")
                                   : QStringLiteral("Write between the things that matter…");
}

CaptureField::CaptureField(CaptureMode mode, const QString& text, Prominence prominence, bool showsGlyph,
                           TrailingMeta trailingMeta, MarkdownEditorMode editorMode,
                           std::optional<QString> accessibilityIdentifier, qint64 focusToken, QWidget* parent,
                           ostrel::platform::NowMs now)
    : QWidget(parent), mode_(mode), now_(std::move(now)), focusToken_(focusToken) {
  const bool task = mode == CaptureMode::task;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(task ? 8 : 16);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  column->addLayout(row);
  const Qt::Alignment rowAlignment = task ? Qt::AlignVCenter : Qt::AlignTop;

  if (showsGlyph) {
    glyph_ = new GlyphChip(mode, this);
    row->addWidget(glyph_, 0, rowAlignment);
  }

  MarkdownEditorConfig config;
  config.readingWidth = 736;
  config.compact = true;
  config.accessibilityIdentifier = std::move(accessibilityIdentifier);
  config.mode = editorMode;
  config.taskCapture = task;
  editor_ = new MarkdownEditor(text, config, this);
  // Without this hook in note mode, committed() is not emitted from here.
  if (task) editor_->setOnCommit([this] { emit committed(); });
  // Both limits have no default and are read by fitEditorHeight, so they must be set before
  // anything that can call it: the event filter, the connections and the calls at the end.
  minEditorHeight_ = task ? 30 : 64;
  maxEditorHeight_ = task ? 140 : 160;
  editor_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  row->addWidget(editor_, 1, rowAlignment);

  // The placeholder lies where the first line of text starts and lets clicks through.
  placeholder_ = new QLabel(placeholderText(mode), editor_->viewport());
  const int margin = int(editor_->document()->documentMargin());
  placeholder_->move(margin, margin);
  placeholder_->setObjectName(QStringLiteral("capturePlaceholder"));
  placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
  const double size = prominence == Prominence::panel ? Fairglow::fsTitle : Fairglow::fsBody;
  QFont font = task ? FairglowType::sans(size) : FairglowType::serif(size);
  font.setItalic(!task);
  placeholder_->setFont(font);
  setTextColor(placeholder_, ColorName::fgFaint);
  placeholder_->setWordWrap(true);  // a narrow field or a wide fallback font takes it to more lines
  placeholder_->setAccessibleName(QString());
  editor_->viewport()->installEventFilter(this);

  switch (trailingMeta.kind) {
    case TrailingMeta::Kind::none: break;
    case TrailingMeta::Kind::destination: {
      auto* label = new QLabel(QStringLiteral("→ ") + trailingMeta.destination, this);
      label->setTextFormat(Qt::PlainText);
      label->setFont(FairglowType::mono(Fairglow::fsTiny));
      setTextColor(label, ColorName::fgFaint);
      trailing_ = label;
      break;
    }
    case TrailingMeta::Kind::liveStamp: trailing_ = new LiveStamp(now_, this); break;
  }
  if (trailing_) {
    trailing_->setObjectName(QStringLiteral("captureTrailingMeta"));
    row->addWidget(trailing_, 0, rowAlignment);
  }

  if (task) {
    rail_ = new GhostFacetRail(this);
    column->addWidget(rail_);
  }

  // Connected once the editor holds its starting text. The field updates itself before it reports,
  // so a listener finds the placeholder and rail already matching the new text.
  connect(editor_, &MarkdownEditor::markdownChanged, this, [this](const QString& markdown) {
    textDidChange();
    emit textChanged(markdown);
  });
  connect(editor_, &MarkdownEditor::focusChanged, this, &CaptureField::focusChanged);
  connect(editor_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          &CaptureField::fitEditorHeight);
  // textDidChange fits the height only when the placeholder flips, so the first fit is asked for
  // separately.
  textDidChange();
  fitEditorHeight();
}

void CaptureField::setText(const QString& text) {
  editor_->setMarkdown(text);
  // Called directly so that the placeholder and rail are right whether or not setMarkdown emits a
  // change.
  textDidChange();
}

void CaptureField::setFocusToken(qint64 token) {
  if (token == focusToken_) return;
  // Stored before the visibility test, so a token that arrives while the window is hidden is used
  // up: sending it again later does not ask for focus.
  focusToken_ = token;
  if (window()->isVisible()) editor_->requestFocus();
}

void CaptureField::setEditorMode(MarkdownEditorMode mode) {
  // Starts from the current config so that the other settings chosen at construction survive the
  // change of mode.
  MarkdownEditorConfig config = editor_->config();
  config.mode = mode;
  editor_->setConfig(config);
}

// Compares against isHidden(), the explicit flag, because isVisible() is false for all children
// until the window is shown. The two sides are equal exactly when the placeholder is wrong: hidden
// with an empty text, or shown with some text.
void CaptureField::textDidChange() {
  const QString text = editor_->markdown();
  // Any character, a single space included, hides the placeholder; the field then fits the text alone.
  if (placeholder_->isHidden() == text.isEmpty()) {
    placeholder_->setVisible(text.isEmpty());
    fitEditorHeight();
  }
  if (rail_) {
    // No content means all four facets are set; the rail is then hidden and keeps its old hints
    // until it is needed again.
    const auto rail = ghostRail(text, now_());
    rail_->setVisible(rail.has_value());
    if (rail) rail_->setContent(*rail);
  }
}

// Rounds up so that a fraction of a pixel is not cut off, then clamps. In task mode a content of
// 40.2 with insets of 4 and 4 gives 49, a content of 10 gives the minimum of 30, and a long text
// stops at 140.
void CaptureField::fitEditorHeight() {
  const QMarginsF inset = editor_->sheetInset();
  double content = editor_->document()->size().height();
  if (!placeholder_->isHidden()) {
    content = std::max(content, placeholder_->height() + 2 * editor_->document()->documentMargin());
  }
  editor_->setFixedHeight(std::clamp(int(std::ceil(content + inset.top() + inset.bottom())), minEditorHeight_,
                                     maxEditorHeight_));
}

void CaptureField::fitPlaceholder() {
  const int margin = int(editor_->document()->documentMargin());
  // At least 1, since a viewport narrower than its two margins would give a zero or negative
  // width. A viewport of 300 with margins of 4 gives 292.
  const int width = std::max(1, editor_->viewport()->width() - 2 * margin);
  // Must precede the fit, which reads the placeholder's height.
  placeholder_->resize(width, placeholder_->heightForWidth(width));
  fitEditorHeight();
}

bool CaptureField::eventFilter(QObject* watched, QEvent* event) {
  // The event is looked at and not consumed; the base class's answer lets it go on to the
  // viewport.
  if (watched == editor_->viewport() && event->type() == QEvent::Resize) fitPlaceholder();
  return QWidget::eventFilter(watched, event);
}

// The new palette is set on the placeholder, not on the field, so it does not come back here as
// another change.
void CaptureField::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
    setTextColor(placeholder_, ColorName::fgFaint);
}

}  // namespace ostrel::shell

#include "moc_capture_field.cpp"
