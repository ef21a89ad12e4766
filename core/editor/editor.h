// The editor core: stateless markdown text operations over Unicode-scalar
// offsets. Every operation is total: it returns a value for any input.
#pragma once

#include "editor/block_toggle.h"
#include "editor/blocks.h"
#include "editor/emphasis.h"
#include "editor/format.h"
#include "editor/highlight.h"
#include "editor/offset_map.h"
#include "editor/rich_projection.h"
#include "editor/selection.h"
#include "editor/table.h"
#include "editor/task_list.h"
#include "editor/templates.h"
#include "editor/types.h"
