// The C entry points of libostrel_clock.
#include "clock/clock.h"
#include "ffi/call.h"
#include "ostrel_clock_abi.h"

OSTREL_FFI_LIBRARY(clock, OSTREL_CLOCK_INTERFACE)

namespace fn = ostrel::abi::clock::fn;

extern "C" int64_t ostrel_clock_fn_func_genesis(CoreCallStatus* status) {
  // The function is passed uncalled, so the call itself is left to `guarded`.
  return ostrel::ffi::guarded<fn::genesis>(status, ostrel::clock::genesis);
}

extern "C" int64_t ostrel_clock_fn_func_monotonic_next(int64_t last, int64_t source, CoreCallStatus* status) {
  // `last` and `source` share a type, so swapping them would still compile.
  return ostrel::ffi::guarded<fn::monotonic_next>(status, ostrel::clock::monotonic_next, last, source);
}
