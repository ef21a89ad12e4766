// The values that cross the editor core's interface. Every offset and length
// counts Unicode scalar values; every range is half-open with start <= end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::editor {

struct Range {
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const Range&) const = default;
};

enum class BlockKind : uint8_t { heading, paragraph, list, code, table, quote };

enum class HighlightClass : uint8_t {
  headingMarker,
  headingText,
  boldDelimiter,
  boldContent,
  italicDelimiter,
  italicContent,
  strikeDelimiter,
  strikeContent,
  linkBracket,
  linkText,
  linkUrl,
  inlineCodeDelimiter,
  codeFence,
  codeContent,
  quoteMarker,
  quoteText,
  listMarker,
  horizontalRule,
  tablePipe,
  tableSeparator,
  tableHeaderCell,
  tableCell,
  bodyText,
};

enum class InlineMark : uint8_t { bold, italic, strike, code };

enum class ListKind : uint8_t { none, bullet, ordered, task };

enum class BlockToggle : uint8_t {
  heading1,
  heading2,
  heading3,
  heading4,
  heading5,
  heading6,
  bulletList,
  orderedList,
  taskList,
  quote,
  codeFence,
};

enum class InsertTemplate : uint8_t { link, image, table, horizontalRule };

enum class RichAffordance : uint8_t { none, table, codeFence, image };

enum class RichClass : uint8_t {
  plain,
  boldContent,
  italicContent,
  strikeContent,
  codeContent,
  linkText,
  quoteText,
  headingText,
  orderedMarker,
  taskMarker,
  quoteBar,
  bulletMarker,
  rule,
  facetPill,
};

// copied: the source shows unchanged; concealed: hidden; substituted: shown as
// the run's text.
enum class RichRunKind : uint8_t { copied, concealed, substituted };

enum class TableAlign : uint8_t { none, left, center, right };

struct EditResult {
  std::string new_source;
  Range selection;
  bool operator==(const EditResult&) const = default;
};

struct Block {
  Range source_range;
  BlockKind kind = BlockKind::paragraph;
  bool operator==(const Block&) const = default;
};

// One piece of a source and the piece of the other text that stands for it.
struct Segment {
  Range source;
  Range visual;
  bool visible = false;
  bool operator==(const Segment&) const = default;
};

struct OffsetMap {
  std::vector<Segment> segments;
  uint32_t source_len = 0;
  uint32_t visual_len = 0;
  bool operator==(const OffsetMap&) const = default;
};

struct BlockRender {
  BlockKind kind = BlockKind::paragraph;
  std::optional<uint32_t> level;  // heading level, only for a heading
  std::string visual;
  bool operator==(const BlockRender&) const = default;
};

struct HighlightSpan {
  Range range;
  HighlightClass kind = HighlightClass::bodyText;
  std::optional<uint8_t> heading_level;  // only on headingText spans
  bool operator==(const HighlightSpan&) const = default;
};

struct SelectionContext {
  bool bold = false;
  bool italic = false;
  bool strike = false;
  bool inline_code = false;
  bool in_link = false;
  uint8_t heading_level = 0;
  bool in_block_quote = false;
  bool in_code_fence = false;
  ListKind list_kind = ListKind::none;
  bool operator==(const SelectionContext&) const = default;
};

// A text of delimiters makes a run per scalar: the glyphs are a view of the
// projection's fixed texts rather than a string of their own in every run.
struct RichRun {
  Range source;
  Range rich;
  std::string_view text;  // the glyphs of a substituted run, UTF-8; empty for the others
  RichRunKind kind = RichRunKind::copied;
  RichClass class_ = RichClass::plain;  // the record's "class"
  std::optional<uint8_t> heading_level;
  bool operator==(const RichRun&) const = default;
};

struct RichProjection {
  std::string text;
  std::vector<RichRun> runs;  // in source order
  uint32_t source_len = 0;
  uint32_t rich_len = 0;
  RichAffordance affordance = RichAffordance::none;
  bool operator==(const RichProjection&) const = default;
};

struct TaskListItem {
  bool checked = false;
  std::string label;
  bool operator==(const TaskListItem&) const = default;
};

struct GfmTable {
  std::vector<TableAlign> align;               // one per column
  std::vector<std::vector<std::string>> cells;  // header row first; no delimiter row
  bool operator==(const GfmTable&) const = default;
};

struct RichOpts {
  uint32_t tab_width = 0;
  bool task_capture = false;  // capture sigils in plain text become facet pills
};

struct FormatResult {
  std::string new_source;
  OffsetMap map;  // old offsets onto new: visible pieces copied, hidden ones replaced
  bool operator==(const FormatResult&) const = default;
};

struct FormatOpts {
  uint32_t tab_width = 0;  // tab stop for measuring indentation; 0 and 1 mean every column
};

// The options records below carry a tab width that these operations accept
// and do not use; callers pass them all the same.
struct SegmentOpts {
  uint32_t tab_width = 0;
};
struct MapOpts {
  uint32_t tab_width = 0;
};
struct RenderOpts {
  uint32_t tab_width = 0;
};

}  // namespace ostrel::editor
