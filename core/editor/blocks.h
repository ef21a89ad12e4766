// Block segmentation, and the line tests that the highlighter, the offset map
// and the selection context share.
#pragma once

#include <string_view>
#include <vector>

#include "editor/scalars.h"
#include "editor/types.h"

namespace ostrel::editor {

// Splits a source into heading, paragraph, list, code, table and quote blocks
// in source order. Blank lines between blocks belong to no block.
std::vector<Block> segment(std::string_view source, SegmentOpts opts = {});
std::vector<Block> segment_scalars(ScalarView text);

// A line: scalar offsets of its first scalar and one past its last, line feed
// excluded.
struct LineRange {
  uint32_t start = 0;
  uint32_t end = 0;
};

// Lines split on line feed alone: n line feeds make n + 1 lines.
std::vector<LineRange> line_ranges(ScalarView text);

// Per line: 0 outside a fence, 1 a fence line, 2 inside a fence.
std::vector<uint8_t> fence_states(ScalarView text);

// Starts, after leading white space, with three backticks or "~~~".
bool is_fence(ScalarView line);

// The count of leading "#" when it is 1 to 6 and the run is the whole line or
// is followed by a space; otherwise 0.
int heading_level(ScalarView line);

// After leading white space: "- ", "* ", "+ ", or digits then "." or ")" and a space.
bool is_list_item(ScalarView line);

}  // namespace ostrel::editor
