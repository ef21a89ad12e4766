// The C entry points of ostrel_editor: each lifts its arguments, calls the editor operation of
// the same name and lowers the result. No logic of its own.
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/editor.h"
#include "editor/scalars.h"
#include "ffi/call.h"
#include "ostrel_editor_abi.h"

namespace ostrel::ffi {
namespace a = abi::editor;
namespace e = editor;
using abi::EnumOf;
using abi::RecordOf;

// An enumeration argument reaches the entry points below as an encoded buffer, not as a C integer,
// as with kind in toggle_block and mark in toggle_inline. These specializations tie each interface
// enumeration to the editor's own, and they have to be declared before anything instantiates Wire
// for that type.
template <> struct Wire<a::BlockKind> : EnumOf<a::BlockKind, e::BlockKind> {};
template <> struct Wire<a::BlockToggle> : EnumOf<a::BlockToggle, e::BlockToggle> {};
template <> struct Wire<a::HighlightClass> : EnumOf<a::HighlightClass, e::HighlightClass> {};
template <> struct Wire<a::InlineMark> : EnumOf<a::InlineMark, e::InlineMark> {};
template <> struct Wire<a::InsertTemplate> : EnumOf<a::InsertTemplate, e::InsertTemplate> {};
template <> struct Wire<a::ListKind> : EnumOf<a::ListKind, e::ListKind> {};
template <> struct Wire<a::RichAffordance> : EnumOf<a::RichAffordance, e::RichAffordance> {};
template <> struct Wire<a::RichClass> : EnumOf<a::RichClass, e::RichClass> {};
template <> struct Wire<a::RichRunKind> : EnumOf<a::RichRunKind, e::RichRunKind> {};
template <> struct Wire<a::TableAlign> : EnumOf<a::TableAlign, e::TableAlign> {};

// The member pointers are matched by position, since a pointer carries no field name. Exchanging
// start and end here would turn a range sent as 3 to 7 into 7 to 3 without any conversion step
// noticing.
template <> struct Wire<a::Range> : RecordOf<a::Range, e::Range, &e::Range::start, &e::Range::end> {};
template <> struct Wire<a::EditResult>
    : RecordOf<a::EditResult, e::EditResult, &e::EditResult::new_source, &e::EditResult::selection> {};
template <> struct Wire<a::Block> : RecordOf<a::Block, e::Block, &e::Block::source_range, &e::Block::kind> {};
template <> struct Wire<a::Segment>
    : RecordOf<a::Segment, e::Segment, &e::Segment::source, &e::Segment::visual, &e::Segment::visible> {};
// Segments are records themselves, so converting this list goes through Wire<a::Segment>, which is
// therefore specialized above it.
template <> struct Wire<a::OffsetMap>
    : RecordOf<a::OffsetMap, e::OffsetMap, &e::OffsetMap::segments, &e::OffsetMap::source_len,
               &e::OffsetMap::visual_len> {};
template <> struct Wire<a::BlockRender>
    : RecordOf<a::BlockRender, e::BlockRender, &e::BlockRender::kind, &e::BlockRender::level,
               &e::BlockRender::visual> {};
template <> struct Wire<a::HighlightSpan>
    : RecordOf<a::HighlightSpan, e::HighlightSpan, &e::HighlightSpan::range, &e::HighlightSpan::kind,
               &e::HighlightSpan::heading_level> {};
// class_ carries the underscore because class is a C++ keyword. The position in the list ties it
// to the interface field, so the different spelling does no harm. The order is source, rich, kind,
// class, text, heading level.
template <> struct Wire<a::RichRun>
    : RecordOf<a::RichRun, e::RichRun, &e::RichRun::source, &e::RichRun::rich, &e::RichRun::kind,
               &e::RichRun::class_, &e::RichRun::text, &e::RichRun::heading_level> {};
template <> struct Wire<a::RichProjection>
    : RecordOf<a::RichProjection, e::RichProjection, &e::RichProjection::text, &e::RichProjection::runs,
               &e::RichProjection::source_len, &e::RichProjection::rich_len, &e::RichProjection::affordance> {};
// Nine members are matched purely by order. Two neighbours of the same type, such as bold and
// italic, could be swapped here without a compile error, so keep the list in step with the
// interface record when adding one.
template <> struct Wire<a::SelectionContext>
    : RecordOf<a::SelectionContext, e::SelectionContext, &e::SelectionContext::bold, &e::SelectionContext::italic,
               &e::SelectionContext::strike, &e::SelectionContext::inline_code, &e::SelectionContext::in_link,
               &e::SelectionContext::heading_level, &e::SelectionContext::in_block_quote,
               &e::SelectionContext::in_code_fence, &e::SelectionContext::list_kind> {};
template <> struct Wire<a::TaskListItem>
    : RecordOf<a::TaskListItem, e::TaskListItem, &e::TaskListItem::checked, &e::TaskListItem::label> {};
template <> struct Wire<a::GfmTable>
    : RecordOf<a::GfmTable, e::GfmTable, &e::GfmTable::align, &e::GfmTable::cells> {};
template <> struct Wire<a::FormatResult>
    : RecordOf<a::FormatResult, e::FormatResult, &e::FormatResult::new_source, &e::FormatResult::map> {};
// Each options record has its own type and so needs its own specialization, even where tab_width
// is its single listed member. An option added to the editor's struct is carried across only once
// it is listed here too.
template <> struct Wire<a::SegmentOpts> : RecordOf<a::SegmentOpts, e::SegmentOpts, &e::SegmentOpts::tab_width> {};
template <> struct Wire<a::MapOpts> : RecordOf<a::MapOpts, e::MapOpts, &e::MapOpts::tab_width> {};
template <> struct Wire<a::RenderOpts> : RecordOf<a::RenderOpts, e::RenderOpts, &e::RenderOpts::tab_width> {};
template <> struct Wire<a::FormatOpts> : RecordOf<a::FormatOpts, e::FormatOpts, &e::FormatOpts::tab_width> {};
template <> struct Wire<a::RichOpts>
    : RecordOf<a::RichOpts, e::RichOpts, &e::RichOpts::tab_width, &e::RichOpts::task_capture> {};

}  // namespace ostrel::ffi

