// Drives every editor operation on random text and ranges and checks that each
// answer is well formed: ranges inside the text with start <= end.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "editor/editor.h"

namespace ed = ostrel::editor;

namespace {

// Aborts instead of using assert(), so a broken rule stops the run even when NDEBUG is defined,
// and the fuzzer keeps the input that broke it.
void check(bool ok) {
  if (!ok) abort();
}

void check_range(ed::Range r, size_t len) { check(r.start <= r.end && r.end <= len); }

size_t scalar_count(const std::string& s) { return ed::decode_utf8(s).size(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // The two ends are drawn separately, so start may exceed end and both may lie beyond the text.
  // The operations that take this range have to cope with that.
  const ed::Range range{in.ConsumeIntegral<uint32_t>() % 4096, in.ConsumeIntegral<uint32_t>() % 4096};
  const auto mark = static_cast<ed::InlineMark>(in.ConsumeIntegralInRange<int>(0, 3));
  const uint32_t probe = in.ConsumeIntegral<uint32_t>() % 4096;
  // Takes all the bytes that are left, so every other value must be drawn before it.
  const std::string source = in.ConsumeRemainingBytesAsString();
  const ed::Scalars text = ed::decode_utf8(source);
  const size_t n = text.size();
  // Text is valid exactly when decoding and encoding gives back the same bytes. From here on n
  // counts scalars, not bytes.
  check(ed::is_valid_utf8(source) == (ed::encode_utf8(text) == source));

  uint32_t previous_end = 0;
  for (const ed::Block& b : ed::segment(source)) {
    check_range(b.source_range, n);
    check(b.source_range.start >= previous_end);
    previous_end = b.source_range.end;
  }

  uint32_t cursor = 0;
  for (const ed::HighlightSpan& s : ed::highlight_spans(source)) {
    // Spans are non-empty and each starts where the last ended. Together with the final cursor
    // check this means no gap and no overlap.
    check(s.range.start == cursor && s.range.start < s.range.end);
    check(s.heading_level.has_value() == (s.kind == ed::HighlightClass::headingText));
    cursor = s.range.end;
  }
  check(cursor == n);

  const ed::OffsetMap map = ed::offset_map(source);
  check(map.source_len == n);
  uint32_t src = 0, vis = 0;
  for (const ed::Segment& seg : map.segments) {
    check(seg.source.start == src && seg.source.start < seg.source.end && seg.visual.start == vis);
    // A hidden segment takes no visual room and a visible one keeps its length. If "**a**" hides
    // its markers, source 0-2, 2-3, 3-5 becomes visual 0-0, 0-1, 1-1.
    check(seg.visual.end - seg.visual.start == (seg.visible ? seg.source.end - seg.source.start : 0));
    src = seg.source.end;
    vis = seg.visual.end;
  }
  check(src == n && vis == map.visual_len);
  check(ed::map_to_source(map, probe) <= map.source_len);
  check(ed::map_to_visual(map, probe) <= map.visual_len);
  // Going from visual to source and back must return the same offset. The + 1 admits the end
  // position and avoids a division by zero when nothing is visible.
  check(ed::map_to_visual(map, ed::map_to_source(map, probe % (map.visual_len + 1))) ==
        probe % (map.visual_len + 1));

  const ed::BlockRender render = ed::render_model(source);
  check(scalar_count(render.visual) == map.visual_len);
  check(!render.level || (render.kind == ed::BlockKind::heading && *render.level >= 1 && *render.level <= 6));

  const ed::SelectionContext ctx = ed::selection_context(source, range);
  check(ctx.heading_level <= 6);

  const ed::EditResult edit = ed::toggle_inline(source, range, mark);
  check_range(edit.selection, scalar_count(edit.new_source));

  for (const ed::DelimiterPair& p : ed::delim_pairs(text)) {
    // open_to may equal close_from, so a pair with nothing between its delimiters is accepted.
    check(p.open_from < p.open_to && p.open_to <= p.close_from && p.close_from < p.close_to && p.close_to <= n);
  }
  check(scalar_count(ed::normalize_emphasis_masked(source, nullptr)) == n);
  return 0;
}
