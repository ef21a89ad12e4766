// The map between a source and its visual text, in which heading markers,
// emphasis and strike delimiters and link syntax are hidden; and the render
// model of one block.
#pragma once

#include <string_view>

#include "editor/scalars.h"
#include "editor/types.h"

namespace ostrel::editor {

// Segments in source order covering the whole source; fenced code is shown as
// written. Pairs and links never span lines.
OffsetMap offset_map(std::string_view source, MapOpts opts = {});
OffsetMap offset_map_scalars(ScalarView text);

// Kind of the first block (paragraph when none), heading level of the first
// line for a heading, and the source with every hidden piece removed.
BlockRender render_model(std::string_view block_source, RenderOpts opts = {});

// Offsets through any map: a visual offset goes to the start of the visible
// piece that holds it, a source offset inside a hidden piece to where it was
// removed; offsets past the map go to its end.
uint32_t map_to_source(const OffsetMap& map, uint32_t visual_off);
uint32_t map_to_visual(const OffsetMap& map, uint32_t source_off);

}  // namespace ostrel::editor
