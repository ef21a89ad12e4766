/*
 * Keeps the text document, the raw source in lastKnown_ and the highlighter in step. User edits
 * arrive in textDidChange through Qt's signals; it stores the source, emits it and schedules a
 * restyle. Outside text goes through setMarkdown and replaceText, which raises replacing_ so that
 * those signals are ignored while the text is swapped. Undo and redo raise the same flag while
 * they walk the stack, then report at most one change through finishUndoStep. Insets follow the
 * widget's width and the configuration, and colours follow the application's scheme.
 */
#include "OstrelShell/Editor/markdown_editor.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>

#include "OstrelShell/Editor/markdown_editor_palette.h"
#include "OstrelShell/Fairglow/fairglow.h"

namespace ostrel::shell {

namespace Palette = MarkdownEditorPalette;
using Fairglow::ColorName;

namespace {

// White space a line may break at: the no-break spaces join their neighbours into one word.
bool breaksLine(QChar c) { return c.isSpace() && c != u'\u00a0' && c != u'\u2007' && c != u'\u202f'; }

// Counts UTF-16 units since the last breakable space and stops at the first run over the limit:
// 1000 units in a row pass, 1001 do not.
bool holdsLongRun(QStringView text) {
  qsizetype run = 0;
  for (const QChar c : text) {
    run = breaksLine(c) ? 0 : run + 1;
    if (run > MarkdownEditor::kLongestWord) return true;
  }
  return false;
}

}  // namespace

MarkdownEditor::MarkdownEditor(const QString& markdown, const MarkdownEditorConfig& config, QWidget* parent,
                               std::unique_ptr<SettleTimer> timer)
    : QTextEdit(parent), config_(config) {
  setAcceptRichText(false);
  setUndoRedoEnabled(true);
  setReadOnly(!config.isEditable);
  setTextInteractionFlags(config.isEditable ? Qt::TextEditorInteraction
                                            : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFrameShape(QFrame::NoFrame);
  document()->setDefaultFont(Palette::baseFont());
  if (config.accessibilityIdentifier) setObjectName(*config.accessibilityIdentifier);

  highlighter_ = new MarkdownHighlighter(document(), std::move(timer), this);
  highlighter_->setTextView(this);
  highlighter_->setMode(config.mode);
  highlighter_->setTaskCapture(config.taskCapture);
  FacetPillSubstitution::registerPainter(*document());
  applyScheme();
  updateSheetInset();

  // Connected before the first text goes in, so its long lines are covered as well.
  connect(document(), &QTextDocument::contentsChange, this,
          [this](int from, int, int added) { keepLongLayouts(from, added); });
  connect(this, &QTextEdit::textChanged, this, &MarkdownEditor::textDidChange);
  connect(this, &QTextEdit::cursorPositionChanged, this, &MarkdownEditor::selectionDidChange);
  connect(this, &QTextEdit::selectionChanged, this, &MarkdownEditor::selectionDidChange);

  lastKnown_ = markdown;
  replaceText(markdown);
  highlighter_->highlightNow();
  // Without this, undo could step back past the initial text into an empty editor.
  document()->clearUndoRedoStacks();
  QTextCursor start = textCursor();
  start.setPosition(0);
  setTextCursor(start);
  // Runs once control is back in the event loop, and is dropped if the editor is destroyed first,
  // since `this` is the timer's context.
  QTimer::singleShot(0, this, [this] { requestFocus(); });
}

void MarkdownEditor::setConfig(const MarkdownEditorConfig& config) {
  // The new configuration is stored first because applyScheme and updateSheetInset read config_,
  // not the argument; the old one serves only to tell what changed.
  const MarkdownEditorConfig old = std::exchange(config_, config);
  setReadOnly(!config.isEditable);
  setTextInteractionFlags(config.isEditable ? Qt::TextEditorInteraction
                                            : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  if (old.compact != config.compact) applyScheme();
  if (old.compact != config.compact || old.readingWidth != config.readingWidth) updateSheetInset();
  if (highlighter_->mode() != config.mode || highlighter_->taskCapture() != config.taskCapture) {
    highlighter_->setMode(config.mode);
    highlighter_->setTaskCapture(config.taskCapture);
    highlighter_->highlightNow();
  }
}

QString MarkdownEditor::markdown() const { return MarkdownHighlighter::rawSource(*document()); }

void MarkdownEditor::setMarkdown(const QString& markdown) {
  if (markdown == lastKnown_) return;  // the echo of our own last emission
  // Recorded even when the text turns out to be on show already, so the next identical call ends
  // at the first test.
  lastKnown_ = markdown;
  if (markdown == this->markdown()) return;
  const int caret = textCursor().position();
  replaceText(markdown);
  highlighter_->highlightNow();
  QTextCursor cursor = textCursor();
  // The character count includes the closing block separator, hence the minus one: an old caret at
  // 40 in a new text of 10 characters lands at 10.
  cursor.setPosition(std::min(caret, document()->characterCount() - 1));
  setTextCursor(cursor);
  document()->clearUndoRedoStacks();
}

void MarkdownEditor::replaceText(const QString& markdown) {
  // The wrap that lays a long run out quickly, and the scroll bar of a long text, are set before
  // the text is laid out; the wrap is given up only once the run is gone.
  const bool anywhere = holdsLongRun(markdown);
  if (anywhere) setWordWrapMode(QTextOption::WrapAnywhere);
  setVerticalScrollBarPolicy(markdown.size() > kLongestUnscrolled ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
  // setPlainText raises the change and caret signals synchronously; the flag makes textDidChange
  // and selectionDidChange ignore them, so an outside change is not emitted back as an edit.
  replacing_ = true;
  setPlainText(markdown);
  replacing_ = false;
  if (!anywhere) setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// An input method keeps its uncommitted text in the layout of the caret's block, outside the
// document's own text, so that is where to look for it.
bool MarkdownEditor::isComposing() const {
  const QTextLayout* layout = textCursor().block().layout();
  return layout && !layout->preeditAreaText().isEmpty();
}

// lastKnown_ is updated before the signal goes out, so a listener that hands the same text
// straight back to setMarkdown changes nothing. The wrap is only ever switched to WrapAnywhere
// here, never back.
void MarkdownEditor::textDidChange() {
  if (replacing_ || isComposing()) return;
  lastKnown_ = markdown();
  if (wordWrapMode() != QTextOption::WrapAnywhere && holdsLongRun(lastKnown_)) {
    setWordWrapMode(QTextOption::WrapAnywhere);
  }
  emit markdownChanged(lastKnown_);
  highlighter_->schedule();
}

// The isStyling test keeps a restyle that moves the caret from starting another inside itself.
void MarkdownEditor::selectionDidChange() {
  // In task capture the token the caret enters turns into text, and the one it left into a pill.
  if (!config_.taskCapture || replacing_ || highlighter_->isStyling() || isComposing()) return;
  highlighter_->highlightNow();
}

// Undoes until the raw source differs from what it was. If a letter was typed and then a pill was
// formed, the first pass takes back the pill and leaves the source equal, and the second removes
// the letter and ends the loop.
void MarkdownEditor::undoEdit() {
  QTextDocument& doc = *document();
  const QString before = markdown();
  QTextCursor cursor = textCursor();
  replacing_ = true;  // no restyle may add steps while we walk them
  while (doc.isUndoAvailable()) {
    doc.undo(&cursor);
    if (markdown() != before) break;
  }
  finishUndoStep(cursor);
}

// The caret is set while replacing_ still holds, so that move starts no restyle of its own. Only
// then is the flag dropped, and the whole walk is emitted as one change if the source differs.
// selectionDidChange is called by hand to make up for the caret signals ignored on the way.
void MarkdownEditor::finishUndoStep(const QTextCursor& cursor) {
  setTextCursor(cursor);
  replacing_ = false;
  if (markdown() != lastKnown_) textDidChange();
  selectionDidChange();
}

void MarkdownEditor::redoEdit() {
  QTextDocument& doc = *document();
  const QString before = markdown();
  QTextCursor cursor = textCursor();
  replacing_ = true;
  while (doc.isRedoAvailable()) {
    doc.redo(&cursor);
    if (markdown() != before) break;
  }
  // Take along the restyle steps that followed, but not the next edit.
  while (doc.isRedoAvailable()) {
    const QString done = markdown();
    doc.redo(&cursor);
    if (markdown() != done) {
      // One step too far: with a typed `b`, its restyle and a typed `c` waiting, the first loop
      // redoes `b`, this one redoes the restyle and `c`, sees the source change and puts `c` back.
      doc.undo(&cursor);
      break;
    }
  }
  finishUndoStep(cursor);
}

void MarkdownEditor::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu(event->pos());
  for (QAction* action : menu->actions()) {
    if (action->objectName() != u"edit-undo" && action->objectName() != u"edit-redo") continue;
    const bool undo = action->objectName() == u"edit-undo";
    // Drops the standard connection, which would otherwise run Qt's single-step undo or redo
    // besides ours.
    action->disconnect();
    connect(action, &QAction::triggered, this, undo ? &MarkdownEditor::undoEdit : &MarkdownEditor::redoEdit);
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // popup() returns at once, so the menu cannot be deleted here and deletes itself on closing.
  menu->popup(event->globalPos());
}

// Undo and redo are caught before QTextEdit sees them, as its own handling would stop at steps
// that only restyle. The commit callback is tested before the read-only state, so Return commits
// in a read-only editor too.
void MarkdownEditor::keyPressEvent(QKeyEvent* event) {
  if (!isReadOnly() && (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))) {
    event->accept();
    event->matches(QKeySequence::Undo) ? undoEdit() : redoEdit();
    return;
  }
  const bool newline = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const auto chord = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  if (newline && !(event->modifiers() & chord)) {
    if (onCommit_) {
      event->accept();
      onCommit_();
      return;
    }
    if (!isReadOnly()) {
      // A new line, with Shift too (not Qt's line separator). Qt's own Return in an empty line that
      // carries a block format (the line heights) only clears the format and inserts nothing.
      event->accept();
      QTextCursor cursor = textCursor();
      cursor.insertText(QStringLiteral("\n"));
      setTextCursor(cursor);
      ensureCursorVisible();
      return;
    }
  }
  QTextEdit::keyPressEvent(event);
}

// textDidChange ignores changes made during a composition, so the source is compared with
// lastKnown_ once it ends; equal texts mean nothing was missed.
void MarkdownEditor::inputMethodEvent(QInputMethodEvent* event) {
  QTextEdit::inputMethodEvent(event);
  // A commit may land while the change signal still saw the composition.
  if (!isComposing() && !replacing_ && markdown() != lastKnown_) textDidChange();
}

void MarkdownEditor::requestFocus() {
  if (config_.isEditable) setFocus(Qt::OtherFocusReason);
}

void MarkdownEditor::insert(const QString& text, int cursorBack) {
  if (!hasFocus()) setFocus(Qt::OtherFocusReason);
  if (isReadOnly()) return;
  QTextCursor cursor = textCursor();
  const int start = cursor.selectionStart();
  cursor.insertText(text);
  const int length = document()->characterCount() - 1;
  // Counted from the lower end of the old selection: `[]()` inserted at 10 with cursorBack 3 puts
  // the caret at 10 + 4 - 3 = 11, between the brackets. The length is read after the insertion, so
  // the clamp fits the text as it now stands.
  cursor.setPosition(std::clamp(start + int(text.size()) - cursorBack, 0, length));
  setTextCursor(cursor);
}

void MarkdownEditor::focusInEvent(QFocusEvent* event) {
  QTextEdit::focusInEvent(event);
  QTimer::singleShot(0, this, [this] { emit focusChanged(true); });
}

void MarkdownEditor::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  QTimer::singleShot(0, this, [this] { emit focusChanged(false); });
}

void MarkdownEditor::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  updateSheetInset();
}

void MarkdownEditor::changeEvent(QEvent* event) {
  QTextEdit::changeEvent(event);
  // A widget hears of a new application palette, which is the scheme, as a change of its own.
  if (event->type() == QEvent::PaletteChange && highlighter_->scheme() != Fairglow::currentScheme()) {
    applyScheme();
    highlighter_->highlightNow();
  }
}

QMimeData* MarkdownEditor::createMimeDataFromSelection() const {
  // Copies carry the raw source, never a pill's replacement character.
  const QTextCursor cursor = textCursor();
  // Document positions and source offsets differ once pills are shown, since one replacement
  // character stands for a whole token; both ends are converted before the source is cut.
  const qsizetype from = MarkdownHighlighter::rawOffset(cursor.selectionStart(), *document());
  const qsizetype to = MarkdownHighlighter::rawOffset(cursor.selectionEnd(), *document());
  auto* data = new QMimeData;
  data->setText(markdown().sliced(from, to - from));
  return data;
}

// Looks at the incoming text alone; a run that forms only by joining the text beside it is caught
// afterwards in textDidChange.
void MarkdownEditor::insertFromMimeData(const QMimeData* source) {
  const QString text = source->hasText() ? source->text() : QString();
  if (holdsLongRun(text)) setWordWrapMode(QTextOption::WrapAnywhere);
  if (text.size() > kLongestUnscrolled) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QTextEdit::insertFromMimeData(source);
}

void MarkdownEditor::updateSheetInset() {
  QMarginsF inset(8, 6, 8, 6);
  if (!config_.compact) {
    const double width = contentsRect().width();
    // With a reading width of 736, a view 1000 wide gives (1000 - 688) / 2 = 156 a side, and one
    // 600 wide gives the minimum of 24. The width is the editor's own, not the viewport's, so the
    // margins set below do not feed back into it.
    const double side = std::max((width - (std::min(config_.readingWidth, width) - 48)) / 2, 24.0);
    inset = QMarginsF(side, 32, side, 32);
  }
  // New margins resize the viewport, which leads back here through resizeEvent; the equal inset
  // ends that. The initial value of -1 a side lets the first call through.
  if (inset == sheetInset_) return;
  sheetInset_ = inset;
  // Viewport margins rather than root-frame margins: a frame format change is an undo step.
  setViewportMargins(inset.toMargins());
}

// Visits only the blocks the change touched. If its end lies past the last block, `last` is
// invalid and the loop runs to the end of the document.
void MarkdownEditor::keepLongLayouts(int from, int added) {
  const QTextBlock last = document()->findBlock(from + added);
  for (QTextBlock block = document()->findBlock(from); block.isValid(); block = block.next()) {
    // A block's length counts its separator, so a line of exactly 10,000 characters measures
    // 10,001 and qualifies.
    if (block.length() > kShortestCachedLine) block.layout()->setCacheEnabled(true);
    if (block == last) break;
  }
}

void MarkdownEditor::applyScheme() {
  const Fairglow::Scheme scheme = Fairglow::currentScheme();
  // The highlighter takes the scheme before setPalette below, because changeEvent compares against
  // it while that call is still running.
  highlighter_->setScheme(scheme);
  QPalette colours = palette();
  colours.setColor(QPalette::Text, Fairglow::color(ColorName::fg, scheme));
  const QColor background = config_.compact ? QColor(Qt::transparent) : Fairglow::color(ColorName::bg, scheme);
  colours.setColor(QPalette::Base, background);
  colours.setColor(QPalette::Window, background);
  setPalette(colours);
  setAutoFillBackground(!config_.compact);
  viewport()->setAutoFillBackground(!config_.compact);
}

}  // namespace ostrel::shell

#include "moc_markdown_editor.cpp"
