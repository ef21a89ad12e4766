// Drives every editor operation on random text and ranges and checks that each
// answer is well formed: ranges inside the text with start <= end; and that the
// formatter keeps what a reference renderer makes of the text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "cmark_html.h"
#include "editor/editor.h"

namespace ed = ostrel::editor;

namespace {

// Every rule below ends here. An abort is what libFuzzer reports as a crash, and unlike assert()
// it does not vanish under NDEBUG.
void check(bool ok) {
  if (!ok) abort();
}

void check_range(ed::Range r, size_t len) { check(r.start <= r.end && r.end <= len); }

size_t scalar_count(const std::string& s) { return ed::decode_utf8(s).size(); }

// The runs must tile the source and the rich text together, in order. Both lengths are scalar
// counts, so n must come from the decoded text and not from source.size().
void check_projection(const ed::RichProjection& p, size_t n, uint32_t probe) {
  check(p.source_len == n && p.rich_len == scalar_count(p.text));
  uint32_t src = 0, rich = 0;
  for (const ed::RichRun& run : p.runs) {
    // A run always covers some source but may have an empty rich range, which is how source that
    // is not shown keeps its place. The two lengths may differ, so nothing here compares them.
    check(run.source.start == src && run.source.start < run.source.end && run.rich.start == rich);
    check_range(run.rich, p.rich_len);
    src = run.source.end;
    rich = run.rich.end;
  }
  check(src == n && rich == p.rich_len);
  // The probe can be far past either text, so both mappings must bring such a position back
  // inside.
  check(ed::source_to_rich(p, probe) <= p.rich_len);
  check(ed::rich_to_source(p, probe) <= p.source_len);
}

// The formatter's map tiles both texts, and formatting twice changes nothing.
void check_format(const std::string& source, size_t n, uint32_t tab_width) {
  const ed::FormatResult f = ed::format_source(source, {tab_width});
  const size_t m = scalar_count(f.new_source);
  // The map is an OffsetMap whose visual side is here the formatted text, so visual_len is
  // compared with the scalar count of new_source.
  check(f.map.source_len == n && f.map.visual_len == m);
  uint32_t src = 0, vis = 0;
  for (const ed::Segment& seg : f.map.segments) {
    // Unlike the segments of offset_map(), these may have an empty source range, which leaves room
    // for text that the formatter adds.
    check(seg.source.start == src && seg.visual.start == vis && seg.source.start <= seg.source.end);
    check(seg.visual.start <= seg.visual.end);
    // Only a visible segment must keep its length. One that is not visible may stand for a
    // replacement, such as source 4-7 becoming visual 4-5.
    check(!seg.visible || seg.source.end - seg.source.start == seg.visual.end - seg.visual.start);
    src = seg.source.end;
    vis = seg.visual.end;
  }
  check(src == n && vis == m);
  check(ed::format_source(f.new_source, {tab_width}).new_source == f.new_source);
}

// Formatting with the renderer's tab stop changes nothing a reader sees (of
// the text with invalid bytes replaced, as the formatter reads it).
void check_rendering(const std::string& source) {
  const std::string formatted = ed::format_source(source, {4}).new_source;
  // The original goes through decode and encode first because the formatter's output has its
  // invalid bytes replaced. Comparing with the raw bytes could report a difference that formatting
  // did not make.
  check(ed::oracle::rendered(formatted) == ed::oracle::rendered(ed::encode_utf8(ed::decode_utf8(source))));
}

void check_shape(const std::optional<ed::GfmTable>& t) {
  // No table is an accepted answer, both for text that is not a table and for an edit that returns
  // none.
  if (!t) return;
  check(!t->align.empty() && !t->cells.empty());
  // Every row must be as wide as the alignment list, so code that walks the columns can index any
  // row.
  for (const auto& row : t->cells) check(row.size() == t->align.size());
}

// Parses the text as a table (or takes a small one), runs every edit with the
// given indexes, and checks that written tables read back.
void check_table(const std::string& source, const int32_t* ix, ed::TableAlign align) {
  std::optional<ed::GfmTable> parsed = ed::parse_gfm_table(source);
  check_shape(parsed);
  // The small two-by-two table lets the edits and the write and read-back run even when the text
  // does not parse, which is the usual case for random bytes.
  ed::GfmTable t = parsed ? *parsed : ed::GfmTable{{ed::TableAlign::none, ed::TableAlign::left}, {{"a", "b"}, {"1", "2"}}};
  // The edits are not chained: each is given t, not the result of the one before. The raw source
  // serves as cell text, so line breaks and pipes can reach table_set_cell().
  const std::optional<ed::GfmTable> edits[] = {
      ed::table_set_cell(t, ix[0], ix[1], source), ed::table_insert_row(t, ix[0]),
      ed::table_delete_row(t, ix[1]),              ed::table_insert_column(t, ix[2]),
      ed::table_delete_column(t, ix[3]),           ed::table_move_row(t, ix[0], ix[1]),
      ed::table_move_column(t, ix[2], ix[3]),      ed::table_set_column_align(t, ix[0], align),
  };
  for (const auto& e : edits) check_shape(e);
  const std::optional<ed::GfmTable> back = ed::parse_gfm_table(ed::serialize_gfm_table(t));
  // The first trip compares only the alignments and the number of rows, so writing may still
  // change the text of a cell.
  check(back && back->align == t.align && back->cells.size() == t.cells.size());
  check_shape(back);
  // After one trip the table must be stable: writing and reading it again has to give an equal
  // table, cells included.
  check(ed::parse_gfm_table(ed::serialize_gfm_table(*back)) == back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const ed::Range range{in.ConsumeIntegral<uint32_t>() % 4096, in.ConsumeIntegral<uint32_t>() % 4096};
  const auto mark = static_cast<ed::InlineMark>(in.ConsumeIntegralInRange<int>(0, 3));
  const uint32_t probe = in.ConsumeIntegral<uint32_t>() % 4096;
  // The bounds of these casts follow the enumerations by hand. A new enumerator is not exercised
  // until its upper bound is raised.
  const auto toggle = static_cast<ed::BlockToggle>(in.ConsumeIntegralInRange<int>(0, 10));
  const auto tmpl = static_cast<ed::InsertTemplate>(in.ConsumeIntegralInRange<int>(0, 3));
  const auto align = static_cast<ed::TableAlign>(in.ConsumeIntegralInRange<int>(0, 3));
  const bool capture = in.ConsumeBool();
  int32_t indexes[4];
  // From -2 to 8 the indexes include negative ones and ones past the end of a small table, so the
  // edits meet both valid and invalid positions.
  for (int32_t& i : indexes) i = in.ConsumeIntegralInRange<int32_t>(-2, 8);
  const std::string source = in.ConsumeRemainingBytesAsString();
  const ed::Scalars text = ed::decode_utf8(source);
  const size_t n = text.size();
  check(ed::is_valid_utf8(source) == (ed::encode_utf8(text) == source));

  uint32_t previous_end = 0;
  for (const ed::Block& b : ed::segment(source)) {
    check_range(b.source_range, n);
    // Blocks may leave gaps between them but may not overlap or go backwards. Highlight spans and
    // map segments below are held to the stricter rule of no gaps.
    check(b.source_range.start >= previous_end);
    previous_end = b.source_range.end;
  }

  uint32_t cursor = 0;
  for (const ed::HighlightSpan& s : ed::highlight_spans(source)) {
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
    check(seg.visual.end - seg.visual.start == (seg.visible ? seg.source.end - seg.source.start : 0));
    src = seg.source.end;
    vis = seg.visual.end;
  }
  check(src == n && vis == map.visual_len);
  check(ed::map_to_source(map, probe) <= map.source_len);
  check(ed::map_to_visual(map, probe) <= map.visual_len);
  // Only this direction is checked for an exact return. Source positions inside a hidden segment
  // share one visual offset, so they cannot all come back to themselves.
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
    check(p.open_from < p.open_to && p.open_to <= p.close_from && p.close_from < p.close_to && p.close_to <= n);
  }
  check(scalar_count(ed::normalize_emphasis_masked(source, nullptr)) == n);

  for (const ed::EditResult& r : {ed::toggle_block(source, range, toggle), ed::insert_template(source, range, tmpl)}) {
    check_range(r.selection, scalar_count(r.new_source));
  }

  if (const auto items = ed::parse_task_list(source)) check(!items->empty());
  const bool task_line = ed::is_task_line(source);
  const std::string toggled = ed::toggle_task_line(source, indexes[0]);
  // A toggle either leaves the text alone or swaps scalars one for one, so positions after the
  // checkbox do not move.
  check(toggled == source || scalar_count(toggled) == n);
  // Reads as an implication: if the text is a task line and the index is 0, the toggle must change
  // something. Other indexes may leave it as it was.
  check(!task_line || indexes[0] != 0 || toggled != source);

  check_projection(ed::rich_projection(source, {4, capture}), n, probe);

  check_table(source, indexes, align);
  // Adding 2 turns the range -2 to 8 into 0 to 10, so the cast never wraps and a tab width of zero
  // is tried too.
  check_format(source, n, static_cast<uint32_t>(indexes[1] + 2));
  check_rendering(source);
  // No scalar may count for more than two columns, so three scalars give a width of at most 6.
  check(ed::table_display_width(source) <= 2 * n);
  return 0;
}
