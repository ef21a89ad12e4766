// How ostrel_editor meets its C interface: each declared record and enumeration mapped onto the
// library's own type, and its text arguments taken as the editor reads text. Every function
// keeps its C++ form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "editor/editor.h"
#include "editor/scalars.h"
#include "ffi/call.h"
#include "ffi/utf8.h"
#include "ostrel_editor_abi.h"

namespace ostrel::ffi {
namespace a = abi::editor;
namespace e = editor;
using abi::EnumOf;
using abi::RecordOf;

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

template <> struct Wire<a::Range> : RecordOf<a::Range, e::Range, &e::Range::start, &e::Range::end> {};
template <> struct Wire<a::EditResult>
    : RecordOf<a::EditResult, e::EditResult, &e::EditResult::new_source, &e::EditResult::selection> {};
template <> struct Wire<a::Block> : RecordOf<a::Block, e::Block, &e::Block::source_range, &e::Block::kind> {};
template <> struct Wire<a::Segment>
    : RecordOf<a::Segment, e::Segment, &e::Segment::source, &e::Segment::visual, &e::Segment::visible> {};
template <> struct Wire<a::OffsetMap>
    : RecordOf<a::OffsetMap, e::OffsetMap, &e::OffsetMap::segments, &e::OffsetMap::source_len,
               &e::OffsetMap::visual_len> {};
template <> struct Wire<a::BlockRender>
    : RecordOf<a::BlockRender, e::BlockRender, &e::BlockRender::kind, &e::BlockRender::level,
               &e::BlockRender::visual> {};
template <> struct Wire<a::HighlightSpan>
    : RecordOf<a::HighlightSpan, e::HighlightSpan, &e::HighlightSpan::range, &e::HighlightSpan::kind,
               &e::HighlightSpan::heading_level> {};
// A run's glyphs are a view of fixed text, sent as the optional text the record declares: there
// on a substituted run alone. Read back, they stay in the argument's buffer, which outlives the
// call, as a top-level text argument does.
template <> struct Wire<a::RichRun> {
  using type = e::RichRun;
  template <class R>
  static e::RichRun read(R& r) {
    e::RichRun run;
    run.source = r.template get<a::Range>();
    run.rich = r.template get<a::Range>();
    run.kind = r.template get<a::RichRunKind>();
    run.class_ = r.template get<a::RichClass>();
    switch (r.template integer<uint8_t>()) {
      case 0: break;
      case 1: {
        const std::size_t n = r.length();
        run.text = std::string_view(reinterpret_cast<const char*>(r.take(n)), n);
        if (auto error = utf8_error(run.text)) throw ConvertError(*error);
        break;
      }
      default: throw ConvertError("unexpected tag byte for Option");
    }
    run.heading_level = r.template get<abi::Optional<abi::UInt8>>();
    return run;
  }
  template <class W>
  static void write(W& w, const e::RichRun& run) {
    using abi::Optional;
    using abi::String;
    w.template put<a::Range>(run.source);
    w.template put<a::Range>(run.rich);
    w.template put<a::RichRunKind>(run.kind);
    w.template put<a::RichClass>(run.class_);
    const bool glyphs = run.kind == e::RichRunKind::substituted;
    w.template put<Optional<String>>(glyphs ? std::optional<std::string>(run.text) : std::nullopt);
    w.template put<Optional<abi::UInt8>>(run.heading_level);
  }
};
template <> struct Wire<a::RichProjection>
    : RecordOf<a::RichProjection, e::RichProjection, &e::RichProjection::text, &e::RichProjection::runs,
               &e::RichProjection::source_len, &e::RichProjection::rich_len, &e::RichProjection::affordance> {};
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
template <> struct Wire<a::SegmentOpts> : RecordOf<a::SegmentOpts, e::SegmentOpts, &e::SegmentOpts::tab_width> {};
template <> struct Wire<a::MapOpts> : RecordOf<a::MapOpts, e::MapOpts, &e::MapOpts::tab_width> {};
template <> struct Wire<a::RenderOpts> : RecordOf<a::RenderOpts, e::RenderOpts, &e::RenderOpts::tab_width> {};
template <> struct Wire<a::FormatOpts> : RecordOf<a::FormatOpts, e::FormatOpts, &e::FormatOpts::tab_width> {};
template <> struct Wire<a::RichOpts>
    : RecordOf<a::RichOpts, e::RichOpts, &e::RichOpts::tab_width, &e::RichOpts::task_capture> {};

// The editor reads any bytes as text, each ill-formed sequence one U+FFFD, but the shared
// argument reader accepts only well-formed UTF-8: a top-level text argument is repaired here
// first, which leaves every answer as the operation would give it for the raw bytes. A buffer
// that is no proper buffer at all is passed on for the guarded call to refuse.
template <>
inline CoreBuffer incoming_text<abi::editor::Library>(CoreBuffer buf) noexcept {
  if (buf.data == nullptr || buf.len > buf.capacity) return buf;
  const std::string_view bytes(reinterpret_cast<const char*>(buf.data), static_cast<size_t>(buf.len));
  if (editor::is_valid_utf8(bytes)) return buf;
  try {
    const std::string repaired = editor::encode_utf8(editor::decode_utf8(bytes));
    CoreBuffer copy = buffer_copy(repaired.data(), repaired.size());
    buffer_release(buf);
    return copy;
  } catch (...) {
    return buf;  // refused by the guarded call instead
  }
}

}  // namespace ostrel::ffi

namespace ostrel::editor::entry {
using namespace ::ostrel::editor;
}  // namespace ostrel::editor::entry
