/*
 * Turns a highlight span or code token, together with a colour scheme, into the character format
 * that styles it. foreground() supplies the colour and withFont() adds a face where one is needed.
 * Many of the results are partial: they set only what they change, so that laid over another
 * format they leave its other properties alone. Nothing is cached but the two shared fonts, so a
 * change of scheme needs only new calls.
 */
#include "OstrelShell/Editor/markdown_editor_palette.h"

#include "OstrelShell/Fairglow/fairglow_type.h"

namespace ostrel::shell::MarkdownEditorPalette {

using binding::editor::HighlightClass;
using Fairglow::ColorName;
using Fairglow::Scheme;

// Built on first use and kept for the life of the program, so the returned reference stays valid.
const QFont& baseFont() {
  static const QFont font = FairglowType::sans(baseFontSize);
  return font;
}

const QFont& codeFont() {
  static const QFont font = FairglowType::mono(baseFontSize);
  return font;
}

// Levels below the third share one size, so 4, 5 and 6 all give 18, as would a level out of range.
double headingSize(int level) {
  switch (level) {
    case 1: return 28;
    case 2: return 23;
    case 3: return 20;
    default: return 18;
  }
}

double lineHeight(double fontSize) { return fontSize * Fairglow::lhBody; }

namespace {

QTextCharFormat foreground(ColorName name, Scheme scheme) {
  QTextCharFormat format;
  format.setForeground(Fairglow::color(name, scheme));
  return format;
}

// Takes the format by value, so the caller's copy is untouched and an empty `{}` yields a format
// with a font and no colour.
QTextCharFormat withFont(QTextCharFormat format, const QFont& font) {
  // Only the face's own properties are set, so a later font overrides them all at once.
  format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
  return format;
}

}  // namespace

QTextCharFormat base(Scheme scheme) { return withFont(foreground(ColorName::fg, scheme), baseFont()); }

QTextCharFormat facetPill(Scheme scheme) {
  QTextCharFormat format = withFont(foreground(ColorName::accent, scheme), codeFont());
  format.setBackground(Fairglow::color(ColorName::accentTint, scheme));
  return format;
}

// Colour only, unlike facetPill: a hashtag keeps the font and background of the text it sits in.
QTextCharFormat hashtag(Scheme scheme) { return foreground(ColorName::hashtagFg, scheme); }

QTextCharFormat attributes(const binding::editor::HighlightSpan& span, Scheme scheme) {
  // A heading span without a level is drawn at 28, the size of level 1.
  const double heading = span.headingLevel ? headingSize(*span.headingLevel) : 28;
  switch (span.kind) {
    case HighlightClass::headingMarker:
      // Marker and text use the same face and size, so the two differ only in colour and sit
      // evenly on the line.
      return withFont(foreground(ColorName::fgFaint, scheme), FairglowType::serif(heading, QFont::DemiBold));
    case HighlightClass::headingText:
      return withFont(foreground(ColorName::fg, scheme), FairglowType::serif(heading, QFont::DemiBold));
    case HighlightClass::boldDelimiter:
    case HighlightClass::italicDelimiter:
    case HighlightClass::strikeDelimiter:
    case HighlightClass::linkBracket:
    case HighlightClass::quoteMarker:
    case HighlightClass::listMarker:
    case HighlightClass::horizontalRule:
    case HighlightClass::tablePipe:
    case HighlightClass::tableSeparator:
      return foreground(ColorName::fgFaint, scheme);
    case HighlightClass::boldContent:
    case HighlightClass::tableHeaderCell:
      // No colour is set, so bold text inside a quote, say, can keep the quote's muted colour.
      return withFont({}, FairglowType::sans(baseFontSize, QFont::Bold));
    case HighlightClass::italicContent: {
      QTextCharFormat format;
      format.setFontItalic(true);
      return format;
    }
    case HighlightClass::strikeContent: {
      QTextCharFormat format;
      format.setFontStrikeOut(true);
      return format;
    }
    case HighlightClass::linkText:
      return foreground(ColorName::link, scheme);
    case HighlightClass::linkUrl: {
      QTextCharFormat format = foreground(ColorName::link, scheme);
      format.setFontUnderline(true);
      return format;
    }
    case HighlightClass::inlineCodeDelimiter:
    case HighlightClass::codeFence:
      return withFont(foreground(ColorName::fgFaint, scheme), codeFont());
    case HighlightClass::codeContent:
      return withFont(foreground(ColorName::fgMuted, scheme), codeFont());
    case HighlightClass::quoteText:
      return foreground(ColorName::fgMuted, scheme);
    case HighlightClass::tableCell:
    // An empty format overrides nothing, which leaves the text in its base style.
    case HighlightClass::bodyText:
      return {};
  }
  // Reached only for a value outside the enumerators; with no default case, a compiler can warn
  // when a new one is left unhandled.
  return {};
}

// `size` matters only for `def`, which needs a heavier face and so must name a full font. The
// other classes set no size and take that of the code around them, so a caller drawing code at
// another size must pass the same size here.
QTextCharFormat attributes(CodeTokenClass kind, double size, Scheme scheme) {
  switch (kind) {
    case CodeTokenClass::keyword:
    case CodeTokenClass::tag: return foreground(ColorName::accent, scheme);
    case CodeTokenClass::string: return foreground(ColorName::moss, scheme);
    case CodeTokenClass::comment: {
      QTextCharFormat format = foreground(ColorName::fgFaint, scheme);
      format.setFontItalic(true);
      return format;
    }
    case CodeTokenClass::number: return foreground(ColorName::accent3, scheme);
    case CodeTokenClass::type:
    case CodeTokenClass::attr: return foreground(ColorName::accent2, scheme);
    case CodeTokenClass::prop:
    case CodeTokenClass::funcName: return foreground(ColorName::link, scheme);
    case CodeTokenClass::def:
      return withFont(foreground(ColorName::fg, scheme), FairglowType::mono(size, QFont::DemiBold));
    case CodeTokenClass::punct: return foreground(ColorName::fgMuted, scheme);
    case CodeTokenClass::meta: return foreground(ColorName::fgFaint, scheme);
    case CodeTokenClass::invalid: return foreground(ColorName::danger, scheme);
  }
  return {};
}

}  // namespace ostrel::shell::MarkdownEditorPalette
