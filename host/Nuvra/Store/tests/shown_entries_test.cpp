#include "Nuvra/Store/shown_entries.h"

#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>

#include "Nuvra/tests/berlin_time.h"

namespace nuvra::testing {
namespace {

QStringList idsOf(const QList<JournalEntry>& entries) {
  QStringList ids;
  for (const JournalEntry& e : entries) ids.append(e.id);
  return ids;
}

// A save sent behind the window shows where the engine will put it, keeping the entries newest
// first, and the grouping by day changes only on the save's day: the other days keep the very
// lists the views laid out.
TEST(ShownEntries, ASaveSentShowsInItsPlaceAndTouchesOnlyItsDay) {
  const QList<JournalEntry> journal{
      {"3b", berlin("2026-05-03T18:00:00"), "3b"}, {"3a", berlin("2026-05-03T09:00:00"), "3a"},
      {"2b", berlin("2026-05-02T18:00:00"), "2b"}, {"2a", berlin("2026-05-02T09:00:00"), "2a"},
      {"1a", berlin("2026-04-30T09:00:00"), "1a"}};
  const QList<EntryDay> days = NuvraDay::group(journal, kBerlin);
  const qint64 now = berlin("2026-05-03T20:00:00");
  struct Case {
    const char* what;
    QList<JournalEntry> sent;  // in the order sent
    QStringList shown;
  } cases[] = {
      {"the newest", {{"new", now, "new"}}, {"new", "3b", "3a", "2b", "2a", "1a"}},
      {"between two of a day", {{"mid", berlin("2026-05-02T12:00:00"), "mid"}}, {"3b", "3a", "2b", "mid", "2a", "1a"}},
      {"at the time of another", {{"same", berlin("2026-05-02T09:00:00"), "same"}}, {"3b", "3a", "2b", "2a", "same", "1a"}},
      {"on a day without entries", {{"gap", berlin("2026-05-01T09:00:00"), "gap"}}, {"3b", "3a", "2b", "2a", "gap", "1a"}},
      {"two, the later sent older", {{"x", now, "x"}, {"y", berlin("2026-04-30T10:00:00"), "y"}},
       {"x", "3b", "3a", "2b", "2a", "y", "1a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShownEntries shown(kBerlin, kBerlin);
    shown.take(days, std::nullopt, 0);
    quint64 number = 0;
    for (const JournalEntry& e : c.sent) shown.addSent(e, ++number);
    EXPECT_EQ(idsOf(shown.entries()), c.shown);
    EXPECT_TRUE(shown.newestFirst());  // the freeze timer looks only at the newest then
    const QList<EntryDay> grouped = shown.days(kBerlin, now);
    EXPECT_EQ(grouped, NuvraDay::group(shown.entries(), kBerlin));
    QSet<qint64> savedOn;
    for (const JournalEntry& e : c.sent) savedOn.insert(localDate(e.createdAt, kBerlin).startOfDay(kBerlin).toMSecsSinceEpoch());
    for (const EntryDay& before : days) {
      if (savedOn.contains(before.date)) continue;
      const auto it = std::find_if(grouped.cbegin(), grouped.cend(), [&](const EntryDay& d) { return d.date == before.date; });
      ASSERT_NE(it, grouped.cend());
      EXPECT_TRUE(it->entries.isSharedWith(before.entries)) << before.entries.constFirst().id.toStdString();
    }
  }
}

}  // namespace
}  // namespace nuvra::testing
