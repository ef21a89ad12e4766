// The application's markdown editor: a plain-text QTextEdit over raw markdown source.
//
// The caller holds the source: every user edit is emitted at once as markdownChanged (pills as
// their raw tokens), and setMarkdown brings outside changes in. The highlighter restyles the whole
// text 150 ms after the last change; in task capture, facet tokens show as pills and every caret
// move restyles at once. An input-method composition is never emitted before it is committed.
// Undo and redo (keys and context menu) step over edits that only restyle.
//
// Lines wrap at word boundaries, and a word longer than its line anywhere. Qt lays such a word out
// in time that grows with the square of its length (a pasted blob of a megabyte stops the thread
// for minutes), so a text holding a run of more than kLongestWord characters without a space to
// break at wraps anywhere instead: the run looks the same, only the words at the ends of its lines
// may break. The text keeps that wrap until an outside change replaces it, since undo could bring
// the run back.
//
// A long line is laid out once per change, not once per look at it: Qt throws a line's shaped
// glyphs away after each layout and shapes the whole line again for every caret drawn (each blink)
// or asked for, so a line of kShortestCachedLine characters or more keeps them (about 36 bytes a
// character, some 35 MB for a million). A text of more than kLongestUnscrolled characters shows
// its scroll bar from the start, as it overflows any view: a bar that appears after the first
// layout narrows the text and lays it all out again. The bar stays until an outside change
// replaces the text.
#pragma once

#include <QMarginsF>
#include <QString>
#include <QTextEdit>
#include <functional>
#include <memory>
#include <optional>

#include "OstrelShell/Editor/markdown_editor_mode.h"
#include "OstrelShell/Editor/markdown_highlighter.h"
#include "OstrelShell/Editor/settle_timer.h"

namespace ostrel::shell {

struct MarkdownEditorConfig {
  double readingWidth = 736;  // the widest text column, centred
  bool isEditable = true;
  bool compact = false;       // small fixed insets, no background (embedded use)
  std::optional<QString> accessibilityIdentifier;  // the object name; set at creation only
  MarkdownEditorMode mode = MarkdownEditorMode::visual;
  bool taskCapture = false;   // facet pills and caret-driven restyles
  friend bool operator==(const MarkdownEditorConfig&, const MarkdownEditorConfig&) = default;
};

class MarkdownEditor : public QTextEdit {
  Q_OBJECT

 public:
  // The longest run without white space that still wraps at word boundaries, in UTF-16 units.
  static constexpr qsizetype kLongestWord = 1000;
  // The shortest line whose layout is kept, and the longest text whose scroll bar shows only when
  // needed, in UTF-16 units.
  static constexpr int kShortestCachedLine = 10'000;
  static constexpr qsizetype kLongestUnscrolled = 100'000;

  // Shows `markdown` styled at once with the caret at the start; an editable editor then takes
  // focus by itself. `timer` (tests) drives the settled restyle; it defaults to a QTimer.
  explicit MarkdownEditor(const QString& markdown, const MarkdownEditorConfig& config = {},
                          QWidget* parent = nullptr, std::unique_ptr<SettleTimer> timer = nullptr);

  const MarkdownEditorConfig& config() const { return config_; }
  // A change of mode or task capture restyles at once; a change of compact or reading width
  // recomputes the insets.
  void setConfig(const MarkdownEditorConfig& config);

  // The raw source the editor shows.
  QString markdown() const;
  // An outside change. The echo of the editor's own last emission, or the source it already
  // shows, changes nothing; anything else replaces the text, restyles at once, clears undo and
  // puts the caret at the smaller of the new length and the old caret.
  void setMarkdown(const QString& markdown);

  // When set, Return (also with Shift, or Enter) calls it instead of breaking the line. Keys with
  // Ctrl, Alt or Meta are never taken, so Ctrl+Return stays the caller's.
  void setOnCommit(std::function<void()> onCommit) { onCommit_ = std::move(onCommit); }

  // Asks for keyboard focus; only an editable editor takes it.
  void requestFocus();
  // Replaces the selection with `text` as typing would (undoable, emitted), with the caret
  // `cursorBack` units before the end of the insertion, clamped to the text.
  void insert(const QString& text, int cursorBack);

  // The reading column's insets: compact 8 × 6; otherwise vertical 32 and horizontal
  // max((w − (min(reading width, w) − 48)) / 2, 24) for a view w wide.
  QMarginsF sheetInset() const { return sheetInset_; }

  MarkdownHighlighter& highlighter() { return *highlighter_; }

 signals:
  void markdownChanged(const QString& markdown);
  // Posted to the next turn of the event loop after focus is gained (true) or lost (false).
  void focusChanged(bool focused);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  QMimeData* createMimeDataFromSelection() const override;
  // A paste or drop holding a long run wraps anywhere, and a long one shows the scroll bar, before
  // it is laid out.
  void insertFromMimeData(const QMimeData* source) override;

 private:
  bool isComposing() const;
  void textDidChange();
  void selectionDidChange();
  void replaceText(const QString& markdown);
  void updateSheetInset();
  void keepLongLayouts(int from, int added);

  void applyScheme();
  // Undo and redo pass over the steps that leave the source unchanged (pills, line heights).
  void undoEdit();
  void redoEdit();
  void finishUndoStep(const QTextCursor& cursor);

  MarkdownEditorConfig config_;
  MarkdownHighlighter* highlighter_;
  QString lastKnown_;
  std::function<void()> onCommit_;
  QMarginsF sheetInset_{-1, -1, -1, -1};
  bool replacing_ = false;
};

}  // namespace ostrel::shell