using namespace ostrel;
namespace fn = abi::editor::fn;

namespace {

// The editor reads any bytes as text, each ill-formed sequence one U+FFFD, but the shared
// argument reader accepts only well-formed UTF-8: a top-level text argument is repaired here
// first, which leaves every answer as the operation would give it for the raw bytes. A buffer
// that is no proper buffer at all is passed on for the guarded call to refuse.
CoreBuffer as_text(CoreBuffer buf) noexcept {
  // This test comes before the view is built, because a length beyond the capacity would make the
  // validity check read past the allocation. A length of 5 with a capacity of 4 is returned
  // untouched, while a length equal to the capacity goes on. A null buffer is returned even when
  // its length is 0.
  if (buf.data == nullptr || buf.len > buf.capacity) return buf;
  // The view borrows the buffer's memory and copies nothing, so it must not be used once the
  // buffer has been released.
  const std::string_view bytes(reinterpret_cast<const char*>(buf.data), static_cast<size_t>(buf.len));
  // Well-formed text keeps its original buffer, so the usual case costs one scan and no
  // allocation.
  if (editor::is_valid_utf8(bytes)) return buf;
  // Decoding and encoding allocate and may throw. The function is noexcept, so an exception
  // leaving it would end the process; it is caught here instead.
  try {
    // The repair goes through scalars and can lengthen the text, so it cannot be done in place.
    // The three bytes 61 FF 62 decode to a, U+FFFD, b and encode as the five bytes 61 EF BF BD 62.
    const std::string repaired = editor::encode_utf8(editor::decode_utf8(bytes));
    // The repaired string dies with this block, so its bytes have to move into a buffer of their
    // own. The copy is made before the old buffer is released: if it throws, the handler can still
    // return the original, which would otherwise be gone already.
    CoreBuffer copy = ffi::buffer_copy(repaired.data(), repaired.size());
    ffi::buffer_release(buf);
    // From here on only the copy is valid. A caller must go on with the returned buffer and forget
    // the one it passed in.
    return copy;
  } catch (...) {
    return buf;  // refused by the guarded call instead
  }
}

}  // namespace

OSTREL_FFI_LIBRARY(editor, OSTREL_EDITOR_INTERFACE)
OSTREL_FFI_BUFFER_FROM_BYTES(editor)

extern "C" CoreBuffer ostrel_editor_fn_func_format_source(CoreBuffer source, CoreBuffer opts, CoreCallStatus* status) {
  // as_text is evaluated before guarded is entered, so an exception from it could not be turned
  // into a status; that is why it has to be noexcept. opts is an encoded record and not text, so
  // it is passed on as it came: rewriting bytes in it could change its fields.
  return ffi::guarded<fn::format_source>(status, editor::format_source, as_text(source), opts);
}

extern "C" CoreBuffer ostrel_editor_fn_func_highlight_spans(CoreBuffer source, CoreCallStatus* status) {
  return ffi::guarded<fn::highlight_spans>(status, editor::highlight_spans, as_text(source));
}

