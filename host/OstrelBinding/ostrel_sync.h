// Host binding of libostrel_sync: merging replicas of records given as JSON text. MergeError,
// thrown by every call, is abi_gen's, from abi/ostrel_sync_abi.h.
#pragma once

#include "OstrelBinding/ostrel_sync_calls.h"
