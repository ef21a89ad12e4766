// The block-projection editor: markdown shown as rendered blocks (block and visual modes) or as
// highlighted source, edited in place in a plain-text QTextEdit.
//
// The caller holds the markdown: every accepted edit is emitted at once as markdownChanged (an
// input-method composition only when it ends), and setMarkdown brings outside changes in. In the
// projection modes the text view holds a projection of the markdown kept by a table of blocks;
// every storage edit is carried into the markdown, corrections of the view run on the next turn
// of the event loop, and 150 ms after the last edit the whole text is projected afresh (the
// settle). Undo works on the markdown: each accepted change is logged with the selection before
// and after, across block moves, settles and mode switches; an outside change clears it. Copy and
// cut give markdown; paste and drop take plain text only.
#pragma once

#include <QMarginsF>
#include <QPointer>
#include <QString>
#include <QTextEdit>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "OstrelShell/Editor/block_projection_table.h"
#include "OstrelShell/Editor/format_commands.h"
#include "OstrelShell/Editor/markdown_highlighter.h"
#include "OstrelShell/Editor/projection_editor_mode.h"
#include "OstrelShell/Editor/projection_layout_formats.h"
#include "OstrelShell/Editor/projection_styles.h"
#include "OstrelShell/Editor/settle_timer.h"
#include "OstrelShell/Editor/source_history.h"

namespace ostrel::shell {

// Where later chrome (toolbar, link popover, pictures, table grids) plugs in. All optional.
struct ProjectionEditorHooks {
  // The character format of the U+FFFC that stands for an inactive table or image block; its
  // object type's handler draws it. Without it a chip naming the block is drawn.
  std::function<QTextCharFormat(const ProjectedBlock& block, qsizetype tableOrdinal)> standInFormat;
  // After every rebuild, settle, block move, correction, text change, scroll and resize.
  std::function<void()> layoutChanged;
  // After the toolbar state is computed again (100 ms after the selection rests).
  std::function<void(const ToolbarStateController::State&)> toolbarChanged;
  // The link command with the caret on a link in visual mode.
  std::function<void(const BlockProjectionTable::LinkEdit&)> openLink;
};

class ProjectionEditor : public QTextEdit {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds settleDelay{150};
  static constexpr std::chrono::milliseconds toolbarDelay{100};

  struct Timers {
    std::unique_ptr<SettleTimer> settle;     // the visual settle
    std::unique_ptr<SettleTimer> toolbar;    // the toolbar refresh
    std::unique_ptr<SettleTimer> highlight;  // source mode's highlighting
    std::unique_ptr<SettleTimer> deferred;   // next-turn corrections (0 ms)
    std::unique_ptr<SettleTimer> style;      // styling the rest of a large text, a slice a turn (0 ms)
  };
  // Characters styled at once on each side of the caret, and per later slice; what a paint shows
  // is styled before it is drawn.
  static constexpr qsizetype styleNearCaret = 4000;
  static constexpr qsizetype styleSlice = 30000;

  // A source holding CR or U+2029 (which a QTextDocument cannot hold) is shown with LF in their
  // place and that markdown is emitted once, on the next turn. Timers left empty are QTimers.
  explicit ProjectionEditor(const QString& markdown, const ProjectionEditorConfig& config = {},
                            QWidget* parent = nullptr, Timers timers = {});
  ~ProjectionEditor() override;

  const ProjectionEditorConfig& config() const { return config_; }
  // A mode change rebuilds the view keeping the selection's source range; a new image folder
  // takes effect at the next rebuild.
  void setConfig(const ProjectionEditorConfig& config);

  // The markdown last exchanged with the caller.
  QString markdown() const { return lastKnown_; }
  // An outside change: the echo of the editor's own last emission changes nothing; anything else
  // replaces the content with the caret at the start and clears undo.
  void setMarkdown(const QString& markdown);

  // Replaces the selection with `text` as typing would, with the caret `cursorBack` units before
  // the end of the insertion. Nothing when not editable.
  void insert(const QString& text, int cursorBack);

  // Commands posted on `center` reach this editor while it has keyboard focus.
  void setFormatCommandCenter(FormatCommandCenter* center);
  void performFormat(const FormatCommand& command);
  // A task box clicked in visual mode flips in the markdown; false when the click is not on one.
  bool toggleTaskCheckbox(qsizetype storageOffset);
  // The markdown behind a range of the view (coverage); none in source mode or while a rebuild is due.
  std::optional<QString> sourceTextForCopy(Utf16Range storage) const;
  // Writes a link's URL, trimmed; the unchanged URL writes nothing.
  void commitLinkURL(const BlockProjectionTable::LinkEdit& link, const QString& url);