extern "C" CoreBuffer ostrel_editor_fn_func_insert_template(CoreBuffer source, CoreBuffer range, CoreBuffer tmpl,
                                                            CoreCallStatus* status) {
  // The range is not adjusted after a repair. Repaired text decodes to the same scalars as the raw
  // bytes, so a position counted in scalars still fits: in 61 FF 62 the b is scalar 2 before and
  // after, although its byte offset moves from 2 to 4.
  return ffi::guarded<fn::insert_template>(status, editor::insert_template, as_text(source), range, tmpl);
}

extern "C" int8_t ostrel_editor_fn_func_is_task_line(CoreBuffer line, CoreCallStatus* status) {
  // The answer is a plain integer, so unlike the entry points that return a CoreBuffer this one
  // leaves the caller no result buffer to look after.
  return ffi::guarded<fn::is_task_line>(status, editor::is_task_line, as_text(line));
}

extern "C" uint32_t ostrel_editor_fn_func_map_to_source(CoreBuffer map, uint32_t visual_off, CoreCallStatus* status) {
  // The map is an encoded argument that is handed over again with every lookup, as nothing is kept
  // here between calls. The result type has no value set apart for failure, so a caller should
  // look at status before using the number.
  return ffi::guarded<fn::map_to_source>(status, editor::map_to_source, map, visual_off);
}

extern "C" uint32_t ostrel_editor_fn_func_map_to_visual(CoreBuffer map, uint32_t source_off, CoreCallStatus* status) {
  // This has the same C signature as map_to_source but takes a source offset. The compiler cannot
  // tell the two directions apart, so the tag, the editor function and the exported name must
  // agree.
  return ffi::guarded<fn::map_to_visual>(status, editor::map_to_visual, map, source_off);
}

extern "C" CoreBuffer ostrel_editor_fn_func_offset_map(CoreBuffer source, CoreBuffer opts, CoreCallStatus* status) {
  return ffi::guarded<fn::offset_map>(status, editor::offset_map, as_text(source), opts);
}

extern "C" CoreBuffer ostrel_editor_fn_func_parse_gfm_table(CoreBuffer source, CoreCallStatus* status) {
  return ffi::guarded<fn::parse_gfm_table>(status, editor::parse_gfm_table, as_text(source));
}

extern "C" CoreBuffer ostrel_editor_fn_func_parse_task_list(CoreBuffer source, CoreCallStatus* status) {
  return ffi::guarded<fn::parse_task_list>(status, editor::parse_task_list, as_text(source));
}

extern "C" CoreBuffer ostrel_editor_fn_func_render_model(CoreBuffer block_source, CoreBuffer opts,
                                                         CoreCallStatus* status) {
  // Only the block's text goes through as_text. The options stay encoded until the guarded call
  // reads them.
  return ffi::guarded<fn::render_model>(status, editor::render_model, as_text(block_source), opts);
}

extern "C" CoreBuffer ostrel_editor_fn_func_rich_projection(CoreBuffer block_source, CoreBuffer opts,
                                                            CoreCallStatus* status) {
  return ffi::guarded<fn::rich_projection>(status, editor::rich_projection, as_text(block_source), opts);
}

extern "C" uint32_t ostrel_editor_fn_func_rich_to_source(CoreBuffer projection, uint32_t rich_off,
                                                         CoreCallStatus* status) {
  // The projection is a record with text inside it, and that text gets no repair here. Ill-formed
  // UTF-8 in it meets the strict argument reader, unlike the same bytes in a top-level text
  // argument.
  return ffi::guarded<fn::rich_to_source>(status, editor::rich_to_source, projection, rich_off);
}

extern "C" CoreBuffer ostrel_editor_fn_func_segment(CoreBuffer source, CoreBuffer opts, CoreCallStatus* status) {
  return ffi::guarded<fn::segment>(status, editor::segment, as_text(source), opts);
}

extern "C" CoreBuffer ostrel_editor_fn_func_selection_context(CoreBuffer source, CoreBuffer range,
                                                              CoreCallStatus* status) {
  return ffi::guarded<fn::selection_context>(status, editor::selection_context, as_text(source), range);
}

extern "C" CoreBuffer ostrel_editor_fn_func_serialize_gfm_table(CoreBuffer table, CoreCallStatus* status) {
  // The cells are text nested in the table record, so they must already be well-formed UTF-8.
  return ffi::guarded<fn::serialize_gfm_table>(status, editor::serialize_gfm_table, table);
}

