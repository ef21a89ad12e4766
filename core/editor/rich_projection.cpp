/*
 * Projects one block of source into the text shown for it, plus a list of runs that tie each piece
 * of source to its place in that text. Images, code and tables are copied whole and flagged with
 * an affordance. Other blocks are highlighted, and their spans are walked in order to be copied,
 * hidden or replaced by glyphs. The projector appends text first and records the run after, since
 * a run's position is taken from the end of the text. The two offset functions at the end read the
 * same runs in opposite directions.
 */
#include "editor/rich_projection.h"

#include "editor/blocks.h"
#include "editor/highlight.h"
#include "editor/scalars.h"

namespace ostrel::editor {

namespace {

using HC = HighlightClass;

// A substituted run's glyphs, as the rich text holds them and as the run names them.
struct Glyphs {
  // Both members view string literals, which live as long as the program. The scalar form gives
  // the length in rich offsets, which the UTF-8 form would overstate.
  ScalarView scalars;
  std::string_view utf8;
};

// Takes the glyphs once so that the two forms can't drift apart. The U prefix lands on the first
// literal only, but adjacent literals are joined and take it on, so text split over lines works
// too.
#define NUVRA_GLYPHS(text) Glyphs{U##text, text}
constexpr Glyphs kQuoteBar = NUVRA_GLYPHS("\u258E");
constexpr Glyphs kQuoteBarSpaced = NUVRA_GLYPHS("\u258E ");
constexpr Glyphs kBullet = NUVRA_GLYPHS("\u2013 ");
constexpr Glyphs kRule = NUVRA_GLYPHS(
    "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
    "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500");
#undef NUVRA_GLYPHS

class Projector {
 public:
  // The rich text is about as long as the source: room for it at once.
  explicit Projector(ScalarView source) : src_(source) { text_.reserve(source.size()); }

  void copied(size_t a, size_t b, RichClass cls, std::optional<uint8_t> level = std::nullopt) {
    if (a >= b) return;
    text_.append(src_.substr(a, b - a));
    push(a, b, b - a, RichRunKind::copied, cls, level);
  }
  // Adds no text: the run gets an empty rich range at the current end.
  void concealed(size_t a, size_t b) { push(a, b, 0, RichRunKind::concealed, RichClass::plain, std::nullopt); }
  void substituted(size_t a, size_t b, RichClass cls, Glyphs glyphs) {
    text_.append(glyphs.scalars);
    push(a, b, glyphs.scalars.size(), RichRunKind::substituted, cls, std::nullopt).text = glyphs.utf8;
  }

  // Copies [a, b) as plain text, marking capture words ("!high", "~15m") as
  // facet pills: a sigil at the span's start or after white space, followed
  // by at least one scalar before the next white space.
  void capture(size_t a, size_t b) {
    // Start of the plain text not yet copied. In "do !high now" the sigil at 3 yields plain [0, 3)
    // and a pill [3, 8), and the rest, [8, 12), is copied after the loop.
    size_t p = a;
    for (size_t j = a; j < b; ++j) {
      const char32_t ch = src_[j];
      if (ch != U'!' && ch != U'*' && ch != U'>' && ch != U'~') continue;
      if (j > a && !is_white_space(src_[j - 1])) continue;
      size_t i = j + 1;
      while (i < b && !is_white_space(src_[i])) ++i;
      if (i == j + 1) continue;
      copied(p, j, RichClass::plain);
      copied(j, i, RichClass::facetPill);
      p = i;
      // The loop's increment then lands on the white space that ended the word.
      j = i - 1;
    }
    copied(p, b, RichClass::plain);
  }

  void reserve(size_t runs) { runs_.reserve(runs); }

  // Call last and once, as the runs are moved out. Lengths count scalars, not the bytes of the
  // encoded text.
  RichProjection finish(RichAffordance affordance) {
    RichProjection p;
    p.text = encode_utf8(text_);
    p.runs = std::move(runs_);
    p.source_len = u32(src_.size());
    p.rich_len = u32(text_.size());
    p.affordance = affordance;
    return p;
  }

 private:
  RichRun& push(size_t a, size_t b, size_t rich_len, RichRunKind kind, RichClass cls, std::optional<uint8_t> level) {
    // The piece is already in the text, so it starts its own length before the end: after 3
    // scalars are added to 5, r is 5. The returned reference holds only until the next run is
    // added.
    const size_t r = text_.size() - (kind == RichRunKind::concealed ? 0 : rich_len);
    return runs_.emplace_back(RichRun{{u32(a), u32(b)}, {u32(r), u32(r + rich_len)}, {}, kind, cls, level});
  }

