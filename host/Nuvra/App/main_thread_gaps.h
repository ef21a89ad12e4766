// How long the main thread went without coming back to its event loop: a 1 ms heartbeat on it,
// timed in wall time and in the thread's own processor time (on a busy machine the wall time also
// counts the turns the thread waited for a core). For the benchmarks and the start-up probe.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

namespace nuvra {

class MainThreadGaps final : public QObject {
 public:
  struct Gap {
    double wallMs = 0;
    double cpuMs = 0;
    // Of the longest stretch in wall time: how long the thread was ready but waited for a core, and
    // how long it slept (a lock, a wait on another thread, a call that blocks, or the event loop's
    // own wait when the beat came late). Zero where the kernel keeps no scheduler figures.
    double queuedMs = 0;
    double blockedMs = 0;
  };

  // Starts beating at once; from now on every stretch between two beats counts. Main thread.
  explicit MainThreadGaps(QObject* parent = nullptr);
  ~MainThreadGaps() override;

  // The longest stretches so far, each on its own (the longest in wall time need not be the one
  // that took the most processor time).
  Gap longest() const { return longest_; }
  void stop() { beat_.stop(); }

 private:
  struct Sched {
    double runMs = 0, queuedMs = 0;
  };
  Sched sched() const;
  void beat();

  QTimer beat_;
  QElapsedTimer clock_;
  int schedFile_ = -1;
  qint64 lastNs_ = 0;
  double lastCpuMs_ = 0;
  Sched lastSched_;
  Gap longest_;
};

}  // namespace nuvra
