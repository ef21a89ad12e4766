/*
 * Delays process exit until the number of threads holds steady, polling the kernel's task list
 * from an exit handler.
 */
#include "platform/ending_threads.h"

#include <QThread>

#include <dirent.h>

#include <cstdlib>

namespace ostrel::platform {

namespace {

int threadCount() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 1;
  int count = 0;
  while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
  closedir(tasks);
  return count;
}

void letThreadsEnd() {
  int count = threadCount();
  // A changed count restarts the 20 quiet polls; 1000 polls cap the wait, and one remaining thread
  // ends it.
  for (int steady = 0, waited = 0; count > 1 && steady < 20 && waited < 1000; ++waited) {
    QThread::msleep(1);
    const int now = threadCount();
    steady = now == count ? steady + 1 : 0;
    count = now;
  }
}

}  // namespace

void waitForEndingThreadsAtExit() { std::atexit(letThreadsEnd); }

}  // namespace ostrel::platform
