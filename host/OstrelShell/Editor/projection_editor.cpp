/*
 * Edits markdown through a QTextEdit whose document may hold a projection of the source instead of
 * the source itself. A typed change arrives in contentsDidChange, is reduced to its real
 * difference against shadow_, and goes through table_ into the markdown, the history and
 * markdownChanged. Corrections to the visible text are deferred until the document has finished
 * reporting, and a settle timer later rebuilds the projection. In source mode there is no table,
 * and the document text is the markdown. Changes made by the editor itself run under
 * programmatic_, so they update the shadow but do not count as edits. Input handlers first call
 * flushDeferred, so that table and view agree before the next change.
 */
#include "OstrelShell/Editor/projection_editor.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>

#include "OstrelShell/Editor/markdown_editor_palette.h"
#include "OstrelShell/Editor/stand_in_chip.h"
#include "OstrelShell/Fairglow/fairglow.h"

namespace ostrel::shell {

namespace Palette = MarkdownEditorPalette;
using Fairglow::ColorName;
using Kind = BlockProjectionTable::EditApplication::Kind;
using Policy = BlockProjectionTable::SourceRangePolicy;

namespace {

// A QTextDocument keeps neither CR nor U+2029 as text: both become LF.
QString normalised(QString text) {
  if (!text.contains(u'\r') && !text.contains(QChar::ParagraphSeparator)) return text;
  // The pair must go first: replacing CR alone would turn one CRLF into two line feeds.
  // "a\r\nb\rc" becomes "a\nb\nc".
  text.replace(u"\r\n"_qs, u"\n"_qs);
  text.replace(u'\r', u'\n');
  text.replace(QChar::ParagraphSeparator, u'\n');
  return text;
}

// A caller may hand in its own timers; a null one is replaced by the Qt timer, so the rest of the
// class need not check.
std::unique_ptr<SettleTimer> orQtTimer(std::unique_ptr<SettleTimer> timer) {
  return timer ? std::move(timer) : std::make_unique<QtSettleTimer>();
}

QTextCharFormat plainFormat() { return {}; }

}  // namespace

// The document is prepared and coloured before its signals are connected, and the first text is
// installed after that, so contentsDidChange sees the first insertion and fills shadow_.
ProjectionEditor::ProjectionEditor(const QString& markdown, const ProjectionEditorConfig& config, QWidget* parent,
                                   Timers timers)
    : QTextEdit(parent),
      config_(config),
      mode_(config.mode),
      styler_(Fairglow::currentScheme()),
      lineFormats_(*document()),
      toolbar_(core_),
      settleTimer_(orQtTimer(std::move(timers.settle))),
      toolbarTimer_(orQtTimer(std::move(timers.toolbar))),
      deferredTimer_(orQtTimer(std::move(timers.deferred))),
      styleTimer_(orQtTimer(std::move(timers.style))) {
  setAcceptRichText(false);
  setUndoRedoEnabled(false);  // undo works on the markdown (history_)
  setReadOnly(!config.isEditable);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  document()->setDefaultFont(Palette::baseFont());
  StandInChip::registerWith(*document());
  // Must exist before applyScheme, which hands it the scheme and, by setting the palette, leads to
  // changeEvent, where it is read again.
  highlighter_ = new MarkdownHighlighter(document(), orQtTimer(std::move(timers.highlight)), this);
  highlighter_->setTextView(this);
  applyScheme();
  updateSheetInset();

  connect(document(), &QTextDocument::contentsChange, this, &ProjectionEditor::contentsDidChange);
  connect(this, &QTextEdit::textChanged, this, &ProjectionEditor::textDidChange);
  connect(this, &QTextEdit::cursorPositionChanged, this, &ProjectionEditor::selectionDidChange);
  connect(this, &QTextEdit::selectionChanged, this, &ProjectionEditor::selectionDidChange);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { notifyLayout(); });

  const QString source = normalised(markdown);
  // Recorded before the install, so the caller's own text is not reported back to it as a change.
  lastKnown_ = source;
  installSource(source);
  if (source != markdown)  // written back once, when someone can hear it
    QTimer::singleShot(0, this, [this, source] {
      // Skipped if the text has changed since: a later change has then already been reported, and
      // this older text would overwrite it.
      if (lastKnown_ == source) emit markdownChanged(source);
    });
  QTimer::singleShot(0, this, [this] {
    if (config_.isEditable) setFocus(Qt::OtherFocusReason);
  });
}

ProjectionEditor::~ProjectionEditor() {
  // Neither the document's signals nor the chrome's hooks may reach a half-destroyed editor.
  disconnect(document(), nullptr, this, nullptr);
  disconnect(verticalScrollBar(), nullptr, this, nullptr);
  hooks_ = {};
}

void ProjectionEditor::setHooks(ProjectionEditorHooks hooks) {
  hooks_ = std::move(hooks);
  if (table_) {
    applyStandIns();
    notifyLayout();
  }
}

// Replaces the connection to the former center. Several editors may listen to one center, and the
// focus test lets just the one being typed in act on a command.
void ProjectionEditor::setFormatCommandCenter(FormatCommandCenter* center) {
  disconnect(centerConnection_);
  center_ = center;
  if (!center) return;
  centerConnection_ = connect(center, &FormatCommandCenter::commandPosted, this, [this](const FormatCommand& command) {
    if (hasFocus()) performFormat(command);
  });
}

// setMode compares with mode_, not with config_, so storing the new config first does not hide a
// change of mode.
void ProjectionEditor::setConfig(const ProjectionEditorConfig& config) {
  config_ = config;
  setReadOnly(!config.isEditable);
  updateSheetInset();
  setMode(config.mode);
}

// Text equal to lastKnown_ is the echo of what this editor reported and is ignored, which keeps
// caret and history. Other text is a new document: the history is cleared and the caret goes to
// the start.
void ProjectionEditor::setMarkdown(const QString& markdown) {
  const QString source = normalised(markdown);
  if (source == lastKnown_) return;
  lastKnown_ = source;
  history_.clear();
  installSource(source);
  if (source != markdown) emit markdownChanged(source);
}

