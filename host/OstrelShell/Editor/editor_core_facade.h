// The block-projection editor's one road to the editor core: the thirteen operations it needs.
// Offsets and ranges count Unicode scalars; converting to UTF-16 is the caller's work. Every
// operation is total. LiveEditorCore is stateless and may be called from any thread.
#pragma once

#include <QStringView>
#include <cstdint>
#include <vector>

#include "OstrelBinding/ostrel_editor.h"

namespace ostrel::shell {

namespace editor = binding::editor;

// Callers such as BlockRenderCache take this interface, so another implementation can stand in for
// the live one. BlockRenderCache::prefetch() calls one instance from several threads at once, so
// an implementation given to it must allow concurrent calls of offsetMap, renderModel,
// highlightSpans and richProjection.
class EditorCoreFacade {
 public:
  virtual ~EditorCoreFacade() = default;
  virtual std::vector<editor::Block> segment(QStringView source) const = 0;
  // RenderedBlock::render() looks up highlight spans in this map, which works only if both come
  // from the same text and count from its start.
  virtual editor::OffsetMap offsetMap(QStringView blockSource) const = 0;
  virtual editor::BlockRender renderModel(QStringView blockSource) const = 0;
  // The text may be a single block, as in RenderedBlock::render(); the spans then count from that
  // block's start.
  virtual std::vector<editor::HighlightSpan> highlightSpans(QStringView source) const = 0;
  virtual editor::RichProjection richProjection(QStringView blockSource) const = 0;
  // The projection must be the one richProjection() gave for the source that the offset belongs
  // to.
  virtual uint32_t sourceToRich(const editor::RichProjection& projection, uint32_t sourceOff) const = 0;
  virtual uint32_t richToSource(const editor::RichProjection& projection, uint32_t richOff) const = 0;
  virtual uint32_t mapToSource(const editor::OffsetMap& map, uint32_t visualOff) const = 0;
  // mapSourceToVisual() in the block render cache computes the same answer without this call, so
  // the two rules must stay in step.
  virtual uint32_t mapToVisual(const editor::OffsetMap& map, uint32_t sourceOff) const = 0;
  virtual editor::SelectionContext selectionContext(QStringView source, editor::Range range) const = 0;
  // The source is a read-only view, so the change comes back as a result for the caller to apply.
  virtual editor::EditResult toggleInline(QStringView source, editor::Range range, editor::InlineMark mark) const = 0;
  virtual editor::EditResult toggleBlock(QStringView source, editor::Range range, editor::BlockToggle kind) const = 0;
  virtual editor::EditResult insertTemplate(QStringView source, editor::Range range,
                                            editor::InsertTemplate tmpl) const = 0;
};

// Forwards each operation to the binding with a tab width of 4 and task capture off.
class LiveEditorCore final : public EditorCoreFacade {
 public:
  // Shared by segment, offsetMap, renderModel and richProjection, so that they agree on how wide a
  // tab is; different values could make their results disagree about the same block.
  static constexpr uint32_t tabWidth = 4;

  std::vector<editor::Block> segment(QStringView source) const override;
  editor::OffsetMap offsetMap(QStringView blockSource) const override;
  editor::BlockRender renderModel(QStringView blockSource) const override;
  std::vector<editor::HighlightSpan> highlightSpans(QStringView source) const override;
  editor::RichProjection richProjection(QStringView blockSource) const override;
  uint32_t sourceToRich(const editor::RichProjection& projection, uint32_t sourceOff) const override;
  uint32_t richToSource(const editor::RichProjection& projection, uint32_t richOff) const override;
  uint32_t mapToSource(const editor::OffsetMap& map, uint32_t visualOff) const override;
  uint32_t mapToVisual(const editor::OffsetMap& map, uint32_t sourceOff) const override;
  editor::SelectionContext selectionContext(QStringView source, editor::Range range) const override;
  editor::EditResult toggleInline(QStringView source, editor::Range range, editor::InlineMark mark) const override;
  editor::EditResult toggleBlock(QStringView source, editor::Range range, editor::BlockToggle kind) const override;
  editor::EditResult insertTemplate(QStringView source, editor::Range range,
                                    editor::InsertTemplate tmpl) const override;
};

}  // namespace ostrel::shell
