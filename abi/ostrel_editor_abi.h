// Interface of ostrel_editor: the stateless markdown text operations of the editors. Offsets
// and lengths count Unicode scalar values. No objects, no typed errors.
#pragma once

#include "ostrel_declare.h"

namespace ostrel::abi::editor {

struct BlockKind : Enum<"BlockKind", Case<"heading">, Case<"paragraph">, Case<"list">, Case<"code">,
                        Case<"table">, Case<"quote">> {};

struct BlockToggle
    : Enum<"BlockToggle", Case<"heading1">, Case<"heading2">, Case<"heading3">, Case<"heading4">,
           Case<"heading5">, Case<"heading6">, Case<"bulletList">, Case<"orderedList">, Case<"taskList">,
           Case<"quote">, Case<"codeFence">> {};

struct HighlightClass
    : Enum<"HighlightClass", Case<"headingMarker">, Case<"headingText">, Case<"boldDelimiter">,
           Case<"boldContent">, Case<"italicDelimiter">, Case<"italicContent">, Case<"strikeDelimiter">,
           Case<"strikeContent">, Case<"linkBracket">, Case<"linkText">, Case<"linkUrl">,
           Case<"inlineCodeDelimiter">, Case<"codeFence">, Case<"codeContent">, Case<"quoteMarker">,
           Case<"quoteText">, Case<"listMarker">, Case<"horizontalRule">, Case<"tablePipe">,
           Case<"tableSeparator">, Case<"tableHeaderCell">, Case<"tableCell">, Case<"bodyText">> {};

struct InlineMark : Enum<"InlineMark", Case<"bold">, Case<"italic">, Case<"strike">, Case<"code">> {};

struct InsertTemplate
    : Enum<"InsertTemplate", Case<"link">, Case<"image">, Case<"table">, Case<"horizontalRule">> {};

struct ListKind : Enum<"ListKind", Case<"none">, Case<"bullet">, Case<"ordered">, Case<"task">> {};

struct RichAffordance
    : Enum<"RichAffordance", Case<"none">, Case<"table">, Case<"codeFence">, Case<"image">> {};

struct RichClass
    : Enum<"RichClass", Case<"plain">, Case<"boldContent">, Case<"italicContent">, Case<"strikeContent">,
           Case<"codeContent">, Case<"linkText">, Case<"quoteText">, Case<"headingText">,
           Case<"orderedMarker">, Case<"taskMarker">, Case<"quoteBar">, Case<"bulletMarker">, Case<"rule">,
           Case<"facetPill">> {};

struct RichRunKind : Enum<"RichRunKind", Case<"copied">, Case<"concealed">, Case<"substituted">> {};

struct TableAlign : Enum<"TableAlign", Case<"none">, Case<"left">, Case<"center">, Case<"right">> {};

struct Range : Record<"Range", Field<"start", UInt32>, Field<"end", UInt32>> {};

struct EditResult : Record<"EditResult", Field<"new_source", String>, Field<"selection", Range>> {};

struct Block : Record<"Block", Field<"source_range", Range>, Field<"kind", BlockKind>> {};

struct Segment : Record<"Segment", Field<"source", Range>, Field<"visual", Range>, Field<"visible", Bool>> {};

struct OffsetMap : Record<"OffsetMap", Field<"segments", Sequence<Segment>>, Field<"source_len", UInt32>,
                          Field<"visual_len", UInt32>> {};

struct BlockRender : Record<"BlockRender", Field<"kind", BlockKind>, Field<"level", Optional<UInt32>>,
                            Field<"visual", String>> {};

struct HighlightSpan : Record<"HighlightSpan", Field<"range", Range>, Field<"kind", HighlightClass>,
                              Field<"heading_level", Optional<UInt8>>> {};

struct RichRun
    : Record<"RichRun", Field<"source", Range>, Field<"rich", Range>, Field<"kind", RichRunKind>,
             Field<"class", RichClass>, Field<"text", Optional<String>>, Field<"heading_level", Optional<UInt8>>> {};

struct RichProjection
    : Record<"RichProjection", Field<"text", String>, Field<"runs", Sequence<RichRun>>, Field<"source_len", UInt32>,
             Field<"rich_len", UInt32>, Field<"affordance", RichAffordance>> {};

struct SelectionContext
    : Record<"SelectionContext", Field<"bold", Bool>, Field<"italic", Bool>, Field<"strike", Bool>,
             Field<"inline_code", Bool>, Field<"in_link", Bool>, Field<"heading_level", UInt8>,
             Field<"in_block_quote", Bool>, Field<"in_code_fence", Bool>, Field<"list_kind", ListKind>> {};

struct TaskListItem : Record<"TaskListItem", Field<"checked", Bool>, Field<"label", String>> {};

struct GfmTable
    : Record<"GfmTable", Field<"align", Sequence<TableAlign>>, Field<"cells", Sequence<Sequence<String>>>> {};

struct FormatResult : Record<"FormatResult", Field<"new_source", String>, Field<"map", OffsetMap>> {};

struct SegmentOpts : Record<"SegmentOpts", Field<"tab_width", UInt32>> {};
struct MapOpts : Record<"MapOpts", Field<"tab_width", UInt32>> {};
struct RenderOpts : Record<"RenderOpts", Field<"tab_width", UInt32>> {};
struct FormatOpts : Record<"FormatOpts", Field<"tab_width", UInt32>> {};
struct RichOpts : Record<"RichOpts", Field<"tab_width", UInt32>, Field<"task_capture", Bool>> {};

}  // namespace ostrel::abi::editor

