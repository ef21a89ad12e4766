/*
 * Has glibc return free heap pages; on other C libraries nothing happens.
 */
#include "platform/freed_memory.h"

#include <malloc.h>

namespace ostrel::platform {

void releaseFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace ostrel::platform