// Preedit text belongs to the layout of the caret's block and not to the document text, so this is
// where an unfinished composition shows. Rebuilds and commands wait while it is there, as
// replacing text would break the composition.
bool ProjectionEditor::isComposing() const {
  const QTextLayout* layout = textCursor().block().layout();
  return layout && !layout->preeditAreaText().isEmpty();
}

// ---- the storage edit pipeline ----

QString ProjectionEditor::storageSlice(qsizetype from, qsizetype to) const {
  QTextCursor cursor(document());
  cursor.setPosition(int(from));
  cursor.setPosition(int(to), QTextCursor::KeepAnchor);
  QString text = cursor.selectedText();
  // selectedText marks block ends with U+2029, while shadow_ and the table count them as a line
  // feed.
  text.replace(QChar::ParagraphSeparator, u'\n');
  return text;
}

// Keeps shadow_ equal to the document, moves the line formats and the style queue along with the
// text, and passes on user edits. Everything else that maps offsets relies on shadow_ being
// current when this returns.
void ProjectionEditor::contentsDidChange(int position, int, int added) {
  // Qt reports format changes as replacements too: the shadow copy tells what really changed.
  const qsizetype length = document()->characterCount() - 1;
  // Qt may count the document's closing separator in the added length, so the end is held within
  // the text.
  const qsizetype newEnd = std::min<qsizetype>(position + added, length);
  // The text after the change is the same in both versions, so its length gives the old end. With
  // 10 characters before, 12 now, position 4 and 3 added, newEnd is 7, 5 characters follow it, and
  // oldEnd is 5: one character became three.
  const qsizetype oldEnd = shadow_.size() - (length - newEnd);
  if (position > newEnd || position > oldEnd) {
    shadow_ = storageSlice(0, length);  // never expected; resynchronise rather than guess
    return;
  }
  // Our own replacement need not be read back: the document holds exactly what it was given.
  QString read;
  QStringView now;
  // The length test guards against a document that does not yet hold the whole incoming text; its
  // offsets would then not match.
  if (incoming_ && incoming_->size() == length) {
    now = QStringView(*incoming_).sliced(position, newEnd - position);
  } else {
    read = storageSlice(position, newEnd);
    now = read;
  }
  const QStringView old = QStringView(shadow_).sliced(position, oldEnd - position);
  const auto change = TextDiff::splice(old, now);
  // No difference means that just formats changed, so neither the table nor the history hears of
  // it.
  if (!change) return;
  const qsizetype at = position + change->range.location;
  // Copied, not viewed: old points into shadow_, which the next line changes, and the removed text
  // is still needed after that.
  const QString removed = old.sliced(change->range.location, change->range.length).toString();
  shadow_.replace(at, removed.size(), change->replacement);
  // In source mode the highlighter owns the formats.
  if (usesProjection(mode_)) lineFormats_.shift(at, removed, change->replacement);
  shiftStyleQueue(at, removed.size(), change->replacement.size());
  if (!programmatic_) storageDidEdit({at, removed.size()}, change->replacement);
}

// Takes one user edit into the markdown. The table either mirrors it, reprojects the active block
// so that the shown text must be corrected, or gives up its offsets and needs a rebuild. The
// history and the binding are updated at once in all three cases; the view's corrections wait
// until the document has finished reporting this edit.
void ProjectionEditor::storageDidEdit(Utf16Range oldRange, const QString& replacement) {
  if (!usesProjection(mode_) || !table_ || table_->isStale()) return;
  ++storageGeneration_;
  const QString before = table_->source();
  const auto applied = table_->applyEdit(oldRange, replacement);
  qsizetype caret = applied.caretSource;
  // For a mirrored edit the caret stands after the inserted text, mapped back to the markdown: 3
  // characters typed at storage offset 20 put it at the source offset of 23. A reprojected block
  // supplies its own caret in storage.
  if (applied.kind == Kind::mirrored) caret = table_->sourceOffset(oldRange.location + replacement.size());
  if (applied.kind == Kind::reprojected) caret = table_->sourceOffset(applied.caretStorage);
  history_.record(before, table_->source(), lastSourceSelection_, {caret, 0});
  lastSourceSelection_ = {caret, 0};
  mirrorToBinding();
  if (applied.kind == Kind::needsRebuild) {
    pendingRebuildCaret_ = applied.caretSource;
    scheduleImmediateRebuild();
  } else if (applied.kind == Kind::reprojected) {
    // Until the correction lands, the table's offsets describe text the view does not show, and
    // selectionDidChange must not map the cursor through them.
    storageLags_ = true;
    // The number ties the correction to this edit. If another edit comes first, its ranges no
    // longer fit and reconcileActiveBlock drops it.
    const quint64 generation = storageGeneration_;
    defer([this, applied, generation] {
      reconcileActiveBlock(applied.storageRange, applied.replacement, applied.caretStorage, generation);
    });
  }
  scheduleVisualSettle();
}

// Holds back during a composition, whose intermediate text is not meant for the caller;
// inputMethodEvent calls this again when the composition has ended.
void ProjectionEditor::mirrorToBinding() {
  if (isComposing() || !table_) return;
  writeBinding(table_->source());
}

// lastKnown_ is set before the signal, so a listener that answers by calling setMarkdown with the
// same text returns there at once instead of resetting the editor.
void ProjectionEditor::writeBinding(const QString& markdown) {
  if (markdown == lastKnown_) return;
  lastKnown_ = markdown;
  emit markdownChanged(markdown);
}

// With a projection, storageDidEdit has already updated the table and the history, and what is
// left is to report and lay out. In source mode this is where an edit enters the history, from
// lastKnown_ to shadow_, since storageDidEdit does nothing there.
void ProjectionEditor::textDidChange() {
  if (programmatic_ || isComposing()) return;
  hideToolbar();
  if (usesProjection(mode_)) {
    if (table_) writeBinding(table_->source());
    notifyLayout();
    return;
  }
  if (shadow_ != lastKnown_) {
    history_.record(lastKnown_, shadow_, lastSourceSelection_, storageSelection());
    lastSourceSelection_ = storageSelection();
    writeBinding(shadow_);
  }
  highlighter_->schedule();
}

