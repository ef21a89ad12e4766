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

void FreezeTimer::arm(const QList<JournalEntry>& entries, bool newestFirst) {
  entries_ = entries;
  newestFirst_ = newestFirst;
  if (timer_) timers_.cancel(*std::exchange(timer_, std::nullopt));
  const qint64 nowMs = now_();
  QList<qint64> createdAt;
  if (newestFirst) {
    // The entries still to freeze lead the list; the oldest of them freezes first.
    qint64 since = std::numeric_limits<qint64>::min();
    if (__builtin_sub_overflow(nowMs, FreezeWindow::kDefaultMs, &since)) since = std::numeric_limits<qint64>::min();
    const auto end = std::partition_point(entries.cbegin(), entries.cend(),
                                          [since](const JournalEntry& e) { return e.createdAt >= since; });
    if (end != entries.cbegin()) createdAt.append(std::prev(end)->createdAt);
  } else {
    createdAt.reserve(entries.size());
    for (const JournalEntry& e : entries) createdAt.append(e.createdAt);
  }
  const std::optional<qint64> next = FreezeWindow::nextFreezeMs(createdAt, nowMs, FreezeWindow::kDefaultMs);
  if (!next) return;
  timer_ = timers_.postAfter(std::max(*next - nowMs, kMinTimerDelayMs), [this, alive = std::weak_ptr(alive_)] {
    if (alive.expired()) return;
    timer_.reset();
    froze_();  // nothing changed but the time: views re-evaluate which days are frozen
    arm(entries_, newestFirst_);
  });
}

}  // namespace nuvra
