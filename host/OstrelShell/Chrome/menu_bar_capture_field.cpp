/*
 * Wraps a one-line or a plain-text editor, chosen once by mode, in a row with a glyph and the
 * commit key's cap, and paints the frame around them. Edits reach textDidChange, which toggles the
 * placeholder and passes the text on; changes in a note's layout reach fitHeight, which resizes
 * the editor. An event filter on the editor tracks its focus for the frame and catches the note's
 * commit key, while a task commits through returnPressed. Methods that need the concrete editor
 * cast it, so its type must keep matching the mode.
 */
#include "OstrelShell/Chrome/menu_bar_capture_field.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

#include <algorithm>
#include <cmath>

#include "OstrelShell/Chrome/chrome_paint.h"
#include "OstrelShell/Chrome/keycap.h"
#include "OstrelShell/Chrome/token_text_color.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace ostrel::shell {

using Fairglow::ColorName;

namespace {

constexpr double kTextSize = 13;
constexpr int kMaxNoteLines = 3;
constexpr int kNoteDocumentMargin = 2;

QWidget* makeEditor(MenuBarCaptureField::CaptureMode mode, QWidget* parent) {
  if (mode == MenuBarCaptureField::CaptureMode::task) {
    auto* line = new QLineEdit(parent);
    line->setFrame(false);
    line->setTextMargins(0, 0, 0, 0);
    return line;
  }
  auto* note = new QPlainTextEdit(parent);
  note->setFrameShape(QFrame::NoFrame);
  // With no bars, a note longer than the visible lines scrolls by following its cursor.
  note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  note->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  note->document()->setDocumentMargin(kNoteDocumentMargin);
  note->viewport()->setAutoFillBackground(false);
  // Tab moves on to the next widget instead of putting a tab character in the note.
  note->setTabChangesFocus(true);
  return note;
}

bool isCommitKey(const QKeyEvent& key) {
  // The keypad's Enter carries KeypadModifier, which is dropped so that Ctrl+Enter there counts
  // too. The rest must equal Control exactly, so Ctrl+Shift+Return is no commit.
  const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
  return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && mods == Qt::ControlModifier;
}

}  // namespace

MenuBarCaptureField::Frame MenuBarCaptureField::frame(bool focused) {
  if (focused) return {ColorName::accent, 1.5, ColorName::accentSoft};
  return {ColorName::border, 1, std::nullopt};
}

QString MenuBarCaptureField::placeholderText(CaptureMode mode) {
  return mode == CaptureMode::task ? QStringLiteral("Capture a task…")
                                   : QStringLiteral("Write between the things that matter…");
}

QString MenuBarCaptureField::keycapGlyph(CaptureMode mode) {
  return mode == CaptureMode::task ? QStringLiteral("⏎") : QStringLiteral("Ctrl+↵");
}

// `onCommit` must hold a callable, since both commit paths invoke it without a check.
MenuBarCaptureField::MenuBarCaptureField(CaptureMode mode, std::function<void()> onCommit, QWidget* parent)
    : QWidget(parent), mode_(mode), onCommit_(std::move(onCommit)) {
  const bool task = mode == CaptureMode::task;
  setObjectName(QStringLiteral("menuBarCaptureField"));
  // The frame takes no focus itself; the editor inside it does.
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // as tall as its lines, no taller
  auto* row = new QHBoxLayout(this);
  const int inset = task ? 8 : 10;
  // The halo is painted inside this widget, so its reach is added to each inset: with a reach of
  // 2, a task has 12 at the sides and 10 above and below, a note 12 all round.
  row->setContentsMargins(kHaloReach + 10, kHaloReach + inset, kHaloReach + 10, kHaloReach + inset);
  row->setSpacing(8);
  const Qt::Alignment rowAlignment = task ? Qt::AlignVCenter : Qt::AlignTop;

  glyph_ = new QLabel(task ? QStringLiteral("⊕") : QStringLiteral("✎"), this);
  glyph_->setObjectName(QStringLiteral("menuBarCaptureGlyph"));
  glyph_->setFont(chrome::systemFont(15));
  glyph_->setContentsMargins(0, task ? 0 : 2, 0, 0);
  chrome::setTokenTextColor(glyph_, ColorName::accent);
  row->addWidget(glyph_, 0, rowAlignment);

  editor_ = makeEditor(mode, this);
  editor_->setObjectName(QStringLiteral("menuBarCaptureEditor"));
  editor_->setFont(chrome::systemFont(kTextSize));
  editor_->setAccessibleName(placeholderText(mode));
  editor_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  chrome::setTokenTextColor(editor_, ColorName::fg);
  // The filter sees the editor's focus and key events before the editor handles them.
  editor_->installEventFilter(this);
  row->addWidget(editor_, 1, rowAlignment);

  // Lies where the first line of text starts and lets clicks through to the editor.
  auto* note = qobject_cast<QPlainTextEdit*>(editor_);
  placeholder_ = new QLabel(placeholderText(mode), note ? note->viewport() : editor_);
  placeholder_->setObjectName(QStringLiteral("menuBarCapturePlaceholder"));
  placeholder_->setTextFormat(Qt::PlainText);
  placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont placeholderFont = task ? chrome::systemFont(kTextSize) : FairglowType::serif(14);
  placeholderFont.setItalic(!task);
  placeholder_->setFont(placeholderFont);
  chrome::setTokenTextColor(placeholder_, ColorName::fgFaint);
  placeholder_->adjustSize();
  // A note's text starts at the document margin. A task's label is centred on the height the line
  // edit asks for: a hint of 24 and a label of 16 put it at y 4.
  placeholder_->move(note ? kNoteDocumentMargin : 1, note ? kNoteDocumentMargin : (editor_->sizeHint().height() - placeholder_->height()) / 2);

  keycap_ = new Keycap(keycapGlyph(mode), this);
  row->addWidget(keycap_, 0, task ? Qt::AlignVCenter : Qt::AlignBottom);

  if (note) {
    connect(note, &QPlainTextEdit::textChanged, this, &MenuBarCaptureField::textDidChange);
    // Wrapping can change the line count without an edit, for instance when the width changes, so
    // the height follows the layout and not textChanged.
    connect(note->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &MenuBarCaptureField::fitHeight);
  } else {
    auto* line = static_cast<QLineEdit*>(editor_);
    connect(line, &QLineEdit::textChanged, this, &MenuBarCaptureField::textDidChange);
    connect(line, &QLineEdit::returnPressed, this, [this] { onCommit_(); });
  }
  // Sets the first height, before an edit or layout change has called for one.
  fitHeight();
}