// Work queued in one turn runs together and in order when control returns to the event loop, or
// sooner through flushDeferred.
void ProjectionEditor::defer(std::function<void()> work) {
  deferred_.push_back(std::move(work));
  deferredTimer_->restart(std::chrono::milliseconds(0), [this] { runDeferred(); });
}

void ProjectionEditor::flushDeferred() {
  // Corrections of the last edit land before the next input: an edit made while the table waits
  // for its rebuild would otherwise have no table to reach the markdown through, and be lost.
  if (deferred_.empty()) return;
  deferredTimer_->stop();
  runDeferred();
}

void ProjectionEditor::runDeferred() {
  // The list is moved out before it runs, because a step may defer more work, as a rebuild does
  // during a composition. That goes to a later turn and cannot disturb this loop.
  auto work = std::move(deferred_);
  deferred_.clear();
  for (auto& step : work) step();
}

// Writes the table's version of the active block into the document after an edit changed how it
// must be shown. The table already holds the result, so the insertion runs as programmatic and
// only brings the view into line.
void ProjectionEditor::reconcileActiveBlock(Utf16Range range, const QString& replacement, qsizetype caret,
                                            quint64 generation) {
  // Cleared before the checks, so that a correction which is skipped does not leave the selection
  // untracked.
  storageLags_ = false;
  if (!table_ || table_->isStale() || isComposing() || !table_->activeIndex()) return;
  if (generation != storageGeneration_ || shadow_.size() < range.end()) return;
  programmatic_ = true;
  QTextCursor cursor(document());
  cursor.setPosition(int(range.location));
  cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
  cursor.insertText(replacement, plainFormat());
  // Looked up after the insertion, with its current start and length, so the restyle covers the
  // block as it now stands.
  const ProjectedBlock& block = table_->blocks()[size_t(*table_->activeIndex())];
  restyle(block.storageStart, block.storageStart + table_->storageLength(*table_->activeIndex()));
  const qsizetype at = std::clamp<qsizetype>(caret, 0, shadow_.size());
  select(at, at);
  programmatic_ = false;
  lastSourceSelection_ = sourceSelection();
  notifyLayout();
}

// Used when an edit leaves the table stale. The flag keeps one rebuild in the queue, and it is
// cleared first in the step so that the step can queue itself again during a composition.
void ProjectionEditor::scheduleImmediateRebuild() {
  if (rebuildScheduled_) return;
  rebuildScheduled_ = true;
  defer([this] {
    rebuildScheduled_ = false;
    if (!usesProjection(mode_) || !table_) return;
    if (isComposing()) {  // a composition shows: try again once it may have ended
      scheduleImmediateRebuild();
      return;
    }
    const QString source = table_->source();
    rebuildProjection(source, {pendingRebuildCaret_, 0}, true);
  });
}

// Restarting moves the deadline, so the rebuild comes once typing has paused for settleDelay, not
// in the middle of it.
void ProjectionEditor::scheduleVisualSettle() {
  settleTimer_->restart(settleDelay, [this] { visualSettle(); });
}

void ProjectionEditor::visualSettle() {
  if (!usesProjection(mode_) || !table_ || table_->isStale()) return;
  if (isComposing()) {
    scheduleVisualSettle();
    return;
  }
  // Mapped with the old table, before it is replaced: the storage position means nothing in the
  // new one if the text differs.
  const qsizetype caret = table_->sourceOffset(textCursor().position());
  table_ = std::make_unique<BlockProjectionTable>(core_, cache_, table_->source(), caret,
                                                  mode_ == ProjectionEditorMode::visual ? ProjectionPresentation::rich
                                                                                        : ProjectionPresentation::visual);
  const bool unchanged = shadow_ == table_->projectionText();
  storageLags_ = false;
  programmatic_ = true;
  if (unchanged) {
    restyleAll(textCursor().position());
    applyStandIns();
  } else {
    replaceStorage(table_->projectionText());
    applyStandIns();
    restyleAll(table_->storageOffset(caret));
    const qsizetype at = table_->storageOffset(caret);
    select(at, at);  // a ranged selection collapses
    ensureCursorVisible();
  }
  programmatic_ = false;
  notifyLayout();
}

// Both the cursor and the selection signal arrive here. Moving the caret into another block makes
// that block active, which swaps the text shown for the old and new blocks; the editor's own
// cursor moves are ignored.
void ProjectionEditor::selectionDidChange() {
  if (programmatic_) return;
  scheduleToolbarRefresh();
  // Until the correction of the last edit lands, the table describes text the view does not hold.
  if (storageLags_) return;
  if (usesProjection(mode_) && table_ && !table_->isStale() && !isComposing()) {
    // The end the user moves is the cursor's position; the active block follows it.
    const auto target = table_->activationTarget(textCursor().position());
    if (target != table_->activeIndex()) traverse(target);
  }
  // Not updated while the table is stale, so the last good markdown selection remains for the next
  // history entry.
  if (!table_ || !table_->isStale()) lastSourceSelection_ = sourceSelection();
}

// Makes another block active, or none. The selection is first noted as markdown offsets, because
// the splices lengthen or shorten the shown text and would leave storage offsets pointing
// elsewhere.
void ProjectionEditor::traverse(std::optional<qsizetype> target) {
  if (!table_) return;
  const QTextCursor cursor = textCursor();
  const bool ranged = cursor.hasSelection();
  const qsizetype anchor = table_->sourceOffset(cursor.anchor());
  const qsizetype position = table_->sourceOffset(cursor.position());
  programmatic_ = true;
  const auto splices = table_->setActive(target);
  if (!splices.empty()) {
    QTextCursor edit(document());
    // One edit block makes the document report the splices as a single change when the last one is
    // in place.
    edit.beginEditBlock();
    for (const auto& splice : splices) {
      edit.setPosition(int(splice.range.location));
      edit.setPosition(int(splice.range.end()), QTextCursor::KeepAnchor);
      edit.insertText(splice.replacement, plainFormat());
    }
    edit.endEditBlock();
    // Styling waits for the last splice, as block starts in the table refer to the finished text.
    for (const auto& splice : splices) {
      const ProjectedBlock& block = table_->blocks()[size_t(splice.blockIndex)];
      restyle(block.storageStart, block.storageStart + table_->storageLength(splice.blockIndex));
    }
    applyStandIns();
  }
  const qsizetype to = table_->storageOffset(position);
  // Anchor and position are restored separately, so a selection made backwards stays backwards.
  // Without a selection both ends use the caret.
  select(ranged ? table_->storageOffset(anchor) : to, to);
  programmatic_ = false;
  notifyLayout();
}