extern "C" uint32_t ostrel_editor_fn_func_source_to_rich(CoreBuffer projection, uint32_t source_off,
                                                         CoreCallStatus* status) {
  return ffi::guarded<fn::source_to_rich>(status, editor::source_to_rich, projection, source_off);
}

extern "C" CoreBuffer ostrel_editor_fn_func_table_delete_column(CoreBuffer table, int32_t index,
                                                                CoreCallStatus* status) {
  // The index is signed and is not range-checked in this wrapper, so a negative or too large value
  // is passed on unchanged. The same holds for the other row and column operations.
  return ffi::guarded<fn::table_delete_column>(status, editor::table_delete_column, table, index);
}

extern "C" CoreBuffer ostrel_editor_fn_func_table_delete_row(CoreBuffer table, int32_t index, CoreCallStatus* status) {
  return ffi::guarded<fn::table_delete_row>(status, editor::table_delete_row, table, index);
}

extern "C" uint32_t ostrel_editor_fn_func_table_display_width(CoreBuffer text, CoreCallStatus* status) {
  return ffi::guarded<fn::table_display_width>(status, editor::table_display_width, as_text(text));
}

extern "C" CoreBuffer ostrel_editor_fn_func_table_insert_column(CoreBuffer table, int32_t index,
                                                                CoreCallStatus* status) {
  return ffi::guarded<fn::table_insert_column>(status, editor::table_insert_column, table, index);
}

extern "C" CoreBuffer ostrel_editor_fn_func_table_insert_row(CoreBuffer table, int32_t index, CoreCallStatus* status) {
  return ffi::guarded<fn::table_insert_row>(status, editor::table_insert_row, table, index);
}

extern "C" CoreBuffer ostrel_editor_fn_func_table_move_column(CoreBuffer table, int32_t from, int32_t to,
                                                              CoreCallStatus* status) {
  // from and to have the same type, so exchanging them would still compile and would reverse the
  // move. Their order has to stay the same in the C signature and in this call.
  return ffi::guarded<fn::table_move_column>(status, editor::table_move_column, table, from, to);
}

extern "C" CoreBuffer ostrel_editor_fn_func_table_move_row(CoreBuffer table, int32_t from, int32_t to,
                                                           CoreCallStatus* status) {
  return ffi::guarded<fn::table_move_row>(status, editor::table_move_row, table, from, to);
}

extern "C" CoreBuffer ostrel_editor_fn_func_table_normalize_cell_text(CoreBuffer text, CoreCallStatus* status) {
  return ffi::guarded<fn::table_normalize_cell_text>(status, editor::table_normalize_cell_text, as_text(text));
}

extern "C" CoreBuffer ostrel_editor_fn_func_table_set_cell(CoreBuffer table, int32_t row, int32_t col, CoreBuffer text,
                                                           CoreCallStatus* status) {
  // Two kinds of text meet here: the new cell text is a top-level argument and is repaired, while
  // the cells already in the table are passed on as encoded. row comes before col, and the
  // compiler would not notice a swap.
  return ffi::guarded<fn::table_set_cell>(status, editor::table_set_cell, table, row, col, as_text(text));
}

extern "C" CoreBuffer ostrel_editor_fn_func_table_set_column_align(CoreBuffer table, int32_t index, CoreBuffer align,
                                                                   CoreCallStatus* status) {
  return ffi::guarded<fn::table_set_column_align>(status, editor::table_set_column_align, table, index, align);
}

extern "C" CoreBuffer ostrel_editor_fn_func_toggle_block(CoreBuffer source, CoreBuffer range, CoreBuffer kind,
                                                         CoreCallStatus* status) {
  return ffi::guarded<fn::toggle_block>(status, editor::toggle_block, as_text(source), range, kind);
}

extern "C" CoreBuffer ostrel_editor_fn_func_toggle_inline(CoreBuffer source, CoreBuffer range, CoreBuffer mark,
                                                          CoreCallStatus* status) {
  // The editor function takes the source as a string view, a Range and an InlineMark, so range and
  // mark are decoded from their buffers. Its EditResult returns the new source together with the
  // selection, which lets the caller replace both at once.
  return ffi::guarded<fn::toggle_inline>(status, editor::toggle_inline, as_text(source), range, mark);
}

extern "C" CoreBuffer ostrel_editor_fn_func_toggle_task_line(CoreBuffer source, int32_t index,
                                                             CoreCallStatus* status) {
  // The index is a plain integer and needs no decoding; it is passed on without a bounds check in
  // this wrapper.
  return ffi::guarded<fn::toggle_task_line>(status, editor::toggle_task_line, as_text(source), index);
}
