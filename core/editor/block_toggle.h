// Line-level formatting of the lines a selection touches: headings, bullet,
// ordered and task lists, quotes and fenced code.
#pragma once

#include <string_view>

#include "editor/types.h"

namespace ostrel::editor {

// Headings edit only the first touched line; lists and quotes every touched
// line; code fences wrap the lines or remove the fences around them. Lines in
// or on a fence are left alone by the other toggles. When nothing applies the
// source comes back unchanged with the clamped selection.
EditResult toggle_block(std::string_view source, Range range, BlockToggle kind);

}  // namespace ostrel::editor
