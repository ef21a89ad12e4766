// The source formatter: normalises a whole markdown document without changing
// what it renders to, and maps every old offset onto the new text.
#pragma once

#include <string_view>

#include "editor/types.h"

namespace ostrel::editor {

// Strips trailing white space (or turns a hard break into a backslash),
// normalises ATX headings, rebuilds tables, unifies bullets as "-", rewrites
// underscore emphasis with asterisks, collapses blank lines, sets headings and
// fences apart, and ends a non-empty result with one line feed. Code, HTML,
// quotes and list indentation are left as written; lines are never merged or
// split.
FormatResult format_source(std::string_view source, FormatOpts opts = {});

}  // namespace ostrel::editor
