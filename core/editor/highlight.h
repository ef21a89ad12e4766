// Syntax highlight spans: every scalar of a source classified, line by line,
// by fixed textual rules (no CommonMark nesting, escapes or setext headings).
#pragma once

#include <string_view>
#include <vector>

#include "editor/types.h"

namespace ostrel::editor {

// Spans sorted by start that cover the whole source without gaps or overlaps;
// empty for the empty source. Offsets count scalars.
std::vector<HighlightSpan> highlight_spans(std::string_view source);

}  // namespace ostrel::editor
