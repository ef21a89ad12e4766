#include "Nuvra/App/main_thread_gaps.h"

#include <time.h>

#include <algorithm>

namespace nuvra {

namespace {

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

MainThreadGaps::MainThreadGaps(QObject* parent) : QObject(parent) {
  beat_.setTimerType(Qt::PreciseTimer);
  beat_.setInterval(1);
  connect(&beat_, &QTimer::timeout, this, &MainThreadGaps::beat);
  clock_.start();
  lastCpuMs_ = threadCpuMs();
  beat_.start();
}

void MainThreadGaps::beat() {
  const qint64 now = clock_.nsecsElapsed();
  const double cpuMs = threadCpuMs();
  longest_.wallMs = std::max(longest_.wallMs, static_cast<double>(now - lastNs_) / 1e6);
  longest_.cpuMs = std::max(longest_.cpuMs, cpuMs - lastCpuMs_);
  lastNs_ = now;
  lastCpuMs_ = cpuMs;
}

}  // namespace nuvra