// ---- installing, modes and rebuilding ----

void ProjectionEditor::installSource(const QString& source) {
  hideToolbar();
  if (usesProjection(mode_)) {
    rebuildProjection(source, {0, 0}, true);
  } else {
    programmatic_ = true;
    // The table goes before the raw markdown comes in; from here on its absence tells
    // currentSource and sourceSelection that storage and markdown are the same.
    table_.reset();
    replaceStorage(source);
    highlighter_->highlightNow();
    select(0, 0);
    programmatic_ = false;
  }
  lastSourceSelection_ = {0, 0};
}

void ProjectionEditor::setMode(ProjectionEditorMode mode) {
  // A pending correction or rebuild was computed for the old mode, and must land before the mode
  // changes under it.
  flushDeferred();
  if (mode == mode_) return;
  const ProjectionEditorMode old = std::exchange(mode_, mode);
  hideToolbar();
  // Selection and source are both read through the old table, so this has to happen before it is
  // reset or replaced.
  const Utf16Range selection = sourceSelection();
  const QString source = currentSource();
  settleTimer_->stop();
  if (mode == ProjectionEditorMode::source) {
    programmatic_ = true;
    table_.reset();
    replaceStorage(source);
    highlighter_->highlightNow();
    const qsizetype at = std::min(selection.location, shadow_.size());
    // Shortens a selection that runs past the end: in a text of 10, a start of 8 and a length of 5
    // select 8 to 10.
    select(at, at + std::min(shadow_.size() - at, selection.length));
    ensureCursorVisible();
    programmatic_ = false;
    notifyLayout();
    return;
  }
  // A highlight still waiting from source mode would write over the formats that the projection is
  // about to set.
  if (!usesProjection(old)) highlighter_->cancel();
  rebuildProjection(source, selection, true);
}

void ProjectionEditor::rebuildProjection(const QString& source, Utf16Range selection, bool activating) {
  const qsizetype length = source.size();
  const qsizetype start = std::min(length, selection.location);
  const qsizetype end = std::min(length, selection.end());
  table_ = std::make_unique<BlockProjectionTable>(
      core_, cache_, source, activating ? std::optional<qsizetype>(start) : std::nullopt,
      mode_ == ProjectionEditorMode::visual ? ProjectionPresentation::rich : ProjectionPresentation::visual);
  storageLags_ = false;
  programmatic_ = true;
  replaceStorage(table_->projectionText());
  applyStandIns();
  // Around where the caret goes: the replacement may have carried it anywhere.
  const qsizetype from = table_->storageOffset(start);
  restyleAll(from);
  select(from, std::max(from, table_->storageOffset(end)));
  ensureCursorVisible();
  programmatic_ = false;
  // Stored from the offsets given, not mapped back from the view, where hidden markup could shift
  // them.
  lastSourceSelection_ = {start, end - start};
  notifyLayout();
}

// Callers set programmatic_ first, or the replacement would be taken for typing. The insertion
// triggers contentsDidChange, which brings shadow_ up to date before this returns.
void ProjectionEditor::replaceStorage(const QString& text) {
  // Only the stretch that differs is replaced: the rest keeps its layout and the scroll stays.
  const auto change = TextDiff::splice(shadow_, text);
  if (!change) return;
  QTextCursor cursor(document());
  cursor.setPosition(int(change->range.location));
  cursor.setPosition(int(change->range.end()), QTextCursor::KeepAnchor);
  // Qt turns these into line breaks as well; a text holding one is read back instead.
  const auto breaksLines = [](QChar c) {
    return c == u'\r' || c == QChar::ParagraphSeparator || c == u'\uFDD0' || c == u'\uFDD1';
  };
  // Lends contentsDidChange the finished text for the length of the insertion, so it need not be
  // read out of the document. The pointer refers to the caller's string and is cleared right
  // after.
  if (std::none_of(change->replacement.begin(), change->replacement.end(), breaksLines)) incoming_ = &text;
  cursor.insertText(change->replacement, plainFormat());
  incoming_ = nullptr;
  // If the document holds something other than what was asked for, the shadow follows the
  // document, as later offsets are counted in it.
  if (shadow_ != text) shadow_ = storageSlice(0, document()->characterCount() - 1);
}

// Gives the single character of each glyph block the format that draws it. A chrome hook chooses
// the format; without one, or for a block it does not handle, a chip shows the picture's alt text,
// its src when alt is empty, or the first line of another block.
void ProjectionEditor::applyStandIns() {
  if (!table_) return;
  qsizetype tables = 0;
  for (size_t i = 0; i < table_->blocks().size(); ++i) {
    const ProjectedBlock& block = table_->blocks()[i];
    // Tables count even when they are not shown as a glyph, so an ordinal means the same here, in
    // replaceTableBlock and in the chrome's grids.
    const qsizetype ordinal = block.isTable() ? tables++ : -1;
    if (table_->display(qsizetype(i)) != BlockProjectionTable::BlockDisplay::glyph) continue;
    QTextCharFormat wanted = hooks_.standInFormat ? hooks_.standInFormat(block, ordinal) : QTextCharFormat();
    if (!wanted.isValid() || wanted.objectType() == QTextFormat::NoObject) {
      const QString label = block.isImage() ? (block.rendered->image->alt.isEmpty() ? block.rendered->image->src
                                                                                     : block.rendered->image->alt)
                                            : block.sourceText.section(u'\n', 0, 0).trimmed();
      wanted = StandInChip::format(label);
    }
    QTextCursor cursor(document());
    cursor.setPosition(int(block.storageStart));
    cursor.setPosition(int(block.storageStart) + 1, QTextCursor::KeepAnchor);
    // Setting an equal format would still report a document change and cost a layout.
    if (cursor.charFormat() == wanted) continue;
    cursor.setCharFormat(wanted);
  }
}

