#include "OstrelShell/Editor/projection_chrome.h"

#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QScopedValueRollback>
#include <QToolTip>
#include <algorithm>

#include "OstrelShell/CodeHighlight/code_highlight.h"
#include "OstrelShell/Editor/grid_table.h"
#include "OstrelShell/Editor/image_object.h"
#include "OstrelShell/Editor/table_object.h"

namespace ostrel::shell {

namespace {
// Upper bound on the measured tables held in tableMetrics_; reaching it empties the whole cache,
// not just the oldest entry.
constexpr qsizetype metricsKept = 256;
}  // namespace

ProjectionChrome::ProjectionChrome(ProjectionEditor& editor)
    : QObject(&editor), editor_(editor), viewport_(editor.viewport()) {
  QTextDocument& doc = *editor.document();
  imageObject_ = new ImageObject(images_, this);
  doc.documentLayout()->registerHandler(ImageObject::objectType, imageObject_);
  // The document layout asks this handler for a table's size, and the lambda passes the question
  // to tableSize, so the space left in the text and the grid laid over it come from the same
  // measurements.
  doc.documentLayout()->registerHandler(
      TableObject::objectType,
      new TableObject([this](qsizetype ordinal, const QString& source,
                             double column) { return tableSize(ordinal, source, column); },
                      this));
  images_.reset(editor.config().imageBaseFolder);
  connect(&images_, &ImageAttachmentRenderer::pictureReady, this, [this](bool resized) {
    QTextDocument* document = editor_.document();
    // A picture that changed size changes its line's height, so the whole document is laid out
    // again; with an unchanged size a repaint is enough.
    if (resized) document->markContentsDirty(0, document->characterCount());
    editor_.viewport()->update();
  });

  toolbar_ = new FloatingToolbarView(editor.viewport());
  toolbar_->hide();
  connect(toolbar_, &FloatingToolbarView::commandChosen, this,
          [this](const FormatCommand& command) { editor_.performFormat(command); });
  editor.viewport()->installEventFilter(this);

  ProjectionEditorHooks hooks;
  hooks.standInFormat = [this](const ProjectedBlock& block, qsizetype ordinal) { return standInFormat(block, ordinal); };
  hooks.layoutChanged = [this] { layoutAll(); };
  hooks.toolbarChanged = [this](const ToolbarStateController::State& state) { toolbarChanged(state); };
  hooks.openLink = [this](const BlockProjectionTable::LinkEdit& link) { openLink(link); };
  // Comes last because setHooks calls standInFormat and layoutAll at once when the editor already
  // has a table, and those use images_ and toolbar_.
  editor.setHooks(std::move(hooks));
}

void ProjectionChrome::commitPendingEdits() {
  std::vector<QPointer<TableBlockView>> views;  // a commit lays the grids out again
  for (const auto& [ordinal, view] : tables_) views.push_back(view);
  for (const auto& view : views)
    if (view) view->commitEdit();
}

TableBlockView* ProjectionChrome::tableView(qsizetype ordinal) const {
  const auto it = tables_.find(ordinal);
  return it == tables_.end() ? nullptr : it->second.data();
}

// Called from the editor's applyStandIns for blocks displayed as a glyph. The empty format
// returned for other blocks makes the editor fall back to its own labelled chip.
QTextCharFormat ProjectionChrome::standInFormat(const ProjectedBlock& block, qsizetype ordinal) {
  images_.reset(editor_.config().imageBaseFolder);  // a new folder empties the cache
  if (block.isImage()) return ImageObject::format(*block.rendered->image);
  if (block.isTable()) {
    // The live grid gets the new source before the format is returned, so tableSize can answer
    // from the grid when the document lays out the changed character.
    if (TableBlockView* view = tableView(ordinal)) view->setSource(block.sourceText);
    return TableObject::format(ordinal, block.sourceText);
  }
  return {};
}

QSizeF ProjectionChrome::tableSize(qsizetype ordinal, const QString& source, double column) {
  // A live grid knows its own shape, also before the stand-in's format catches up with it.
  if (TableBlockView* view = tableView(ordinal); view && view->source() == source)
    return view->metrics().viewSize(column);
  auto it = tableMetrics_.find(source);
  if (it == tableMetrics_.end()) {
    if (tableMetrics_.size() >= metricsKept) tableMetrics_.clear();
    auto table = gridTable(source);
    if (!table) table = editor::GfmTable{{editor::TableAlign::none}, {{std::string()}}};
    it = tableMetrics_.insert(source, TableGridMetrics::of(shownCells(*table)));
  }
  return it->viewSize(column);
}

// ---- geometry ----

QRect ProjectionChrome::rangeRect(qsizetype from, qsizetype to) const {
  if (to <= from) return {};
  QTextCursor cursor(editor_.document());
  cursor.setPosition(int(from));
  QRect rect = editor_.cursorRect(cursor);
  cursor.setPosition(int(to));
  const QRect end = editor_.cursorRect(cursor);
  // A range that reaches a lower line covers the full viewport width on its last line, since the
  // lines between may extend further than either end. A range within one line keeps just the span
  // between its two cursor rectangles.
  if (end.top() > rect.top()) rect = rect.united(QRect(0, end.top(), editor_.viewport()->width(), end.height()));
  return rect.united(end);
}

QRect ProjectionChrome::objectRect(qsizetype storage, QSizeF size) const {
  QTextDocument& doc = *editor_.document();
  const QTextBlock block = doc.findBlock(int(storage));
  const QTextLayout* layout = block.layout();
  const QRectF box = doc.documentLayout()->blockBoundingRect(block);
  if (!layout || layout->lineCount() == 0) return {};
  const int within = int(storage) - block.position();
  const QTextLine line = layout->lineForTextPosition(within);
  if (!line.isValid()) return {};
  const QPointF scroll(editor_.horizontalScrollBar()->value(), editor_.verticalScrollBar()->value());
  // The object stands on the text baseline, so its top is the baseline minus its height. With a
  // line at y 10, an ascent of 90 and an object 80 high, the top lies 20 below the block's top.
  // Scroll values are then subtracted to get from document to viewport coordinates.
  const QPointF topLeft = box.topLeft() + QPointF(line.cursorToX(within), line.y() + line.ascent() - size.height());
  return QRectF(topLeft - scroll, size).toAlignedRect();
}

// ---- layout ----

void ProjectionChrome::layoutAll() {
  // Placing overlays can commit a cell or change the document, which reports another layout
  // change; the flag stops that report from starting a second pass inside the first.
  if (laying_) return;
  const QScopedValueRollback guard(laying_, true);
  layoutToolbar();
  const BlockProjectionTable* table = editor_.table();
  if (!table || table->isStale()) {
    // The range 0 to -1 is empty on purpose: both passes then keep nothing and clear away the
    // overlays they had.
    layoutCodeChrome(0, -1);
    layoutTables(0, -1);
    return;
  }
  // The storage within a screen above and below the visible area, found by halving over the blocks.
  QTextDocument& doc = *editor_.document();
  QAbstractTextDocumentLayout* layout = doc.documentLayout();
  const auto& blocks = table->blocks();
  const double screen = editor_.viewport()->height();
  const double top = editor_.verticalScrollBar()->value();
  const auto yOf = [&](const ProjectedBlock& block) {
    return layout->blockBoundingRect(doc.findBlock(int(block.storageStart))).top();
  };
  // Block tops grow down the document, which the halving relies on. With a viewport 800 high
  // scrolled to 2000, the bounds are 1200 and 3600, one screen either side of the visible 2000 to
  // 2800.
  const auto first = std::upper_bound(blocks.begin(), blocks.end(), top - screen,
                                      [&](double y, const ProjectedBlock& block) { return y < yOf(block); });
  const auto last = std::upper_bound(first, blocks.end(), top + 2 * screen,
                                     [&](double y, const ProjectedBlock& block) { return y < yOf(block); });
  // The block before the first one below the upper bound may begin above that bound and still
  // reach into it, so the range starts there.
  const qsizetype from = first == blocks.begin() ? 0 : std::prev(first)->storageStart;
  const qsizetype to = last == blocks.end() ? table->storageLength() : last->storageStart;
  layoutCodeChrome(from, to);
  layoutTables(from, to);
}

void ProjectionChrome::toolbarChanged(const ToolbarStateController::State& state) {
  toolbarWanted_ = state.visible && state.context;
  if (toolbarWanted_) toolbar_->setContext(*state.context);
  layoutToolbar();
}

// Runs on each layout pass as well as on state changes, so the toolbar follows its selection while
// scrolling. The cursor is checked again because the selection may have collapsed since the last
// state arrived.
void ProjectionChrome::layoutToolbar() {
  const QTextCursor cursor = editor_.textCursor();
  if (!toolbarWanted_ || !cursor.hasSelection()) {
    toolbar_->hide();
    return;
  }
  const QRect selection = rangeRect(cursor.selectionStart(), cursor.selectionEnd());
  toolbar_->adjustSize();
  toolbar_->move(floatingToolbarPosition(selection, toolbar_->size(), editor_.viewport()->width(), 0));
  toolbar_->show();
  toolbar_->raise();
}

// The popover is anchored to the link's text, with its markdown offsets turned into storage
// offsets. If that gives no area, one character at its start is tried, and then the caret.
void ProjectionChrome::openLink(const BlockProjectionTable::LinkEdit& link) {
  const BlockProjectionTable* table = editor_.table();
  const qsizetype start = table ? table->storageOffset(link.textSourceRange.location) : link.textSourceRange.location;
  const qsizetype end = std::max(start, table ? table->storageOffset(link.textSourceRange.end()) : link.textSourceRange.end());
  QRect anchor = rangeRect(start, end);
  if (anchor.isEmpty()) anchor = rangeRect(start, start + 1);
  if (anchor.isEmpty()) anchor = editor_.cursorRect();
  // The callback is kept by the popover and may run later; the guarded pointer turns null if the
  // editor is destroyed first.
  QPointer<ProjectionEditor> editor(&editor_);
  popover_.show(link.currentURL, anchor, editor_.viewport(), [editor, link](const QString& url) {
    if (editor) editor->commitLinkURL(link, url);
  });
}

// Views are reused by position, not tied to a block: the first visible code block takes the first
// view, and so on. After scrolling a view may therefore serve another block, which is why label
// and code are compared each time.
void ProjectionChrome::layoutCodeChrome(qsizetype from, qsizetype to) {
  size_t used = 0;
  const BlockProjectionTable* table = editor_.table();
  if (table && !table->isStale() && to >= from) {
    const auto& blocks = table->blocks();
    for (size_t i = 0; i < blocks.size(); ++i) {
      const ProjectedBlock& block = blocks[i];
      if (block.storageStart > to) break;
      const qsizetype length = table->storageLength(qsizetype(i));
      if (block.storageStart + length < from || block.rendered->kind != editor::BlockKind::code) continue;
      // The active block shows its own fence lines for editing, so no chrome is laid over it.
      if (table->activeIndex() == qsizetype(i)) continue;
      // A block of a single line has no line feed; indexOf then gives -1, for which left returns
      // the whole text.
      const auto info = CodeHighlight::fenceInfo(QStringView(block.sourceText).left(block.sourceText.indexOf(u'\n')));
      if (!info) continue;
      const QRect rect = rangeRect(block.storageStart, block.storageStart + std::max<qsizetype>(length, 1));
      if (rect.isEmpty()) continue;
      const auto language = matchCodeLanguage(*info);
      const QString label = language ? rawValue(*language).toString() : *info;
      const QString code = CodeHighlight::fenceContent(block.sourceText);
      if (used == codeChrome_.size()) codeChrome_.push_back(new CodeBlockChromeView(editor_.viewport()));
      CodeBlockChromeView* view = codeChrome_[used++];
      // The comparison uses the upper-case label because that is the form the view reports.
      // Unchanged content is not set again, so a scroll merely moves the view.
      if (view->label() != label.toUpper() || view->copyText() != code) view->setContent(label, code);
      view->adjustSize();
      // Right-aligned with a gap of 4, but never left of 4: a viewport 600 wide and a view 90 wide
      // give x = 506.
      view->move(std::max(editor_.viewport()->width() - view->width() - 4, 4), rect.top() + 2);
      view->show();
    }
  }
  while (codeChrome_.size() > used) {
    delete codeChrome_.back();
    codeChrome_.pop_back();
  }
}

// Keeps the grids near the visible area, keyed by a table's ordinal among all table blocks. Grids
// already held under an ordinal are reused, so an open cell survives scrolling within the range.
void ProjectionChrome::layoutTables(qsizetype from, qsizetype to) {
  const BlockProjectionTable* table = editor_.table();
  std::map<qsizetype, QPointer<TableBlockView>> kept;
  if (table && !table->isStale() && to >= from) {
    const double column = columnWidth(*editor_.document());
    qsizetype ordinal = -1;
    const auto& blocks = table->blocks();
    for (size_t i = 0; i < blocks.size(); ++i) {
      const ProjectedBlock& block = blocks[i];
      if (!block.isTable()) continue;
      // Counted before any block is skipped, because applyStandIns and replaceTableBlock number
      // tables over the whole document too; counting visible ones alone would send an edit to the
      // wrong table.
      ++ordinal;
      if (block.storageStart < from || block.storageStart > to) continue;
      if (table->display(qsizetype(i)) != BlockProjectionTable::BlockDisplay::glyph) continue;
      QPointer<TableBlockView> view = tableView(ordinal);
      if (!view) {
        view = new TableBlockView(block.sourceText, &editor_, editor_.viewport());
        connect(view, &TableBlockView::sourceChanged, this,
                [this, ordinal](const QString& source) { editor_.replaceTableBlock(ordinal, source); });
        connect(view, &TableBlockView::sizeChanged, this, [this, v = view.data()] { relayoutTable(v); },
                Qt::QueuedConnection);  // not inside the layout pass that resized it
      }
      view->setSource(block.sourceText);
      view->setColumn(column);
      const QRect rect = objectRect(block.storageStart, view->size());
      view->move(rect.topLeft());
      view->show();
      kept[ordinal] = view;
    }
  }
  // tables_ gets its new contents before old grids are committed, since a commit can call back
  // into the editor and from there into this class.
  auto gone = std::exchange(tables_, std::move(kept));
  for (auto& [ordinal, view] : gone) {
    if (!view || tables_.count(ordinal)) continue;
    view->commitEdit();  // nothing typed is lost when its grid goes away
    view->hide();
    view->deleteLater();
  }
}

void ProjectionChrome::relayoutTable(TableBlockView* view) {
  const BlockProjectionTable* table = editor_.table();
  if (!table) return;
  for (const auto& [ordinal, held] : tables_) {
    if (held != view) continue;
    qsizetype seen = -1;
    for (const ProjectedBlock& block : table->blocks())
      if (block.isTable() && ++seen == ordinal) editor_.document()->markContentsDirty(int(block.storageStart), 1);
  }
  layoutAll();
}

// ---- tool tips ----

QString ProjectionChrome::toolTipAt(QPoint point) {
  QTextDocument& doc = *editor_.document();
  const QPointF at = QPointF(point) + QPointF(editor_.horizontalScrollBar()->value(), editor_.verticalScrollBar()->value());
  const int hit = doc.documentLayout()->hitTest(at, Qt::ExactHit);
  if (hit < 0) return {};
  // A hit in the right half of a picture gives the position after it, so the character before the
  // hit is tried as well.
  for (int position : {hit, hit - 1}) {
    // The last character of a document is its closing paragraph separator, which cannot be
    // selected as a character of its own.
    if (position < 0 || position + 1 >= doc.characterCount()) continue;
    QTextCursor cursor(&doc);
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    const QTextCharFormat format = cursor.charFormat();
    if (format.objectType() != ImageObject::objectType) continue;
    const ImageRef ref = ImageObject::refOf(format);
    // An available picture gives its label as the tip; the reason text is for one that cannot be
    // shown.
    if (!images_.picture(ref, false).available) return ImageObject::unavailableText(ref);
    return ref.label();
  }
  return {};
}

bool ProjectionChrome::eventFilter(QObject* watched, QEvent* event) {
  // Compared by address: events still come while the editor is being destroyed.
  if (watched == viewport_ && event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = toolTipAt(help->pos());
    if (!text.isEmpty()) {
      QToolTip::showText(help->globalPos(), text, editor_.viewport());
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ostrel::shell

#include "moc_projection_chrome.cpp"
