// Interface of ostrel_clock, the monotonic clock. Every argument is an integer, so the library
// has no buffer_from_bytes.
#pragma once

#include "ostrel_declare.h"

#define OSTREL_CLOCK_INTERFACE(CLASS, FUNC, METHOD, CTOR) \
  FUNC(clock, genesis, Int64, NoError)                    \
  FUNC(clock, monotonic_next, Int64, NoError, Arg<"last", Int64>, Arg<"source", Int64>)

OSTREL_ABI_LIBRARY(clock, OSTREL_CLOCK_INTERFACE)
