// Interface of ostrel_clock, the monotonic clock. Every argument is an integer, so the library
// has no buffer_from_bytes.
#pragma once

#include "ostrel_declare.h"

#define OSTREL_CLOCK_INTERFACE(CLASS, FUNC, METHOD, CTOR)                                                           \
  FUNC(clock, genesis, "The clock's first value: milliseconds since 1970 UTC now.", Int64, NoError)                 \
  FUNC(clock, monotonic_next, "The next value after last: source when it is later, else last + 1.", Int64, NoError, \
       Arg<"last", Int64>, Arg<"source", Int64>)

OSTREL_ABI_LIBRARY(clock, OSTREL_CLOCK_INTERFACE)
