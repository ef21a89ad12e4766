// Host binding of ostrel_search: the search language and the chip model of the search field.
// Every function is infallible: a failure of the call stops the process.
// The values are abi_gen's, from abi/ostrel_search_abi.h.
#pragma once

#include "OstrelBinding/ostrel_search_calls.h"
