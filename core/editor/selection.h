// Which formats are active at a selection: the inline marks around it and the
// block state of the line that holds its start.
#pragma once

#include <string_view>

#include "editor/types.h"

namespace ostrel::editor {

// A reversed range is read as a caret at its start; offsets past the text as
// its end.
SelectionContext selection_context(std::string_view source, Range range);

}  // namespace ostrel::editor
