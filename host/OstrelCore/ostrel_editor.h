// Host binding of ostrel_editor: the markdown text operations of the editors. Every offset and
// length is a count of Unicode scalar values, passed through unchanged (the editor view converts
// to and from UTF-16). Every function is infallible: a failure of the call stops the process.
// Out-of-range offsets and indexes reach the core as given; its answer comes back as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OstrelCore/call.h"
#include "ostrel_editor_abi.h"

namespace ostrel::binding::editor {

// The Wire lines for the enums below name no cases, so host and core cases can only be paired by
// number. The order here is part of the interface: a new case put before table would shift table
// from 4 to 5 and quote from 5 to 6.
enum class BlockKind { heading, paragraph, list, code, table, quote };

// Each heading level is its own case, so level n has the value n - 1: heading3 is 2. Code that
// computes a case from a level must stay within 1 to 6, because 6 is already bulletList.
enum class BlockToggle {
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

enum class HighlightClass {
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

enum class InlineMark { bold, italic, strike, code };

enum class InsertTemplate { link, image, table, horizontalRule };

enum class ListKind { none, bullet, ordered, task };

enum class RichAffordance { none, table, codeFence, image };

enum class RichClass {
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

enum class RichRunKind { copied, concealed, substituted };

enum class TableAlign { none, left, center, right };

// Half-open; passed as built, also with start > end.
struct Range {
  uint32_t start = 0;
  uint32_t end = 0;
  // Compares the stored numbers, not the text covered: {3, 3} and {5, 5} are both empty but
  // unequal.
  bool operator==(const Range&) const = default;
};

// Carries the full text after an edit rather than a difference, so the caller replaces its source
// and selection together.
struct EditResult {
  std::string newSource;
  Range selection;
  bool operator==(const EditResult&) const = default;
};

// Holds offsets but no text, so the caller cuts the block out of its own source. Convert to bytes
// first: in "é#" the # is at offset 1 but at byte 2 of the UTF-8 string.
struct Block {
  Range sourceRange;
  BlockKind kind = BlockKind::heading;
  bool operator==(const Block&) const = default;
};

struct Segment {
  Range source;
  Range visual;
  bool visible = false;
  bool operator==(const Segment&) const = default;
};

// Works only with the text it was made from. It keeps no copy of that text and nothing checks the
// match, so make a new map after each edit before calling mapToSource or mapToVisual.
struct OffsetMap {
  std::vector<Segment> segments;
  uint32_t sourceLen = 0;
  uint32_t visualLen = 0;
  bool operator==(const OffsetMap&) const = default;
};

struct BlockRender {
  // The default is merely the first case; a default-built value says heading while its level is
  // empty.
  BlockKind kind = BlockKind::heading;
  std::optional<uint32_t> level;
  std::string visual;
  bool operator==(const BlockRender&) const = default;
};

struct HighlightSpan {
  Range range;
  HighlightClass kind = HighlightClass::headingMarker;
  // Heading levels come in three shapes: an optional uint8_t here and in RichRun, an optional
  // uint32_t in BlockRender, and a plain uint8_t starting at 0 in SelectionContext. Code moving a
  // level between them must decide what an absent one becomes.
  std::optional<uint8_t> headingLevel;
  bool operator==(const HighlightSpan&) const = default;
};

struct RichRun {
  Range source;
  Range rich;
  RichRunKind kind = RichRunKind::copied;
  RichClass class_ = RichClass::plain;  // the record's "class"
  // Absent and empty are different values: they compare unequal, and the presence marker makes
  // their wire bytes differ.
  std::optional<std::string> text;
  std::optional<uint8_t> headingLevel;
  bool operator==(const RichRun&) const = default;
};

// Plays the part of OffsetMap for richToSource and sourceToRich, and must likewise match the
// current source. The lengths count scalar values, so do not compare them with text.size(): "é" is
// one scalar value but two bytes.
struct RichProjection {
  std::string text;
  std::vector<RichRun> runs;
  uint32_t sourceLen = 0;
  uint32_t richLen = 0;
  RichAffordance affordance = RichAffordance::none;
  bool operator==(const RichProjection&) const = default;
};

struct SelectionContext {
  bool bold = false;
  bool italic = false;
  bool strike = false;
  bool inlineCode = false;
  bool inLink = false;
  uint8_t headingLevel = 0;
  bool inBlockQuote = false;
  bool inCodeFence = false;
  ListKind listKind = ListKind::none;
  bool operator==(const SelectionContext&) const = default;
};

struct TaskListItem {
  bool checked = false;
  std::string label;
  bool operator==(const TaskListItem&) const = default;
};

// The header row first; the delimiter row is not stored.
struct GfmTable {
  std::vector<TableAlign> align;
  // Rows first, then columns, so cells[0] is the header and cells[1] the first body row. The type
  // does not tie row widths to align.size(); whoever builds a table by hand must keep them in
  // step.
  std::vector<std::vector<std::string>> cells;
  bool operator==(const GfmTable&) const = default;
};

struct FormatResult {
  std::string newSource;
  // Can go straight to mapToSource and mapToVisual, with no separate offsetMap call.
  OffsetMap map;
  bool operator==(const FormatResult&) const = default;
};

// The option structs that hold just a tabWidth stay separate types because each has its own wire
// record, and one cannot be passed for another by mistake. The default 0 is sent as it is, so
// callers set the width they want.
struct SegmentOpts {
  uint32_t tabWidth = 0;
  bool operator==(const SegmentOpts&) const = default;
};
struct MapOpts {
  uint32_t tabWidth = 0;
  bool operator==(const MapOpts&) const = default;
};
struct RenderOpts {
  uint32_t tabWidth = 0;
  bool operator==(const RenderOpts&) const = default;
};
struct FormatOpts {
  uint32_t tabWidth = 0;
  bool operator==(const FormatOpts&) const = default;
};
struct RichOpts {
  uint32_t tabWidth = 0;
  bool taskCapture = false;
  bool operator==(const RichOpts&) const = default;
};

}  // namespace ostrel::binding::editor

#include "OstrelCore/ostrel_editor_calls.h"

namespace ostrel::binding {

namespace ea = ::ostrel::abi::editor;
namespace eh = ::ostrel::binding::editor;

// These specialisations need the complete host types above, and must be seen before any code
// instantiates Wire for the same type.
template <> struct Wire<ea::BlockKind> : abi::EnumOf<ea::BlockKind, eh::BlockKind> {};
template <> struct Wire<ea::BlockToggle> : abi::EnumOf<ea::BlockToggle, eh::BlockToggle> {};
template <> struct Wire<ea::HighlightClass> : abi::EnumOf<ea::HighlightClass, eh::HighlightClass> {};
template <> struct Wire<ea::InlineMark> : abi::EnumOf<ea::InlineMark, eh::InlineMark> {};
template <> struct Wire<ea::InsertTemplate> : abi::EnumOf<ea::InsertTemplate, eh::InsertTemplate> {};
template <> struct Wire<ea::ListKind> : abi::EnumOf<ea::ListKind, eh::ListKind> {};
template <> struct Wire<ea::RichAffordance> : abi::EnumOf<ea::RichAffordance, eh::RichAffordance> {};
template <> struct Wire<ea::RichClass> : abi::EnumOf<ea::RichClass, eh::RichClass> {};
template <> struct Wire<ea::RichRunKind> : abi::EnumOf<ea::RichRunKind, eh::RichRunKind> {};
template <> struct Wire<ea::TableAlign> : abi::EnumOf<ea::TableAlign, eh::TableAlign> {};

// The member pointers give the order in which fields cross the wire. start and end share a type,
// so swapping them here would still compile and silently turn {2, 5} into {5, 2}.
template <> struct Wire<ea::Range> : abi::RecordOf<ea::Range, eh::Range, &eh::Range::start, &eh::Range::end> {};
template <> struct Wire<ea::EditResult>
    : abi::RecordOf<ea::EditResult, eh::EditResult, &eh::EditResult::newSource, &eh::EditResult::selection> {};
template <> struct Wire<ea::Block>
    : abi::RecordOf<ea::Block, eh::Block, &eh::Block::sourceRange, &eh::Block::kind> {};
template <> struct Wire<ea::Segment>
    : abi::RecordOf<ea::Segment, eh::Segment, &eh::Segment::source, &eh::Segment::visual, &eh::Segment::visible> {};
template <> struct Wire<ea::OffsetMap>
    : abi::RecordOf<ea::OffsetMap, eh::OffsetMap, &eh::OffsetMap::segments, &eh::OffsetMap::sourceLen,
                    &eh::OffsetMap::visualLen> {};
template <> struct Wire<ea::BlockRender>
    : abi::RecordOf<ea::BlockRender, eh::BlockRender, &eh::BlockRender::kind, &eh::BlockRender::level,
                    &eh::BlockRender::visual> {};
template <> struct Wire<ea::HighlightSpan>
    : abi::RecordOf<ea::HighlightSpan, eh::HighlightSpan, &eh::HighlightSpan::range, &eh::HighlightSpan::kind,
                    &eh::HighlightSpan::headingLevel> {};
template <> struct Wire<ea::RichRun>
    : abi::RecordOf<ea::RichRun, eh::RichRun, &eh::RichRun::source, &eh::RichRun::rich, &eh::RichRun::kind,
                    &eh::RichRun::class_, &eh::RichRun::text, &eh::RichRun::headingLevel> {};
template <> struct Wire<ea::RichProjection>
    : abi::RecordOf<ea::RichProjection, eh::RichProjection, &eh::RichProjection::text, &eh::RichProjection::runs,
                    &eh::RichProjection::sourceLen, &eh::RichProjection::richLen,
                    &eh::RichProjection::affordance> {};
// Seven of these nine fields are bool, so a wrong order would compile and report, say, italic text
// as strike.
template <> struct Wire<ea::SelectionContext>
    : abi::RecordOf<ea::SelectionContext, eh::SelectionContext, &eh::SelectionContext::bold,
                    &eh::SelectionContext::italic, &eh::SelectionContext::strike, &eh::SelectionContext::inlineCode,
                    &eh::SelectionContext::inLink, &eh::SelectionContext::headingLevel,
                    &eh::SelectionContext::inBlockQuote, &eh::SelectionContext::inCodeFence,
                    &eh::SelectionContext::listKind> {};
template <> struct Wire<ea::TaskListItem>
    : abi::RecordOf<ea::TaskListItem, eh::TaskListItem, &eh::TaskListItem::checked, &eh::TaskListItem::label> {};
template <> struct Wire<ea::GfmTable>
    : abi::RecordOf<ea::GfmTable, eh::GfmTable, &eh::GfmTable::align, &eh::GfmTable::cells> {};
template <> struct Wire<ea::FormatResult>
    : abi::RecordOf<ea::FormatResult, eh::FormatResult, &eh::FormatResult::newSource, &eh::FormatResult::map> {};
template <> struct Wire<ea::SegmentOpts>
    : abi::RecordOf<ea::SegmentOpts, eh::SegmentOpts, &eh::SegmentOpts::tabWidth> {};
template <> struct Wire<ea::MapOpts> : abi::RecordOf<ea::MapOpts, eh::MapOpts, &eh::MapOpts::tabWidth> {};
template <> struct Wire<ea::RenderOpts> : abi::RecordOf<ea::RenderOpts, eh::RenderOpts, &eh::RenderOpts::tabWidth> {};
template <> struct Wire<ea::FormatOpts> : abi::RecordOf<ea::FormatOpts, eh::FormatOpts, &eh::FormatOpts::tabWidth> {};
template <> struct Wire<ea::RichOpts>
    : abi::RecordOf<ea::RichOpts, eh::RichOpts, &eh::RichOpts::tabWidth, &eh::RichOpts::taskCapture> {};

namespace editor::detail {
// A record's hash over its wire bytes: every field in order, an optional as its presence
// marker and then its value, so equal records hash alike.
template <class Kind>
std::size_t hashOf(const HostValue<Kind>& value) {
  Writer w;
  w.put<Kind>(value);
  const auto& b = w.bytes();
  // Views the writer's bytes in place, so w must outlive the call. The explicit size keeps zero
  // bytes inside the data part of the hash.
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}
}  // namespace editor::detail

}  // namespace ostrel::binding

// Enums hash by their case through std::hash of an enumeration.
#define OSTREL_EDITOR_HASH(Name)                                                    \
  template <>                                                                       \
  struct std::hash<::ostrel::binding::editor::Name> {                               \
    std::size_t operator()(const ::ostrel::binding::editor::Name& v) const {        \
      return ::ostrel::binding::editor::detail::hashOf<::ostrel::abi::editor::Name>(v); \
    }                                                                               \
  };
// Each name needs its Wire specialisation above, since hashing encodes the whole value. Nested
// records are encoded inside the outer one, not hashed apart, so a new field counts once it is
// listed in Wire.
OSTREL_EDITOR_HASH(Range)
OSTREL_EDITOR_HASH(EditResult)
OSTREL_EDITOR_HASH(Block)
OSTREL_EDITOR_HASH(Segment)
OSTREL_EDITOR_HASH(OffsetMap)
OSTREL_EDITOR_HASH(BlockRender)
OSTREL_EDITOR_HASH(HighlightSpan)
OSTREL_EDITOR_HASH(RichRun)
OSTREL_EDITOR_HASH(RichProjection)
OSTREL_EDITOR_HASH(SelectionContext)
OSTREL_EDITOR_HASH(TaskListItem)
OSTREL_EDITOR_HASH(GfmTable)
OSTREL_EDITOR_HASH(FormatResult)
OSTREL_EDITOR_HASH(SegmentOpts)
OSTREL_EDITOR_HASH(MapOpts)
OSTREL_EDITOR_HASH(RenderOpts)
OSTREL_EDITOR_HASH(FormatOpts)
OSTREL_EDITOR_HASH(RichOpts)
#undef OSTREL_EDITOR_HASH
