// The one table of fonts and colours of the markdown editors, for light and dark.
//
// Qt has no glyph obliqueness: slanted text (italic content, code comments) uses the face's italic.
#pragma once

#include <QFont>
#include <QTextCharFormat>

#include "OstrelBinding/ostrel_editor.h"
#include "OstrelShell/CodeHighlight/code_tokenizer.h"
#include "OstrelShell/Fairglow/fairglow.h"

namespace ostrel::shell::MarkdownEditorPalette {

inline constexpr double baseFontSize = 17;

const QFont& baseFont();  // sans 17 regular
const QFont& codeFont();  // mono 17 regular

// Level 1 -> 28, 2 -> 23, 3 -> 20, any other -> 18.
double headingSize(int level);

// The line height, in pixels, of text set at `fontSize`.
double lineHeight(double fontSize);

// Font and foreground every character starts from.
QTextCharFormat base(Fairglow::Scheme scheme);

// The formats a facet token is drawn with when it is not a pill.
QTextCharFormat facetPill(Fairglow::Scheme scheme);

// What a highlight span adds over `base`; an empty format for classes that add nothing.
QTextCharFormat attributes(const binding::editor::HighlightSpan& span, Fairglow::Scheme scheme);

// What one code token adds, at the caller's font size.
QTextCharFormat attributes(CodeTokenClass kind, double size, Fairglow::Scheme scheme);

QTextCharFormat hashtag(Fairglow::Scheme scheme);

}  // namespace ostrel::shell::MarkdownEditorPalette