void ProjectionEditor::restyleAll(qsizetype caret) {
  // The text around the caret at once, the rest in slices on later turns or as a paint is about
  // to show it: a large entry shows without waiting for the styles of lines nobody sees yet.
  const qsizetype from = std::max<qsizetype>(0, caret - styleNearCaret);
  const qsizetype to = std::min(shadow_.size(), caret + styleNearCaret);
  restyle(from, to);
  // Ranges left from an earlier call are dropped, because the two pushed below cover all the text
  // outside the part just styled. A caret at the very start leaves a single range behind it.
  styleQueue_.clear();
  if (from > 0) styleQueue_.push_back({0, from});
  if (to < shadow_.size()) styleQueue_.push_back({to, shadow_.size() - to});
  if (!styleQueue_.empty()) styleTimer_->restart(std::chrono::milliseconds(0), [this] { styleNextSlice(); });
}

void ProjectionEditor::styleNextSlice() {
  if (!table_ || table_->isStale() || styleQueue_.empty()) {
    styleQueue_.clear();  // a rebuild styles everything anew
    return;
  }
  Utf16Range& next = styleQueue_.front();
  const qsizetype length = std::min(next.length, styleSlice);
  restyle(next.location, next.location + length);
  // The front range shrinks from its start: a slice of 100 taken from {0, 250} leaves {100, 150}.
  // Once empty it is removed, and the timer runs again while ranges remain.
  next = {next.location + length, next.length - length};
  if (next.length <= 0) styleQueue_.erase(styleQueue_.begin());
  if (!styleQueue_.empty()) styleTimer_->restart(std::chrono::milliseconds(0), [this] { styleNextSlice(); });
}

// Styles the queued text between two offsets now and takes it off the queue. With {0, 100} queued
// and 40 to 60 asked for, {40, 20} is styled while {0, 40} and {60, 40} stay. Returns false when
// nothing there was waiting, which ends the loop in styleVisible.
bool ProjectionEditor::styleQueued(qsizetype from, qsizetype to) {
  std::vector<Utf16Range> left;
  std::vector<Utf16Range> due;
  for (const Utf16Range& range : styleQueue_) {
    const qsizetype start = std::max(range.location, from);
    const qsizetype end = std::min(range.end(), to);
    if (start >= end) {
      left.push_back(range);
      continue;
    }
    due.push_back({start, end - start});
    if (range.location < start) left.push_back({range.location, start - range.location});
    if (end < range.end()) left.push_back({end, range.end() - end});
  }
  if (due.empty()) return false;
  styleQueue_ = std::move(left);
  if (styleQueue_.empty()) styleTimer_->stop();
  // The former value is put back, not false, as a paint may come while a programmatic change is
  // under way.
  const bool wasProgrammatic = std::exchange(programmatic_, true);  // a restyle is not an edit
  for (const Utf16Range& range : due) restyle(range.location, range.end());
  programmatic_ = wasProgrammatic;
  return true;
}

void ProjectionEditor::styleVisible() {
  // Styled lines may take less height than plain ones and bring more lines in: look again.
  for (int pass = 0; pass < 4 && !styleQueue_.empty() && table_ && !table_->isStale(); ++pass) {
    const qsizetype top = cursorForPosition(QPoint(0, 0)).position();
    const qsizetype bottom = cursorForPosition(QPoint(viewport()->width(), viewport()->height())).position();
    if (!styleQueued(top, bottom + 1)) return;
  }
}

void ProjectionEditor::paintEvent(QPaintEvent* event) {
  styleVisible();
  QTextEdit::paintEvent(event);
}

// Moves waiting ranges along with an edit. With 5 characters removed and 2 inserted at 10, offset
// 8 stays, 12 falls inside the removed text and becomes 10, and 20 becomes 17. A range swallowed
// whole ends with length 0 and drops out when its turn comes.
void ProjectionEditor::shiftStyleQueue(qsizetype at, qsizetype removed, qsizetype inserted) {
  const auto moved = [&](qsizetype p) { return p <= at ? p : p >= at + removed ? p + inserted - removed : at; };
  for (Utf16Range& range : styleQueue_) {
    const qsizetype start = moved(range.location);
    range = {start, std::max<qsizetype>(moved(range.end()) - start, 0)};
  }
}

