// How each block of the projection editor's text is drawn: character formats over its storage
// range (relative to the block's start) and the line height of its lines. The formats are layout
// formats, never edits of the document. Formats are made once per scheme and shared.
#pragma once

#include <QTextCharFormat>
#include <unordered_map>
#include <vector>

#include "OstrelShell/Editor/block_projection_table.h"
#include "OstrelShell/Fairglow/fairglow.h"

namespace ostrel::shell {

struct StyledRange {
  qsizetype start = 0;  // relative to the block's storage start
  qsizetype length = 0;
  QTextCharFormat format;
};

struct BlockStyle {
  std::vector<StyledRange> ranges;  // later ranges are drawn over earlier ones
  double lineSize = 17;             // the font size the block's line height follows
};

class ProjectionStyler {
 public:
  explicit ProjectionStyler(Fairglow::Scheme scheme) : scheme_(scheme) {}
  Fairglow::Scheme scheme() const { return scheme_; }
  void setScheme(Fairglow::Scheme scheme);

  // The style of block `index` as the table shows it now.
  BlockStyle style(const BlockProjectionTable& table, qsizetype index);
  // What the gaps between blocks are drawn with.
  const QTextCharFormat& gapFormat();

  // The block's base font size: headings 28 − 3 × (level − 1), at least 17; code and tables 13.
  static double baseSize(const RenderedBlock& rendered);

 private:
  const QTextCharFormat& cached(int key, const auto& make);
  const QTextCharFormat& baseFormat(const RenderedBlock& rendered);
  QTextCharFormat visualSpanFormat(const editor::HighlightSpan& span, double size);
  QTextCharFormat activeSpanFormat(const editor::HighlightSpan& span, const ProjectedBlock& block, bool ordered);
  QTextCharFormat contentFormat(editor::HighlightClass c, editor::BlockKind kind);
  QTextCharFormat runFormat(const RichRunStyle& style, editor::BlockKind kind);
  void addSourceSpans(BlockStyle& out, const ProjectedBlock& block, const std::vector<editor::HighlightSpan>& spans,
                      const auto& formatOf);
  enum class TokenPlace { source, rich, visual };
  void addCodeTokens(BlockStyle& out, const ProjectedBlock& block, double size, TokenPlace place);
  void styleRendered(BlockStyle& out, const ProjectedBlock& block, bool rich);
  void styleActive(BlockStyle& out, const ProjectedBlock& block, ProjectionPresentation presentation);

  Fairglow::Scheme scheme_;
  std::unordered_map<int, QTextCharFormat> formats_;
};

}  // namespace ostrel::shell
