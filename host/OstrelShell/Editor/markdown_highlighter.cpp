#include "OstrelShell/Editor/markdown_highlighter.h"

#include <QTextBlock>
#include <QTextLayout>
#include <QSignalBlocker>
#include <algorithm>
#include <vector>

#include "OstrelCore/ostrel_editor.h"
#include "OstrelShell/CodeHighlight/code_highlight.h"
#include "OstrelShell/Editor/markdown_editor_palette.h"
#include "OstrelShell/Editor/scalar_offset.h"
#include "OstrelShell/Editor/text_scanners.h"

namespace ostrel::shell {

namespace editor = binding::editor;
namespace Palette = MarkdownEditorPalette;

MarkdownHighlighter::MarkdownHighlighter(QTextDocument* document, std::unique_ptr<SettleTimer> timer,
                                         QObject* parent)
    : QObject(parent), document_(document), timer_(timer ? std::move(timer) : std::make_unique<QtSettleTimer>()) {}

void MarkdownHighlighter::schedule() {
  timer_->restart(settleDelay, [self = QPointer(this)] {
    if (self && self->document_) self->highlightNow();
  });
}

void MarkdownHighlighter::cancel() { timer_->stop(); }

QString MarkdownHighlighter::rawSource(const QTextDocument& document) {
  QString text = document.toRawText();
  text.replace(QChar::ParagraphSeparator, u'\n');
  return text;
}

void MarkdownHighlighter::highlightNow() {
  cancel();
  if (!document_ || isStyling_) return;
  isStyling_ = true;
  const QString source = rawSource(*document_);
  apply(source);
  isStyling_ = false;
  emit restyled();
}

namespace {

// Layered format ranges per block; later layers override earlier ones where they overlap.
class BlockFormats {
 public:
  explicit BlockFormats(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
      blocks_.push_back(block);
      starts_.push_back(block.position());
    }
    formats_.resize(blocks_.size());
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

  void commit(QTextDocument& document) {
    for (size_t i = 0; i < blocks_.size(); ++i) blocks_[i].layout()->setFormats(formats_[i]);
    // Relayout without a change signal: nothing outside the view must see a restyle as an edit.
    const QSignalBlocker blocker(&document);
    document.markContentsDirty(0, length_ + 1);
  }

 private:
  std::vector<QTextBlock> blocks_;
  std::vector<qsizetype> starts_;
  std::vector<QList<QTextLayout::FormatRange>> formats_;
  qsizetype length_ = 0;
};

bool intersects(qsizetype start, qsizetype end, qsizetype otherStart, qsizetype otherEnd) {
  return start < otherEnd && otherStart < end;
}

}  // namespace

void MarkdownHighlighter::apply(const QString& source) {
  const QByteArray utf8 = source.toUtf8();
  const auto spans = editor::highlightSpans(std::string_view(utf8.constData(), utf8.size()));

  BlockFormats formats(*document_);
  formats.add(0, formats.length(), Palette::base(scheme_));

  const Utf16PrefixIndex index(source);
  std::vector<std::pair<qsizetype, qsizetype>> styled;  // non-body spans, for facet candidates
  for (const auto& span : spans) {
    const qsizetype start = index.utf16Offset(span.range.start);
    const qsizetype end = index.utf16Offset(span.range.end);
    if (end > formats.length()) break;
    const QTextCharFormat format = Palette::attributes(span, scheme_);
    if (!format.properties().isEmpty()) formats.add(start, end, format);
    if (taskCapture_ && span.kind != editor::HighlightClass::bodyText) styled.emplace_back(start, end);
  }

  if (taskCapture_) {
    // Facet-like text inside code, links, headings or emphasis stays as that span styles it.
    for (const auto& range : FacetScanner::ranges(source)) {
      const bool covered = std::any_of(styled.begin(), styled.end(), [&](const auto& s) {
        return intersects(range.location, range.end(), s.first, s.second);
      });
      if (!covered) formats.add(range.location, range.end(), Palette::facetPill(scheme_));
    }
  }
  for (const auto& range : HashtagScanner::ranges(source))
    formats.add(range.location, range.end(), Palette::hashtag(scheme_));
  for (const auto& token : CodeHighlight::overlayTokens(source, spans))
    formats.add(token.range.location, token.range.end(),
                Palette::attributes(token.kind, Palette::baseFontSize, scheme_));
  if (mode_ == MarkdownEditorMode::source) {
    QTextCharFormat code;
    code.setFont(Palette::codeFont(), QTextCharFormat::FontPropertiesSpecifiedOnly);
    formats.add(0, formats.length(), code);
  }
  formats.commit(*document_);
}

}  // namespace ostrel::shell
