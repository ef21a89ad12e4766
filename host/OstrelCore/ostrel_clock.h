// Host binding of libostrel_clock: strictly increasing clock values over a time source.
#pragma once

#include <cstdint>

#include "OstrelCore/call.h"
#include "ostrel_clock_abi.h"

namespace ostrel::binding::clock {

// The origin of every sequence, the smallest Int64.
int64_t genesis();
// The value after `last` for the source's current reading.
int64_t monotonicNext(int64_t last, int64_t source);

// Runs the interface check now; stops the process when the library does not match.
void ensureClockInitialized();

}  // namespace ostrel::binding::clock

OSTREL_DECLARE_BINDING(clock)
