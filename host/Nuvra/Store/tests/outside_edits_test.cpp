/*
 * Checks how day files changed outside the app reach a list of journal entries that is held newest
 * first. One object carries the refused files and their reasons from read to read, while static
 * functions swap the entries of days read again into the held list, either as a whole new list or
 * as one run of it. Both swaps depend on which local day an entry falls on, so the last test holds
 * that answer against entryDate. Lists are compared by entry id, which shows order as well as
 * content.
 */
#include "Nuvra/Store/outside_edits.h"

#include <gtest/gtest.h>

#include "Nuvra/tests/berlin_time.h"

namespace nuvra::testing {
namespace {

// `refused` maps a path to the reason shown for it. With `fullScan` set, a path the read does not
// name counts as no longer refused; without it, such a path keeps its earlier state.
DiskRead readOf(QHash<QString, QString> refused, QStringList readable, bool fullScan) {
  DiskRead read;
  read.refused = std::move(refused);
  read.readable = std::move(readable);
  read.fullScan = fullScan;
  return read;
}

// The steps share one object and build on each other, so their order matters. For example, the
// second read names only file a, yet b stays listed from the first.
TEST(OutsideEdits, AFileStaysNotTakenInUntilAReadFindsItReadable) {
  const QString a = "Journal/2026/03/20260304_log.md", b = "Journal/2026/03/20260305_log.md";
  struct Step {
    const char* what;
    DiskRead read;
    // Whether the read altered the list: the same path with the same reason does not, a new reason
    // for a listed path does.
    bool changed;
    // In path order, whatever order the refusals came in.
    QList<NotTakenIn> listed;
  } steps[] = {
      {"refused", readOf({{b, "Not text."}, {a, "Two ids."}}, {}, false), true, {{a, "Two ids."}, {b, "Not text."}}},
      {"refused again", readOf({{a, "Two ids."}}, {}, false), false, {{a, "Two ids."}, {b, "Not text."}}},
      {"another reason", readOf({{a, "No time."}}, {}, false), true, {{a, "No time."}, {b, "Not text."}}},
      {"read whole", readOf({}, {a}, false), true, {{b, "Not text."}}},
      {"a read of other files", readOf({}, {}, false), false, {{b, "Not text."}}},
      {"a full read refusing nothing", readOf({}, {}, true), true, {}},
  };
  OutsideEdits edits;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(edits.noteRefusals(step.read), step.changed);
    EXPECT_EQ(edits.notTakenIn(), step.listed);
    // Holds for each step because b is in every list here that is not empty.
    EXPECT_EQ(edits.isNotTakenIn(b), !step.listed.isEmpty());
    EXPECT_EQ(edits.notTakenInPaths().size(), step.listed.size());
  }
}

// The entries held for March 4 ("late", "early") give way to the two read for it. "next-day" at
// 00:30 and "before" at 23:59 lie just outside that day and stay. "far" belongs to a day that had
// no held entries and lands at the end, as the oldest.
TEST(OutsideEdits, ReplacedDaysTakeTheReadEntriesInOrder) {
  const auto entry = [](const char* id, const char* at) { return JournalEntry{id, berlin(at), id}; };
  const QList<JournalEntry> held{entry("next-day", "2026-03-05T00:30:00"), entry("late", "2026-03-04T23:30:00"),
                                 entry("early", "2026-03-04T08:00:00"), entry("before", "2026-03-03T23:59:00"),
                                 entry("old", "2025-01-01T12:00:00")};
  const QList<JournalEntry> read{entry("new-late", "2026-03-04T23:45:00"), entry("new-noon", "2026-03-04T12:00:00"),
                                 entry("far", "2024-06-01T12:00:00")};
  const QSet<QDate> dates{QDate(2026, 3, 4), QDate(2024, 6, 1)};
  QStringList ids;
  for (const JournalEntry& e : OutsideEdits::withDaysReplaced(held, read, dates, kBerlin)) ids.append(e.id);
  EXPECT_EQ(ids, (QStringList{"next-day", "new-late", "new-noon", "before", "old", "far"}));
}

TEST(OutsideEdits, DaysInPlaceReplaceOnlyTheEntriesAroundThem) {
  const auto entry = [](const char* id, const char* at) { return JournalEntry{id, berlin(at), id}; };
  const QList<JournalEntry> held{entry("next-day", "2026-03-05T00:30:00"), entry("late", "2026-03-04T23:30:00"),
                                 entry("early", "2026-03-04T08:00:00"), entry("before", "2026-03-03T23:59:00"),
                                 entry("old", "2025-01-01T12:00:00")};
  const JournalEntry newLate = entry("new-late", "2026-03-04T23:45:00");
  const JournalEntry newNoon = entry("new-noon", "2026-03-04T12:00:00");
  const QSet<QDate> march4{QDate(2026, 3, 4)};
  const struct {
    const char* name;
    QList<JournalEntry> read;
    QSet<QDate> dates;
    // Index of the first held entry in the run to replace, and the run's length. For March 4 it is
    // 0 and 4: the run also spans the close neighbours "next-day" and "before", which therefore
    // come back in `placed`. For the oldest day it is 4 and 1, since nothing else is near it.
    std::optional<std::pair<qsizetype, qsizetype>> fromAndHeld;  // none: not in place
    QStringList placed;
  } cases[] = {
      {"a day among others", {newLate, newNoon}, march4, {{0, 4}}, {"next-day", "new-late", "new-noon", "before"}},
      {"the oldest day", {entry("new-old", "2025-01-01T09:00:00")}, {QDate(2025, 1, 1)}, {{4, 1}}, {"new-old"}},
      {"a day emptied", {}, march4, {{0, 4}}, {"next-day", "before"}},
      {"read out of order", {newNoon, newLate}, march4, std::nullopt, {}},
      {"an entry of another day", {entry("next", "2026-03-05T10:00:00")}, march4, std::nullopt, {}},
      {"no days", {}, {}, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<OutsideEdits::InPlace> in = OutsideEdits::daysInPlace(held, c.read, c.dates, kBerlin);
    ASSERT_EQ(in.has_value(), c.fromAndHeld.has_value());
    if (!in) continue;
    EXPECT_EQ(std::pair(in->from, in->held), *c.fromAndHeld);
    QStringList ids;
    for (const JournalEntry& e : in->placed) ids.append(e.id);
    EXPECT_EQ(ids, c.placed);
  }
}

// Days read years apart, and the entries around them: as entryDate tells them, summer time and an
// entry's own zone included.
TEST(OutsideEdits, DaysMatchTellsTheDaysOfEntriesAsTheirOwnDates) {
  // Summer time starts in Berlin on the first of these days, so it has no 02:00 to 03:00 and lasts
  // 23 hours.
  const QSet<QDate> dates{QDate(2016, 3, 27), QDate(2026, 3, 4), QDate(2026, 3, 6)};
  const DaysMatch match(dates, kBerlin);
  const struct {
    const char* at;
    std::optional<QDate> day;
    // Minutes east of UTC where the entry was written; without it the Berlin date counts. 23:30 in
    // Berlin on March 3 is 22:30 UTC, which at 540 is 07:30 on March 4.
    std::optional<qint32> offset = std::nullopt;
  } cases[] = {
      // Written in Tokyo and New York: their own days, not Berlin's.
      {"2026-03-03T23:30:00", QDate(2026, 3, 4), 540}, {"2026-03-04T03:00:00", std::nullopt, -300},
      {"2026-03-05T03:00:00", QDate(2026, 3, 4), -300},
      {"2026-03-04T00:00:00", QDate(2026, 3, 4)},  {"2026-03-03T23:59:59", std::nullopt},
      {"2026-03-04T23:59:59", QDate(2026, 3, 4)},  {"2026-03-05T12:00:00", std::nullopt},
      {"2026-03-06T23:30:00", QDate(2026, 3, 6)},  {"2021-06-01T12:00:00", std::nullopt},
      {"2016-03-27T01:59:00", QDate(2016, 3, 27)}, {"2016-03-27T03:00:00", QDate(2016, 3, 27)},
      {"2016-03-28T00:00:00", std::nullopt},       {"1990-01-01T12:00:00", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    const JournalEntry entry{"e", berlin(c.at), "words", c.offset};
    EXPECT_EQ(match.dayOf(entry), c.day);
    // Ties the table to entryDate itself, so an expected day cannot drift from the date the entry
    // really has.
    EXPECT_EQ(c.day.has_value(), dates.contains(entryDate(entry, kBerlin)));
    // The bounds are inclusive and must not shut out a match. Lying between them is not enough to
    // match: the 2021 entry does and has no day.
    EXPECT_TRUE(!c.day || (entry.createdAt >= match.lowest() && entry.createdAt <= match.highest()));
  }
  EXPECT_FALSE(DaysMatch({}, kBerlin).holds(JournalEntry{"e", berlin("2026-03-04T12:00:00"), "words"}));
}

}  // namespace
}  // namespace nuvra::testing
