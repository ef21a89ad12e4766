// Every editor function through the binding, compared with the core operation it wraps; the
// wire layouts the library and the binding must agree on; and the binding's failures.
#include "OstrelBinding/ostrel_editor.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <unordered_set>

#include "editor/editor.h"

namespace ostrel::binding::editor {
namespace {

namespace core = ::ostrel::editor;

// Host and core enumerations agree case by case, so values convert by number below.
#define SAME(E, c) static_assert(static_cast<int>(E::c) == static_cast<int>(core::E::c), #E "::" #c);
// A case appended to the ABI list would leave every SAME line true, so this ties the last host
// case to case_count. Numbers run from 0, as allCases assumes: right, the fourth TableAlign, is 3,
// and the count must be 4.
#define LAST(E, c) static_assert(static_cast<int>(E::c) + 1 == abi::editor::E::case_count, #E);
SAME(BlockKind, heading) SAME(BlockKind, paragraph) SAME(BlockKind, list) SAME(BlockKind, code)
SAME(BlockKind, table) SAME(BlockKind, quote) LAST(BlockKind, quote)
SAME(BlockToggle, heading1) SAME(BlockToggle, heading2) SAME(BlockToggle, heading3) SAME(BlockToggle, heading4)
SAME(BlockToggle, heading5) SAME(BlockToggle, heading6) SAME(BlockToggle, bulletList)
SAME(BlockToggle, orderedList) SAME(BlockToggle, taskList) SAME(BlockToggle, quote) SAME(BlockToggle, codeFence)
LAST(BlockToggle, codeFence)
SAME(HighlightClass, headingMarker) SAME(HighlightClass, headingText) SAME(HighlightClass, boldDelimiter)
SAME(HighlightClass, boldContent) SAME(HighlightClass, italicDelimiter) SAME(HighlightClass, italicContent)
SAME(HighlightClass, strikeDelimiter) SAME(HighlightClass, strikeContent) SAME(HighlightClass, linkBracket)
SAME(HighlightClass, linkText) SAME(HighlightClass, linkUrl) SAME(HighlightClass, inlineCodeDelimiter)
SAME(HighlightClass, codeFence) SAME(HighlightClass, codeContent) SAME(HighlightClass, quoteMarker)
SAME(HighlightClass, quoteText) SAME(HighlightClass, listMarker) SAME(HighlightClass, horizontalRule)
SAME(HighlightClass, tablePipe) SAME(HighlightClass, tableSeparator) SAME(HighlightClass, tableHeaderCell)
SAME(HighlightClass, tableCell) SAME(HighlightClass, bodyText) LAST(HighlightClass, bodyText)
SAME(InlineMark, bold) SAME(InlineMark, italic) SAME(InlineMark, strike) SAME(InlineMark, code)
LAST(InlineMark, code)
SAME(InsertTemplate, link) SAME(InsertTemplate, image) SAME(InsertTemplate, table)
SAME(InsertTemplate, horizontalRule) LAST(InsertTemplate, horizontalRule)
SAME(ListKind, none) SAME(ListKind, bullet) SAME(ListKind, ordered) SAME(ListKind, task) LAST(ListKind, task)
SAME(RichAffordance, none) SAME(RichAffordance, table) SAME(RichAffordance, codeFence) SAME(RichAffordance, image)
LAST(RichAffordance, image)
SAME(RichClass, plain) SAME(RichClass, boldContent) SAME(RichClass, italicContent) SAME(RichClass, strikeContent)
SAME(RichClass, codeContent) SAME(RichClass, linkText) SAME(RichClass, quoteText) SAME(RichClass, headingText)
SAME(RichClass, orderedMarker) SAME(RichClass, taskMarker) SAME(RichClass, quoteBar) SAME(RichClass, bulletMarker)
SAME(RichClass, rule) SAME(RichClass, facetPill) LAST(RichClass, facetPill)
SAME(RichRunKind, copied) SAME(RichRunKind, concealed) SAME(RichRunKind, substituted)
LAST(RichRunKind, substituted)
SAME(TableAlign, none) SAME(TableAlign, left) SAME(TableAlign, center) SAME(TableAlign, right) LAST(TableAlign, right)
#undef SAME
#undef LAST

// ---- Host values to core values and back, field by field --------------------------------

template <class To, class From>
std::vector<To> enums(const std::vector<From>& v) {
  std::vector<To> out;
  for (From e : v) out.push_back(static_cast<To>(e));
  return out;
}

// Builds core values from host ones without correcting them: reversed ranges and wrong lengths
// pass through as given. Records are filled by position, so the order of values here must follow
// the core structs.
struct ToCore {
  static core::Range of(const Range& r) { return {r.start, r.end}; }
  static core::Segment of(const Segment& s) { return {of(s.source), of(s.visual), s.visible}; }
  static core::OffsetMap of(const OffsetMap& m) {
    std::vector<core::Segment> segments;
    for (const Segment& s : m.segments) segments.push_back(of(s));
    return {segments, m.sourceLen, m.visualLen};
  }
  static core::RichRun of(const RichRun& r) {
    // The core run gets a view of the host string, not a copy, so the host run must outlive it.
    // Absent text and "" both become an empty view, a difference the core therefore cannot see.
    return {of(r.source), of(r.rich), r.text ? std::string_view(*r.text) : std::string_view(),
            static_cast<core::RichRunKind>(r.kind), static_cast<core::RichClass>(r.class_), r.headingLevel};
  }
  static core::RichProjection of(const RichProjection& p) {
    std::vector<core::RichRun> runs;
    for (const RichRun& r : p.runs) runs.push_back(of(r));
    return {p.text, runs, p.sourceLen, p.richLen, static_cast<core::RichAffordance>(p.affordance)};
  }
  static core::GfmTable of(const GfmTable& t) { return {enums<core::TableAlign>(t.align), t.cells}; }
  static core::RichOpts of(const RichOpts& o) { return {o.tabWidth, o.taskCapture}; }
  static core::FormatOpts of(const FormatOpts& o) { return {o.tabWidth}; }
};

// Results are compared as host values: the core's side goes through these overloads and the
// binding's side does not, so a rule added to the binding's decoding needs its match here.
struct ToHost {
  template <class T>
  static auto of(const std::vector<T>& v) {
    // The element type comes from the overload that fits the element, so a table's cells, a vector
    // of vectors of strings, recurse twice and end in the string overload.
    std::vector<decltype(of(v.front()))> out;
    for (const T& x : v) out.push_back(of(x));
    return out;
  }
  template <class T>
  static auto of(const std::optional<T>& v) {
    // Keeps absence as absence: a core nullopt never turns into an empty list or table.
    return v ? std::optional(of(*v)) : std::nullopt;
  }
  // Texts from the core reach the host repaired.
  static std::string of(const std::string& s) { return decodeUtf8Lossy(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
  static Range of(const core::Range& r) { return {r.start, r.end}; }
  static EditResult of(const core::EditResult& r) { return {of(r.new_source), of(r.selection)}; }
  static Block of(const core::Block& b) { return {of(b.source_range), static_cast<BlockKind>(b.kind)}; }
  static Segment of(const core::Segment& s) { return {of(s.source), of(s.visual), s.visible}; }
  static OffsetMap of(const core::OffsetMap& m) { return {of(m.segments), m.source_len, m.visual_len}; }
  static BlockRender of(const core::BlockRender& r) { return {static_cast<BlockKind>(r.kind), r.level, of(r.visual)}; }
  static HighlightSpan of(const core::HighlightSpan& s) {
    return {of(s.range), static_cast<HighlightClass>(s.kind), s.heading_level};
  }
  static RichRun of(const core::RichRun& r) {
    // Only a substituted run carries its text to the host. A copied or concealed run gets nullopt
    // whatever view the core holds, while a substituted run with empty text gets "", which
    // compares unequal to nullopt.
    const bool glyphs = r.kind == core::RichRunKind::substituted;
    return {of(r.source), of(r.rich), static_cast<RichRunKind>(r.kind), static_cast<RichClass>(r.class_),
            glyphs ? std::optional(of(std::string(r.text))) : std::nullopt, r.heading_level};
  }
  static RichProjection of(const core::RichProjection& p) {
    return {of(p.text), of(p.runs), p.source_len, p.rich_len, static_cast<RichAffordance>(p.affordance)};
  }
  static SelectionContext of(const core::SelectionContext& c) {
    // Filled by position: with four or five bools in a row, swapping two would still compile.
    return {c.bold,           c.italic,        c.strike,
            c.inline_code,    c.in_link,       c.heading_level,
            c.in_block_quote, c.in_code_fence, static_cast<ListKind>(c.list_kind)};
  }
  static TaskListItem of(const core::TaskListItem& t) { return {t.checked, of(t.label)}; }
  static GfmTable of(const core::GfmTable& t) { return {enums<TableAlign>(t.align), of(t.cells)}; }
  static FormatResult of(const core::FormatResult& r) { return {of(r.new_source), of(r.map)}; }
};

template <class T>
auto toCore(const T& v) {
  return ToCore::of(v);
}
template <class T>
auto toHost(const T& v) {
  return ToHost::of(v);
}

// Needs the ABI type beside the host enum because case_count belongs to the former. InlineMark has
// four cases, so i runs from 0 to 3; a new case joins the loops below by itself.
template <class Abi, class E>
std::vector<E> allCases() {
  std::vector<E> out;
  for (int32_t i = 0; i < Abi::case_count; ++i) out.push_back(static_cast<E>(i));
  return out;
}

// ---- Inputs ------------------------------------------------------------------------------

const char* const kSources[] = {
    "",
    "# Title with **bold**, *it*, ~~gone~~, `code` and [a link](u)",
    "para\n\n- one\n- [ ] two\n1. three\n> quoted\n\n```\nfenced\n```\n\n| a | b |\n|---|:-:|\n| 1 | 2 |\n\n---",
    "caf\xC3\xA9 \xF0\x9F\x98\x80 e\xCC\x81 \xE4\xB8\xAD",
    "a\xFF\x62 **c\xC3",  // ill-formed bytes reach the core as they are
    "- [x] done\n- [ ] todo\n  - [X] nested",
    "| x | y |\n| :-- | --: |\n| 1 | \xE4\xB8\xAD |",
    "![cat](a.png)",
    "buy milk !high ~30m #home",
    "a\r\nb\t\tc   \n\n\n#  spaced  ##",
};
// Ranges reach the core unsorted and unclamped: 5..2 is reversed, 40..45 lies past the end of the
// short sources, and ends at UINT32_MAX would wrap if anything were added to them.
const Range kRanges[] = {{0, 0}, {2, 5}, {5, 2}, {0, 12}, {40, 45}, {0, UINT32_MAX}, {UINT32_MAX, UINT32_MAX}};
const uint32_t kOffsets[] = {0, 1, 3, 7, 12, 64, UINT32_MAX};
// The extremes are there for index arithmetic, since INT32_MAX + 1 and INT32_MIN - 1 do not fit.
const int32_t kIndexes[] = {INT32_MIN, -1, 0, 1, 2, 3, INT32_MAX};

std::vector<GfmTable> tables() {
  // One table with no columns or rows, one of a single cell, and one with two alignments over rows
  // of 2, 1, 0 and 3 cells. The cell a|b contains the column separator itself, so it also
  // exercises how cells are written out.
  std::vector<GfmTable> out = {
      {},
      {{TableAlign::left}, {{"only"}}},
      {{TableAlign::none, TableAlign::right}, {{"h1", "h2"}, {"a|b"}, {}, {"x", "y", "z"}}},  // ragged
  };
  for (const char* source : kSources)
    if (auto t = parseGfmTable(source)) out.push_back(*t);
  return out;
}

// ---- Every function against the core ----------------------------------------------------

TEST(EditorBinding, SourceFunctionsMatchTheCore) {
  for (const char* source : kSources) {
    SCOPED_TRACE(source);
    // The binding takes a 4 where the core call leaves the argument out, so this equality, like
    // those for renderModel and offsetMap, also requires the core's default to act as 4 does.
    EXPECT_EQ(segment(source, {4}), toHost(core::segment(source)));
    EXPECT_EQ(highlightSpans(source), toHost(core::highlight_spans(source)));
    EXPECT_EQ(renderModel(source, {4}), toHost(core::render_model(source)));
    EXPECT_EQ(parseTaskList(source), toHost(core::parse_task_list(source)));
    EXPECT_EQ(isTaskLine(source), core::is_task_line(source));
    EXPECT_EQ(parseGfmTable(source), toHost(core::parse_gfm_table(source)));
    EXPECT_EQ(tableNormalizeCellText(source), toHost(core::table_normalize_cell_text(source)));
    EXPECT_EQ(tableDisplayWidth(source), core::table_display_width(source));
    for (uint32_t tabWidth : {0u, 1u, 4u})
      EXPECT_EQ(formatSource(source, {tabWidth}), toHost(core::format_source(source, {tabWidth})));
    for (int32_t index : kIndexes) EXPECT_EQ(toggleTaskLine(source, index), toHost(core::toggle_task_line(source, index)));

    // Kept as a host value because the queries below send it back through the binding. A field
    // lost on that return trip can change their answers even when the equality on the next line
    // holds.
    const OffsetMap map = offsetMap(source, {4});
    EXPECT_EQ(map, toHost(core::offset_map(source)));
    for (bool capture : {false, true}) {
      const RichProjection projection = richProjection(source, {4, capture});
      EXPECT_EQ(projection, toHost(core::rich_projection(source, {4, capture})));
      for (uint32_t off : kOffsets) {
        EXPECT_EQ(sourceToRich(projection, off), core::source_to_rich(toCore(projection), off)) << off;
        EXPECT_EQ(richToSource(projection, off), core::rich_to_source(toCore(projection), off)) << off;
      }
    }
    for (uint32_t off : kOffsets) {
      EXPECT_EQ(mapToSource(map, off), core::map_to_source(toCore(map), off)) << off;
      EXPECT_EQ(mapToVisual(map, off), core::map_to_visual(toCore(map), off)) << off;
    }
  }
}

TEST(EditorBinding, SelectionFunctionsMatchTheCore) {
  for (const char* source : kSources) {
    for (const Range& range : kRanges) {
      SCOPED_TRACE(std::string(source) + " @" + std::to_string(range.start) + ".." + std::to_string(range.end));
      const core::Range r = toCore(range);
      EXPECT_EQ(selectionContext(source, range), toHost(core::selection_context(source, r)));
      for (InlineMark mark : allCases<abi::editor::InlineMark, InlineMark>())
        EXPECT_EQ(toggleInline(source, range, mark),
                  toHost(core::toggle_inline(source, r, static_cast<core::InlineMark>(mark))));
      for (BlockToggle kind : allCases<abi::editor::BlockToggle, BlockToggle>())
        EXPECT_EQ(toggleBlock(source, range, kind),
                  toHost(core::toggle_block(source, r, static_cast<core::BlockToggle>(kind))));
      for (InsertTemplate tmpl : allCases<abi::editor::InsertTemplate, InsertTemplate>())
        EXPECT_EQ(insertTemplate(source, range, tmpl),
                  toHost(core::insert_template(source, r, static_cast<core::InsertTemplate>(tmpl))));
    }
  }
}

TEST(EditorBinding, TableFunctionsMatchTheCore) {
  for (const GfmTable& table : tables()) {
    const core::GfmTable t = toCore(table);
    SCOPED_TRACE(core::serialize_gfm_table(t));
    EXPECT_EQ(serializeGfmTable(table), toHost(core::serialize_gfm_table(t)));
    for (int32_t i : kIndexes) {
      SCOPED_TRACE(i);
      EXPECT_EQ(tableInsertRow(table, i), toHost(core::table_insert_row(t, i)));
      EXPECT_EQ(tableDeleteRow(table, i), toHost(core::table_delete_row(t, i)));
      EXPECT_EQ(tableInsertColumn(table, i), toHost(core::table_insert_column(t, i)));
      EXPECT_EQ(tableDeleteColumn(table, i), toHost(core::table_delete_column(t, i)));
      for (TableAlign align : allCases<abi::editor::TableAlign, TableAlign>())
        EXPECT_EQ(tableSetColumnAlign(table, i, align),
                  toHost(core::table_set_column_align(t, i, static_cast<core::TableAlign>(align))));
      // Each index serves as row and column, or as origin and destination, so all 49 pairs are
      // tried, including moves to the same place.
      for (int32_t j : kIndexes) {
        EXPECT_EQ(tableMoveRow(table, i, j), toHost(core::table_move_row(t, i, j))) << j;
        EXPECT_EQ(tableMoveColumn(table, i, j), toHost(core::table_move_column(t, i, j))) << j;
        // Outer spaces, a pipe and a line break all matter in table source, so they have to reach
        // the core unchanged for both sides to treat them alike.
        EXPECT_EQ(tableSetCell(table, i, j, " new|\ncell "), toHost(core::table_set_cell(t, i, j, " new|\ncell ")))
            << j;
      }
    }
  }
}

// Maps and projections the core never makes still reach it as given.
TEST(EditorBinding, HandMadeMapsReachTheCoreAsGiven) {
  // The second map has a segment that runs backwards, 5..2 and 9..1, past declared lengths of 3
  // and 0. A binding that sorted, clamped or rejected it would not give the core the map that
  // toCore does.
  const OffsetMap maps[] = {
      {},
      {{{{5, 2}, {9, 1}, true}, {{0, 3}, {0, 0}, false}}, 3, 0},
      {{{{0, UINT32_MAX}, {0, UINT32_MAX}, true}}, UINT32_MAX, UINT32_MAX},
  };
  // The second projection contradicts itself: two characters of text, a rich length of 99 and a
  // source length of 1. Its runs cover both forms of the optional fields, one with "" and 7, the
  // other with nullopt twice.
  const RichProjection projections[] = {
      {},
      {"xy",
       {{{4, 2}, {1, 1}, RichRunKind::substituted, RichClass::rule, "", 7}, {{0, 9}, {0, 2}, RichRunKind::copied, RichClass::plain, std::nullopt, std::nullopt}},
       1, 99, RichAffordance::image},
  };
  for (uint32_t off : kOffsets) {
    for (const OffsetMap& map : maps) {
      EXPECT_EQ(mapToSource(map, off), core::map_to_source(toCore(map), off)) << off;
      EXPECT_EQ(mapToVisual(map, off), core::map_to_visual(toCore(map), off)) << off;
    }
    for (const RichProjection& p : projections) {
      EXPECT_EQ(sourceToRich(p, off), core::source_to_rich(toCore(p), off)) << off;
      EXPECT_EQ(richToSource(p, off), core::rich_to_source(toCore(p), off)) << off;
    }
  }
}

TEST(EditorBinding, AbsentIsNotEmpty) {
  EXPECT_EQ(parseGfmTable("plain text"), std::nullopt);
  EXPECT_EQ(parseTaskList("plain text"), std::nullopt);
  const auto items = parseTaskList("- [x] a\n- [ ] b");
  ASSERT_TRUE(items.has_value());
  EXPECT_EQ(*items, (std::vector<TaskListItem>{{true, "a"}, {false, "b"}}));
}

// ---- Wire layouts ------------------------------------------------------------------------

template <class Kind, class V>
std::vector<uint8_t> bytesOf(const V& value) {
  Writer w;
  w.put<Kind>(value);
  return w.bytes();
}

TEST(EditorWire, Layouts) {
  using B = std::vector<uint8_t>;
  namespace a = abi::editor;
  // Integers take four bytes, highest first: 258 is 1 * 256 + 2, so it ends in 1, 2. A record is
  // its fields in order, with no length or padding.
  EXPECT_EQ(bytesOf<a::Range>(Range{1, 258}), (B{0, 0, 0, 1, 0, 0, 1, 2}));
  // Bools and the heading level take one byte each. An enum takes four and is written as its host
  // number plus 1: task is 3, so the bytes end in 4. That makes 5 + 1 + 2 + 4 = 12 bytes.
  EXPECT_EQ(bytesOf<a::SelectionContext>(SelectionContext{true, false, true, false, true, 3, false, true,
                                                          ListKind::task}),
            (B{1, 0, 1, 0, 1, 3, 0, 1, 0, 0, 0, 4}));
  // An optional is a tag byte, 1 when present, then the value; a string is a four-byte length,
  // then its bytes. So "x" becomes 1, then 0, 0, 0, 1, then 'x', and the level 2 becomes 1, 2.
  EXPECT_EQ(bytesOf<a::RichRun>(RichRun{{1, 2}, {3, 4}, RichRunKind::substituted, RichClass::facetPill, "x", 2}),
            (B{0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4,  // source, rich
               0, 0, 0, 3, 0, 0, 0, 14,                         // kind, class
               1, 0, 0, 0, 1, 'x', 1, 2}));                     // text, heading level
  // Each sequence begins with a four-byte count: one alignment, center written as 3, then one row,
  // one cell in it, and the cell's length of 1 before 'a'.
  EXPECT_EQ(bytesOf<a::GfmTable>(GfmTable{{TableAlign::center}, {{"a"}}}),
            (B{0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 'a'}));
  EXPECT_EQ(bytesOf<a::RichOpts>(RichOpts{4, true}), (B{0, 0, 0, 4, 1}));
  EXPECT_EQ(bytesOf<a::HighlightClass>(HighlightClass::bodyText), (B{0, 0, 0, 23}));
  EXPECT_EQ(bytesOf<a::BlockToggle>(BlockToggle::heading1), (B{0, 0, 0, 1}));
}

// Results that do not decode; through a function each would stop the process.
TEST(EditorWire, UndecodableResults) {
  using K = BindingInternalError::Kind;
  namespace a = abi::editor;
  struct Case {
    const char* name;
    std::function<void(const Binding&, CoreBuffer)> lift;
    std::vector<uint8_t> bytes;
    K kind;
  };
  auto blocks = [](const Binding& b, CoreBuffer raw) { binding::lift<abi::Sequence<a::Block>>(b, raw); };
  auto spans = [](const Binding& b, CoreBuffer raw) { binding::lift<abi::Sequence<a::HighlightSpan>>(b, raw); };
  auto context = [](const Binding& b, CoreBuffer raw) { binding::lift<a::SelectionContext>(b, raw); };
  auto table = [](const Binding& b, CoreBuffer raw) { binding::lift<abi::Optional<a::GfmTable>>(b, raw); };
  // There are 6 block kinds and 23 highlight classes, numbered from 1, so 7 and 24 are the first
  // numbers past the end and 0 lies below the first. Four 0xFF bytes read as a count of -1. The
  // short range has a count of 1 but only 3 of the 4 bytes its start needs. In the last case the
  // first 0 means an absent table, and the second is left over.
  const Case cases[] = {
      {"block kind 7", blocks, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, K::unexpectedEnumCase},
      {"highlight class 24", spans, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 0}, K::unexpectedEnumCase},
      {"list kind 0", context, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, K::unexpectedEnumCase},
      {"heading level tag 2", spans, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}, K::unexpectedOptionalTag},
      {"negative block count", blocks, {0xFF, 0xFF, 0xFF, 0xFF}, K::bufferOverflow},
      {"short range", blocks, {0, 0, 0, 1, 0, 0, 0}, K::bufferOverflow},
      {"a byte after the table", table, {0, 0}, K::incompleteData},
  };
  const Binding& b = bindingOf<abi::editor::Library>();
  for (const auto& c : cases) {
    CoreBuffer raw = bufferFromBytes(b, c.bytes.data(), c.bytes.size());
    try {
      // Called outside infallible, so the error arrives as an exception whose kind can be
      // compared; a normal return means the bytes were accepted.
      c.lift(b, raw);
      ADD_FAILURE() << c.name;
    } catch (const BindingInternalError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.name;
    }
  }
}

TEST(EditorValues, EqualValuesHashAlikeAndDistinctOnesDiffer) {
  const SelectionContext bullet{false, false, false, false, false, 0, false, false, ListKind::bullet};
  SelectionContext task = bullet;
  task.listKind = ListKind::task;
  EXPECT_NE(bullet, task);
  const RichRun absent{{0, 1}, {0, 1}, RichRunKind::substituted, RichClass::rule, std::nullopt, std::nullopt};
  RichRun empty = absent;
  empty.text = "";
  EXPECT_NE(absent, empty);

  // Three insertions leave two elements only if the second bullet both hashes and compares equal
  // to the first. task differs from it in listKind alone, the last field.
  std::unordered_set<SelectionContext> contexts = {bullet, task, bullet};
  EXPECT_EQ(contexts.size(), 2u);
  std::unordered_set<RichRun> runs = {absent, empty, absent};
  EXPECT_EQ(runs.size(), 2u);
  const RichProjection p = richProjection(kSources[1], {4, false});
  EXPECT_EQ(std::hash<RichProjection>{}(p), std::hash<RichProjection>{}(richProjection(kSources[1], {4, false})));
  std::unordered_set<GfmTable> set;
  for (const GfmTable& t : tables()) set.insert(t);
  // Holds only while every table in tables() is distinct. A new entry in kSources that parses to a
  // table already in the list would make the set smaller even with correct hashing and equality.
  EXPECT_EQ(set.size(), tables().size());
}

// ---- Failures stop the process -----------------------------------------------------------

constexpr const char* kContractStop =
    "OstrelBinding contract version mismatch: try cleaning and rebuilding your project";
constexpr const char* kChecksumStop = "OstrelBinding API checksum mismatch: try cleaning and rebuilding your project";

uint32_t version29() { return 29; }

TEST(EditorBindingDeathTest, MismatchesAndCoreFailuresStop) {
  // In this style each death check runs the test program again, up to the checked statement, so
  // the child does not inherit threads or state from earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Binding& real = bindingOf<abi::editor::Library>();
  // A function added to or removed from the interface changes this count. It is an ASSERT because
  // back() is undefined on an empty list.
  ASSERT_EQ(real.checksums.size(), 29u);
  EXPECT_EQ(real.checksums.back().checksum, &ostrel_editor_checksum_func_toggle_task_line);
  EXPECT_EQ(initializationResult(real), 0);

  // Only toggle_task_line's checksum differs; the version check comes first.
  std::vector<ChecksumCheck> wrong(real.checksums.begin(), real.checksums.end());
  // Flipping the lowest bit gives a different number whatever the checksum was. The entry is the
  // last, so a check that stopped early would miss it.
  wrong.back().expected ^= 1;
  // Differs in both version and checksum, so the version message expected below proves the order
  // of the checks. The next descriptor keeps the real version and can only stop on the checksum.
  const Binding oldContract{"editor", version29, wrong, real.bufferFree, real.bufferFromBytes};
  const Binding wrongChecksum{"editor", real.contractVersion, wrong, real.bufferFree, real.bufferFromBytes};
  // Calls highlight_spans, whose own checksum is untouched: one wrong entry stops calls to other
  // functions of the binding too.
  auto firstCall = [](const Binding& b) {
    infallible([&] {
      makeCoreCall(b, [](CoreCallStatus* s) { return ostrel_editor_fn_func_highlight_spans({}, s); });
    });
  };
  EXPECT_DEATH(firstCall(oldContract), kContractStop);
  EXPECT_DEATH(firstCall(wrongChecksum), kChecksumStop);

  // The binding never sends an enum number 0; the library refuses it, and the call stops.
  EXPECT_DEATH(infallible([&] {
                 makeCoreCall(real, [&](CoreCallStatus* s) {
                   // Host marks go out as 1 to 4, so these bytes are made by hand. Zero reads the
                   // same in either byte order, which is why the int32_t can be copied as it lies
                   // in memory.
                   const int32_t zero = 0;
                   return ostrel_editor_fn_func_toggle_inline(lower<abi::String>(real, "x"),
                                                              lower<abi::editor::Range>(real, Range{0, 1}),
                                                              bufferFromBytes(real, &zero, sizeof zero), s);
                 });
               }),
               "Failed to convert arg 'mark':.Invalid InlineMark enum value: 0");
}

}  // namespace
}  // namespace ostrel::binding::editor
