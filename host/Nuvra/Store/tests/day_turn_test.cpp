// The store publishes a change when the local day turns, when the wall clock jumps and when the
// system's zone changes, so that "Today" is today without a save or a click.
#include "Nuvra/Store/day_turn_timer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "Nuvra/Store/nuvra_store.h"
#include "platform/manual_queue.h"
#include "platform/notification_center.h"

namespace nuvra {
namespace {

constexpr qint64 kHour = 3'600'000;
constexpr qint64 kDec9 = 1'765'238'400'000;  // 2025-12-09 00:00 UTC
constexpr qint64 kDec10 = kDec9 + 24 * kHour;

class DayTurn : public ::testing::Test {
 protected:
  // The clock starts at 23:59:58.5 UTC on Dec 9, so advancing 1499 ms and then 1 ms lands on
  // either side of midnight.
  DayTurn() : timers_(kDec10 - 1500) {}

  // The store keeps working through the fixture's queue, centre and clock lambda, so it must go
  // before the fixture does; each test holds it in a local. The lambda adds jumpMs_ to the queue's
  // time, which lets a test move the wall clock without running a timer.
  std::unique_ptr<NuvraStore> makeStore() {
    return std::make_unique<NuvraStore>(QList<JournalEntry>{{newEntryId(), kDec9 - 15 * kHour, "frozen since yesterday"}}, nullptr,
                                        QTimeZone::utc(),
                                        NuvraStoreServices{[this] { return timers_.nowMs() + jumpMs_; }, &timers_, &center_});
  }

