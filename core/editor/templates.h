// Inserting a link, image, table or horizontal rule at the selection, with the
// placeholder to type over selected (or the caret after an inserted block).
#pragma once

#include <string_view>

#include "editor/types.h"

namespace ostrel::editor {

// A link needs selected text on one line, an image one line at most; blocks
// get the line feeds that set them apart from the text around them.
EditResult insert_template(std::string_view source, Range range, InsertTemplate tmpl);

}  // namespace ostrel::editor
