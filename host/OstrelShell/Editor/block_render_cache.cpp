/*
 * Turns a block's source text into a RenderedBlock and keeps finished ones in a bounded store. The
 * facade's answers all concern the same text, so highlight spans can be carried through the offset
 * map to the visible text. The store pairs a hash for lookup with a list of keys in order of use,
 * and the two must hold the same keys. Batches are rendered on workers but stored on the calling
 * thread.
 */
#include "OstrelShell/Editor/block_render_cache.h"

#include <QSet>
#include <algorithm>
#include <thread>

#include "OstrelShell/CodeHighlight/code_highlight.h"
#include "OstrelShell/Editor/grid_table.h"
#include "OstrelShell/Editor/scalar_offset.h"

namespace ostrel::shell {

uint32_t mapSourceToVisual(const editor::OffsetMap& map, uint32_t off) {
  for (const auto& segment : map.segments) {
    // Ends are exclusive: with source 2..6 shown from visual 0, offset 4 gives 2, while offset 6
    // falls to the next segment.
    if (segment.source.start <= off && off < segment.source.end)
      return segment.visible ? segment.visual.start + (off - segment.source.start) : segment.visual.start;
  }
  return map.visualLen;
}

RenderedBlock RenderedBlock::render(QStringView text, const EditorCoreFacade& core) {
  RenderedBlock out;
  out.map = core.offsetMap(text);
  const editor::BlockRender model = core.renderModel(text);
  out.sourceSpans = core.highlightSpans(text);
  out.kind = model.kind;
  out.headingLevel = model.level;
  out.visualText = QString::fromStdString(model.visual);
  if (!out.map.segments.empty()) {
    const Utf16PrefixIndex visual(out.visualText);
    for (const auto& span : out.sourceSpans) {
      const uint32_t from = mapSourceToVisual(out.map, span.range.start);
      const uint32_t to = mapSourceToVisual(out.map, span.range.end);
      // A span whose characters are all hidden collapses to an empty visual range and is dropped.
      if (from >= to) continue;
      // The map counts scalars but QString counts UTF-16 units; they drift apart after a character
      // outside the BMP.
      const qsizetype start = visual.utf16Offset(from);
      out.visualSpans.push_back({{start, visual.utf16Offset(to) - start}, span});
    }
  }
  if (model.kind == editor::BlockKind::code) out.codeTokens = CodeHighlight::overlayTokens(text, out.sourceSpans);
  if (model.kind == editor::BlockKind::paragraph) out.image = ImageRef::standalone(text);
  if (model.kind == editor::BlockKind::table) out.grid = gridTable(text).has_value();
  out.rich = RichProjection::build(core.richProjection(text), text);
  return out;
}

std::shared_ptr<const RenderedBlock> BlockRenderCache::rendered(const QString& text, const EditorCoreFacade& core) {
  if (auto found = store_.find(text); found != store_.end()) {
    touch(*found);
    return found->value;
  }
  auto value = std::make_shared<const RenderedBlock>(RenderedBlock::render(text, core));
  insert(text, value);
  return value;
}

void BlockRenderCache::prefetch(const std::vector<QString>& texts, const EditorCoreFacade& core) {
  std::vector<QString> missing;
  QSet<QString> seen;
  for (const auto& text : texts)
    if (!store_.contains(text) && !seen.contains(text)) {
      seen.insert(text);
      missing.push_back(text);
    }
  // At least 64 blocks per worker: 127 missing texts give one worker, 128 give two if the hardware
  // has them. The inner max covers hardware_concurrency() returning 0.
  const size_t workers = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), missing.size() / 64);
  if (workers < 2) return;  // not worth a thread: rendered() does them as they come
  std::vector<std::shared_ptr<const RenderedBlock>> results(missing.size());
  {
    // The jthreads join when this scope closes, so the results are complete before they are read
    // below.
    std::vector<std::jthread> pool;
    for (size_t w = 0; w < workers; ++w)
      pool.emplace_back([&, w] {
        // Workers stride through the list (of three, worker 1 takes 1, 4, 7), so no two write the
        // same slot and no lock is needed.
        for (size_t i = w; i < missing.size(); i += workers)
          results[i] = std::make_shared<const RenderedBlock>(RenderedBlock::render(missing[i], core));
      });
  }
  // Must precede the inserts, or a large batch would evict its own first entries.
  reserveForBlocks(qsizetype(texts.size()));
  for (size_t i = 0; i < missing.size(); ++i) insert(missing[i], std::move(results[i]));
}

// Splicing moves the node without invalidating entry.use.
void BlockRenderCache::touch(Entry& entry) { keys_.splice(keys_.end(), keys_, entry.use); }

void BlockRenderCache::insert(const QString& key, std::shared_ptr<const RenderedBlock> value) {
  if (auto found = store_.find(key); found != store_.end()) {
    touch(*found);
    found->value = std::move(value);
  } else {
    keys_.push_back(key);
    store_.insert(key, Entry{std::move(value), std::prev(keys_.end())});
  }
  // The key is removed from the hash before its list node, which holds it, is popped. The empty
  // check ends the loop even for a negative capacity.
  while (store_.size() > capacity_ && !keys_.empty()) {
    store_.remove(keys_.front());
    keys_.pop_front();
  }
}

}  // namespace ostrel::shell
