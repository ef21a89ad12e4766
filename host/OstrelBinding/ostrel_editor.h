// Host binding of ostrel_editor: the markdown text operations of the editors. Every offset and
// length is a count of Unicode scalar values, passed through unchanged (the editor view converts
// to and from UTF-16). Every function is infallible: a failure of the call stops the process.
// Out-of-range offsets and indexes reach the core as given; its answer comes back as it is.
// The values are abi_gen's, from abi/ostrel_editor_abi.h.
#pragma once

#include "OstrelBinding/ostrel_editor_calls.h"