QString MenuBarCaptureField::text() const {
  if (auto* note = qobject_cast<QPlainTextEdit*>(editor_)) return note->toPlainText();
  return static_cast<QLineEdit*>(editor_)->text();
}

void MenuBarCaptureField::setText(const QString& text) {
  // Setting the text already shown does nothing, so an owner that echoes textChanged back neither
  // loops nor moves the cursor.
  if (text == this->text()) return;
  if (auto* note = qobject_cast<QPlainTextEdit*>(editor_)) {
    note->setPlainText(text);
    note->moveCursor(QTextCursor::End);
  } else {
    static_cast<QLineEdit*>(editor_)->setText(text);
  }
}

void MenuBarCaptureField::textDidChange() {
  const QString current = text();
  // The placeholder is updated before the signal goes out, so listeners find it in step with the
  // text.
  placeholder_->setVisible(current.isEmpty());
  emit textChanged(current);
}

void MenuBarCaptureField::fitHeight() {
  auto* note = qobject_cast<QPlainTextEdit*>(editor_);
  const int lineHeight = QFontMetrics(editor_->font()).lineSpacing();
  if (!note) {
    editor_->setFixedHeight(std::max(editor_->sizeHint().height(), lineHeight));
    return;
  }
  // The plain-text layout measures its height in lines, wrapped lines included.
  const int lines = int(std::ceil(note->document()->documentLayout()->documentSize().height()));
  // An empty layout still gets one line and five lines get three. At a line height of 16, three
  // lines make 3 * 16 + 2 * 2 = 52 pixels.
  const int shown = std::clamp(lines, 1, kMaxNoteLines);
  note->setFixedHeight(shown * lineHeight + 2 * kNoteDocumentMargin);
  // The new height may leave the cursor outside the viewport, so it is scrolled back into view.
  note->ensureCursorVisible();
}

void MenuBarCaptureField::setFocused(bool focused) {
  if (focused_ == focused) return;
  focused_ = focused;
  update();
}

void MenuBarCaptureField::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (chrome::isAppearanceChange(event)) chrome::refreshTokenTextColors(this);
}

void MenuBarCaptureField::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  editor_->setFocus(Qt::OtherFocusReason);
}

bool MenuBarCaptureField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_) {
    switch (event->type()) {
      // Focus events are only noted here; they go on to the editor as usual.
      case QEvent::FocusIn: setFocused(true); break;
      case QEvent::FocusOut: setFocused(false); break;
      case QEvent::KeyPress:
        if (mode_ == CaptureMode::note && isCommitKey(*static_cast<QKeyEvent*>(event))) {
          onCommit_();
          // Returning true keeps the key from the editor, so a commit adds no line to the draft. A
          // plain Return falls through and does.
          return true;
        }
        break;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MenuBarCaptureField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Frame look = frame(focused_);
  // The halo fills the whole widget and the field is painted over its middle, which leaves only
  // the rim of kHaloReach pixels showing. Without focus the rim stays unpainted.
  if (look.halo) painter.fillPath(chrome::roundedRect(rect(), 9), Fairglow::color(*look.halo));
  const QRectF field = QRectF(rect()).adjusted(kHaloReach, kHaloReach, -kHaloReach, -kHaloReach);
  painter.fillPath(chrome::roundedRect(field, Fairglow::radius), Fairglow::color(ColorName::bgElevated));
  chrome::strokeInside(painter, field, Fairglow::radius, Fairglow::color(look.border), look.borderWidth);
}

}  // namespace ostrel::shell

#include "moc_menu_bar_capture_field.cpp"
