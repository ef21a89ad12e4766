// The model behind the projection editor's text: a markdown source laid out as blocks and the gaps
// between them, each block shown rendered (its visible text or its rich text, a table or a lone
// image as one U+FFFC) or, while it is the active block, as its raw source where it must be. Maps
// positions between the storage (what the text view holds) and the source, moves the active block
// and carries storage edits into the source. Offsets are UTF-16 units. Main thread only; the core
// and the cache must outlive the table.
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "OstrelShell/CodeHighlight/code_tokenizer.h"
#include "OstrelShell/Editor/block_render_cache.h"
#include "OstrelShell/Editor/editor_core_facade.h"

namespace ostrel::shell {

enum class ProjectionPresentation { visual, rich };

namespace TableBlockGlyph {
inline constexpr char16_t character = u'\uFFFC';
inline constexpr qsizetype utf16Length = 1;
}  // namespace TableBlockGlyph

struct ProjectedBlock {
  QString sourceText;
  std::shared_ptr<const RenderedBlock> rendered;  // lags sourceText while the block shows raw source
  qsizetype sourceScalarStart = 0;
  qsizetype sourceUtf16Start = 0;
  qsizetype storageStart = 0;
  qsizetype sourceUtf16Length = 0;
  qsizetype visualUtf16Length = 0;  // length of the inactive storage text

  // A table shown as a grid; one that cannot be is shown and edited as text.
  bool isTable() const { return rendered->kind == editor::BlockKind::table && rendered->grid; }
  bool isImage() const { return rendered->image.has_value(); }
  bool isStandIn() const { return isTable() || isImage(); }
  qsizetype sourceEnd() const { return sourceUtf16Start + sourceUtf16Length; }
  QString inactiveStorageText(ProjectionPresentation presentation) const;
  static qsizetype inactiveStorageLength(const RenderedBlock& rendered, ProjectionPresentation presentation);
};

struct GapRegion {
  qsizetype storageStart = 0;
  qsizetype sourceUtf16Start = 0;
  qsizetype length = 0;
};

class BlockProjectionTable {
 public:
  enum class SourceRangePolicy { coverage, tight };
  enum class BlockDisplay { source, glyph, rich, visual };

  struct LinkEdit {
    Utf16Range urlSourceRange;
    QString currentURL;
    Utf16Range textSourceRange;
    friend bool operator==(const LinkEdit&, const LinkEdit&) = default;
  };
  struct SourceEdit {
    Utf16Range sourceRange;
    QString replacement;
    friend bool operator==(const SourceEdit&, const SourceEdit&) = default;
  };
  struct StorageSplice {
    Utf16Range range;  // in the storage before any splice of the batch
    QString replacement;
    qsizetype blockIndex = 0;
    bool becomesActive = false;
    friend bool operator==(const StorageSplice&, const StorageSplice&) = default;
  };
  struct EditApplication {
    enum class Kind { mirrored, reprojected, needsRebuild };
    Kind kind = Kind::mirrored;
    Utf16Range storageRange;    // reprojected
    QString replacement;        // reprojected
    qsizetype caretStorage = 0;  // reprojected
    qsizetype caretSource = 0;   // needsRebuild
    friend bool operator==(const EditApplication&, const EditApplication&) = default;
  };

  // The block holding `activeAtSourceUtf16` (ends included) becomes active, unless it is a table
  // under rich presentation.
  BlockProjectionTable(const EditorCoreFacade& core, BlockRenderCache& cache, QString source,
                       std::optional<qsizetype> activeAtSourceUtf16, ProjectionPresentation presentation);

  const QString& source() const { return source_; }
  const std::vector<ProjectedBlock>& blocks() const { return blocks_; }
  const std::vector<GapRegion>& gaps() const { return gaps_; }
  std::optional<qsizetype> activeIndex() const { return active_; }
  ProjectionPresentation presentation() const { return presentation_; }
  qsizetype storageLength() const { return storageLength_; }
  bool isStale() const { return stale_; }

  QString projectionText() const;
  QString storageText(qsizetype block) const;
  BlockDisplay display(qsizetype block) const;
  qsizetype storageLength(qsizetype block) const;

  // Ends included: a position where two blocks touch belongs to the earlier one.
  std::optional<qsizetype> blockIndex(qsizetype storageOffset) const;
  std::optional<qsizetype> activationTarget(qsizetype storageOffset) const;
  qsizetype sourceOffset(qsizetype storageOffset) const;
  qsizetype storageOffset(qsizetype sourceOffset) const;
  // coverage takes in a block's leading or trailing markup at its first or last storage position;
  // tight maps both ends exactly.
  Utf16Range sourceRange(Utf16Range storageRange, SourceRangePolicy policy) const;
  QString sourceText(Utf16Range storageRange) const;

  std::optional<LinkEdit> linkEdit(qsizetype sourceOffset) const;
  // The source edit that flips the task box drawn at that storage position (rich only).
  std::optional<SourceEdit> taskCheckboxToggle(qsizetype storageOffset) const;

  // The splices, highest location first, that turn the old active block back into its
  // presentation and the new one into its editable form.
  std::vector<StorageSplice> setActive(std::optional<qsizetype> block);
  // The storage already holds `replacement` where `oldStorageRange` was. Never on a stale table.
  EditApplication applyEdit(Utf16Range oldStorageRange, const QString& replacement);
  // A table grid's change; the storage keeps its one glyph. Never on a stale table.
  void replaceBlockSource(qsizetype block, const QString& text);

 private:
  enum class RangeEdge { start, end };
  std::optional<qsizetype> filtered(std::optional<qsizetype> block) const;
  bool showsSource(qsizetype block) const;
  void layout();
  void rerender(ProjectedBlock& block);
  void spliceSource(Utf16Range range, const QString& text, qsizetype shiftFrom);
  EditApplication applySeamlessActiveEdit(qsizetype block, Utf16Range oldStorageRange, const QString& t);
  qsizetype sourceBoundary(qsizetype storageOffset, RangeEdge edge, SourceRangePolicy policy) const;
  qsizetype visualToSource(const ProjectedBlock& block, qsizetype visualOffset) const;
  std::optional<qsizetype> blockAtSource(qsizetype sourceOffset) const;

  const EditorCoreFacade* core_;
  BlockRenderCache* cache_;
  ProjectionPresentation presentation_;
  QString source_;
  std::vector<ProjectedBlock> blocks_;
  std::optional<qsizetype> active_;
  std::vector<GapRegion> gaps_;
  qsizetype storageLength_ = 0;
  bool stale_ = false;
};

}  // namespace ostrel::shell
