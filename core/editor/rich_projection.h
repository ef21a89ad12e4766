// The text the visual editor shows for one block: markup concealed or shown
// as display glyphs, with runs that map every stretch back to the source. An
// image line, a fenced code block or a table is left to a dedicated view.
#pragma once

#include <string_view>

#include "editor/types.h"

namespace ostrel::editor {

RichProjection rich_projection(std::string_view block_source, RichOpts opts = {});

// A source offset inside a hidden or replaced piece goes to the start of its
// rich piece when it is the piece's first scalar, else to its end.
uint32_t source_to_rich(const RichProjection& projection, uint32_t source_off);
// A rich offset inside a substituted glyph goes to the start of its source
// when it is the glyph's first scalar, else to its end.
uint32_t rich_to_source(const RichProjection& projection, uint32_t rich_off);

}  // namespace ostrel::editor