  // A table grid's change of the `ordinal`-th table block: the markdown and the undo history take
  // it, the view keeps its glyph. Nothing for a block being edited as text or an unknown ordinal.
  void replaceTableBlock(qsizetype ordinal, const QString& source);

  void undoSource();
  void redoSource();
  bool canUndoSource() const { return history_.canUndo(); }
  bool canRedoSource() const { return history_.canRedo(); }

  void setHooks(ProjectionEditorHooks hooks);
  const BlockProjectionTable* table() const { return table_.get(); }
  const ToolbarStateController::State& toolbarState() const { return toolbar_.state(); }
  QMarginsF sheetInset() const { return sheetInset_; }
  bool isComposing() const;

 signals:
  void markdownChanged(const QString& markdown);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  QMimeData* createMimeDataFromSelection() const override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The pipeline.
  void contentsDidChange(int position, int removed, int added);
  void storageDidEdit(Utf16Range oldRange, const QString& replacement);
  void selectionDidChange();
  void textDidChange();
  void mirrorToBinding();
  void writeBinding(const QString& markdown);
  void scheduleVisualSettle();
  void visualSettle();
  void scheduleImmediateRebuild();
  void reconcileActiveBlock(Utf16Range storageRange, const QString& replacement, qsizetype caret, quint64 generation);
  void traverse(std::optional<qsizetype> target);
  void defer(std::function<void()> work);
  void flushDeferred();
  void runDeferred();

  // The view.
  void installSource(const QString& source);
  void setMode(ProjectionEditorMode mode);
  void rebuildProjection(const QString& source, Utf16Range selection, bool activating);
  void showTable(std::optional<Utf16Range> caretSelection);
  void replaceStorage(const QString& text);
  void restyle(qsizetype storageFrom, qsizetype storageTo);
  void restyleAll(qsizetype caret);
  void styleNextSlice();
  bool styleQueued(qsizetype from, qsizetype to);
  void styleVisible();
  void shiftStyleQueue(qsizetype at, qsizetype removed, qsizetype inserted);
  void applyStandIns();
  void select(qsizetype anchor, qsizetype position);
  void notifyLayout();
  QString storageSlice(qsizetype from, qsizetype to) const;

  // Selections, undo and commands.
  Utf16Range storageSelection() const;
  Utf16Range sourceSelection() const;
  QString currentSource() const;
  void acceptSourceChange(const QString& source, Utf16Range selection, bool activating);
  void applyHistory(const SourceHistory::Applied& step);
  void scheduleToolbarRefresh();
  void refreshToolbarNow();
  void hideToolbar();
  void updateSheetInset();
  void applyScheme();

  ProjectionEditorConfig config_;
  ProjectionEditorMode mode_;
  LiveEditorCore core_;
  BlockRenderCache cache_;
  std::unique_ptr<BlockProjectionTable> table_;
  ProjectionStyler styler_;
  LineFormats lineFormats_;
  ToolbarStateController toolbar_;
  SourceHistory history_;
  ProjectionEditorHooks hooks_;
  MarkdownHighlighter* highlighter_;
  std::unique_ptr<SettleTimer> settleTimer_;
  std::unique_ptr<SettleTimer> toolbarTimer_;
  std::unique_ptr<SettleTimer> deferredTimer_;
  std::unique_ptr<SettleTimer> styleTimer_;
  std::vector<Utf16Range> styleQueue_;  // storage ranges still to be styled
  std::vector<std::function<void()>> deferred_;
  QPointer<FormatCommandCenter> center_;
  QMetaObject::Connection centerConnection_;

  QString lastKnown_;
  QString shadow_;  // what the document holds, with LF between lines
  const QString* incoming_ = nullptr;  // what the document holds once our own edit in progress lands
  bool programmatic_ = false;
  quint64 storageGeneration_ = 0;
  bool rebuildScheduled_ = false;
  bool storageLags_ = false;  // a reprojected edit waits for its correction
  qsizetype pendingRebuildCaret_ = 0;
  Utf16Range lastSourceSelection_;
  QMarginsF sheetInset_{-1, -1, -1, -1};
};

}  // namespace ostrel::shell
