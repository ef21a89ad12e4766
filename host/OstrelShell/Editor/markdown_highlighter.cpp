#include "OstrelShell/Editor/markdown_highlighter.h"

#include <QDateTime>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QSignalBlocker>
#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "OstrelBinding/ostrel_editor.h"
#include "OstrelShell/CodeHighlight/code_highlight.h"
#include "OstrelShell/Editor/markdown_editor_palette.h"
#include "OstrelShell/Editor/scalar_offset.h"
#include "OstrelShell/Editor/quiet_edit.h"
#include "OstrelShell/Fairglow/fairglow_type.h"
#include "OstrelShell/Editor/text_scanners.h"

namespace ostrel::shell {

namespace editor = binding::editor;
namespace Palette = MarkdownEditorPalette;

MarkdownHighlighter::MarkdownHighlighter(QTextDocument* document, std::unique_ptr<SettleTimer> timer,
                                         QObject* parent)
    : QObject(parent), document_(document), timer_(timer ? std::move(timer) : std::make_unique<QtSettleTimer>()) {}

void MarkdownHighlighter::schedule() {
  timer_->restart(settleDelay, [self = QPointer(this)] {
    if (self && self->document_) self->settleNow();
  });
}

void MarkdownHighlighter::settleNow() {
  cancel();
  // In task capture the caret move of a keystroke has restyled the text it settles on already.
  if (document_ && document_->revision() != styledRevision_) highlightNow();
}

void MarkdownHighlighter::cancel() { timer_->stop(); }

namespace {

// Layered format ranges per block; later layers override earlier ones where they overlap.
class BlockFormats {
 public:
  explicit BlockFormats(QTextDocument& document) {
    qsizetype at = 0;  // blocks follow each other: cheaper than asking each for its position
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
      blocks_.push_back(block);
      starts_.push_back(at);
      at += block.length();
    }
    formats_.resize(blocks_.size());
    for (auto& ranges : formats_) ranges.reserve(8);  // a line rarely holds more; growing costs more
    lineSizes_.assign(blocks_.size(), Palette::baseFontSize);
    length_ = document.characterCount() - 1;
  }

  qsizetype length() const { return length_; }

  // Ranges past the text are skipped; a range across lines is split at each block.
  void add(qsizetype start, qsizetype end, const QTextCharFormat& format) {
    if (start < 0 || end > length_ || start >= end || blocks_.empty()) return;
    auto it = std::upper_bound(starts_.begin(), starts_.end(), start);
    for (size_t i = size_t(it - starts_.begin()) - 1; i < blocks_.size() && starts_[i] < end; ++i) {
      const qsizetype blockStart = starts_[i];
      const qsizetype blockEnd = blockStart + blocks_[i].length() - 1;
      const qsizetype from = std::max(start, blockStart);
      const qsizetype to = std::min(end, blockEnd);
      if (from < to) formats_[i].append({int(from - blockStart), int(to - from), format});
    }
  }

  // The block holding `at` takes the line height of text set at `fontSize`.
  void setLineSize(qsizetype at, double fontSize) {
    if (at < 0 || at > length_ || blocks_.empty()) return;
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), at);
    lineSizes_[size_t(it - starts_.begin()) - 1] = fontSize;
  }

  void commit(QTextDocument& document) {
    // Line heights are block formats: set quietly, and only where they change, so a restyle of an
    // unchanged text edits nothing.
    std::optional<QuietEdit> edit;
    // Per line size, its format and the format index of a block known to hold it: most blocks
    // share one, and an index is far cheaper to compare than a format.
    struct Known {
      double size;
      QTextBlockFormat format;
      int index;
    };
    std::vector<Known> known;
    for (size_t i = 0; i < blocks_.size(); ++i) {
      const double size = lineSizes_[i];
      auto it = std::find_if(known.begin(), known.end(), [size](const Known& k) { return k.size == size; });
      if (it == known.end()) it = known.insert(known.end(), {size, FairglowType::lineHeight(size), -1});
      const QTextBlockFormat& wanted = it->format;
      int& index = it->index;
      const int currentIndex = blocks_[i].blockFormatIndex();
      if (currentIndex == index) continue;
      const QTextBlockFormat current = blocks_[i].blockFormat();
      if (current.lineHeightType() != wanted.lineHeightType() || current.lineHeight() != wanted.lineHeight()) {
        if (!edit) edit.emplace(document);
        QTextCursor cursor(blocks_[i]);
        cursor.setBlockFormat(wanted);
      } else if (current == wanted) {
        index = currentIndex;
      }
    }
    edit.reset();
    // Only blocks whose styles changed are laid out again, without a change signal: nothing
    // outside the view must see a restyle as an edit.
    const QSignalBlocker blocker(&document);
    int dirtyFrom = -1;
    int dirtyTo = -1;
    for (size_t i = 0; i < blocks_.size(); ++i) {
      QTextLayout* layout = blocks_[i].layout();
      if (layout->formats() == formats_[i]) continue;
      layout->setFormats(formats_[i]);
      if (dirtyFrom < 0) dirtyFrom = int(starts_[i]);
      dirtyTo = int(starts_[i] + blocks_[i].length());
    }
    if (dirtyFrom >= 0) document.markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
  }

 private:
  std::vector<QTextBlock> blocks_;
  std::vector<qsizetype> starts_;
  std::vector<QList<QTextLayout::FormatRange>> formats_;
  std::vector<double> lineSizes_;
  qsizetype length_ = 0;
};

