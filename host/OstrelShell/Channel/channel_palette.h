// The six amber colours of the next channel's marker, each with a light and a dark value; a view
// takes the value of the scheme its own palette shows.
#pragma once

#include <QColor>
#include <QPalette>

#include "OstrelShell/Fairglow/fairglow.h"

namespace ostrel::shell::ChannelPalette {

enum class Name {
  channel,  // the word "Next" in the banner, the "What's new" link
  fg,       // the banner sentence, the dismiss mark, the chip's text
  soft,     // ground of the stripes, the banner and the chip
  line,     // hairline under the banner, outlines of the chip and its stripe square
  edge,     // hairlines above and below the striped bar
  ink,      // the diagonal stripes
};

QColor color(Name name, Fairglow::Scheme scheme);

// Dark when the palette's window colour is dark, else light.
Fairglow::Scheme schemeOf(const QPalette& palette);

// The value of `name` for a view showing `palette`.
inline QColor color(Name name, const QPalette& palette) { return color(name, schemeOf(palette)); }

}  // namespace ostrel::shell::ChannelPalette
