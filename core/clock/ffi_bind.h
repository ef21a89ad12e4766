// How ostrel_clock meets its C interface: every function keeps its C++ form.
#pragma once

#include "clock/clock.h"
#include "ffi/call.h"
#include "ostrel_clock_abi.h"

namespace ostrel::clock::entry {
using namespace ::ostrel::clock;
}  // namespace ostrel::clock::entry
