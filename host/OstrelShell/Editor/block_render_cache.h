// Everything the projection editor shows of one block, rendered once through the core and kept by
// the block's source text, least recently used evicted first.
#pragma once

#include <QHash>
#include <QString>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "OstrelBinding/ostrel_editor.h"
#include "OstrelShell/CodeHighlight/code_tokenizer.h"
#include "OstrelShell/Editor/editor_core_facade.h"
#include "OstrelShell/Editor/image_ref.h"
#include "OstrelShell/Editor/rich_projection.h"

namespace ostrel::shell {

struct VisualSpan {
  Utf16Range range;  // of visualText
  editor::HighlightSpan span;
  friend bool operator==(const VisualSpan&, const VisualSpan&) = default;
};

struct RenderedBlock {
  editor::OffsetMap map;
  editor::BlockKind kind = editor::BlockKind::paragraph;
  std::optional<uint32_t> headingLevel;
  QString visualText;
  std::vector<editor::HighlightSpan> sourceSpans;  // scalars of the block source, sorted, gap-free
  std::vector<VisualSpan> visualSpans;             // the spans that keep a visible part
  std::vector<CodeToken> codeTokens;               // code blocks only; UTF-16 of the block source
  std::optional<ImageRef> image;                   // a paragraph that is one image
  bool grid = false;                               // a table shown as a grid (gridTable)
  RichProjection rich;

  // Four core calls; pure, so it may run on any thread.
  static RenderedBlock render(QStringView blockSource, const EditorCoreFacade& core);
};

// The core's mapToVisual, computed here: the first segment holding the offset decides; a hidden
// one gives its visual start; an offset in no segment gives visualLen.
uint32_t mapSourceToVisual(const editor::OffsetMap& map, uint32_t sourceOff);

// Main thread only. Renderings are shared (immutable once made) so tables copy them cheaply.
class BlockRenderCache {
 public:
  static constexpr qsizetype defaultCapacity = 512;

  explicit BlockRenderCache(qsizetype capacity = defaultCapacity) : capacity_(capacity) {}

  qsizetype count() const { return store_.size(); }
  qsizetype capacity() const { return capacity_; }
  // A document of n blocks needs room for all of them, or a rebuild (which walks them in order)
  // evicts each entry before its next use: the capacity becomes at least 2n.
  void reserveForBlocks(qsizetype blocks) { capacity_ = std::max(capacity_, 2 * blocks); }

  std::shared_ptr<const RenderedBlock> rendered(const QString& text, const EditorCoreFacade& core);
  // Renders the texts not held yet on worker threads, then stores them; same result as calling
  // rendered() for each.
  void prefetch(const std::vector<QString>& texts, const EditorCoreFacade& core);

 private:
  struct Entry {
    std::shared_ptr<const RenderedBlock> value;
    std::list<QString>::iterator use;
  };
  void touch(Entry& entry);
  void insert(const QString& key, std::shared_ptr<const RenderedBlock> value);

  qsizetype capacity_;
  QHash<QString, Entry> store_;
  std::list<QString> keys_;  // least recently used first
};

}  // namespace ostrel::shell
