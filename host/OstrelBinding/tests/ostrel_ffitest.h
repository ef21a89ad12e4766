// Host binding of ostrel_ffitest, the library that exercises the conventions in tests. Its values
// and TestError are abi_gen's, from abi/testing/ostrel_ffitest_abi.h.
#pragma once

#include "OstrelBinding/ostrel_ffitest_calls.h"
