// Interface of ostrel_editor: the stateless markdown text operations of the editors. Offsets
// and lengths count Unicode scalar values. No objects, no typed errors.
#pragma once

#include "ostrel_declare.h"

namespace ostrel::abi::editor {

// Describes the editor library's values and calls as C++ types, from which both sides of the
// interface are built. Enumerations come first, then records, each after the types it holds, and
// last one macro list of functions that OSTREL_ABI_LIBRARY expands into declarations and C
// prototypes. The library keeps no state between calls: a caller passes the source each time, and
// hands an OffsetMap or RichProjection it received back in to translate offsets. Names and the
// order of cases and fields belong to the contract, so changing them affects both sides.
struct BlockKind : Enum<"BlockKind", Case<"heading">, Case<"paragraph">, Case<"list">, Case<"code">,
                        Case<"table">, Case<"quote">> {};

// Finer than BlockKind: each heading level and each list style is a choice of its own, while
// BlockKind has one heading and one list. The two are not interchangeable, even where case names
// such as quote agree.
struct BlockToggle
    : Enum<"BlockToggle", Case<"heading1">, Case<"heading2">, Case<"heading3">, Case<"heading4">,
           Case<"heading5">, Case<"heading6">, Case<"bulletList">, Case<"orderedList">, Case<"taskList">,
           Case<"quote">, Case<"codeFence">> {};

// Markers and the text they enclose have separate classes, such as boldDelimiter and boldContent,
// so they can be styled apart. A heading's level is not in the class; HighlightSpan carries it
// beside the class.
struct HighlightClass
    : Enum<"HighlightClass", Case<"headingMarker">, Case<"headingText">, Case<"boldDelimiter">,
           Case<"boldContent">, Case<"italicDelimiter">, Case<"italicContent">, Case<"strikeDelimiter">,
           Case<"strikeContent">, Case<"linkBracket">, Case<"linkText">, Case<"linkUrl">,
           Case<"inlineCodeDelimiter">, Case<"codeFence">, Case<"codeContent">, Case<"quoteMarker">,
           Case<"quoteText">, Case<"listMarker">, Case<"horizontalRule">, Case<"tablePipe">,
           Case<"tableSeparator">, Case<"tableHeaderCell">, Case<"tableCell">, Case<"bodyText">> {};

// The marks toggle_inline accepts. SelectionContext reports the same four as flags, with code
// appearing there as inline_code.
struct InlineMark : Enum<"InlineMark", Case<"bold">, Case<"italic">, Case<"strike">, Case<"code">> {};

struct InsertTemplate
    : Enum<"InsertTemplate", Case<"link">, Case<"image">, Case<"table">, Case<"horizontalRule">> {};

// none is a case of its own because SelectionContext::list_kind is not optional and needs a value
// outside lists too.
struct ListKind : Enum<"ListKind", Case<"none">, Case<"bullet">, Case<"ordered">, Case<"task">> {};

// As in ListKind, none stands for absence, since RichProjection always carries an affordance.
struct RichAffordance
    : Enum<"RichAffordance", Case<"none">, Case<"table">, Case<"codeFence">, Case<"image">> {};

// Unlike HighlightClass, this has no delimiter classes; its marker cases are for list items and
// the quote bar.
struct RichClass
    : Enum<"RichClass", Case<"plain">, Case<"boldContent">, Case<"italicContent">, Case<"strikeContent">,
           Case<"codeContent">, Case<"linkText">, Case<"quoteText">, Case<"headingText">,
           Case<"orderedMarker">, Case<"taskMarker">, Case<"quoteBar">, Case<"bulletMarker">, Case<"rule">,
           Case<"facetPill">> {};

struct RichRunKind : Enum<"RichRunKind", Case<"copied">, Case<"concealed">, Case<"substituted">> {};

// none lets a column without alignment keep its entry in GfmTable::align, so positions in that
// list still match columns.
struct TableAlign : Enum<"TableAlign", Case<"none">, Case<"left">, Case<"center">, Case<"right">> {};

// {2, 5} covers offsets 2, 3 and 4, and equal ends make an empty range, such as a caret. An emoji
// of four UTF-8 bytes that is one scalar value advances an offset by 1, so offsets must not be
// used as byte indexes. Compare start with end before subtracting: the fields are unsigned, and a
// reversed range would wrap to a huge length.
struct Range : Record<"Range", Field<"start", UInt32>, Field<"end", UInt32>> {
  static constexpr std::string_view doc = "Half-open; passed as built, also with start > end.";
};

// Text and selection travel together because an edit can shift offsets: the selection belongs to
// new_source, and the range passed in may no longer fit.
struct EditResult : Record<"EditResult", Field<"new_source", String>, Field<"selection", Range>> {};

// Holds no text of its own. source_range refers to the source given to segment, so it loses its
// meaning once that source changes.
struct Block : Record<"Block", Field<"source_range", Range>, Field<"kind", BlockKind>> {};

// Pairs one stretch of source with its stretch of visual text. The two ranges count in different
// texts and must not be mixed.
struct Segment : Record<"Segment", Field<"source", Range>, Field<"visual", Range>, Field<"visible", Bool>> {};

// Made by offset_map and passed whole to map_to_source and map_to_visual, so the caller owns it
// and must pair it with the source it was made from. Both lengths are carried because the texts
// themselves are not.
struct OffsetMap : Record<"OffsetMap", Field<"segments", Sequence<Segment>>, Field<"source_len", UInt32>,
                          Field<"visual_len", UInt32>> {};

// level is absent for a block that has none. It is a UInt32, while the heading_level fields of
// other records are UInt8; the width is part of how a value crosses, so the two cannot be swapped.
struct BlockRender : Record<"BlockRender", Field<"kind", BlockKind>, Field<"level", Optional<UInt32>>,
                            Field<"visual", String>> {};

struct HighlightSpan : Record<"HighlightSpan", Field<"range", Range>, Field<"kind", HighlightClass>,
                              Field<"heading_level", Optional<UInt8>>> {};

// The source and rich ranges count in different texts, as in Segment. The field "class" is a C++
// keyword, so the generated host struct names it class_ and heading_level becomes headingLevel.
struct RichRun
    : Record<"RichRun", Field<"source", Range>, Field<"rich", Range>, Field<"kind", RichRunKind>,
             Field<"class", RichClass>, Field<"text", Optional<String>>, Field<"heading_level", Optional<UInt8>>> {};

// Goes back whole into rich_to_source and source_to_rich, as an OffsetMap does for the visual
// text. The runs' rich ranges refer to text, and their source ranges to the block_source passed
// in, not to a whole document.
struct RichProjection
    : Record<"RichProjection", Field<"text", String>, Field<"runs", Sequence<RichRun>>, Field<"source_len", UInt32>,
             Field<"rich_len", UInt32>, Field<"affordance", RichAffordance>> {};

// heading_level is a plain number here, not an optional as in HighlightSpan, so it has a value
// outside headings as well.
struct SelectionContext
    : Record<"SelectionContext", Field<"bold", Bool>, Field<"italic", Bool>, Field<"strike", Bool>,
             Field<"inline_code", Bool>, Field<"in_link", Bool>, Field<"heading_level", UInt8>,
             Field<"in_block_quote", Bool>, Field<"in_code_fence", Bool>, Field<"list_kind", ListKind>> {};

// Carries no range, so an item cannot be located in the source from this record alone.
struct TaskListItem : Record<"TaskListItem", Field<"checked", Bool>, Field<"label", String>> {};

// The outer sequence of cells holds rows and the inner one the cells of a row. A table with a
// header and two body rows has three entries: cells[0] is the header and cells[1] the first body
// row. Alignment is stored once per column in align; the type itself does not tie the length of
// align to that of the rows.
struct GfmTable
    : Record<"GfmTable", Field<"align", Sequence<TableAlign>>, Field<"cells", Sequence<Sequence<String>>>> {
  static constexpr std::string_view doc = "The header row first; the delimiter row is not stored.";
};

// Reuses OffsetMap for another pair of texts: its source side is the text before formatting and
// its visual side is new_source.
struct FormatResult : Record<"FormatResult", Field<"new_source", String>, Field<"map", OffsetMap>> {};

// The option records are separate types even where their fields agree, so one call can gain an
// option without changing the others, and passing the wrong record does not compile.
struct SegmentOpts : Record<"SegmentOpts", Field<"tab_width", UInt32>> {};
struct MapOpts : Record<"MapOpts", Field<"tab_width", UInt32>> {};
struct RenderOpts : Record<"RenderOpts", Field<"tab_width", UInt32>> {};
struct FormatOpts : Record<"FormatOpts", Field<"tab_width", UInt32>> {};
// Fields cross in declared order, so task_capture follows tab_width; swapping them would change
// the layout for both sides.
struct RichOpts : Record<"RichOpts", Field<"tab_width", UInt32>, Field<"task_capture", Bool>> {};

}  // namespace ostrel::abi::editor

