// The views' tests: an app state, a fake clock at 14:00 UTC on 9 December 2025 and stores on it.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "Nuvra/State/app_model.h"
#include "Nuvra/Store/nuvra_store.h"
#include "platform/manual_queue.h"
#include "platform/notification_center.h"

namespace nuvra {

inline constexpr qint64 kHour = 3'600'000;
inline constexpr qint64 kDay = 24 * kHour;
inline constexpr qint64 kDec9 = 1'765'238'400'000;  // 2025-12-09 00:00 UTC, a Tuesday
inline constexpr qint64 kMar5 = 1'772'668'800'000;  // 2026-03-05 00:00 UTC, a Thursday

class ViewsFixture : public ::testing::Test {
 protected:
  ViewsFixture() : timers_(kDec9 + 14 * kHour) {}

  std::unique_ptr<NuvraStore> makeStore(QList<JournalEntry> entries) {
    return std::make_unique<NuvraStore>(std::move(entries), nullptr, QTimeZone::utc(),
                                        NuvraStoreServices{[this] { return timers_.nowMs(); }, &timers_, &center_});
  }

  ostrel::platform::NowMs clock() {
    return [this] { return timers_.nowMs(); };
  }
  qint64 now() const { return timers_.nowMs(); }

  // Runs the event loop until what was asked of the stores is shown: a store without a folder runs
  // its engine there, and what it publishes comes back there.
  static void settle() {
    for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
  }

  AppModel app_;
  ostrel::platform::ManualQueue timers_;
  ostrel::platform::NotificationCenter center_;
};

inline JournalEntry entry(qint64 createdAt, const QString& body) { return {newEntryId(), createdAt, body}; }

}  // namespace nuvra
