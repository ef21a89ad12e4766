// Memory freed by the process, given back to the system.
#pragma once

namespace ostrel::platform {

// The allocator keeps what was freed, in every thread's arena, for the process to reuse; a long run
// that lets sessions and their threads go would hold the most it ever used. This returns the free
// pages to the system. Takes a few milliseconds: call it off the UI thread, after letting go.
void releaseFreedMemory();

}  // namespace ostrel::platform
