/* libostrel_editor: the markdown editor's text algorithms; no function fails.
 * Plain C11, written by abi_gen from abi/ostrel_editor_abi.h (target abi_c_headers). */
#ifndef OSTREL_EDITOR_H
#define OSTREL_EDITOR_H

#include "ostrel_abi.h"

/* Conventions, the same for every core library:
 * - Call status. Every working entry point takes a CoreCallStatus* last; zero it before the
 *   call. Afterwards code 0 is success; 1 is the function's typed error (named after "!" in its
 *   comment), encoded in errorBuf as an enumeration; 2 is an unexpected failure or an argument
 *   the library refused, errorBuf holding the message as UTF-8. On failure the result is 0 or an
 *   empty buffer. Release errorBuf with ostrel_editor_buffer_free.
 * - Buffers. Numbers pass as themselves (Bool as int8_t 0 or 1). A String argument is its UTF-8
 *   bytes; every other value travels encoded: big-endian integers, Bool as one byte 0 or 1,
 *   Double as its IEEE-754 bits,
 *   String and Bytes as an Int32 length and the bytes, T? as a byte 0 (absent) or 1 and the
 *   value, [T] as an Int32 count and the items, a record as its fields in order, an enumeration
 *   as an Int32 case index from 1 and that case's fields. Make argument buffers with
 *   ostrel_editor_buffer_from_bytes: the call takes each over, never free one. A buffer the library
 *   returns (a result or errorBuf) is yours: release it once, exactly as received, with
 *   ostrel_editor_buffer_free. CoreBytes memory stays yours and is only read during the call.
 * - Handles. An object is a uint64_t handle holding one reference. A method takes over the
 *   reference of its self argument: pass a clone (ostrel_editor_fn_clone_<class>) and keep your own,
 *   which ostrel_editor_fn_free_<class> releases; the object closes with its last reference.
 * - Threads. The library starts no threads; each call runs on the caller's thread. An object
 *   serialises its own methods; different objects may be used from different threads at once.
 * - Interface check. Before the first call, ostrel_editor_contract_version() must be
 *   OSTREL_CONTRACT_VERSION and each ostrel_editor_checksum_...() the value defined below; a library
 *   built from another interface differs.
 */

/* Values inside buffers (T? optional, [T] sequence, cases numbered from 1):
 *   Block = {source_range: Range, kind: BlockKind}
 *   BlockKind = heading | paragraph | list | code | table | quote
 *   BlockRender = {kind: BlockKind, level: UInt32?, visual: String}
 *   BlockToggle = heading1 | heading2 | heading3 | heading4 | heading5 | heading6 | bulletList | orderedList | taskList | quote | codeFence
 *   EditResult = {new_source: String, selection: Range}
 *   FormatOpts = {tab_width: UInt32}
 *   FormatResult = {new_source: String, map: OffsetMap}
 *   GfmTable = {align: [TableAlign], cells: [[String]]}
 *   HighlightClass = headingMarker | headingText | boldDelimiter | boldContent | italicDelimiter | italicContent | strikeDelimiter | strikeContent | linkBracket | linkText | linkUrl | inlineCodeDelimiter | codeFence | codeContent | quoteMarker | quoteText | listMarker | horizontalRule | tablePipe | tableSeparator | tableHeaderCell | tableCell | bodyText
 *   HighlightSpan = {range: Range, kind: HighlightClass, heading_level: UInt8?}
 *   InlineMark = bold | italic | strike | code
 *   InsertTemplate = link | image | table | horizontalRule
 *   ListKind = none | bullet | ordered | task
 *   MapOpts = {tab_width: UInt32}
 *   OffsetMap = {segments: [Segment], source_len: UInt32, visual_len: UInt32}
 *   Range = {start: UInt32, end: UInt32}
 *   RenderOpts = {tab_width: UInt32}
 *   RichAffordance = none | table | codeFence | image
 *   RichClass = plain | boldContent | italicContent | strikeContent | codeContent | linkText | quoteText | headingText | orderedMarker | taskMarker | quoteBar | bulletMarker | rule | facetPill
 *   RichOpts = {tab_width: UInt32, task_capture: Bool}
 *   RichProjection = {text: String, runs: [RichRun], source_len: UInt32, rich_len: UInt32, affordance: RichAffordance}
 *   RichRun = {source: Range, rich: Range, kind: RichRunKind, class: RichClass, text: String?, heading_level: UInt8?}
 *   RichRunKind = copied | concealed | substituted
 *   Segment = {source: Range, visual: Range, visible: Bool}
 *   SegmentOpts = {tab_width: UInt32}
 *   SelectionContext = {bold: Bool, italic: Bool, strike: Bool, inline_code: Bool, in_link: Bool, heading_level: UInt8, in_block_quote: Bool, in_code_fence: Bool, list_kind: ListKind}
 *   TableAlign = none | left | center | right
 *   TaskListItem = {checked: Bool, label: String}
 */

