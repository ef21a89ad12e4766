// Left on Today across a real local midnight, the window shows the new day as today at once: the
// app runs in a zone whose midnight comes 20 to 80 seconds after the test starts. And so it does
// when the system's zone changes under it.
#include <QDateTime>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>

#include "Nuvra/Views/composer.h"
#include "Nuvra/Views/day_rail.h"
#include "Nuvra/Views/entry_stream.h"
#include "Nuvra/Views/today_stream.h"
#include "Nuvra/tests/e2e/mounted_app.h"
#include "OstrelShell/Chrome/suite_formatters.h"
#include "OstrelShell/Forms/live_stamp.h"

using namespace nuvra;

namespace {

constexpr qint64 kMinuteMs = 60'000;

// A POSIX zone whose local midnight falls on `midnightMs`, a whole minute.
QByteArray zoneWithMidnightAt(qint64 midnightMs) {
  const qint64 minuteOfDay = (midnightMs / kMinuteMs) % 1440;
  qint64 ahead = (1440 - minuteOfDay) % 1440;  // minutes the zone is ahead of UTC
  if (ahead >= 720) ahead -= 1440;
  // POSIX counts the other way: "XNT+02:00" is two hours behind UTC.
  return QStringLiteral("XNT%1%2:%3")
      .arg(ahead > 0 ? QStringLiteral("-") : QStringLiteral("+"))
      .arg(std::abs(ahead) / 60, 2, 10, QChar(u'0'))
      .arg(std::abs(ahead) % 60, 2, 10, QChar(u'0'))
      .toLatin1();
}

QString weekday(qint64 ms) { return ostrel::shell::SuiteFormatters::weekday().format(QDateTime::fromMSecsSinceEpoch(ms)); }

TEST(DayTurn, TheWindowLeftOnTodayShowsTheNewDayAtMidnight) {
  const qint64 midnight = (QDateTime::currentMSecsSinceEpoch() + 20'000) / kMinuteMs * kMinuteMs + kMinuteMs;
  const QByteArray oldZone = qgetenv("TZ");
  qputenv("TZ", zoneWithMidnightAt(midnight));
  tzset();
  ASSERT_EQ(QDateTime::fromMSecsSinceEpoch(midnight).time(), QTime(0, 0));
  {
    e2e::MountedApp m;
    ASSERT_NO_FATAL_FAILURE(e2e::startAndSave(m, QStringLiteral("written before midnight")));
    const qint64 written = m.store->entries().first().createdAt;
    ASSERT_LT(written, midnight) << "the start took too long";
    EXPECT_EQ(m.window->subtitle(), weekday(written));
    e2e::keepPicture(m.window->grab().toImage(), QStringLiteral("day-turn-before"));

    QTest::qWait(int(std::max<qint64>(0, midnight - QDateTime::currentMSecsSinceEpoch())));
    // Within two seconds of midnight.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m.window->subtitle() == weekday(midnight); }, 2'000))
        << m.window->subtitle().toStdString();
    EXPECT_EQ(m.window->title(), QStringLiteral("Today"));
    e2e::keepPicture(m.window->grab().toImage(), QStringLiteral("day-turn-after"));
    m.window->close();
    m.app.reset();
  }
  oldZone.isNull() ? qunsetenv("TZ") : qputenv("TZ", oldZone);
  tzset();
}

// A day's start in the local zone of the moment.
qint64 startOfToday() { return QDateTime::currentDateTime().date().startOfDay().toMSecsSinceEpoch(); }

// A POSIX zone `hours` ahead of UTC.
QByteArray zoneAhead(int hours) {
  return QByteArray("XNT") + (hours > 0 ? "-" : "+") + QByteArray::number(std::abs(hours));
}

// The system's zone changes while the app runs: from one where it is 22:xx to one three hours
// east, where it is 01:xx the next day. Every window shows the new day as today within a second or
// two, the entry under the day it was written on, and a save made then is stored like the one
// before, in the day file of the zone the app started in.
TEST(ZoneChange, EveryWindowShowsTheNewZonesDayAsTodayAndNothingIsLost) {
  const QByteArray oldZone = qgetenv("TZ");
  int west = (22 - QDateTime::currentDateTimeUtc().time().hour() + 24) % 24;
  if (west >= 12) west -= 24;
  qputenv("TZ", zoneAhead(west));
  tzset();
  {
    e2e::MountedApp m;
    ASSERT_NO_FATAL_FAILURE(e2e::startAndSave(m, QStringLiteral("written in the west")));
    const qint64 written = m.store->entries().first().createdAt;
    const QString dayFile = m.folder + QStringLiteral("/Journal/") +
                            QDateTime::fromMSecsSinceEpoch(written).toString(QStringLiteral("yyyy/MM/yyyyMMdd")) +
                            QStringLiteral("_log.md");
    JournalWindow* other = m.app->makeWindow(std::nullopt);
    other->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other));
    const QString westDay = m.window->subtitle();
    e2e::keepPicture(m.window->grab().toImage(), QStringLiteral("zone-change-before"));

    qputenv("TZ", zoneAhead(west + 3));
    tzset();
    const QString eastDay = weekday(QDateTime::currentMSecsSinceEpoch());
    ASSERT_NE(eastDay, westDay);
    for (JournalWindow* window : {m.window, other}) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return window->subtitle() == eastDay; }, 2'000))
          << window->subtitle().toStdString();
      ASSERT_FALSE(window->rail()->days().isEmpty());
      EXPECT_LT(window->rail()->days().first().date, startOfToday()) << "the entry is of the day it was written on";
      // The composer's clock too, not a minute later.
      const ostrel::shell::LiveStamp& stamp = *window->composer()->stamp();
      EXPECT_TRUE(QTest::qWaitFor(
          [&] { return stamp.text() == ostrel::shell::LiveStamp::stampText(QDateTime::currentMSecsSinceEpoch()); }, 1'000))
          << stamp.text().toStdString();
    }
    EXPECT_TRUE(m.store->entriesOn(QDateTime::currentMSecsSinceEpoch(), m.store->zone()).isEmpty())
        << "the entry is of the day it was written on";
    e2e::keepPicture(m.window->grab().toImage(), QStringLiteral("zone-change-after"));

    QTest::keyClicks(m.editor, QStringLiteral("written in the east"));
    QTest::keyClick(m.editor, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.store->entries().size() == 2; }, 30'000));
    ASSERT_TRUE(nuvra::waitUntilTaken(*m.store));
    EXPECT_EQ(m.window->todayStream()->entryStream()->dayViews().first()->rows().size(), 2);
    const QString text = e2e::dayFileText(dayFile);
    EXPECT_TRUE(text.contains(QStringLiteral("written in the west")) &&
                text.contains(QStringLiteral("written in the east")))
        << text.toStdString();
    other->close();
    m.window->close();
    m.app.reset();
  }
  oldZone.isNull() ? qunsetenv("TZ") : qputenv("TZ", oldZone);
  tzset();
}

}  // namespace
