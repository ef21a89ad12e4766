// DayTurnTimer: wakes the views of a journal when the local day turns, when the wall clock jumps
// (a resume from suspend, the clock set by hand), which timers on the monotonic clock miss, and
// when the system's time zone changes, which moves today too.
//
// Looks at the clock and the zone every second, and at the turn itself; calls `turned` once per
// turn, jump or change of zone. Main thread only.
#pragma once

#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/serial_queue.h"

namespace nuvra {

class DayTurnTimer {
 public:
  static constexpr qint64 kCheckMs = 1000;
  // A step of the wall clock this much longer than the wait, or any step back, is a jump.
  static constexpr qint64 kJumpMs = 1000;

  // The zone the days are local to now: the system's, or what a test sets.
  using ZoneNow = std::function<QTimeZone()>;

  DayTurnTimer(ostrel::platform::SerialQueue& timers, ostrel::platform::NowMs now, ZoneNow zone,
               std::function<void()> turned);
  ~DayTurnTimer();
  DayTurnTimer(const DayTurnTimer&) = delete;
  DayTurnTimer& operator=(const DayTurnTimer&) = delete;

  // The zone of the latest check.
  const QTimeZone& zone() const { return zone_; }

  // The start of the local day after the one `nowMs` falls on.
  static qint64 nextDayStart(qint64 nowMs, const QTimeZone& zone);

 private:
  void check();
  void wait(qint64 nowMs);

  ostrel::platform::SerialQueue& timers_;
  ostrel::platform::NowMs now_;
  ZoneNow zoneNow_;
  QTimeZone zone_;
  std::function<void()> turned_;
  qint64 lastMs_ = 0;
  qint64 waitMs_ = 0;
  qint64 nextDayMs_ = 0;
  std::optional<ostrel::platform::SerialQueue::TimerId> timer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>();
};

}  // namespace nuvra