  ostrel::platform::ManualQueue timers_;
  ostrel::platform::NotificationCenter center_;
  qint64 jumpMs_ = 0;  // how far the wall clock stepped beside the timers' clock
};

TEST_F(DayTurn, TheStorePublishesAtMidnightOnceAndTodayIsTheNewDay) {
  auto store = makeStore();
  QSignalSpy changed(store.get(), &NuvraStore::changed);
  timers_.advance(1499);
  EXPECT_EQ(changed.count(), 0) << "a millisecond before midnight";
  timers_.advance(1);
  EXPECT_EQ(changed.count(), 1) << "at midnight";
  // The only entry is from Dec 8, so Dec 10 coming first shows that today is listed even with
  // nothing written on it.
  EXPECT_EQ(store->days(QTimeZone::utc(), timers_.nowMs()).first().date, kDec10);
  timers_.advance(10 * kHour);
  EXPECT_EQ(changed.count(), 1) << "nothing more until the next day";
  timers_.advance(14 * kHour);
  EXPECT_EQ(changed.count(), 2) << "the next midnight";
}

TEST_F(DayTurn, AJumpOfTheWallClockIsPublishedWithinASecond) {
  auto store = makeStore();
  // Midnight passes here, before the spy exists, so its change is not counted among those of the
  // jumps.
  timers_.advance(10 * kHour);
  QSignalSpy changed(store.get(), &NuvraStore::changed);
  // From about 10:00 on Dec 10 the clock goes to 13:00, back to 12:00, then to 14:00 on Dec 11.
  // The first two steps stay within one day and must still publish.
  for (const qint64 step : {3 * kHour, -kHour, 26 * kHour}) {  // a resume, the clock set back, two days asleep
    SCOPED_TRACE(step);
    const int before = changed.count();
    jumpMs_ += step;
    timers_.advance(DayTurnTimer::kCheckMs);
    EXPECT_EQ(changed.count(), before + 1);
  }
  const QList<EntryDay> days = store->days(QTimeZone::utc(), timers_.nowMs() + jumpMs_);
  EXPECT_EQ(days.first().date, kDec10 + 24 * kHour) << "the day the clock now shows";
}

TEST_F(DayTurn, AChangeOfTheSystemsZoneMovesTodayWithinASecond) {
  timers_.advance(kDec10 + 23 * kHour - timers_.nowMs());  // 23:00 UTC on the 10th
  QTimeZone system = QTimeZone::utc();
  NuvraStoreServices services{[this] { return timers_.nowMs(); }, &timers_, &center_};
  // Captured by reference, so assigning to system below is what the store sees at its next check.
  services.zone = [&system] { return system; };
  const JournalEntry late{newEntryId(), kDec10 + 22 * kHour + kHour / 2, "the 10th in UTC, the 11th two hours east"};
  NuvraStore store(QList<JournalEntry>{late}, nullptr, QTimeZone::utc(), services);
  QCoreApplication::processEvents();  // the store's queue takes the entries,
  QCoreApplication::processEvents();  // and the window is shown them
  // Running one whole check first puts the next exactly kCheckMs away, which the split into
  // kCheckMs - 1 and 1 relies on.
  timers_.advance(DayTurnTimer::kCheckMs);
  QSignalSpy changed(&store, &NuvraStore::changed);
  system = QTimeZone(2 * 3600);
  timers_.advance(DayTurnTimer::kCheckMs - 1);
  EXPECT_EQ(changed.count(), 0);
  timers_.advance(1);
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(store.zone(), system);
  // Midnight of the 11th at UTC+2 is 22:00 UTC on the 10th. The late entry, at 22:30 UTC, is then
  // 00:30 on the 11th.
  const qint64 dec11East = kDec10 + 22 * kHour;
  const QList<EntryDay> days = store.days(store.zone(), timers_.nowMs());
  ASSERT_EQ(days.size(), 1);
  EXPECT_EQ(days.first().date, dec11East) << "today is the 11th, and holds the late entry";
  EXPECT_EQ(days.first().entries, QList<JournalEntry>{late});
  EXPECT_EQ(store.entriesOn(timers_.nowMs(), store.zone()), QList<JournalEntry>{late});
  timers_.advance(DayTurnTimer::kCheckMs);
  EXPECT_EQ(changed.count(), 1) << "the same zone again changes nothing";
  // Stops one millisecond before 22:00 UTC on the 11th, two hours ahead of UTC's midnight: a timer
  // still set for the old zone would miss the change expected next.
  timers_.advance(dec11East + 24 * kHour - 1 - timers_.nowMs());
  EXPECT_EQ(changed.count(), 1);
  timers_.advance(1);
  EXPECT_EQ(changed.count(), 2) << "the next midnight is the new zone's";
}

TEST(DayTurnTimer, TheNextDayStartsAtItsLocalMidnight) {
  const QTimeZone berlin("Europe/Berlin");
  const QTimeZone saoPaulo("America/Sao_Paulo");
  ASSERT_TRUE(berlin.isValid() && saoPaulo.isValid());
  // The trailing Z fixes the instant, so converting to the zone leaves the milliseconds unchanged.
  const auto at = [](const char* iso, const QTimeZone& zone) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toTimeZone(zone).toMSecsSinceEpoch();
  };
  // Adding 24 hours to a day's start would fail the Berlin case of March 29: that day runs from
  // 23:00Z to 22:00Z. In São Paulo 00:00 is skipped on Nov 4, so the day's first moment is 01:00
  // at UTC-2, or 03:00Z.
  struct Case {
    const char* now;
    QTimeZone zone;
    const char* next;
  } cases[] = {
      {"2025-12-09T14:00:00Z", QTimeZone::utc(), "2025-12-10T00:00:00Z"},
      {"2025-12-09T23:59:59Z", berlin, "2025-12-10T23:00:00Z"},       // already Dec 10 in Berlin
      {"2026-03-29T10:00:00Z", berlin, "2026-03-29T22:00:00Z"},       // a day of 23 hours
      {"2018-11-03T12:00:00Z", saoPaulo, "2018-11-04T03:00:00Z"},     // a day that starts at 01:00
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    EXPECT_EQ(DayTurnTimer::nextDayStart(at(c.now, c.zone), c.zone), at(c.next, c.zone));
  }
}

}  // namespace
}  // namespace nuvra
