/*
 * A repeating timer reads the wall clock, the thread's processor time and the kernel's scheduler
 * figures, and compares each with the previous beat's reading. The constructor takes the first
 * readings before the timer starts, so the stretch up to the first beat counts too.
 */
#include "Nuvra/App/main_thread_gaps.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace nuvra {

namespace {

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

MainThreadGaps::MainThreadGaps(QObject* parent) : QObject(parent) {
  // The kernel's figures for this thread: nanoseconds run, nanoseconds waited on a run queue.
  schedFile_ = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  beat_.setTimerType(Qt::PreciseTimer);
  beat_.setInterval(1);
  connect(&beat_, &QTimer::timeout, this, &MainThreadGaps::beat);
  clock_.start();
  lastCpuMs_ = threadCpuMs();
  lastSched_ = sched();
  beat_.start();
}

MainThreadGaps::~MainThreadGaps() {
  if (schedFile_ >= 0) ::close(schedFile_);
}

MainThreadGaps::Sched MainThreadGaps::sched() const {
  char text[96];
  // Reading from offset 0 takes fresh figures through the same descriptor; one byte stays free for
  // the terminator sscanf needs.
  const ssize_t n = schedFile_ < 0 ? -1 : ::pread(schedFile_, text, sizeof text - 1, 0);
  if (n <= 0) return {};
  text[n] = '\0';
  unsigned long long runNs = 0, queuedNs = 0;
  if (std::sscanf(text, "%llu %llu", &runNs, &queuedNs) != 2) return {};
  return {static_cast<double>(runNs) / 1e6, static_cast<double>(queuedNs) / 1e6};
}

void MainThreadGaps::beat() {
  const qint64 now = clock_.nsecsElapsed();
  const double cpuMs = threadCpuMs();
  const Sched s = sched();
  const double wallMs = static_cast<double>(now - lastNs_) / 1e6;
  if (wallMs > longest_.wallMs) {
    longest_.wallMs = wallMs;
    longest_.queuedMs = s.queuedMs - lastSched_.queuedMs;
    // 20 ms of wall time with 5 ms run and 3 ms queued leaves 12 ms asleep. The figures are read
    // one after another, so the difference can fall below zero.
    longest_.blockedMs = std::max(0.0, wallMs - (s.runMs - lastSched_.runMs) - longest_.queuedMs);
  }
  longest_.cpuMs = std::max(longest_.cpuMs, cpuMs - lastCpuMs_);
  lastNs_ = now;
  lastCpuMs_ = cpuMs;
  lastSched_ = s;
}

}  // namespace nuvra
