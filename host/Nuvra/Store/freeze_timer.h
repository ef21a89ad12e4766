// FreezeTimer: wakes the views of a journal when its next entry freezes.
//
// Armed from the entries shown; fires once on the given timer queue, calls `froze` and arms itself
// again for the entry after. Main thread only.
#pragma once

#include <QList>
#include <functional>
#include <optional>

#include "Nuvra/Model/journal_entry.h"
#include "platform/clock.h"
#include "platform/serial_queue.h"

namespace nuvra {

class FreezeTimer {
 public:
  FreezeTimer(ostrel::platform::SerialQueue& timers, ostrel::platform::NowMs now, std::function<void()> froze);
  ~FreezeTimer();
  FreezeTimer(const FreezeTimer&) = delete;
  FreezeTimer& operator=(const FreezeTimer&) = delete;

  // Arms the timer for the next entry of `days` to freeze: the entries by local day, newest day
  // first and newest first in each day.
  void arm(const QList<EntryDay>& days);

 private:
  ostrel::platform::SerialQueue& timers_;
  ostrel::platform::NowMs now_;
  std::function<void()> froze_;
  QList<EntryDay> days_;
  std::optional<ostrel::platform::SerialQueue::TimerId> timer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>();
};

}  // namespace nuvra