// Builds the formats of whole lines and sets each line once. It collects the lines touched by the
// range, lays each block's styled ranges over them, and then hands formats and line heights to
// lineFormats_. Lines of a glyph block get the height 0, so the object decides. Callers may pass
// an empty range: the line holding it is still styled.
void ProjectionEditor::restyle(qsizetype from, qsizetype to) {
  if (!table_) return;
  QTextDocument& doc = *document();
  QTextBlock line = doc.findBlock(int(from));
  if (!line.isValid()) return;
  const int firstLine = line.blockNumber();
  std::vector<QTextBlock> textBlocks;
  std::vector<LineFormats::Formats> lines;
  std::vector<qsizetype> starts;
  std::vector<double> sizes;
  for (qsizetype at = line.position(); line.isValid() && (lines.empty() || at < to); line = line.next()) {
    textBlocks.push_back(line);
    starts.push_back(at);
    // Each line starts with the gap format over its full length, without the separator that
    // length() includes, so text that no block styles still has a format.
    lines.push_back({{0, line.length() - 1, styler_.gapFormat()}});
    sizes.push_back(Palette::baseFontSize);
    at += line.length();
  }
  const qsizetype spanFrom = starts.front();
  const qsizetype spanTo = starts.back() + textBlocks.back().length() - 1;
  const auto& blocks = table_->blocks();
  // Finds the first block whose end reaches the span, which may begin well above it. The
  // comparison gets just the element, so its index is worked out from its address in the vector.
  auto first = std::lower_bound(blocks.begin(), blocks.end(), spanFrom, [this](const ProjectedBlock& b, qsizetype at) {
    return b.storageStart + table_->storageLength(qsizetype(&b - table_->blocks().data())) < at;
  });
  for (auto it = first; it != blocks.end() && it->storageStart <= spanTo; ++it) {
    const qsizetype index = it - blocks.begin();
    const BlockStyle style = styler_.style(*table_, index);
    const qsizetype blockEnd = it->storageStart + table_->storageLength(index);
    for (const StyledRange& range : style.ranges) {
      qsizetype s = it->storageStart + range.start;
      const qsizetype e = std::min(s + range.length, blockEnd);
      // Split the range at each line it crosses.
      auto lineIt = std::upper_bound(starts.begin(), starts.end(), s);
      size_t li = lineIt == starts.begin() ? 0 : size_t(lineIt - starts.begin()) - 1;
      for (; li < lines.size() && s < e; ++li) {
        // The separator belongs to no piece. With lines starting at 0 and 6 and a range from 3 to
        // 9, the first line gets {3, 2}, the range resumes at 6, and the second line gets {0, 3}.
        const qsizetype lineEnd = li + 1 < starts.size() ? starts[li + 1] - 1 : spanTo;
        const qsizetype pieceEnd = std::min(e, lineEnd);
        // A block that begins above the first collected line has ranges starting there too; the
        // part above is cut off.
        if (s < starts[li]) s = starts[li];
        if (pieceEnd > s) lines[li].append({int(s - starts[li]), int(pieceEnd - s), range.format});
        s = std::max(s, lineEnd + 1);
      }
    }
    // The lines that start inside the block take its line height.
    for (auto li = size_t(std::lower_bound(starts.begin(), starts.end(), it->storageStart) - starts.begin());
         li < lines.size() && (starts[li] < blockEnd || (starts[li] == blockEnd && it->storageStart == blockEnd)); ++li)
      sizes[li] = table_->display(index) == BlockProjectionTable::BlockDisplay::glyph ? 0 : style.lineSize;
  }
  for (size_t li = 0; li < lines.size(); ++li) lineFormats_.set(textBlocks[li], std::move(lines[li]));
  incoming_ = &shadow_;  // line heights leave the text as it is
  // The document reports height changes as replaced text. With incoming_ set to the shadow,
  // contentsDidChange compares the shadow with itself and finds no edit, without reading the
  // document.
  lineFormats_.setLineHeights(firstLine, sizes);
  incoming_ = nullptr;
  lineFormats_.flush();
}

// Both ends are held within the text, leaving out the closing separator, because setPosition
// refuses a position outside the document.
void ProjectionEditor::select(qsizetype anchor, qsizetype position) {
  const qsizetype length = document()->characterCount() - 1;
  QTextCursor cursor = textCursor();
  cursor.setPosition(int(std::clamp<qsizetype>(anchor, 0, length)));
  cursor.setPosition(int(std::clamp<qsizetype>(position, 0, length)), QTextCursor::KeepAnchor);
  setTextCursor(cursor);
}

void ProjectionEditor::notifyLayout() {
  if (hooks_.layoutChanged) hooks_.layoutChanged();
}

// ---- selections, commands and undo ----

