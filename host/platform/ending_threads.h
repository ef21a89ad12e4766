// For a test program's end: Qt's own threads (the session bus's among them) let go of their data
// only as they exit, after their owners are gone at the process's end; a leak check must not look
// before.
#pragma once

namespace ostrel::platform {

// Registers, once, a wait at the process's exit while threads are still ending (at most a second,
// ending as soon as the count of threads holds for 20 ms). Call first in main: exit work registered
// later runs before it.
void waitForEndingThreadsAtExit();

}  // namespace ostrel::platform
