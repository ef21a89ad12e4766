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

  // Arms the timer for the next of `entries` to freeze (`newestFirst`: they are in that order).
  void arm(const QList<JournalEntry>& entries, bool newestFirst);

 private:
  ostrel::platform::SerialQueue& timers_;
  ostrel::platform::NowMs now_;
  std::function<void()> froze_;
  QList<JournalEntry> entries_;
  bool newestFirst_ = false;
  std::optional<ostrel::platform::SerialQueue::TimerId> timer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>();
};

}  // namespace nuvra
