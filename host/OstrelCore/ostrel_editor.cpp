/*
 * Forwards each editor operation to the core function named by its fn tag, passing the arguments
 * unchanged and returning the result by value. No state is kept here between calls, so the caller
 * holds each map, projection and table and hands it back when needed. A map from offsetMap or
 * formatSource therefore comes before mapToSource and mapToVisual, and richProjection before
 * richToSource and sourceToRich. Edits return new texts or tables; the caller's input, taken as a
 * view or const reference, stays as it was.
 */
#include "OstrelCore/ostrel_editor.h"

// Supplies the bindingOf<abi::editor::Library>() that ensureEditorInitialized reads at the end of
// this namespace.
OSTREL_DEFINE_BINDING(editor, OSTREL_EDITOR_INTERFACE)

namespace ostrel::binding::editor {

namespace fn = abi::editor::fn;

FormatResult formatSource(std::string_view source, const FormatOpts& opts) {
  return call<fn::format_source>(source, opts);
}
std::vector<HighlightSpan> highlightSpans(std::string_view source) { return call<fn::highlight_spans>(source); }
EditResult insertTemplate(std::string_view source, const Range& range, InsertTemplate tmpl) {
  return call<fn::insert_template>(source, range, tmpl);
}
// Takes one line, while toggleTaskLine takes the whole source with an index and gives back the
// whole text.
bool isTaskLine(std::string_view line) { return call<fn::is_task_line>(line); }
uint32_t mapToSource(const OffsetMap& map, uint32_t visualOff) { return call<fn::map_to_source>(map, visualOff); }
uint32_t mapToVisual(const OffsetMap& map, uint32_t sourceOff) { return call<fn::map_to_visual>(map, sourceOff); }
OffsetMap offsetMap(std::string_view source, const MapOpts& opts) { return call<fn::offset_map>(source, opts); }
// An empty optional is an ordinary answer, not a failed call, so callers must test it before use.
std::optional<GfmTable> parseGfmTable(std::string_view source) { return call<fn::parse_gfm_table>(source); }
std::optional<std::vector<TaskListItem>> parseTaskList(std::string_view source) {
  return call<fn::parse_task_list>(source);
}
BlockRender renderModel(std::string_view blockSource, const RenderOpts& opts) {
  return call<fn::render_model>(blockSource, opts);
}
RichProjection richProjection(std::string_view blockSource, const RichOpts& opts) {
  return call<fn::rich_projection>(blockSource, opts);
}
uint32_t richToSource(const RichProjection& projection, uint32_t richOff) {
  return call<fn::rich_to_source>(projection, richOff);
}
std::vector<Block> segment(std::string_view source, const SegmentOpts& opts) { return call<fn::segment>(source, opts); }
SelectionContext selectionContext(std::string_view source, const Range& range) {
  return call<fn::selection_context>(source, range);
}
std::string serializeGfmTable(const GfmTable& table) { return call<fn::serialize_gfm_table>(table); }
uint32_t sourceToRich(const RichProjection& projection, uint32_t sourceOff) {
  return call<fn::source_to_rich>(projection, sourceOff);
}
// The table edits hand back a complete new table or nothing. Test the result before assigning it
// over the old table, or an empty answer loses the caller's copy.
std::optional<GfmTable> tableDeleteColumn(const GfmTable& table, int32_t index) {
  return call<fn::table_delete_column>(table, index);
}
std::optional<GfmTable> tableDeleteRow(const GfmTable& table, int32_t index) {
  return call<fn::table_delete_row>(table, index);
}
uint32_t tableDisplayWidth(std::string_view text) { return call<fn::table_display_width>(text); }
std::optional<GfmTable> tableInsertColumn(const GfmTable& table, int32_t index) {
  return call<fn::table_insert_column>(table, index);
}
std::optional<GfmTable> tableInsertRow(const GfmTable& table, int32_t index) {
  return call<fn::table_insert_row>(table, index);
}
// Both positions have the same type, so swapped arguments still compile and ask for a different
// move.
std::optional<GfmTable> tableMoveColumn(const GfmTable& table, int32_t from, int32_t to) {
  return call<fn::table_move_column>(table, from, to);
}
std::optional<GfmTable> tableMoveRow(const GfmTable& table, int32_t from, int32_t to) {
  return call<fn::table_move_row>(table, from, to);
}
std::string tableNormalizeCellText(std::string_view text) { return call<fn::table_normalize_cell_text>(text); }
std::optional<GfmTable> tableSetCell(const GfmTable& table, int32_t row, int32_t col, std::string_view text) {
  return call<fn::table_set_cell>(table, row, col, text);
}
std::optional<GfmTable> tableSetColumnAlign(const GfmTable& table, int32_t index, TableAlign align) {
  return call<fn::table_set_column_align>(table, index, align);
}
EditResult toggleBlock(std::string_view source, const Range& range, BlockToggle kind) {
  return call<fn::toggle_block>(source, range, kind);
}
EditResult toggleInline(std::string_view source, const Range& range, InlineMark mark) {
  return call<fn::toggle_inline>(source, range, mark);
}
std::string toggleTaskLine(std::string_view source, int32_t index) { return call<fn::toggle_task_line>(source, index); }

// Lets startup code run the interface check at a moment of its own choosing.
void ensureEditorInitialized() { ensureInitialized(bindingOf<abi::editor::Library>()); }

}  // namespace ostrel::binding::editor
