// The editor core: stateless markdown text operations over Unicode-scalar
// offsets. Every operation is total: it returns a value for any input.
#pragma once

#include "editor/blocks.h"
#include "editor/emphasis.h"
#include "editor/highlight.h"
#include "editor/offset_map.h"
#include "editor/selection.h"
#include "editor/types.h"