  ScalarView src_;
  Scalars text_;
  std::vector<RichRun> runs_;
};

bool is_image_line(ScalarView t) {
  return !contains(t, U'\n') && starts_with(t, "![") && !t.empty() && t.back() == U')' &&
         t.find(U"](") != ScalarView::npos;
}

RichClass copied_class(HC kind) {
  switch (kind) {
    case HC::headingText: return RichClass::headingText;
    case HC::boldContent: return RichClass::boldContent;
    case HC::italicContent: return RichClass::italicContent;
    case HC::strikeContent: return RichClass::strikeContent;
    case HC::linkText: return RichClass::linkText;
    case HC::codeContent: return RichClass::codeContent;
    case HC::quoteText: return RichClass::quoteText;
    default: return RichClass::plain;
  }
}

}  // namespace

RichProjection rich_projection(std::string_view block_source, RichOpts opts) {
  const Scalars chars = decode_utf8(block_source);
  const ScalarView c(chars);
  Projector out(c);

  RichAffordance affordance = RichAffordance::none;
  if (is_image_line(trim(c))) {
    affordance = RichAffordance::image;
  } else if (const std::vector<Block> blocks = segment_scalars(c); !blocks.empty()) {
    if (blocks.front().kind == BlockKind::code) affordance = RichAffordance::codeFence;
    if (blocks.front().kind == BlockKind::table) affordance = RichAffordance::table;
  }
  if (affordance != RichAffordance::none) {
    // A single copied run makes every rich offset equal to its source offset.
    out.copied(0, c.size(), RichClass::plain);
    return out.finish(affordance);
  }

  const std::vector<HighlightSpan> spans = highlight_spans(block_source);
  out.reserve(spans.size());  // one run a span, but for capture words: no copies as the list grows
  // Span ranges count scalars, so they index c directly.
  for (const HighlightSpan& span : spans) {
    const size_t a = span.range.start, b = span.range.end;
    switch (span.kind) {
      case HC::headingMarker:
      case HC::boldDelimiter:
      case HC::italicDelimiter:
      case HC::strikeDelimiter:
      case HC::linkBracket:
      case HC::linkUrl:
      case HC::inlineCodeDelimiter:
        out.concealed(a, b);
        break;
      case HC::headingText:
      case HC::boldContent:
      case HC::italicContent:
      case HC::strikeContent:
      case HC::linkText:
      case HC::codeContent:
      case HC::quoteText:
        out.copied(a, b, copied_class(span.kind), span.heading_level);
        break;
      case HC::quoteMarker:
        // The highlighter's marker is one scalar for a bare ">" and two when a space follows.
        out.substituted(a, b, RichClass::quoteBar, b - a <= 1 ? kQuoteBar : kQuoteBarSpaced);
        break;
      case HC::listMarker: {
        // Looks past the marker at the text that follows without consuming it; the box is copied
        // with the next spans. At the end of the source the view is merely empty.
        const ScalarView box = c.substr(b, 4);
        if (box == U"[ ] " || box == U"[x] " || box == U"[X] ") {
          out.copied(a, b, RichClass::taskMarker);
        } else if (is_ascii_digit(c[a])) {
          out.copied(a, b, RichClass::orderedMarker);
        } else {
          out.substituted(a, b, RichClass::bulletMarker, kBullet);
        }
        break;
      }
      case HC::horizontalRule:
        out.substituted(a, b, RichClass::rule, kRule);
        break;
      default:  // fences, table parts and body text
        if (opts.task_capture) {
          out.capture(a, b);
        } else {
          out.copied(a, b, RichClass::plain, span.heading_level);
        }
        break;
    }
  }
  return out.finish(RichAffordance::none);
}

uint32_t source_to_rich(const RichProjection& projection, uint32_t x) {
  for (const RichRun& run : projection.runs) {
    if (run.source.start <= x && x < run.source.end) {
      if (run.kind == RichRunKind::copied) return run.rich.start + (x - run.source.start);
      // Glyphs have no scalar-by-scalar match in the source, so any offset inside the run goes to
      // its end. For the bullet of "- a", 0 stays 0 and 1 becomes 2.
      return x == run.source.start ? run.rich.start : run.rich.end;
    }
  }
  return projection.rich_len;
}

uint32_t rich_to_source(const RichProjection& projection, uint32_t y) {
  for (const RichRun& run : projection.runs) {
    // Concealed runs have empty rich ranges and never match here. For "**a**", rich offset 0
    // therefore goes to source offset 2, and 1 falls through to the source length, 5.
    if (run.rich.start <= y && y < run.rich.end) {
      if (run.kind == RichRunKind::copied) return run.source.start + (y - run.rich.start);
      return y == run.rich.start ? run.source.start : run.source.end;
    }
  }
  return projection.source_len;
}

}  // namespace ostrel::editor
