// Host binding of ostrel_markdown: the markdown library's text functions over day files,
// revision ids, reconcile plans, local day keys, derived facts, page files, page paths and
// wiki links. Every function but computeRev and reconcileDay cannot fail: a failure inside the
// core stops the process. Texts from the core carry U+FFFD for ill-formed UTF-8.
// The values and RevError are abi_gen's, from abi/ostrel_markdown_abi.h.
#pragma once

#include "OstrelBinding/ostrel_markdown_calls.h"
