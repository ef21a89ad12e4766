// Strictly increasing clock values over a time source that may stand still or go back.
#pragma once

#include <cstdint>

namespace ostrel::clock {

// Origin of every sequence: the smallest signed 64-bit value.
int64_t genesis();

// The value after `last` given the source's current reading: the reading when it
// is ahead of `last`, else `last` + 1, staying at the largest value instead of
// wrapping. The caller keeps `last` and serialises calls on one sequence.
int64_t monotonic_next(int64_t last, int64_t source);

}  // namespace ostrel::clock
