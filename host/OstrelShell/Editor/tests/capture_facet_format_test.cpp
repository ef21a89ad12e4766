/*
 * Checks the short labels for a day, relative to a given now, and for an estimate in minutes.
 */
#include "OstrelShell/Editor/capture_facet_format.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

namespace ostrel::shell {
namespace {

qint64 utcMs(int y, int m, int d, int hour = 0) {
  return QDateTime(QDate(y, m, d), QTime(hour, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}

TEST(CaptureFacetFormatTest, DayIsAWeekdayWithinTheComingWeekElseAMonthDay) {
  // day() takes no locale, so the expected English names need the default one set, which stays set
  // for the process.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // Late in the day, so counting hours would go wrong: midnight on May 8 is only 6 days and 1 hour
  // away, yet it is seven calendar days ahead and gets a month day.
  const qint64 now = utcMs(2024, 5, 1, 23);  // a Wednesday, late in the day
  const struct {
    qint64 day;
    const char* want;
  } cases[] = {
      {utcMs(2024, 5, 1), "Wed"},   // today
      {utcMs(2024, 5, 7), "Tue"},   // six days ahead
      {utcMs(2024, 5, 8), "May 8"},  // seven days ahead
      {utcMs(2024, 4, 30), "Apr 30"},  // yesterday
      {utcMs(2025, 5, 2), "May 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(CaptureFacetFormat::day(c.day, now), QString::fromUtf8(c.want)) << c.want;
}

TEST(CaptureFacetFormatTest, EstimateWritesHoursAndMinutes) {
  const struct {
    qint64 minutes;
    const char* want;
  } cases[] = {{0, "0m"}, {45, "45m"}, {59, "59m"}, {60, "1h"}, {61, "1h1m"}, {90, "1h30m"}, {120, "2h"}, {135, "2h15m"}};
  for (const auto& c : cases) EXPECT_EQ(CaptureFacetFormat::estimate(c.minutes), QString::fromUtf8(c.want));
}

}  // namespace
}  // namespace ostrel::shell
