/*
 * Checks how entries are sorted into days by the local date of a time zone, when such a day counts
 * as frozen, and what the sample entries for screenshots hold. Input is mostly written as Berlin
 * wall-clock times, turned into UTC milliseconds, grouped, and compared as nested lists of bodies,
 * newest day and newest entry first. Many of the times sit where the arithmetic is hardest:
 * midnight, changes of offset and the ends of the 64-bit range.
 */
#include "Nuvra/Model/journal_entry.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include "Nuvra/tests/berlin_time.h"
#include "platform/tests/qt_app.h"

namespace nuvra {
namespace {

using testing::berlin;
using testing::kBerlin;

// Each call makes a new id, so the tests tell entries apart by their bodies.
JournalEntry entry(const char* localTime, const QString& body) { return {newEntryId(), berlin(localTime), body}; }

// Keeps the order of the days and of the entries within them, so one comparison checks both the
// grouping and the sorting.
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
  // In the spring-forward case 01:30 is 00:30 UTC and 03:30 is 01:30 UTC: one hour apart, on one
  // date. Equal times need a stable order, or a, b and c could come out shuffled.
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

// Each entry lands on its own local date, in runs through changes of offset at 02:00 and at midnight
// (Sao Paulo's clocks went back from 00:00 to 23:00 of the day before in 2019), newest first and not.
TEST(NuvraDay, RunsOfEntriesKeepTheirLocalDatesThroughChangesOfOffset) {
  const struct {
    const char* zone;
    const char* from;  // UTC; an entry every 20 minutes for three days
  } cases[] = {{"Europe/Berlin", "2026-03-28T00:00:00Z"},
               {"Europe/Berlin", "2026-10-24T00:00:00Z"},
               {"America/Sao_Paulo", "2019-02-15T12:00:00Z"},
               {"America/Sao_Paulo", "2018-11-03T12:00:00Z"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " from " + c.from);
    const QTimeZone zone(c.zone);
    ASSERT_TRUE(zone.isValid());
    const qint64 from = QDateTime::fromString(c.from, Qt::ISODate).toMSecsSinceEpoch();
    QList<JournalEntry> entries;
    // Three days in 20-minute steps give 216 entries; prepending leaves the newest first, and the
    // loop below also tries the reverse.
    for (qint64 at = from; at < from + 3 * 86'400'000; at += 20 * 60'000) entries.prepend({newEntryId(), at, {}});
    for (const QList<JournalEntry>& input : {entries, QList<JournalEntry>(entries.crbegin(), entries.crend())}) {
      qsizetype grouped = 0;
      for (const EntryDay& day : NuvraDay::group(input, zone)) {
        for (const JournalEntry& e : day.entries) {
          // startOfDay is used because a local day need not begin at 00:00: in Sao Paulo 4
          // November 2018 began at 01:00.
          EXPECT_EQ(day.date, localDate(e.createdAt, zone).startOfDay(zone).toMSecsSinceEpoch()) << e.createdAt;
        }
        grouped += day.entries.size();
      }
      // The check on dates alone would miss an entry that was left out.
      EXPECT_EQ(grouped, input.size());
    }
  }
}

TEST(NuvraDay, DayDateIsTheLocalStartOfDay) {
  const auto days = NuvraDay::group({entry("2026-03-29T03:30:00", "after"), entry("2026-10-25T02:30:00", "fall")},
                                    kBerlin);
  ASSERT_EQ(days.size(), 2);
  EXPECT_EQ(days[0].date, berlin("2026-10-25T00:00:00"));
  EXPECT_EQ(days[1].date, berlin("2026-03-29T00:00:00"));
  // Midnight was still at UTC+1, though the entry is at UTC+2. Taking 3.5 hours off 03:30 would
  // give 22:00 UTC, an hour too early.
  EXPECT_EQ(days[1].date, QDateTime::fromString("2026-03-28T23:00:00Z", Qt::ISODate).toMSecsSinceEpoch());
}

TEST(NuvraDay, ExtremeTimesDoNotBreakTheGrouping) {
  // Berlin is ahead of UTC, so adding its offset to the largest value would overflow 64 bits.
  const QList<JournalEntry> entries = {{newEntryId(), std::numeric_limits<qint64>::max(), "max"},
                                       {newEntryId(), std::numeric_limits<qint64>::min(), "min"}};
  EXPECT_EQ(bodiesByDay(NuvraDay::group(entries, kBerlin)), QList<QStringList>({{"max"}, {"min"}}));
}

// A day is judged by its latest entry, wherever it stands, against the window it is given.
TEST(EntryDay, FrozenOnceItsLatestEntryIsOlderThanTheWindow) {
  constexpr qint64 kMin = std::numeric_limits<qint64>::min();
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  constexpr qint64 kDayMs = 86'400'000;
  const qint64 noon = berlin("2026-03-05T12:00:00");
  const auto at = [](QList<qint64> times) {
    EntryDay day;
    for (const qint64 t : times) day.entries.append({newEntryId(), t, {}});
    return day;
  };
  // The latest entry stands in the middle. Judged by its first entry, the day would be 26 hours
  // old in the "exactly a window old" case and so count as frozen.
  const EntryDay outOfOrder = at({noon - 2 * 3'600'000, noon, noon - 3'600'000});  // 10:00, 12:00, 11:00
  // Freezing needs an age strictly above a positive window. In the case past 64 bits, max minus
  // min would wrap to -1 and make the oldest possible entry look new.
  const struct {
    const char* name;
    EntryDay day;
    qint64 now;
    qint64 window;
    bool frozen;
  } cases[] = {
      {"no entries", at({}), kMax, 1, false},
      {"exactly a window old", outOfOrder, noon + kDayMs, kDayMs, false},
      {"a millisecond past the window", outOfOrder, noon + kDayMs + 1, kDayMs, true},
      {"an hour's window", outOfOrder, noon + 3'600'001, 3'600'000, true},
      {"a week's window", outOfOrder, noon + 2 * kDayMs, 7 * kDayMs, false},
      {"a window of 0", outOfOrder, kMax, 0, false},
      {"a negative window", outOfOrder, kMax, -5, false},
      {"an age past 64 bits", at({kMin}), kMax, 1, true},
      {"an age below 64 bits", at({kMax}), kMin, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isFrozen(c.day, c.now, c.window), c.frozen);
  }
}

TEST(ScreenshotSeed, FiveEntriesBeforeNowWithFreshIds) {
  const qint64 now = 1'700'000'000'000;
  const auto seed = screenshotSeed(now);
  ASSERT_EQ(seed.size(), 5);
  // In seconds: 24 minutes, then 2, 6, 30 and 54 hours.
  const qint64 ages[] = {1'440, 7'200, 21'600, 108'000, 194'400};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(seed[i].createdAt, now - ages[i] * 1000);
  EXPECT_EQ(seed[1].body, "**Build notes**\nThe shared ComposerCard dropped straight in. tasks and nuvra are one card now.");
  EXPECT_EQ(seed[3].body, QString::fromUtf8("**Yesterday**\nA day that has since sealed — this one is frozen now. #reading"));
  const auto again = screenshotSeed(now);
  for (int i = 0; i < 5; ++i) EXPECT_NE(seed[i].id, again[i].id);
}

}  // namespace
}  // namespace nuvra