bool intersects(qsizetype start, qsizetype end, qsizetype otherStart, qsizetype otherEnd) {
  return start < otherEnd && otherStart < end;
}

// Raw-source offsets to document offsets, given the pills' ranges in the raw source (in order).
class RawToStorage {
 public:
  explicit RawToStorage(const std::vector<Utf16Range>& pills) : pills_(pills) {
    qsizetype shift = 0;
    for (const auto& pill : pills_) shiftAfter_.push_back(shift += pill.length - 1);
  }
  // A range starting inside a pill's token starts at the pill; one ending inside it ends after it.
  qsizetype start(qsizetype raw) const { return map(raw, 0); }
  qsizetype end(qsizetype raw) const { return map(raw, 1); }

 private:
  qsizetype map(qsizetype raw, qsizetype inside) const {
    const auto it = std::lower_bound(pills_.begin(), pills_.end(), raw,
                                     [](const Utf16Range& pill, qsizetype at) { return pill.location < at; });
    if (it == pills_.begin()) return raw;
    const size_t i = size_t(it - pills_.begin()) - 1;
    if (raw >= pills_[i].end()) return raw - shiftAfter_[i];
    return pills_[i].location - (shiftAfter_[i] - (pills_[i].length - 1)) + inside;
  }

  const std::vector<Utf16Range>& pills_;
  std::vector<qsizetype> shiftAfter_;
};

// Facet-like text that overlaps any span but body text (code, a link, a heading, emphasis) stays
// as that span styles it; the rest are the tokens that may become pills.
std::vector<Utf16Range> facetCandidates(const QString& source, const std::vector<editor::HighlightSpan>& spans,
                                        const Utf16PrefixIndex& index) {
  const auto found = FacetScanner::ranges(source);
  if (found.empty()) return {};
  // Tokens and spans both come in text order and spans do not overlap: one walk over both.
  std::vector<Utf16Range> candidates;
  auto span = spans.begin();
  for (const auto& range : found) {
    bool covered = false;
    for (; span != spans.end(); ++span) {
      const qsizetype start = index.utf16Offset(span->range.start);
      const qsizetype end = index.utf16Offset(span->range.end);
      if (start >= range.end()) break;  // this span and the rest lie past the token
      if (span->kind != editor::HighlightClass::bodyText && intersects(range.location, range.end(), start, end)) {
        covered = true;
        break;
      }
      if (end > range.end()) break;  // it may reach the next token too
    }
    if (!covered) candidates.push_back(range);
  }
  return candidates;
}

// Whether the document's pills are exactly the planned ones, at the same raw places.
bool samePills(const std::vector<FacetPillSubstitution::PillChar>& current,
               const std::vector<MarkdownHighlighter::PlannedPill>& planned) {
  if (current.size() != planned.size()) return false;
  qsizetype shift = 0;
  for (size_t i = 0; i < current.size(); ++i) {
    const auto& label = planned[i].label;
    if (current[i].position + shift != planned[i].range.location || current[i].token != planned[i].token ||
        current[i].description != label.sigil + label.marker + u' ' + label.value)
      return false;
    shift += current[i].token.size() - 1;
  }
  return true;
}

}  // namespace

