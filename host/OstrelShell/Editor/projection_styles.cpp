/*
 * Works out the character formats and line size with which a block is drawn. style() asks the
 * table how the block is displayed and then, except for a glyph, lays a base format over the full
 * length, span or run formats over that, and code token colours last; the order matters because
 * later ranges win. Formats come from one map that the whole styler shares, filled on demand and
 * emptied when the scheme changes. Highlight spans count Unicode scalars while the ranges produced
 * count UTF-16 units, so source positions are converted on the way.
 */
#include "OstrelShell/Editor/projection_styles.h"

#include "OstrelShell/CodeHighlight/code_highlight.h"
#include "OstrelShell/Editor/markdown_editor_palette.h"
#include "OstrelShell/Editor/scalar_offset.h"
#include "OstrelShell/Fairglow/fairglow_type.h"

namespace ostrel::shell {

namespace Palette = MarkdownEditorPalette;
using Fairglow::ColorName;
using H = editor::HighlightClass;
using editor::BlockKind;

namespace {

// Copies just the properties that were explicitly set on the font, so a format laid over another
// leaves the rest of the lower one showing.
QTextCharFormat withFont(QTextCharFormat format, const QFont& font) {
  format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
  return format;
}

QTextCharFormat fontOnly(const QFont& font) { return withFont(QTextCharFormat(), font); }

// Sets the foreground and nothing else on the format passed in; with no format given, the font of
// the range beneath stays in force.
QTextCharFormat colour(ColorName name, Fairglow::Scheme scheme, QTextCharFormat format = {}) {
  format.setForeground(Fairglow::color(name, scheme));
  return format;
}

// Qt has no obliqueness: slanted text is the face's italic.
QTextCharFormat theItalic(double size) {
  // Slightly larger than the text around it: 17 becomes 18.36.
  QFont font = FairglowType::serif(size * 1.08, QFont::Medium);
  font.setItalic(true);
  return fontOnly(font);
}

QTextCharFormat struck(QTextCharFormat format) {
  format.setFontStrikeOut(true);
  return format;
}

QTextCharFormat underlined(QTextCharFormat format) {
  format.setFontUnderline(true);
  return format;
}

// Keys of the shared formats: a kind, then its parameters.
int key(int kind, int a = 0, int b = 0) { return kind << 24 | a << 12 | b; }
// The kind fills the bits from 24 up, a the twelve below and b the lowest twelve, so a and b must
// stay under 4096 or they spill into the neighbouring field and two formats share a key. Starting
// at 1 keeps key 0 unused.
enum FormatKind { kBase = 1, kVisualSpan, kActiveSpan, kContent, kRun, kCodeToken, kGap, kActivePalette, kStrikeLabel };

}  // namespace

void ProjectionStyler::setScheme(Fairglow::Scheme scheme) {
  // Cached formats hold colours already resolved for the old scheme. Clearing them also ends the
  // life of any reference cached() or gapFormat() has handed out, so none may be kept across a
  // scheme change.
  if (scheme != scheme_) formats_.clear();
  scheme_ = scheme;
}

// make runs on a miss and not again, so whatever it reads besides the scheme has to be part of the
// key; otherwise the first caller's result is served to the others. The returned reference
// survives later insertions, because an unordered_map does not move its elements when it grows.
const QTextCharFormat& ProjectionStyler::cached(int k, const auto& make) {
  auto found = formats_.find(k);
  if (found == formats_.end()) found = formats_.emplace(k, make()).first;
  return found->second;
}

double ProjectionStyler::baseSize(const RenderedBlock& r) {
  switch (r.kind) {
    case BlockKind::heading:
      if (!r.headingLevel || *r.headingLevel < 1 || *r.headingLevel > 6) return 17;
      // Levels 1 to 4 give 28, 25, 22 and 19; level 5 would give 16 and is raised to 17. A missing
      // level or one outside 1 to 6 is drawn at 17 by the line above.
      return std::max(17.0, 28.0 - 3.0 * (*r.headingLevel - 1));
    case BlockKind::code:
    case BlockKind::table: return 13;
    default: return 17;
  }
}

const QTextCharFormat& ProjectionStyler::gapFormat() {
  return cached(key(kGap), [&] { return Palette::base(scheme_); });
}

const QTextCharFormat& ProjectionStyler::baseFormat(const RenderedBlock& r) {
  // Capping the level keeps it inside its key field. Levels above 6 all have size 17, so sharing
  // the entry for 9 changes nothing.
  const int level = r.kind == BlockKind::heading && r.headingLevel ? int(std::min<uint32_t>(*r.headingLevel, 9)) : 0;
  return cached(key(kBase, int(r.kind), level), [&] {
    const double size = baseSize(r);
    QFont font = r.kind == BlockKind::heading ? FairglowType::serif(size, QFont::Bold)
                 : (r.kind == BlockKind::code || r.kind == BlockKind::table) ? FairglowType::mono(size)
                                                                               : FairglowType::sans(17);
    return colour(ColorName::fg, scheme_, fontOnly(font));
  });
}

QTextCharFormat ProjectionStyler::visualSpanFormat(const editor::HighlightSpan& span, double size) {
  switch (span.kind) {
    case H::boldContent: return fontOnly(FairglowType::sans(size, QFont::Bold));
    case H::italicContent: {
      // Just the slant is set, so italic text inside a bold span stays bold and keeps its face.
      QTextCharFormat f;
      f.setFontItalic(true);
      return f;
    }
    case H::strikeContent: return struck({});
    case H::linkText: return underlined(colour(ColorName::link, scheme_));
    case H::inlineCodeDelimiter:
    case H::codeContent: return colour(ColorName::fgMuted, scheme_, fontOnly(FairglowType::mono(size)));
    case H::quoteMarker:
    case H::listMarker:
    case H::horizontalRule:
    case H::tablePipe:
    case H::tableSeparator: return colour(ColorName::fgFaint, scheme_);
    case H::quoteText: return colour(ColorName::fgMuted, scheme_);
    case H::tableHeaderCell: return fontOnly(FairglowType::mono(size, QFont::Bold));
    // An empty format has no properties, and styleRendered() adds no range for it.
    default: return {};
  }
}

QTextCharFormat ProjectionStyler::contentFormat(H c, BlockKind kind) {
  if (kind == BlockKind::code) return c == H::codeFence ? colour(ColorName::fgFaint, scheme_) : QTextCharFormat();
  switch (c) {
    // A heading's base font is bold already, and this sans face at 17 would shrink a level 1
    // heading from 28.
    case H::boldContent: return kind == BlockKind::heading ? QTextCharFormat() : fontOnly(FairglowType::sans(17, QFont::Bold));
    case H::italicContent: return theItalic(17);
    case H::strikeContent: return struck(colour(ColorName::fgFaint, scheme_));
    case H::linkText: return underlined(colour(ColorName::link, scheme_));
    case H::codeContent: {
      QTextCharFormat chip = colour(ColorName::fg, scheme_, fontOnly(FairglowType::mono(17 * 0.84)));
      chip.setBackground(Fairglow::color(ColorName::bgSunken, scheme_));
      return chip;
    }
    case H::quoteText: return colour(ColorName::fgMuted, scheme_);
    default: return {};
  }
}

// Here the markup itself is visible, so delimiters, brackets and URLs get the faint colour while
// the content mostly takes the same look as in rich text. Whether a list marker is ordered can't
// be told from the span, so the caller reads it from the text and passes it in.
QTextCharFormat ProjectionStyler::activeSpanFormat(const editor::HighlightSpan& span, const ProjectedBlock& block,
                                                   bool ordered) {
  const BlockKind kind = block.rendered->kind;
  if (kind == BlockKind::code) return span.kind == H::codeFence ? colour(ColorName::fgFaint, scheme_) : QTextCharFormat();
  switch (span.kind) {
    case H::boldContent:
    case H::italicContent:
      // Bold and italic in a heading keep the heading's own font while it is edited.
      return kind == BlockKind::heading ? QTextCharFormat() : contentFormat(span.kind, kind);
    case H::strikeContent:
    case H::linkText:
    case H::quoteText:
    case H::codeContent: return contentFormat(span.kind, kind);
    case H::inlineCodeDelimiter: return colour(ColorName::fgFaint, scheme_, fontOnly(FairglowType::mono(17)));
    case H::listMarker: return colour(ordered ? ColorName::accent : ColorName::fgFaint, scheme_);
    case H::headingMarker:
    case H::boldDelimiter:
    case H::italicDelimiter:
    case H::strikeDelimiter:
    case H::linkBracket:
    case H::linkUrl:
    case H::codeFence:
    case H::quoteMarker:
    case H::horizontalRule: return colour(ColorName::fgFaint, scheme_);
    default: return {};
  }
}

QTextCharFormat ProjectionStyler::runFormat(const RichRunStyle& style, BlockKind kind) {
  using K = RichRunStyle::Kind;
  switch (style.kind) {
    case K::taskCheckbox:
      return colour(style.checked ? ColorName::accent : ColorName::fgMuted, scheme_, fontOnly(FairglowType::sans(18)));
    case K::plain: return {};
    case K::orderedMarker:
    case K::quoteBar: return colour(ColorName::accent, scheme_);
    case K::taskMarker: return colour(ColorName::fgFaint, scheme_);
    case K::bulletMarker: return colour(ColorName::accent, scheme_, fontOnly(FairglowType::sans(17, QFont::DemiBold)));
    case K::rule: return colour(ColorName::borderStrong, scheme_);
    case K::content: return contentFormat(style.contentClass, kind);
  }
  return {};
}

void ProjectionStyler::addSourceSpans(BlockStyle& out, const ProjectedBlock& block,
                                      const std::vector<editor::HighlightSpan>& spans, const auto& formatOf) {
  // Built once per block so that all spans share it. The two units part at characters outside the
  // basic plane: after one emoji, scalar offset 1 is UTF-16 offset 2.
  const Utf16PrefixIndex prefix(block.sourceText);
  for (const auto& span : spans) {
    const qsizetype from = prefix.utf16Offset(span.range.start);
    const qsizetype to = prefix.utf16Offset(span.range.end);
    if (from >= to) continue;
    const QTextCharFormat& format = formatOf(span);
    if (format.propertyCount() > 0) out.ranges.push_back({from, to - from, format});
  }
}

// Colours code tokens over whatever was pushed before, so it has to run after the base and span
// ranges. `place` says which text the ranges must fit: the source as it stands, the rich text or
// the visual text.
void ProjectionStyler::addCodeTokens(BlockStyle& out, const ProjectedBlock& block, double size, TokenPlace place) {
  const RenderedBlock& r = *block.rendered;
  if (r.codeTokens.empty()) return;
  // Tokens count in the block source; a rendered block shows other text, so each end is mapped
  // through its last character.
  const Utf16PrefixIndex source(block.sourceText);
  const Utf16PrefixIndex visual(place == TokenPlace::visual ? r.visualText : QString());
  const auto shown = [&](qsizetype at) -> qsizetype {
    if (place == TokenPlace::source) return at;
    if (place == TokenPlace::rich) return r.rich.richOffset(at);
    // The source-to-visual map counts scalars, so the position goes from UTF-16 to scalars,
    // through the map, and back to UTF-16 in the visual text.
    return visual.utf16Offset(mapSourceToVisual(r.map, uint32_t(source.scalarOffset(at))));
  };
  for (const CodeToken& token : r.codeTokens) {
    if (token.range.length <= 0) continue;
    const qsizetype from = shown(token.range.location);
    // For a token at 4 with length 3, position 6 is mapped and 1 added. Mapping 7 itself could
    // land in the next run, or at the end of the text if no run holds it.
    const qsizetype to = shown(token.range.end() - 1) + 1;
    if (to <= from) continue;
    // The key cuts the size to a whole number: 13 and 17, the sizes passed here, stay apart, but
    // 13.2 and 13.7 would share one entry.
    const QTextCharFormat& format = cached(key(kCodeToken, int(token.kind), int(size)), [&] {
      return Palette::attributes(token.kind, size, scheme_);
    });
    out.ranges.push_back({from, to - from, format});
  }
}

void ProjectionStyler::styleRendered(BlockStyle& out, const ProjectedBlock& block, bool rich) {
  const RenderedBlock& r = *block.rendered;
  if (!rich) {
    for (const VisualSpan& v : r.visualSpans) {
      const bool code = r.kind == BlockKind::code;
      // The code flag is in the key because the same span kind looks different inside a code
      // block.
      const QTextCharFormat& format = cached(key(kVisualSpan, int(v.span.kind), code), [&] {
        if (code) return v.span.kind == H::codeFence ? colour(ColorName::fgFaint, scheme_) : QTextCharFormat();
        return visualSpanFormat(v.span, 17);
      });
      if (format.propertyCount() > 0) out.ranges.push_back({v.range.location, v.range.length, format});
    }
    return;
  }
  for (const RichRun& run : r.rich.runs) {
    // Concealed markup has a run but no rich text, so there is nothing to draw.
    if (run.richRange.length == 0) continue;
    // The checked flag takes the lowest bit and contentClass the five above it, so contentClass
    // must stay below 32. With kinds up to 7 the largest value is 511, well within the key's
    // twelve bits.
    const int styleKey = int(run.style.kind) * 64 + int(run.style.contentClass) * 2 + int(run.style.checked);
    const QTextCharFormat& format = cached(key(kRun, styleKey, int(r.kind)), [&] { return runFormat(run.style, r.kind); });
    if (format.propertyCount() > 0) out.ranges.push_back({run.richRange.location, run.richRange.length, format});
    if (run.style.kind != RichRunStyle::Kind::taskCheckbox || !run.style.checked) continue;
    // A done task's label is faint and struck through to the end of its line.
    const qsizetype from = run.richRange.end();
    // A block can hold several task items, so the strike stops at the line break, or at the end of
    // the text on the last line. Runs that follow are pushed later: a link in a done label gets
    // its link colour and keeps the strike.
    qsizetype to = r.rich.text.indexOf(u'\n', from);
    if (to < 0) to = r.rich.text.size();
    if (to > from)
      out.ranges.push_back({from, to - from, cached(key(kStrikeLabel), [&] {
                              return struck(colour(ColorName::fgFaint, scheme_));
                            })});
  }
}

void ProjectionStyler::styleActive(BlockStyle& out, const ProjectedBlock& block, ProjectionPresentation presentation) {
  // The active block's rendering may lag its text while it is edited; its spans are taken afresh.
  const RenderedBlock& r = *block.rendered;
  if (presentation == ProjectionPresentation::visual) {
    out.ranges.push_back({0, block.sourceUtf16Length, cached(key(kActivePalette), [&] { return Palette::base(scheme_); })});
    addSourceSpans(out, block, r.sourceSpans, [&](const editor::HighlightSpan& span) -> const QTextCharFormat& {
      const int level = span.headingLevel ? *span.headingLevel : 0;
      // The +1 keeps a span class of value 0 without a level from taking the entry of the
      // palette's base format, which uses the same kind with zero parameters.
      return cached(key(kActivePalette, int(span.kind) + 1, level), [&] { return Palette::attributes(span, scheme_); });
    });
    addCodeTokens(out, block, 17, TokenPlace::source);
    // The text is drawn with the palette's fonts here, so the line size follows the palette's
    // heading sizes and replaces the one from baseSize().
    out.lineSize = r.kind == BlockKind::heading && r.headingLevel ? Palette::headingSize(int(*r.headingLevel)) : 17;
    return;
  }
  out.ranges.push_back({0, block.sourceUtf16Length, baseFormat(r)});
  addSourceSpans(out, block, r.sourceSpans, [&](const editor::HighlightSpan& span) -> const QTextCharFormat& {
    // Only a list marker depends on the text under it: an ordered list's number.
    bool ordered = false;
    if (span.kind == H::listMarker) {
      const qsizetype at = ScalarOffset::utf16Offset(span.range.start, block.sourceText);
      // A marker such as "3." starts with a digit and counts as ordered, "-" does not. The bound
      // is needed because the span may stem from an earlier, longer text.
      ordered = at < block.sourceText.size() && block.sourceText[at].isDigit();
    }
    // `ordered` shares a field with the block kind as its lowest bit, so both looks of a list
    // marker are cached separately.
    return cached(key(kActiveSpan, int(span.kind), int(r.kind) * 2 + ordered), [&] {
      return activeSpanFormat(span, block, ordered);
    });
  });
  addCodeTokens(out, block, 13, TokenPlace::source);
}

// `index` is not checked and must be a block of the table. The line size starts from baseSize(),
// and the glyph and active visual cases overwrite it.
BlockStyle ProjectionStyler::style(const BlockProjectionTable& table, qsizetype index) {
  const ProjectedBlock& block = table.blocks()[size_t(index)];
  const RenderedBlock& r = *block.rendered;
  BlockStyle out;
  out.lineSize = baseSize(r);
  using D = BlockProjectionTable::BlockDisplay;
  const D display = table.display(index);
  if (display == D::source) {
    styleActive(out, block, table.presentation());
    return out;
  }
  if (display == D::glyph) {
    // The block stands in the text as a single character here, so one range of length 1 covers it.
    out.ranges.push_back({0, 1, gapFormat()});
    out.lineSize = 17;
    return out;
  }
  // The storage length is that of the text now shown, which can differ from the source length when
  // markup is hidden.
  out.ranges.push_back({0, table.storageLength(index), baseFormat(r)});
  styleRendered(out, block, display == D::rich);
  addCodeTokens(out, block, 13, display == D::rich ? TokenPlace::rich : TokenPlace::visual);
  return out;
}

}  // namespace ostrel::shell
