/*
 * Keeps at most one timer pending, for the next shown entry to freeze. Each firing calls `froze`
 * and arms again over the kept days, until no entry is left to freeze or the object is destroyed.
 */
#include "Nuvra/Store/freeze_timer.h"

#include <algorithm>
#include <limits>

#include "Nuvra/Store/freeze_window.h"

namespace nuvra {

namespace {
constexpr qint64 kMinTimerDelayMs = 500;
}  // namespace

FreezeTimer::FreezeTimer(ostrel::platform::SerialQueue& timers, ostrel::platform::NowMs now,
                         std::function<void()> froze)
    : timers_(timers), now_(std::move(now)), froze_(std::move(froze)) {}

FreezeTimer::~FreezeTimer() {
  if (timer_) timers_.cancel(*timer_);
}

void FreezeTimer::arm(const QList<EntryDay>& days) {
  days_ = days;
  if (timer_) timers_.cancel(*std::exchange(timer_, std::nullopt));
  const qint64 nowMs = now_();
  qint64 since = std::numeric_limits<qint64>::min();
  // On overflow the earliest time is used, so all entries count as still to freeze.
  if (__builtin_sub_overflow(nowMs, FreezeWindow::kDefaultMs, &since)) since = std::numeric_limits<qint64>::min();
  // The entries still to freeze lead the newest days; the oldest of them freezes first.
  QList<qint64> createdAt;
  for (const EntryDay& day : days) {
    const auto end = std::partition_point(day.entries.cbegin(), day.entries.cend(),
                                          [since](const JournalEntry& e) { return e.createdAt >= since; });
    // Each older day replaces the value. With `since` 100 and days (180, 150) and (120, 90), 150
    // gives way to 120, and 90 ends the loop.
    if (end != day.entries.cbegin()) createdAt = {std::prev(end)->createdAt};
    if (end != day.entries.cend()) break;
  }
  const std::optional<qint64> next = FreezeWindow::nextFreezeMs(createdAt, nowMs, FreezeWindow::kDefaultMs);
  if (!next) return;
  timer_ = timers_.postAfter(std::max(*next - nowMs, kMinTimerDelayMs), [this, alive = std::weak_ptr(alive_)] {
    if (alive.expired()) return;
    // This timer has fired, so its id is cleared before arm could cancel it.
    timer_.reset();
    froze_();  // nothing changed but the time: views re-evaluate which days are frozen
    arm(days_);
  });
}

}  // namespace nuvra