// Rows must stay in strictly ascending order by name, or the static_assert in OSTREL_ABI_LIBRARY
// fails; a repeated name fails too. The result type is a single macro argument, so it must not
// contain a bare comma, while the commas inside Arg<...> are harmless because the trailing
// arguments are joined again. Table indexes are signed, so a negative one can cross and is
// answered with an absent result like any other out of range. The parameter "template" is a
// keyword and gets an underscore where ident names it.
#define OSTREL_EDITOR_INTERFACE(CLASS, FUNC, METHOD, CTOR)                                                           \
  FUNC(editor, format_source, "The source formatted, with the map from old offsets to new.", FormatResult, NoError,  \
       Arg<"source", String>, Arg<"opts", FormatOpts>)                                                               \
  FUNC(editor, highlight_spans, "The highlight spans of a markdown source.", Sequence<HighlightSpan>, NoError,       \
       Arg<"source", String>)                                                                                        \
  FUNC(editor, insert_template, "Inserts a template at the range; the new source and selection.", EditResult,        \
       NoError, Arg<"source", String>, Arg<"range", Range>, Arg<"template", InsertTemplate>)                         \
  FUNC(editor, is_task_line, "Whether a line is a task-list item.", Bool, NoError, Arg<"line", String>)              \
  FUNC(editor, map_to_source, "The source offset of a visual offset.", UInt32, NoError, Arg<"map", OffsetMap>,       \
       Arg<"visual_off", UInt32>)                                                                                    \
  FUNC(editor, map_to_visual, "The visual offset of a source offset.", UInt32, NoError, Arg<"map", OffsetMap>,       \
       Arg<"source_off", UInt32>)                                                                                    \
  FUNC(editor, offset_map, "The map between source and visual offsets of a source.", OffsetMap, NoError,             \
       Arg<"source", String>, Arg<"opts", MapOpts>)                                                                  \
  FUNC(editor, parse_gfm_table, "The table a source holds, absent when it holds none.", Optional<GfmTable>, NoError, \
       Arg<"source", String>)                                                                                        \
  FUNC(editor, parse_task_list, "The task-list items of a source, absent when it is no task list.",                  \
       Optional<Sequence<TaskListItem>>, NoError, Arg<"source", String>)                                             \
  FUNC(editor, render_model, "How one block renders: kind, level and visible text.", BlockRender, NoError,           \
       Arg<"block_source", String>, Arg<"opts", RenderOpts>)                                                         \
  FUNC(editor, rich_projection, "The rich text of one block with its runs.", RichProjection, NoError,                \
       Arg<"block_source", String>, Arg<"opts", RichOpts>)                                                           \
  FUNC(editor, rich_to_source, "The source offset of a rich-text offset.", UInt32, NoError,                          \
       Arg<"projection", RichProjection>, Arg<"rich_off", UInt32>)                                                   \
  FUNC(editor, segment, "The blocks of a source, in order.", Sequence<Block>, NoError, Arg<"source", String>,        \
       Arg<"opts", SegmentOpts>)                                                                                     \
  FUNC(editor, selection_context, "The formatting in effect at a selection.", SelectionContext, NoError,             \
       Arg<"source", String>, Arg<"range", Range>)                                                                   \
  FUNC(editor, serialize_gfm_table, "A table written as GFM markdown.", String, NoError, Arg<"table", GfmTable>)     \
  FUNC(editor, source_to_rich, "The rich-text offset of a source offset.", UInt32, NoError,                          \
       Arg<"projection", RichProjection>, Arg<"source_off", UInt32>)                                                 \
  FUNC(editor, table_delete_column, "The table without column index, absent when out of range.", Optional<GfmTable>, \
       NoError, Arg<"table", GfmTable>, Arg<"index", Int32>)                                                         \
  FUNC(editor, table_delete_row, "The table without row index, absent when out of range.", Optional<GfmTable>,       \
       NoError, Arg<"table", GfmTable>, Arg<"index", Int32>)                                                         \
  FUNC(editor, table_display_width, "How many columns a cell's text takes on screen.", UInt32, NoError,              \
       Arg<"text", String>)                                                                                          \
  FUNC(editor, table_insert_column, "The table with a column inserted at index, absent when out of range.",          \
       Optional<GfmTable>, NoError, Arg<"table", GfmTable>, Arg<"index", Int32>)                                     \
  FUNC(editor, table_insert_row, "The table with a row inserted at index, absent when out of range.",                \
       Optional<GfmTable>, NoError, Arg<"table", GfmTable>, Arg<"index", Int32>)                                     \
  FUNC(editor, table_move_column, "The table with a column moved, absent when out of range.", Optional<GfmTable>,    \
       NoError, Arg<"table", GfmTable>, Arg<"from", Int32>, Arg<"to", Int32>)                                        \
  FUNC(editor, table_move_row, "The table with a row moved, absent when out of range.", Optional<GfmTable>, NoError, \
       Arg<"table", GfmTable>, Arg<"from", Int32>, Arg<"to", Int32>)                                                 \
  FUNC(editor, table_normalize_cell_text, "A cell's text as a table stores it (one line, pipes escaped).", String,   \
       NoError, Arg<"text", String>)                                                                                 \
  FUNC(editor, table_set_cell, "The table with one cell's text set, absent when out of range.", Optional<GfmTable>,  \
       NoError, Arg<"table", GfmTable>, Arg<"row", Int32>, Arg<"col", Int32>, Arg<"text", String>)                   \
  FUNC(editor, table_set_column_align, "The table with a column's alignment set, absent when out of range.",         \
       Optional<GfmTable>, NoError, Arg<"table", GfmTable>, Arg<"index", Int32>, Arg<"align", TableAlign>)           \
  FUNC(editor, toggle_block, "Toggles a block kind over the range; the new source and selection.", EditResult,       \
       NoError, Arg<"source", String>, Arg<"range", Range>, Arg<"kind", BlockToggle>)                                \
  FUNC(editor, toggle_inline, "Toggles an inline mark over the range; the new source and selection.", EditResult,    \
       NoError, Arg<"source", String>, Arg<"range", Range>, Arg<"mark", InlineMark>)                                 \
  FUNC(editor, toggle_task_line, "The source with task line index checked or unchecked.", String, NoError,           \
       Arg<"source", String>, Arg<"index", Int32>)

// Stands at global scope because the macro reopens ostrel::abi::editor itself and then declares
// extern "C" functions. It must follow the types, which the rows name unqualified. The row
// toggle_inline yields ostrel_editor_fn_func_toggle_inline and
// ostrel_editor_checksum_func_toggle_inline. With no CLASS rows, the list of classes holds only
// End.
OSTREL_ABI_LIBRARY(editor, OSTREL_EDITOR_INTERFACE)