void MarkdownHighlighter::highlightNow() {
  cancel();
  if (!document_ || isStyling_) return;
  isStyling_ = true;
  QTextDocument& document = *document_;

  namespace Pills = FacetPillSubstitution;
  const QString shown = document.toRawText();
  auto shownPills = Pills::pillChars(document, shown);
  std::optional<std::pair<qsizetype, qsizetype>> rawSelection;  // anchor, position
  if (view_) {
    const QTextCursor cursor = view_->textCursor();
    rawSelection = {Pills::rawOffset(cursor.anchor(), shownPills), Pills::rawOffset(cursor.position(), shownPills)};
  }
  const QString source = Pills::rawSource(shown, shownPills);
  const QByteArray utf8 = source.toUtf8();
  const auto spans = editor::highlightSpans(std::string_view(utf8.constData(), utf8.size()));
  const Utf16PrefixIndex index(source);
  const auto candidates = taskCapture_ ? facetCandidates(source, spans, index) : std::vector<Utf16Range>{};

  // Pills: only in task capture and the visual look. The document is edited only when the pills
  // it should show differ from the ones it shows.
  std::vector<PlannedPill> pills;
  if (taskCapture_ && mode_ == MarkdownEditorMode::visual) {
    Utf16Range selection{-1, 0};
    if (rawSelection)
      selection = {std::min(rawSelection->first, rawSelection->second),
                   std::abs(rawSelection->first - rawSelection->second)};
    pills = planPills(candidates, selection, source, QDateTime::currentMSecsSinceEpoch());
  }
  if (!samePills(shownPills, pills)) {
    const QuietEdit edit(document);
    revertSubstitutions(document);
    insertPills(pills, document, scheme_);
    shownPills = Pills::pillChars(document);
  }
  std::vector<Utf16Range> pillRanges;
  for (const auto& pill : pills) pillRanges.push_back(pill.range);
  apply(source, index, spans, candidates, pillRanges);

  if (view_ && rawSelection) {
    const qsizetype length = document.characterCount() - 1;
    const qsizetype anchor = Pills::storageOffset(rawSelection->first, shownPills, length);
    const qsizetype position = Pills::storageOffset(rawSelection->second, shownPills, length);
    QTextCursor cursor = view_->textCursor();
    if (cursor.anchor() != anchor || cursor.position() != position) {
      cursor.setPosition(int(anchor));
      cursor.setPosition(int(position), QTextCursor::KeepAnchor);
      view_->setTextCursor(cursor);
    }
  }
  styledRevision_ = document.revision();
  isStyling_ = false;
  emit restyled();
}

void MarkdownHighlighter::apply(const QString& source, const Utf16PrefixIndex& index,
                                const std::vector<editor::HighlightSpan>& spans,
                                const std::vector<Utf16Range>& candidates, const std::vector<Utf16Range>& pills) {
  BlockFormats formats(*document_);
  const RawToStorage map(pills);
  const auto add = [&](qsizetype start, qsizetype end, const QTextCharFormat& format) {
    formats.add(map.start(start), map.end(end), format);
  };
  const auto cached = [this](int key, const auto& make) -> const QTextCharFormat& {
    auto found = formats_.find(key);
    if (found == formats_.end()) found = formats_.emplace(key, make()).first;
    return found->second;
  };
  enum : int { tokenKeys = 1 << 16, baseKey = 1 << 20, facetPillKey, hashtagKey, sourceKey };
  formats.add(0, formats.length(), cached(baseKey, [&] { return Palette::base(scheme_); }));

  const qsizetype length = source.size();
  for (const auto& span : spans) {
    const qsizetype start = index.utf16Offset(span.range.start);
    const qsizetype end = index.utf16Offset(span.range.end);
    if (end > length) break;
    const int key = int(span.kind) * 256 + (span.headingLevel ? *span.headingLevel : 255);
    const QTextCharFormat& format = cached(key, [&] { return Palette::attributes(span, scheme_); });
    if (format.propertyCount() > 0) add(start, end, format);
    if (span.kind == editor::HighlightClass::headingMarker || span.kind == editor::HighlightClass::headingText)
      formats.setLineSize(map.start(start), span.headingLevel ? Palette::headingSize(*span.headingLevel) : 28);
  }
  const QTextCharFormat& facetPill = cached(facetPillKey, [&] { return Palette::facetPill(scheme_); });
  for (const auto& range : candidates) add(range.location, range.end(), facetPill);
  const QTextCharFormat& hashtag = cached(hashtagKey, [&] { return Palette::hashtag(scheme_); });
  for (const auto& range : HashtagScanner::ranges(source, index)) add(range.location, range.end(), hashtag);
  for (const auto& token : CodeHighlight::overlayTokens(source, spans, index)) {
    const QTextCharFormat& format = cached(tokenKeys + int(token.kind), [&] {
      return Palette::attributes(token.kind, Palette::baseFontSize, scheme_);
    });
    add(token.range.location, token.range.end(), format);
  }
  if (mode_ == MarkdownEditorMode::source) {
    formats.add(0, formats.length(), cached(sourceKey, [] {
      QTextCharFormat code;
      code.setFont(Palette::codeFont(), QTextCharFormat::FontPropertiesSpecifiedOnly);
      return code;
    }));
  }
  formats.commit(*document_);
}

}  // namespace ostrel::shell

#include "moc_markdown_highlighter.cpp"
