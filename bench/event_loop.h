// Waiting in a benchmark as the app's own event loop waits: asleep until something is posted or a
// timer is due, objects let go with deleteLater deleted on the way. QTest's waits sleep 10 ms
// between their passes instead, which a main-thread stop would count and a timed answer would wait.
#ifndef NUVRA_BENCH_EVENT_LOOP_H
#define NUVRA_BENCH_EVENT_LOOP_H

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace nuvra::bench {

// Runs the event loop until `done` holds, looked at each time the loop has nothing left to do, or
// until `limitMs` passed; whether it held.
inline bool loopUntil(const std::function<bool()>& done, int limitMs) {
  if (done()) return true;
  QEventLoop loop;
  QElapsedTimer clock;
  clock.start();
  bool held = false;
  const auto look = [&] {
    if ((held = done()) || clock.elapsed() > limitMs) loop.quit();
  };
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, look);
  QTimer wake;  // a wait that nothing posted to ends all the same
  QObject::connect(&wake, &QTimer::timeout, &loop, look);
  wake.start(20);
  loop.exec();
  return held;
}

inline void loopFor(int ms) { loopUntil([] { return false; }, ms); }

}  // namespace nuvra::bench

#endif  // NUVRA_BENCH_EVENT_LOOP_H
