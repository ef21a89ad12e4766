/*
 * Each look at the clock posts the next one, so a single timer is pending at a time. A look
 * compares the time and zone with those the previous look left, and the constructor starts the
 * chain without calling turned_.
 */
#include "Nuvra/Store/day_turn_timer.h"

#include <QDateTime>
#include <algorithm>

namespace nuvra {

namespace {
constexpr qint64 kDayMs = 86'400'000;
}  // namespace

DayTurnTimer::DayTurnTimer(ostrel::platform::SerialQueue& timers, ostrel::platform::NowMs now,
                           ZoneNow zone, std::function<void()> turned)
    : timers_(timers), now_(std::move(now)), zoneNow_(std::move(zone)), zone_(zoneNow_()), turned_(std::move(turned)) {
  const qint64 nowMs = now_();
  nextDayMs_ = nextDayStart(nowMs, zone_);
  wait(nowMs);
}

DayTurnTimer::~DayTurnTimer() {
  if (timer_) timers_.cancel(*timer_);
}

qint64 DayTurnTimer::nextDayStart(qint64 nowMs, const QTimeZone& zone) {
  // Asks the calendar rather than adding kDayMs, since a day with a clock change may last 23 or 25
  // hours.
  const QDateTime next = QDateTime::fromMSecsSinceEpoch(nowMs, zone).date().addDays(1).startOfDay(zone);
  if (!next.isValid() || next.toMSecsSinceEpoch() <= nowMs) return nowMs + kDayMs;  // past the calendar's range
  return next.toMSecsSinceEpoch();
}

void DayTurnTimer::check() {
  timer_.reset();
  const qint64 nowMs = now_();
  // After a wait of 1000 ms, a look more than 2000 ms after the last is a jump.
  const bool jumped = nowMs < lastMs_ || nowMs - lastMs_ > waitMs_ + kJumpMs;
  const bool turned = nowMs >= nextDayMs_;
  QTimeZone zone = zoneNow_();
  const bool moved = zone != zone_;
  if (moved) zone_ = std::move(zone);
  if (jumped || turned || moved) nextDayMs_ = nextDayStart(nowMs, zone_);
  wait(nowMs);
  // Called last, so the callback already finds the new zone and the next look posted.
  if (jumped || turned || moved) turned_();
}

// Until the turn when it is near, else a second: a jump shows within one.
void DayTurnTimer::wait(qint64 nowMs) {
  lastMs_ = nowMs;
  waitMs_ = std::clamp(nextDayMs_ - nowMs, qint64{1}, kCheckMs);
  timer_ = timers_.postAfter(waitMs_, [this, alive = std::weak_ptr(alive_)] {
    if (!alive.expired()) check();
  });
}

}  // namespace nuvra
