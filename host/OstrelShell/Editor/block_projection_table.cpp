/*
 * Keeps a markdown source and the text shown for it in step, converting positions and edits
 * between the two. The constructor cuts the source into blocks and renders them through the cache;
 * layout() then derives the storage starts and the gaps that the position lookups search. Whether
 * a block stands as raw source depends on active_, so lengths and texts must be read before or
 * after a change of it, not across one. Edits inside the active block or a gap go through
 * spliceSource(), which shifts the later blocks and lays out again. Other edits change just
 * source_ and mark the table stale, leaving the blocks out of date.
 */
#include "OstrelShell/Editor/block_projection_table.h"

#include <algorithm>

#include "OstrelShell/Editor/scalar_offset.h"

namespace ostrel::shell {

namespace {

using Affordance = editor::RichAffordance;

// Scalars as the offset conversions count them: a pair is one, a lone surrogate one.
qsizetype scalarCount(QStringView text) {
  qsizetype count = 0;
  for (qsizetype i = 0; i < text.size(); ++i, ++count)
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
  return count;
}

}  // namespace

// Must give a text exactly as long as inactiveStorageLength() reports: layout() places blocks by
// that length, while projectionText() and the splices insert this text.
QString ProjectedBlock::inactiveStorageText(ProjectionPresentation presentation) const {
  if (isStandIn()) return QString(QChar(TableBlockGlyph::character));
  return presentation == ProjectionPresentation::rich ? rendered->rich.text : rendered->visualText;
}

qsizetype ProjectedBlock::inactiveStorageLength(const RenderedBlock& rendered, ProjectionPresentation presentation) {
  if ((rendered.kind == editor::BlockKind::table && rendered.grid) || rendered.image) return TableBlockGlyph::utf16Length;
  return presentation == ProjectionPresentation::rich ? rendered.rich.text.size() : rendered.visualText.size();
}

BlockProjectionTable::BlockProjectionTable(const EditorCoreFacade& core, BlockRenderCache& cache, QString source,
                                           std::optional<qsizetype> activeAt, ProjectionPresentation presentation)
    : core_(&core), cache_(&cache), presentation_(presentation), source_(std::move(source)) {
  const auto segments = core.segment(source_);
  // Segment ranges count Unicode scalars while QString counts UTF-16 units, so each bound is
  // converted before slicing.
  const Utf16PrefixIndex prefix(source_);
  std::vector<QString> texts;
  texts.reserve(segments.size());
  for (const auto& segment : segments) {
    const qsizetype from = prefix.utf16Offset(segment.sourceRange.start);
    // A reversed range becomes an empty block here, because sliced() must not get a negative
    // length.
    const qsizetype to = std::max(from, prefix.utf16Offset(segment.sourceRange.end));
    texts.push_back(source_.sliced(from, to - from));
  }
  cache.reserveForBlocks(qsizetype(texts.size()));
  // The texts are collected in a pass of their own so that prefetch() gets them as one batch
  // before the loop below asks for each rendering.
  cache.prefetch(texts, core);
  blocks_.reserve(segments.size());
  for (size_t i = 0; i < segments.size(); ++i) {
    ProjectedBlock block;
    block.sourceText = std::move(texts[i]);
    block.rendered = cache.rendered(block.sourceText, core);
    block.sourceScalarStart = segments[i].sourceRange.start;
    block.sourceUtf16Start = prefix.utf16Offset(segments[i].sourceRange.start);
    block.sourceUtf16Length = block.sourceText.size();
    block.visualUtf16Length = ProjectedBlock::inactiveStorageLength(*block.rendered, presentation);
    blocks_.push_back(std::move(block));
  }
  // Has to come before layout(), which measures the active block by its source length when it
  // shows source.
  if (activeAt) active_ = filtered(blockAtSource(*activeAt));
  layout();
}

// Under rich presentation a table grid never becomes the active block; it stays one glyph, and its
// changes come in through replaceBlockSource().
std::optional<qsizetype> BlockProjectionTable::filtered(std::optional<qsizetype> block) const {
  if (block && presentation_ == ProjectionPresentation::rich && blocks_[size_t(*block)].isTable()) return std::nullopt;
  return block;
}

std::optional<qsizetype> BlockProjectionTable::blockAtSource(qsizetype a) const {
  // Source ends never decrease, so the first block ending at or after `a` is the only candidate.
  const auto it = std::lower_bound(blocks_.begin(), blocks_.end(), a,
                                   [](const ProjectedBlock& b, qsizetype at) { return b.sourceEnd() < at; });
  // Both ends count as inside. With blocks at 0 to 5 and 7 to 10, position 5 gives the first
  // block, 7 the second, and 6 gives none, as the candidate found starts after it.
  if (it == blocks_.end() || it->sourceUtf16Start > a) return std::nullopt;
  return qsizetype(it - blocks_.begin());
}

// Under visual presentation the active block always shows its source. Under rich it does so only
// when its rendering has an affordance; otherwise it keeps its rich text while active, and
// applyEdit() sends its edits to applySeamlessActiveEdit().
bool BlockProjectionTable::showsSource(qsizetype i) const {
  return active_ == i && (presentation_ == ProjectionPresentation::visual ||
                          blocks_[size_t(i)].rendered->rich.affordance != Affordance::none);
}

BlockProjectionTable::BlockDisplay BlockProjectionTable::display(qsizetype i) const {
  if (showsSource(i)) return BlockDisplay::source;
  if (blocks_[size_t(i)].isStandIn()) return BlockDisplay::glyph;
  return presentation_ == ProjectionPresentation::rich ? BlockDisplay::rich : BlockDisplay::visual;
}

qsizetype BlockProjectionTable::storageLength(qsizetype i) const {
  const ProjectedBlock& block = blocks_[size_t(i)];
  return showsSource(i) ? block.sourceUtf16Length : block.visualUtf16Length;
}

QString BlockProjectionTable::storageText(qsizetype i) const {
  const ProjectedBlock& block = blocks_[size_t(i)];
  return showsSource(i) ? block.sourceText : block.inactiveStorageText(presentation_);
}

// Walks storage and source together and records one gap before each block, empty ones included,
// plus a tail, so gaps_[i] precedes block i. Example: a 20-unit source has blocks at 0 to 5 and 7
// to 12, shown with 3 and 5 units. The gaps are {0, 0, 0}, {3, 5, 2} and {10, 12, 8}, the second
// block starts at storage 5, and the storage length is 18.
void BlockProjectionTable::layout() {
  gaps_.clear();
  qsizetype storage = 0;
  qsizetype source = 0;
  for (size_t i = 0; i < blocks_.size(); ++i) {
    ProjectedBlock& block = blocks_[i];
    const qsizetype gap = block.sourceUtf16Start - source;
    gaps_.push_back({storage, source, gap});
    block.storageStart = storage + gap;
    storage = block.storageStart + storageLength(qsizetype(i));
    source = block.sourceEnd();
  }
  const qsizetype tail = source_.size() - source;
  gaps_.push_back({storage, source, tail});
  storageLength_ = storage + tail;
}

QString BlockProjectionTable::projectionText() const {
  QString text;
  text.reserve(storageLength_);
  for (size_t i = 0; i < blocks_.size(); ++i) {
    text += QStringView(source_).sliced(gaps_[i].sourceUtf16Start, gaps_[i].length);
    text += storageText(qsizetype(i));
  }
  text += QStringView(source_).sliced(gaps_.back().sourceUtf16Start, gaps_.back().length);
  return text;
}

std::optional<qsizetype> BlockProjectionTable::blockIndex(qsizetype a) const {
  const auto it = std::lower_bound(blocks_.begin(), blocks_.end(), a, [this](const ProjectedBlock& b, qsizetype at) {
    // The length depends on whether the block is active, so the index is recovered from the
    // element's address. This holds because lower_bound passes references into blocks_ itself.
    return b.storageStart + storageLength(qsizetype(&b - blocks_.data())) < at;
  });
  if (it == blocks_.end() || it->storageStart > a) return std::nullopt;
  return qsizetype(it - blocks_.begin());
}

std::optional<qsizetype> BlockProjectionTable::activationTarget(qsizetype a) const { return filtered(blockIndex(a)); }

// The core maps in scalars, so the offset goes from UTF-16 to scalars in the visible text, through
// the map, and back to UTF-16 in the source text.
qsizetype BlockProjectionTable::visualToSource(const ProjectedBlock& block, qsizetype d) const {
  const qsizetype v = ScalarOffset::scalarOffset(d, block.rendered->visualText);
  const uint32_t s = core_->mapToSource(block.rendered->map, uint32_t(v));
  return block.sourceUtf16Start + ScalarOffset::utf16Offset(s, block.sourceText);
}

qsizetype BlockProjectionTable::sourceOffset(qsizetype a) const {
  const auto index = blockIndex(a);
  if (!index) {
    // Gap text stands unchanged in both storage and source, so the distance from the gap's start
    // carries over. A position past the last gap gives the end of the source.
    const auto gap = std::lower_bound(gaps_.begin(), gaps_.end(), a,
                                      [](const GapRegion& g, qsizetype at) { return g.storageStart + g.length < at; });
    if (gap == gaps_.end() || gap->storageStart > a) return source_.size();
    return gap->sourceUtf16Start + (a - gap->storageStart);
  }
  const ProjectedBlock& block = blocks_[size_t(*index)];
  const qsizetype d = a - block.storageStart;
  switch (display(*index)) {
    case BlockDisplay::source: return block.sourceUtf16Start + d;
    // The glyph is one unit long: before it is the start of the block's source, after it the end.
    case BlockDisplay::glyph: return d == 0 ? block.sourceUtf16Start : block.sourceEnd();
    case BlockDisplay::rich: return block.sourceUtf16Start + block.rendered->rich.sourceOffset(d);
    case BlockDisplay::visual: break;
  }
  return visualToSource(block, d);
}

qsizetype BlockProjectionTable::storageOffset(qsizetype a) const {
  const auto index = blockAtSource(a);
  if (!index) {
    const auto gap = std::lower_bound(gaps_.begin(), gaps_.end(), a, [](const GapRegion& g, qsizetype at) {
      return g.sourceUtf16Start + g.length < at;
    });
    if (gap == gaps_.end() || gap->sourceUtf16Start > a) return storageLength_;
    return gap->storageStart + (a - gap->sourceUtf16Start);
  }
  const ProjectedBlock& block = blocks_[size_t(*index)];
  const qsizetype d = a - block.sourceUtf16Start;
  switch (display(*index)) {
    case BlockDisplay::source: return block.storageStart + d;
    case BlockDisplay::glyph: return block.storageStart + (d == 0 ? 0 : 1);
    case BlockDisplay::rich: return block.storageStart + block.rendered->rich.richOffset(d);
    case BlockDisplay::visual: break;
  }
  const qsizetype s = ScalarOffset::scalarOffset(d, block.sourceText);
  const uint32_t v = core_->mapToVisual(block.rendered->map, uint32_t(s));
  return block.storageStart + ScalarOffset::utf16Offset(v, block.rendered->visualText);
}

// Maps one end of a range. The two edges differ because hidden markup can leave several source
// positions behind one storage position, and a start and an end want different ones.
qsizetype BlockProjectionTable::sourceBoundary(qsizetype a, RangeEdge edge, SourceRangePolicy policy) const {
  const auto index = blockIndex(a);
  if (!index || display(*index) == BlockDisplay::source) return sourceOffset(a);
  const ProjectedBlock& block = blocks_[size_t(*index)];
  const qsizetype d = a - block.storageStart;
  if (display(*index) == BlockDisplay::glyph) return d == 0 ? block.sourceUtf16Start : block.sourceEnd();
  const bool coverage = policy == SourceRangePolicy::coverage;
  // With coverage, a range starting at the first visible character also takes hidden opening
  // markup, such as the marker of a heading.
  if (edge == RangeEdge::start) return d == 0 && coverage ? block.sourceUtf16Start : sourceOffset(a);
  // An end at the block's first position takes nothing from the block, so it must not reach into
  // the leading markup.
  if (d == 0) return block.sourceUtf16Start;
  if (d == storageLength(*index) && coverage) return block.sourceEnd();
  if (presentation_ == ProjectionPresentation::rich)
    return block.sourceUtf16Start + block.rendered->rich.sourceUpperBound(d);
  // The end maps through the last visible character inside the range, before hidden closing markup.
  const qsizetype v = ScalarOffset::scalarOffset(d, block.rendered->visualText);
  // For the source "_ab_ c" shown as "ab c", an end at 2 looks up visible scalar 1, the b at
  // source scalar 2, and adds one: 3, just before the closing underscore. The clamp keeps a
  // negative value from turning into a huge unsigned one.
  const uint32_t s = core_->mapToSource(block.rendered->map, uint32_t(std::max<qsizetype>(v - 1, 0))) + 1;
  return block.sourceUtf16Start + ScalarOffset::utf16Offset(s, block.sourceText);
}

Utf16Range BlockProjectionTable::sourceRange(Utf16Range r, SourceRangePolicy policy) const {
  const qsizetype start = sourceBoundary(r.location, RangeEdge::start, policy);
  // An empty range reuses the start, so a caret cannot widen to cover markup.
  const qsizetype end = r.length == 0 ? start : sourceBoundary(r.end(), RangeEdge::end, policy);
  return {start, std::max<qsizetype>(end - start, 0)};
}

QString BlockProjectionTable::sourceText(Utf16Range r) const {
  const Utf16Range range = sourceRange(r, SourceRangePolicy::coverage);
  return source_.sliced(range.location, range.length);
}

// Spans are in scalars relative to the block, so the position is converted to that form first and
// the found ranges are converted back and shifted by the block's start.
std::optional<BlockProjectionTable::LinkEdit> BlockProjectionTable::linkEdit(qsizetype a) const {
  const auto index = blockAtSource(a);
  if (!index) return std::nullopt;
  const ProjectedBlock& block = blocks_[size_t(*index)];
  const Utf16PrefixIndex prefix(block.sourceText);
  const auto o = uint32_t(prefix.scalarOffset(a - block.sourceUtf16Start));
  const auto& spans = block.rendered->sourceSpans;
  using H = editor::HighlightClass;
  const auto text = std::find_if(spans.begin(), spans.end(), [&](const editor::HighlightSpan& s) {
    // Both ends match, so a caret right after the link text still finds the link.
    return s.kind == H::linkText && s.range.start <= o && o <= s.range.end;
  });
  if (text == spans.end()) return std::nullopt;
  const auto url = std::find_if(spans.begin(), spans.end(), [&](const editor::HighlightSpan& s) {
    // Takes the first URL span in list order that starts at or after the end of the text.
    return s.kind == H::linkUrl && s.range.start >= text->range.end;
  });
  if (url == spans.end()) return std::nullopt;
  const auto range = [&](editor::Range r) {
    const qsizetype from = prefix.utf16Offset(r.start);
    return Utf16Range{block.sourceUtf16Start + from, std::max<qsizetype>(prefix.utf16Offset(r.end) - from, 0)};
  };
  const Utf16Range urlRange = range(url->range);
  return LinkEdit{urlRange, source_.sliced(urlRange.location, urlRange.length), range(text->range)};
}

std::optional<BlockProjectionTable::SourceEdit> BlockProjectionTable::taskCheckboxToggle(qsizetype a) const {
  if (presentation_ != ProjectionPresentation::rich) return std::nullopt;
  const auto index = blockIndex(a);
  if (!index || display(*index) != BlockDisplay::rich) return std::nullopt;
  const ProjectedBlock& block = blocks_[size_t(*index)];
  const qsizetype d = a - block.storageStart;
  for (const RichRun& run : block.rendered->rich.runs) {
    if (run.style.kind != RichRunStyle::Kind::taskCheckbox) continue;
    // Half-open: the position just after the drawn box does not toggle it.
    if (d < run.richRange.location || d >= run.richRange.end()) continue;
    // The box character follows the opening bracket; with a two-character marker that is three
    // units past the run's start.
    const qsizetype bracket = block.sourceText.indexOf(u'[', run.sourceRange.location);
    // In "- [ ] task" with a run starting at 0, the bracket is at 2 and the box at 3. A bracket
    // found beyond the run belongs to other text, so the fixed offset is used then.
    const qsizetype box = bracket >= 0 && bracket < run.sourceRange.end() ? bracket + 1 : run.sourceRange.location + 3;
    return SourceEdit{{block.sourceUtf16Start + box, 1}, run.style.checked ? QStringLiteral(" ") : QStringLiteral("x")};
  }
  return std::nullopt;
}

// Changes the block's shown length, so layout() has to run afterwards; the callers do this
// themselves or through spliceSource().
void BlockProjectionTable::rerender(ProjectedBlock& block) {
  block.rendered = cache_->rendered(block.sourceText, *core_);
  block.visualUtf16Length = ProjectedBlock::inactiveStorageLength(*block.rendered, presentation_);
}

std::vector<BlockProjectionTable::StorageSplice> BlockProjectionTable::setActive(std::optional<qsizetype> n) {
  n = filtered(n);
  if (n == active_) return {};
  std::vector<StorageSplice> splices;
  if (active_) {
    const qsizetype c = *active_;
    ProjectedBlock& block = blocks_[size_t(c)];
    // This and the length describe what the storage holds now, so both are read before rerender()
    // and while active_ still names the old block.
    const bool splice = showsSource(c);
    const qsizetype length = storageLength(c);
    // Edits made while the raw source was showing did not update the rendering, so it is brought
    // up to date before its text goes into the splice.
    rerender(block);
    if (splice) splices.push_back({{block.storageStart, length}, block.inactiveStorageText(presentation_), c, false});
  }
  if (n) {
    const ProjectedBlock& block = blocks_[size_t(*n)];
    // The test of showsSource() is spelled out because active_ does not name this block yet. A
    // block that stays rich while active needs no splice.
    if (presentation_ == ProjectionPresentation::visual || block.rendered->rich.affordance != Affordance::none)
      splices.push_back({{block.storageStart, block.visualUtf16Length}, block.sourceText, *n, true});
  }
  active_ = n;
  // Runs after both splices are built, since their ranges use the storage starts from before the
  // change.
  layout();
  // Applying the highest range first leaves the lower one valid: a change at 10 does not move a
  // range at 0.
  std::stable_sort(splices.begin(), splices.end(),
                   [](const StorageSplice& x, const StorageSplice& y) { return x.range.location > y.range.location; });
  return splices;
}

BlockProjectionTable::EditApplication BlockProjectionTable::applyEdit(Utf16Range r, const QString& t) {
  const qsizetype a = r.location;
  const qsizetype e = r.end();
  if (active_) {
    const qsizetype i = *active_;
    ProjectedBlock& block = blocks_[size_t(i)];
    // The active block is tried before the gaps and its ends count, so typing at its edge extends
    // the block and not the gap beside it.
    if (block.storageStart <= a && e <= block.storageStart + storageLength(i)) {
      if (!showsSource(i)) return applySeamlessActiveEdit(i, r, t);
      block.sourceText.replace(a - block.storageStart, r.length, t);
      // Must precede spliceSource(), whose layout() reads this length. The block's own start stays
      // put, so shifting begins at the next block.
      block.sourceUtf16Length = block.sourceText.size();
      spliceSource({block.sourceUtf16Start + a - block.storageStart, r.length}, t, i + 1);
      return {};
    }
  }
  for (size_t g = 0; g < gaps_.size(); ++g) {
    const GapRegion gap = gaps_[g];
    if (gap.storageStart > a) break;
    if (e > gap.storageStart + gap.length) continue;
    // Block g comes right after gap g, so it is the first to move. For the tail gap the index
    // equals the block count and nothing shifts.
    spliceSource({gap.sourceUtf16Start + a - gap.storageStart, r.length}, t, qsizetype(g));
    return {};
  }
  // The edit touches text outside the active block and one gap, so its bounds are mapped with
  // coverage and the source is replaced without updating blocks or gaps. The caller gets a caret
  // position in the source, as the old storage layout no longer applies.
  const qsizetype start = sourceBoundary(a, RangeEdge::start, SourceRangePolicy::coverage);
  const qsizetype end = r.length == 0 ? start : sourceBoundary(e, RangeEdge::end, SourceRangePolicy::coverage);
  source_.replace(start, std::max<qsizetype>(end - start, 0), t);
  stale_ = true;
  EditApplication out;
  out.kind = EditApplication::Kind::needsRebuild;
  out.caretSource = start + t.size();
  return out;
}

BlockProjectionTable::EditApplication BlockProjectionTable::applySeamlessActiveEdit(qsizetype i, Utf16Range r,
                                                                                    const QString& t) {
  ProjectedBlock& block = blocks_[size_t(i)];
  const qsizetype d = r.location - block.storageStart;
  // A copy, because rerender() replaces the rendering and the old text is still needed for the
  // comparison.
  const RichProjection before = block.rendered->rich;
  const qsizetype o = before.sourceOffset(d);
  // An insertion removes nothing; a deletion ends at the upper bound of the last position removed.
  const qsizetype b = r.length == 0 ? o : before.sourceUpperBound(d + r.length);
  const qsizetype n = std::max<qsizetype>(b - o, 0);
  block.sourceText.replace(o, n, t);
  block.sourceUtf16Length = block.sourceText.size();
  rerender(block);
  spliceSource({block.sourceUtf16Start + o, n}, t, i + 1);
  // What the storage holds now, the old rich text with the same edit made. If the new rendering
  // matches it, nothing has to be redrawn. If typing the last underscore of "_ab_" makes the
  // rendering "ab", the block's four storage units are replaced by two.
  QString expected = before.text;
  expected.replace(d, r.length, t);
  const RichProjection& after = block.rendered->rich;
  if (expected == after.text) return {};
  EditApplication out;
  out.kind = EditApplication::Kind::reprojected;
  // Sized by the text now in the storage, not by the replacement.
  out.storageRange = {block.storageStart, expected.size()};
  out.replacement = after.text;
  out.caretStorage = block.storageStart + after.richOffset(o + t.size());
  return out;
}

void BlockProjectionTable::replaceBlockSource(qsizetype i, const QString& text) {
  ProjectedBlock& block = blocks_[size_t(i)];
  // Saved before the length is overwritten, because the old extent is what has to be cut from
  // source_.
  const Utf16Range old{block.sourceUtf16Start, block.sourceUtf16Length};
  block.sourceText = text;
  block.sourceUtf16Length = text.size();
  rerender(block);
  spliceSource(old, text, i + 1);
}

// Expects the caller to have already updated the text and length of the block that owns the
// change; shiftFrom is the first block whose start moves.
void BlockProjectionTable::spliceSource(Utf16Range range, const QString& text, qsizetype shiftFrom) {
  // Counted before source_ is changed. The two offsets can shift by different amounts: replacing a
  // surrogate pair with one letter moves later UTF-16 starts by -1 and scalar starts by 0.
  const qsizetype removedScalars = scalarCount(QStringView(source_).sliced(range.location, range.length));
  const qsizetype addedScalars = scalarCount(text);
  source_.replace(range.location, range.length, text);
  for (size_t k = size_t(shiftFrom); k < blocks_.size(); ++k) {
    blocks_[k].sourceUtf16Start += text.size() - range.length;
    blocks_[k].sourceScalarStart += addedScalars - removedScalars;
  }
  layout();
}

}  // namespace ostrel::shell