#define OSTREL_EDITOR_INTERFACE(CLASS, FUNC, METHOD, CTOR)                                              \
  FUNC(editor, format_source, FormatResult, NoError, Arg<"source", String>, Arg<"opts", FormatOpts>)    \
  FUNC(editor, highlight_spans, Sequence<HighlightSpan>, NoError, Arg<"source", String>)                \
  FUNC(editor, insert_template, EditResult, NoError, Arg<"source", String>, Arg<"range", Range>,        \
       Arg<"template", InsertTemplate>)                                                                 \
  FUNC(editor, is_task_line, Bool, NoError, Arg<"line", String>)                                        \
  FUNC(editor, map_to_source, UInt32, NoError, Arg<"map", OffsetMap>, Arg<"visual_off", UInt32>)        \
  FUNC(editor, map_to_visual, UInt32, NoError, Arg<"map", OffsetMap>, Arg<"source_off", UInt32>)        \
  FUNC(editor, offset_map, OffsetMap, NoError, Arg<"source", String>, Arg<"opts", MapOpts>)             \
  FUNC(editor, parse_gfm_table, Optional<GfmTable>, NoError, Arg<"source", String>)                     \
  FUNC(editor, parse_task_list, Optional<Sequence<TaskListItem>>, NoError, Arg<"source", String>)       \
  FUNC(editor, render_model, BlockRender, NoError, Arg<"block_source", String>, Arg<"opts", RenderOpts>) \
  FUNC(editor, rich_projection, RichProjection, NoError, Arg<"block_source", String>,                   \
       Arg<"opts", RichOpts>)                                                                           \
  FUNC(editor, rich_to_source, UInt32, NoError, Arg<"projection", RichProjection>,                      \
       Arg<"rich_off", UInt32>)                                                                         \
  FUNC(editor, segment, Sequence<Block>, NoError, Arg<"source", String>, Arg<"opts", SegmentOpts>)      \
  FUNC(editor, selection_context, SelectionContext, NoError, Arg<"source", String>, Arg<"range", Range>) \
  FUNC(editor, serialize_gfm_table, String, NoError, Arg<"table", GfmTable>)                            \
  FUNC(editor, source_to_rich, UInt32, NoError, Arg<"projection", RichProjection>,                      \
       Arg<"source_off", UInt32>)                                                                       \
  FUNC(editor, table_delete_column, Optional<GfmTable>, NoError, Arg<"table", GfmTable>,                \
       Arg<"index", Int32>)                                                                             \
  FUNC(editor, table_delete_row, Optional<GfmTable>, NoError, Arg<"table", GfmTable>, Arg<"index", Int32>) \
  FUNC(editor, table_display_width, UInt32, NoError, Arg<"text", String>)                               \
  FUNC(editor, table_insert_column, Optional<GfmTable>, NoError, Arg<"table", GfmTable>,                \
       Arg<"index", Int32>)                                                                             \
  FUNC(editor, table_insert_row, Optional<GfmTable>, NoError, Arg<"table", GfmTable>, Arg<"index", Int32>) \
  FUNC(editor, table_move_column, Optional<GfmTable>, NoError, Arg<"table", GfmTable>, Arg<"from", Int32>, \
       Arg<"to", Int32>)                                                                                \
  FUNC(editor, table_move_row, Optional<GfmTable>, NoError, Arg<"table", GfmTable>, Arg<"from", Int32>,  \
       Arg<"to", Int32>)                                                                                \
  FUNC(editor, table_normalize_cell_text, String, NoError, Arg<"text", String>)                         \
  FUNC(editor, table_set_cell, Optional<GfmTable>, NoError, Arg<"table", GfmTable>, Arg<"row", Int32>,   \
       Arg<"col", Int32>, Arg<"text", String>)                                                          \
  FUNC(editor, table_set_column_align, Optional<GfmTable>, NoError, Arg<"table", GfmTable>,             \
       Arg<"index", Int32>, Arg<"align", TableAlign>)                                                   \
  FUNC(editor, toggle_block, EditResult, NoError, Arg<"source", String>, Arg<"range", Range>,           \
       Arg<"kind", BlockToggle>)                                                                        \
  FUNC(editor, toggle_inline, EditResult, NoError, Arg<"source", String>, Arg<"range", Range>,          \
       Arg<"mark", InlineMark>)                                                                         \
  FUNC(editor, toggle_task_line, String, NoError, Arg<"source", String>, Arg<"index", Int32>)

OSTREL_ABI_LIBRARY(editor, OSTREL_EDITOR_INTERFACE)
