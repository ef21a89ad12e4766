#include "Nuvra/Store/outside_edits.h"

#include <gtest/gtest.h>

#include "Nuvra/tests/berlin_time.h"

namespace nuvra::testing {
namespace {

DiskRead readOf(QHash<QString, QString> refused, QStringList readable, bool fullScan) {
  DiskRead read;
  read.refused = std::move(refused);
  read.readable = std::move(readable);
  read.fullScan = fullScan;
  return read;
}

TEST(OutsideEdits, AFileStaysNotTakenInUntilAReadFindsItReadable) {
  const QString a = "Journal/2026/03/20260304_log.md", b = "Journal/2026/03/20260305_log.md";
  struct Step {
    const char* what;
    DiskRead read;
    bool changed;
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
    EXPECT_EQ(edits.isNotTakenIn(b), !step.listed.isEmpty());
    EXPECT_EQ(edits.notTakenInPaths().size(), step.listed.size());
  }
}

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

}  // namespace
}  // namespace nuvra::testing