#ifdef __cplusplus
extern "C" {
#endif

/* OSTREL_CONTRACT_VERSION of the library. */
uint32_t ostrel_editor_contract_version(void);
/* A new buffer holding a copy of the bytes, for one argument. */
CoreBuffer ostrel_editor_buffer_from_bytes(CoreBytes bytes, CoreCallStatus* status);
/* Releases a buffer the library returned. */
void ostrel_editor_buffer_free(CoreBuffer buf, CoreCallStatus* status);

/* ---- Functions ---- */
/* The source formatted, with the map from old offsets to new. -> FormatResult */
CoreBuffer ostrel_editor_fn_func_format_source(
    CoreBuffer source,
    CoreBuffer opts /* FormatOpts */,
    CoreCallStatus* status);
/* The highlight spans of a markdown source. -> [HighlightSpan] */
CoreBuffer ostrel_editor_fn_func_highlight_spans(CoreBuffer source, CoreCallStatus* status);
/* Inserts a template at the range; the new source and selection. -> EditResult */
CoreBuffer ostrel_editor_fn_func_insert_template(
    CoreBuffer source,
    CoreBuffer range /* Range */,
    CoreBuffer template_ /* InsertTemplate */,
    CoreCallStatus* status);
/* Whether a line is a task-list item. -> Bool */
int8_t ostrel_editor_fn_func_is_task_line(CoreBuffer line, CoreCallStatus* status);
/* The source offset of a visual offset. -> UInt32 */
uint32_t ostrel_editor_fn_func_map_to_source(
    CoreBuffer map /* OffsetMap */,
    uint32_t visual_off,
    CoreCallStatus* status);
/* The visual offset of a source offset. -> UInt32 */
uint32_t ostrel_editor_fn_func_map_to_visual(
    CoreBuffer map /* OffsetMap */,
    uint32_t source_off,
    CoreCallStatus* status);
/* The map between source and visual offsets of a source. -> OffsetMap */
CoreBuffer ostrel_editor_fn_func_offset_map(
    CoreBuffer source,
    CoreBuffer opts /* MapOpts */,
    CoreCallStatus* status);
/* The table a source holds, absent when it holds none. -> GfmTable? */
CoreBuffer ostrel_editor_fn_func_parse_gfm_table(CoreBuffer source, CoreCallStatus* status);
/* The task-list items of a source, absent when it is no task list. -> [TaskListItem]? */
CoreBuffer ostrel_editor_fn_func_parse_task_list(CoreBuffer source, CoreCallStatus* status);
/* How one block renders: kind, level and visible text. -> BlockRender */
CoreBuffer ostrel_editor_fn_func_render_model(
    CoreBuffer block_source,
    CoreBuffer opts /* RenderOpts */,
    CoreCallStatus* status);
/* The rich text of one block with its runs. -> RichProjection */
CoreBuffer ostrel_editor_fn_func_rich_projection(
    CoreBuffer block_source,
    CoreBuffer opts /* RichOpts */,
    CoreCallStatus* status);
/* The source offset of a rich-text offset. -> UInt32 */
uint32_t ostrel_editor_fn_func_rich_to_source(
    CoreBuffer projection /* RichProjection */,
    uint32_t rich_off,
    CoreCallStatus* status);
/* The blocks of a source, in order. -> [Block] */
CoreBuffer ostrel_editor_fn_func_segment(
    CoreBuffer source,
    CoreBuffer opts /* SegmentOpts */,
    CoreCallStatus* status);
/* The formatting in effect at a selection. -> SelectionContext */
CoreBuffer ostrel_editor_fn_func_selection_context(
    CoreBuffer source,
    CoreBuffer range /* Range */,
    CoreCallStatus* status);
/* A table written as GFM markdown. -> String */
CoreBuffer ostrel_editor_fn_func_serialize_gfm_table(CoreBuffer table /* GfmTable */, CoreCallStatus* status);
/* The rich-text offset of a source offset. -> UInt32 */
uint32_t ostrel_editor_fn_func_source_to_rich(
    CoreBuffer projection /* RichProjection */,
    uint32_t source_off,
    CoreCallStatus* status);
/* The table without column index, absent when out of range. -> GfmTable? */
CoreBuffer ostrel_editor_fn_func_table_delete_column(
    CoreBuffer table /* GfmTable */,
    int32_t index,
    CoreCallStatus* status);
/* The table without row index, absent when out of range. -> GfmTable? */
CoreBuffer ostrel_editor_fn_func_table_delete_row(
    CoreBuffer table /* GfmTable */,
    int32_t index,
    CoreCallStatus* status);
/* How many columns a cell's text takes on screen. -> UInt32 */
uint32_t ostrel_editor_fn_func_table_display_width(CoreBuffer text, CoreCallStatus* status);
/* The table with a column inserted at index, absent when out of range. -> GfmTable? */
CoreBuffer ostrel_editor_fn_func_table_insert_column(
    CoreBuffer table /* GfmTable */,
    int32_t index,
    CoreCallStatus* status);
/* The table with a row inserted at index, absent when out of range. -> GfmTable? */
CoreBuffer ostrel_editor_fn_func_table_insert_row(
    CoreBuffer table /* GfmTable */,
    int32_t index,
    CoreCallStatus* status);
/* The table with a column moved, absent when out of range. -> GfmTable? */
CoreBuffer ostrel_editor_fn_func_table_move_column(
    CoreBuffer table /* GfmTable */,
    int32_t from,
    int32_t to,
    CoreCallStatus* status);
/* The table with a row moved, absent when out of range. -> GfmTable? */
CoreBuffer ostrel_editor_fn_func_table_move_row(
    CoreBuffer table /* GfmTable */,
    int32_t from,
    int32_t to,
    CoreCallStatus* status);
/* A cell's text as a table stores it (one line, pipes escaped). -> String */
CoreBuffer ostrel_editor_fn_func_table_normalize_cell_text(CoreBuffer text, CoreCallStatus* status);
/* The table with one cell's text set, absent when out of range. -> GfmTable? */
CoreBuffer ostrel_editor_fn_func_table_set_cell(
    CoreBuffer table /* GfmTable */,
    int32_t row,
    int32_t col,
    CoreBuffer text,
    CoreCallStatus* status);
/* The table with a column's alignment set, absent when out of range. -> GfmTable? */
CoreBuffer ostrel_editor_fn_func_table_set_column_align(
    CoreBuffer table /* GfmTable */,
    int32_t index,
    CoreBuffer align /* TableAlign */,
    CoreCallStatus* status);
/* Toggles a block kind over the range; the new source and selection. -> EditResult */
CoreBuffer ostrel_editor_fn_func_toggle_block(
    CoreBuffer source,
    CoreBuffer range /* Range */,
    CoreBuffer kind /* BlockToggle */,
    CoreCallStatus* status);
/* Toggles an inline mark over the range; the new source and selection. -> EditResult */
CoreBuffer ostrel_editor_fn_func_toggle_inline(
    CoreBuffer source,
    CoreBuffer range /* Range */,
    CoreBuffer mark /* InlineMark */,
    CoreCallStatus* status);
/* The source with task line index checked or unchecked. -> String */
CoreBuffer ostrel_editor_fn_func_toggle_task_line(CoreBuffer source, int32_t index, CoreCallStatus* status);

/* ---- Interface checksums, in the order of the check ---- */
#define OSTREL_EDITOR_CHECKSUM_FUNC_FORMAT_SOURCE 52640u
uint16_t ostrel_editor_checksum_func_format_source(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_HIGHLIGHT_SPANS 13154u
uint16_t ostrel_editor_checksum_func_highlight_spans(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_INSERT_TEMPLATE 19262u
uint16_t ostrel_editor_checksum_func_insert_template(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_IS_TASK_LINE 16446u
uint16_t ostrel_editor_checksum_func_is_task_line(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_MAP_TO_SOURCE 55453u
uint16_t ostrel_editor_checksum_func_map_to_source(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_MAP_TO_VISUAL 53209u
uint16_t ostrel_editor_checksum_func_map_to_visual(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_OFFSET_MAP 2142u
uint16_t ostrel_editor_checksum_func_offset_map(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_PARSE_GFM_TABLE 59510u
uint16_t ostrel_editor_checksum_func_parse_gfm_table(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_PARSE_TASK_LIST 43660u
uint16_t ostrel_editor_checksum_func_parse_task_list(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_RENDER_MODEL 60630u
uint16_t ostrel_editor_checksum_func_render_model(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_RICH_PROJECTION 38727u
uint16_t ostrel_editor_checksum_func_rich_projection(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_RICH_TO_SOURCE 28952u
uint16_t ostrel_editor_checksum_func_rich_to_source(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_SEGMENT 12953u
uint16_t ostrel_editor_checksum_func_segment(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_SELECTION_CONTEXT 27123u
uint16_t ostrel_editor_checksum_func_selection_context(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_SERIALIZE_GFM_TABLE 31628u
uint16_t ostrel_editor_checksum_func_serialize_gfm_table(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_SOURCE_TO_RICH 59983u
uint16_t ostrel_editor_checksum_func_source_to_rich(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_TABLE_DELETE_COLUMN 64966u
uint16_t ostrel_editor_checksum_func_table_delete_column(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_TABLE_DELETE_ROW 55045u
uint16_t ostrel_editor_checksum_func_table_delete_row(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_TABLE_DISPLAY_WIDTH 2708u
uint16_t ostrel_editor_checksum_func_table_display_width(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_TABLE_INSERT_COLUMN 11480u
uint16_t ostrel_editor_checksum_func_table_insert_column(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_TABLE_INSERT_ROW 58865u
uint16_t ostrel_editor_checksum_func_table_insert_row(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_TABLE_MOVE_COLUMN 63994u
uint16_t ostrel_editor_checksum_func_table_move_column(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_TABLE_MOVE_ROW 37108u
uint16_t ostrel_editor_checksum_func_table_move_row(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_TABLE_NORMALIZE_CELL_TEXT 1107u
uint16_t ostrel_editor_checksum_func_table_normalize_cell_text(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_TABLE_SET_CELL 43292u
uint16_t ostrel_editor_checksum_func_table_set_cell(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_TABLE_SET_COLUMN_ALIGN 60447u
uint16_t ostrel_editor_checksum_func_table_set_column_align(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_TOGGLE_BLOCK 16692u
uint16_t ostrel_editor_checksum_func_toggle_block(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_TOGGLE_INLINE 60966u
uint16_t ostrel_editor_checksum_func_toggle_inline(void);
#define OSTREL_EDITOR_CHECKSUM_FUNC_TOGGLE_TASK_LINE 51756u
uint16_t ostrel_editor_checksum_func_toggle_task_line(void);

#ifdef __cplusplus
}
#endif

#endif