Utf16Range ProjectionEditor::storageSelection() const {
  const QTextCursor cursor = textCursor();
  // The lower end comes first whichever way the selection was made; code that needs the direction
  // reads the cursor's anchor and position instead.
  return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

Utf16Range ProjectionEditor::sourceSelection() const {
  if (!table_) return storageSelection();
  const Utf16Range storage = storageSelection();
  // A bare caret is mapped as one offset, since a range mapping could widen it over hidden markup
  // next to it.
  if (storage.length == 0) return {table_->sourceOffset(storage.location), 0};
  return table_->sourceRange(storage, Policy::tight);
}

QString ProjectionEditor::currentSource() const { return table_ ? table_->source() : shadow_; }

// The common path for commands that produce a whole new markdown text: record it, report it, then
// show it. The settle timer is stopped because the rebuild here does the same work.
void ProjectionEditor::acceptSourceChange(const QString& source, Utf16Range selection, bool activating) {
  // Must run before the view is replaced, while currentSource still returns the old text. Unlike
  // typing, a command also seals the history after its entry.
  history_.record(currentSource(), source, lastSourceSelection_, selection);
  history_.seal();
  writeBinding(source);
  settleTimer_->stop();
  if (usesProjection(mode_)) {
    rebuildProjection(source, selection, activating);
    return;
  }
  programmatic_ = true;
  replaceStorage(source);
  highlighter_->highlightNow();
  select(selection.location, selection.end());
  programmatic_ = false;
  lastSourceSelection_ = selection;
}

// Shows a state taken from the history. It records nothing, which would add the undo itself as a
// new step.
void ProjectionEditor::applyHistory(const SourceHistory::Applied& step) {
  hideToolbar();
  writeBinding(step.source);
  settleTimer_->stop();
  if (usesProjection(mode_)) {
    rebuildProjection(step.source, step.selection, true);
    return;
  }
  programmatic_ = true;
  replaceStorage(step.source);
  highlighter_->highlightNow();
  select(step.selection.location, step.selection.end());
  ensureCursorVisible();
  programmatic_ = false;
  lastSourceSelection_ = step.selection;
}

void ProjectionEditor::undoSource() {
  // Running a pending rebuild first means that undo is not refused because of a table left stale
  // by the last keystroke.
  flushDeferred();
  if (isReadOnly() || isComposing() || (table_ && table_->isStale())) return;
  if (const auto step = history_.undo(currentSource())) applyHistory(*step);
}

void ProjectionEditor::redoSource() {
  flushDeferred();
  if (isReadOnly() || isComposing() || (table_ && table_->isStale())) return;
  if (const auto step = history_.redo(currentSource())) applyHistory(*step);
}

// Applies a command to the markdown under the selection, not to the shown text. In visual mode a
// link command on an existing link opens the popover instead; if there is no link, or no popover
// hook, it goes through the dispatcher like the others.
void ProjectionEditor::performFormat(const FormatCommand& command) {
  flushDeferred();
  if (!config_.isEditable || isComposing()) return;
  if (usesProjection(mode_) && (!table_ || table_->isStale())) return;
  if (command.kind == FormatCommand::Kind::link && mode_ == ProjectionEditorMode::visual && hooks_.openLink) {
    // The selection's start, whichever way it was made: a position just after the label maps past
    // the link's hidden markup.
    if (const auto link = table_->linkEdit(table_->sourceOffset(storageSelection().location))) {
      hooks_.openLink(*link);
      return;
    }
  }
  const Utf16Range selection = usesProjection(mode_) ? table_->sourceRange(storageSelection(), Policy::tight)
                                                      : storageSelection();
  // Set even if nothing changes; acceptSourceChange stores it as the selection to return to on
  // undo.
  lastSourceSelection_ = selection;
  const FormatOutcome outcome = FormatDispatch::apply(command, currentSource(), selection, core_);
  // A result that leaves a range selected is rebuilt without an active block. A bare caret or an
  // inserted template activates the block the caret is in, ready for typing.
  if (outcome.changed)
    acceptSourceChange(outcome.newSource, outcome.sourceSelection,
                       outcome.sourceSelection.length == 0 || command.isTemplateInsertion());
  refreshToolbarNow();
}

// Changes the checkbox in the markdown and leaves the caret at its markdown offset. Returning
// false tells mousePressEvent that the click hit no checkbox, or cannot change one now, and should
// be handled as usual.
bool ProjectionEditor::toggleTaskCheckbox(qsizetype storageOffset) {
  if (mode_ != ProjectionEditorMode::visual || !config_.isEditable || isComposing() || !table_ || table_->isStale())
    return false;
  const auto edit = table_->taskCheckboxToggle(storageOffset);
  if (!edit) return false;
  const qsizetype caret = table_->sourceOffset(textCursor().position());
  QString source = table_->source();
  source.replace(edit->sourceRange.location, edit->sourceRange.length, edit->replacement);
  acceptSourceChange(source, {std::min(source.size(), caret), 0}, true);
  return true;
}

// No value means the caller should copy the shown text as it stands, which in source mode is the
// markdown.
std::optional<QString> ProjectionEditor::sourceTextForCopy(Utf16Range storage) const {
  if (!usesProjection(mode_) || !table_ || table_->isStale()) return std::nullopt;
  return table_->sourceText(storage);
}

void ProjectionEditor::commitLinkURL(const BlockProjectionTable::LinkEdit& link, const QString& url) {
  if (!table_ || table_->isStale() || !config_.isEditable) return;
  const QString trimmed = url.trimmed();
  // An unchanged address adds no history step and causes no rebuild.
  if (trimmed == link.currentURL) return;
  const qsizetype caret = table_->sourceOffset(textCursor().position());
  QString source = table_->source();
  source.replace(link.urlSourceRange.location, link.urlSourceRange.length, trimmed);
  acceptSourceChange(source, {std::min(source.size(), caret), 0}, true);
}

// Takes an edit from a table grid into the markdown without rebuilding the projection, so the grid
// stays alive under the user. An ordinal past the last table, equal text, or a table whose block
// is active is ignored.
void ProjectionEditor::replaceTableBlock(qsizetype ordinal, const QString& source) {
  flushDeferred();
  if (!usesProjection(mode_) || !table_ || table_->isStale() || ordinal < 0) return;
  std::vector<qsizetype> tables;
  for (size_t i = 0; i < table_->blocks().size(); ++i)
    if (table_->blocks()[i].isTable()) tables.push_back(qsizetype(i));
  if (ordinal >= qsizetype(tables.size())) return;
  const qsizetype index = tables[size_t(ordinal)];
  if (table_->activeIndex() == index || table_->blocks()[size_t(index)].sourceText == source) return;
  const QString before = table_->source();
  table_->replaceBlockSource(index, normalised(source));
  // The caret did not move in the text, so the same selection is stored for both sides of the
  // step.
  history_.record(before, table_->source(), lastSourceSelection_, lastSourceSelection_);
  history_.seal();
  mirrorToBinding();
  notifyLayout();
}

// Inserts at the cursor as if typed, then moves the caret back by cursorBack characters. These are
// counted in the markdown, because the shown text may hide some of them: 4 characters inserted at
// 10 with a cursorBack of 3 put the caret at 11.
void ProjectionEditor::insert(const QString& text, int cursorBack) {
  flushDeferred();
  if (!hasFocus()) setFocus(Qt::OtherFocusReason);
  if (isReadOnly()) return;
  textCursor().insertText(normalised(text), plainFormat());
  flushDeferred();  // the insertion's corrections land first; the caret then goes back in the markdown
  const qsizetype at = std::max<qsizetype>(0, lastSourceSelection_.location - cursorBack);
  const qsizetype storage = table_ ? table_->storageOffset(at) : std::min(at, shadow_.size());
  select(storage, storage);
  lastSourceSelection_ = sourceSelection();
}

// ---- the toolbar state ----

void ProjectionEditor::scheduleToolbarRefresh() {
  // Each selection change starts the wait again, so the toolbar appears when the selection has
  // rested for toolbarDelay. Losing the selection hides it without waiting.
  toolbarTimer_->stop();
  if (!isComposing() && textCursor().hasSelection()) {
    toolbarTimer_->restart(toolbarDelay, [this] { refreshToolbarNow(); });
    return;
  }
  hideToolbar();
}

void ProjectionEditor::refreshToolbarNow() {
  toolbarTimer_->stop();
  if (isComposing() || (usesProjection(mode_) && (!table_ || table_->isStale()))) {
    hideToolbar();
    return;
  }
  toolbar_.selectionChanged(storageSelection(), currentSource(), table_.get());
  if (hooks_.toolbarChanged) hooks_.toolbarChanged(toolbar_.state());
}

// The hook is called just when a visible toolbar goes away; this runs on each edit, and the chrome
// need not hear of a toolbar that was already hidden.
void ProjectionEditor::hideToolbar() {
  toolbarTimer_->stop();
  const bool wasVisible = toolbar_.state().visible;
  toolbar_.reset();
  if (wasVisible && hooks_.toolbarChanged) hooks_.toolbarChanged(toolbar_.state());
}

// ---- events ----

void ProjectionEditor::keyPressEvent(QKeyEvent* event) {
  flushDeferred();
  // Caught before QTextEdit sees it, as the document's own undo is switched off.
  if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
    event->accept();
    event->matches(QKeySequence::Undo) ? undoSource() : redoSource();
    return;
  }
  if (!textCursor().hasSelection()) setCurrentCharFormat(plainFormat());  // never a stand-in's format
  const bool newline = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // With Control, Alt or Meta held, Return keeps whatever meaning QTextEdit or a parent gives it.
  const auto chord = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  if (newline && !(event->modifiers() & chord) && !isReadOnly()) {
    // A new line, with Shift too (not Qt's line separator). Qt's own Return in an empty line that
    // carries a block format (the line heights) only clears the format and inserts nothing.
    event->accept();
    QTextCursor cursor = textCursor();
    cursor.insertText(QStringLiteral("\n"), plainFormat());
    setTextCursor(cursor);
    ensureCursorVisible();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

// The base class updates the preedit text and may commit some. Reports to the caller are held back
// while composing, so when the composition has ended this sends whatever is still outstanding.
void ProjectionEditor::inputMethodEvent(QInputMethodEvent* event) {
  flushDeferred();
  if (!textCursor().hasSelection()) setCurrentCharFormat(plainFormat());
  QTextEdit::inputMethodEvent(event);
  if (isComposing()) return;
  // The composition ended: what it wrote reaches the caller now.
  if (usesProjection(mode_)) {
    mirrorToBinding();
  } else if (shadow_ != lastKnown_) {
    textDidChange();
  }
}

void ProjectionEditor::mousePressEvent(QMouseEvent* event) {
  flushDeferred();
  if (event->button() == Qt::LeftButton && mode_ == ProjectionEditorMode::visual) {
    // hitTest works in document coordinates, so the scroll offsets are added to the viewport
    // point.
    const QPointF point = event->position() + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int hit = document()->documentLayout()->hitTest(point, Qt::ExactHit);
    if (hit >= 0 && toggleTaskCheckbox(hit)) {
      // The event stops here, so a click that toggles a box does not move the caret; focus must
      // then be given by hand.
      if (!hasFocus()) setFocus(Qt::MouseFocusReason);
      event->accept();
      return;
    }
  }
  QTextEdit::mousePressEvent(event);
}

void ProjectionEditor::contextMenuEvent(QContextMenuEvent* event) {
  flushDeferred();
  QMenu* menu = createStandardContextMenu(event->pos());
  for (QAction* action : menu->actions()) {
    if (action->objectName() != u"edit-undo" && action->objectName() != u"edit-redo") continue;
    const bool undo = action->objectName() == u"edit-undo";
    // Qt's undo and redo entries act on the document, whose undo is off. They are cut loose and
    // tied to the markdown history instead, with their enabled state taken from it.
    action->disconnect();
    action->setEnabled(!isReadOnly() && (undo ? canUndoSource() : canRedoSource()));
    connect(action, &QAction::triggered, this, undo ? &ProjectionEditor::undoSource : &ProjectionEditor::redoSource);
  }
  // popup returns at once, so the menu has to delete itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

QMimeData* ProjectionEditor::createMimeDataFromSelection() const {
  const Utf16Range storage = storageSelection();
  auto* data = new QMimeData;
  const auto source = sourceTextForCopy(storage);
  // The clipboard gets plain text: the markdown behind the selection when there is a projection,
  // else the shown text itself.
  data->setText(source ? *source : shadow_.sliced(storage.location, storage.length));
  return data;
}

bool ProjectionEditor::canInsertFromMimeData(const QMimeData* source) const { return source->hasText(); }

void ProjectionEditor::insertFromMimeData(const QMimeData* source) {
  flushDeferred();
  if (isReadOnly() || !source->hasText()) return;
  textCursor().insertText(normalised(source->text()), plainFormat());
  ensureCursorVisible();
}

void ProjectionEditor::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  updateSheetInset();
  notifyLayout();
}

void ProjectionEditor::scrollContentsBy(int dx, int dy) {
  QTextEdit::scrollContentsBy(dx, dy);
  notifyLayout();
}

void ProjectionEditor::changeEvent(QEvent* event) {
  QTextEdit::changeEvent(event);
  // A widget hears of a new application palette, which is the scheme, as a change of its own.
  if (event->type() != QEvent::PaletteChange || highlighter_->scheme() == Fairglow::currentScheme()) return;
  applyScheme();
  if (table_) {
    programmatic_ = true;
    // Text formats carry the colours of the scheme, so a new scheme means styling again, starting
    // near the caret.
    restyleAll(textCursor().position());
    programmatic_ = false;
  } else {
    highlighter_->highlightNow();
  }
}

void ProjectionEditor::updateSheetInset() {
  const double width = contentsRect().width();
  // Centres the text column and keeps at least 24 on each side. With a readingWidth of 720, a
  // width of 1000 gives (1000 - 672) / 2 = 164, and a width of 500 gives 24.
  const double side = std::max((width - (std::min(config_.readingWidth, width) - 48)) / 2, 24.0);
  const QMarginsF inset(side, 32, side, 32);
  // Changing the margins resizes the viewport and can bring resizeEvent back here; stopping on an
  // equal inset ends that circle.
  if (inset == sheetInset_) return;
  sheetInset_ = inset;
  // Viewport margins rather than root-frame margins: a frame format change is an edit.
  setViewportMargins(inset.toMargins());
}

void ProjectionEditor::applyScheme() {
  const Fairglow::Scheme scheme = Fairglow::currentScheme();
  // Comes before setPalette, which sends a palette change to changeEvent; that returns early
  // because the highlighter already reports the current scheme, and so does not call this again.
  highlighter_->setScheme(scheme);
  styler_.setScheme(scheme);
  QPalette colours = palette();
  colours.setColor(QPalette::Text, Fairglow::color(ColorName::fg, scheme));
  colours.setColor(QPalette::Base, Fairglow::color(ColorName::bg, scheme));
  colours.setColor(QPalette::Window, Fairglow::color(ColorName::bg, scheme));
  setPalette(colours);
  setAutoFillBackground(true);
  viewport()->setAutoFillBackground(true);
}

}  // namespace ostrel::shell

#include "moc_projection_editor.cpp"
