// Left on Today across a real local midnight, the window shows the new day as today at once: the
// app runs in a zone whose midnight comes 20 to 80 seconds after the test starts.
#include <QDateTime>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>

#include "Nuvra/tests/e2e/mounted_app.h"
#include "OstrelShell/Chrome/suite_formatters.h"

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

}  // namespace
