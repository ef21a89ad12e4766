/*
 * Computes clock steps from the arguments alone and keeps no state between calls.
 */
#include "clock/clock.h"

#include <limits>

namespace ostrel::clock {

int64_t genesis() { return std::numeric_limits<int64_t>::min(); }

int64_t monotonic_next(int64_t last, int64_t source) {
  if (source > last) return source;
  // Tested before adding, because signed overflow in `last + 1` would be undefined.
  if (last == std::numeric_limits<int64_t>::max()) return last;
  return last + 1;
}

}  // namespace ostrel::clock
