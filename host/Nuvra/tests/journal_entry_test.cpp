#include "Nuvra/Model/journal_entry.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include "Nuvra/tests/berlin_time.h"
#include "platform/tests/qt_app.h"

namespace nuvra {
namespace {

using testing::berlin;
using testing::kBerlin;

JournalEntry entry(const char* localTime, const QString& body) { return {newEntryId(), berlin(localTime), body}; }

QList<QStringList> bodiesByDay(const QList<EntryDay>& days) {
  QList<QStringList> out;
  for (const EntryDay& day : days) {
    QStringList bodies;
    for (const JournalEntry& e : day.entries) bodies.append(e.body);
    out.append(bodies);
  }
  return out;
}

TEST(NuvraDay, GroupsByLocalDateNewestFirst) {
  ASSERT_TRUE(kBerlin.isValid());
  const struct {
    const char* name;
    QList<JournalEntry> entries;
    QList<QStringList> expected;
  } cases[] = {
      {"nothing", {}, {}},
      {"either side of midnight",
       {entry("2026-01-10T23:59:00", "late"), entry("2026-01-11T00:01:00", "early")},
       {{"early"}, {"late"}}},
      {"either side of the spring-forward change",
       {entry("2026-03-29T01:30:00", "before"), entry("2026-03-29T03:30:00", "after")},
       {{"after", "before"}}},
      {"equal times keep their input order",
       {entry("2026-01-10T09:00:00", "a"), entry("2026-01-10T09:00:00", "b"), entry("2026-01-10T09:00:00", "c")},
       {{"a", "b", "c"}}},
      {"oldest first in, newest first out",
       {entry("2026-01-09T08:00:00", "d1 early"), entry("2026-01-09T20:00:00", "d1 late"),
        entry("2026-01-10T08:00:00", "d2 early"), entry("2026-01-10T20:00:00", "d2 late")},
       {{"d2 late", "d2 early"}, {"d1 late", "d1 early"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bodiesByDay(NuvraDay::group(c.entries, kBerlin)), c.expected);
  }
}

TEST(NuvraDay, DayDateIsTheLocalStartOfDay) {
  const auto days = NuvraDay::group({entry("2026-03-29T03:30:00", "after"), entry("2026-10-25T02:30:00", "fall")},
                                    kBerlin);
  ASSERT_EQ(days.size(), 2);
  EXPECT_EQ(days[0].date, berlin("2026-10-25T00:00:00"));
  EXPECT_EQ(days[1].date, berlin("2026-03-29T00:00:00"));
  EXPECT_EQ(days[1].date, QDateTime::fromString("2026-03-28T23:00:00Z", Qt::ISODate).toMSecsSinceEpoch());
}

TEST(NuvraDay, ExtremeTimesDoNotBreakTheGrouping) {
  const QList<JournalEntry> entries = {{newEntryId(), std::numeric_limits<qint64>::max(), "max"},
                                       {newEntryId(), std::numeric_limits<qint64>::min(), "min"}};
  EXPECT_EQ(bodiesByDay(NuvraDay::group(entries, kBerlin)), QList<QStringList>({{"max"}, {"min"}}));
}

TEST(ScreenshotSeed, FiveEntriesBeforeNowWithFreshIds) {
  const qint64 now = 1'700'000'000'000;
  const auto seed = screenshotSeed(now);
  ASSERT_EQ(seed.size(), 5);
  const qint64 ages[] = {1'440, 7'200, 21'600, 108'000, 194'400};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(seed[i].createdAt, now - ages[i] * 1000);
  EXPECT_EQ(seed[1].body, "**Build notes**\nThe shared ComposerCard dropped straight in. tasks and nuvra are one card now.");
  EXPECT_EQ(seed[3].body, QString::fromUtf8("**Yesterday**\nA day that has since sealed — this one is frozen now. #reading"));
  const auto again = screenshotSeed(now);
  for (int i = 0; i < 5; ++i) EXPECT_NE(seed[i].id, again[i].id);
}

}  // namespace
}  // namespace nuvra
