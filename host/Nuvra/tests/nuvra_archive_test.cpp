#include "Nuvra/Model/nuvra_archive.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include "Nuvra/tests/berlin_time.h"
#include "platform/tests/qt_app.h"

namespace nuvra {
namespace {

using testing::berlin;
using testing::kBerlin;

const QString kId = "6f9619ff-8b86-d011-b42d-00cf4fc964ff";
const QString kOtherId = "0b8e8d8f-5a64-4c1e-9f32-1c4a3b2f9e10";

TEST(NuvraArchive, ADayReadsBackAndWritesTheSameTextWhateverTheOrder) {
  const QList<JournalEntry> day = {{kId, berlin("2026-03-05T17:30:00"), "Evening #Walk\n\nsecond paragraph"},
                                   {kOtherId, berlin("2026-03-05T09:00:00"), "Morning"}};
  const QString text = NuvraArchive::serializeDay(day, day[1].createdAt, kBerlin);
  EXPECT_TRUE(text.contains("2026-03-05T17:30:00.000+01:00")) << text.toStdString();  // generated at the latest entry
  EXPECT_TRUE(text.contains("walk"));
  EXPECT_EQ(NuvraArchive::serializeDay({day[1], day[0]}, day[0].createdAt, kBerlin), text);

  QList<JournalEntry> back = NuvraArchive::parseDay(text);
  std::sort(back.begin(), back.end(), [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
  EXPECT_EQ(back, day);
}

TEST(NuvraArchive, AnEmptyDayIsGeneratedAtLocalMidnight) {
  const QString text = NuvraArchive::serializeDay({}, berlin("2026-03-05T15:00:00"), kBerlin);
  EXPECT_TRUE(text.contains("2026-03-05T00:00:00.000+01:00")) << text.toStdString();
  EXPECT_TRUE(NuvraArchive::parseDay(text).isEmpty());
}

TEST(NuvraArchive, RecordIdsAreWrittenAsHeld) {
  // An id the database spells in capitals, or not as a UUID at all, must name the same row next time.
  for (const QString& id : {kId.toUpper(), QString("note-1")}) {
    const QString text = NuvraArchive::serializeDay({{id, berlin("2026-03-05T10:00:00"), "x"}}, 0, kBerlin);
    EXPECT_TRUE(text.contains("id: " + id) || text.contains("id: \"" + id + "\"")) << text.toStdString();
  }
}

TEST(NuvraArchive, ReadingKeepsOnlyBlocksWithAUuidAndAZonedTime) {
  const QString base = NuvraArchive::serializeDay({{kId, berlin("2026-03-05T14:07:00"), "body"}}, 0, kBerlin);
  struct Case {
    QString from, to;
    bool kept;
  } cases[] = {
      {"2026-03-05T14:07:00.000+01:00", "2026-03-05T14:07:00+01:00", true},
      {"2026-03-05T14:07:00.000+01:00", "2026-03-05T13:07:00Z", true},
      {"2026-03-05T14:07:00.000+01:00", "2026-03-05T14:07:00", false},
      {"2026-03-05T14:07:00.000+01:00", "2026-03-05 14:07:00+01:00", false},
      {kId, kId.toUpper(), true},
      {kId, "not-a-uuid", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to.toStdString());
    QString text = base;
    text.replace(c.from, c.to);
    const QList<JournalEntry> read = NuvraArchive::parseDay(text);
    ASSERT_EQ(read.size(), c.kept ? 1 : 0);
    if (c.kept) {
      EXPECT_EQ(read[0].id, kId);  // lower case, whatever the file says
      EXPECT_TRUE(NuvraArchive::serializeDay(read, read[0].createdAt, kBerlin).contains("id: " + kId));
      EXPECT_EQ(read[0].createdAt, berlin("2026-03-05T14:07:00"));
      EXPECT_EQ(read[0].body, "body");
    }
  }
}

}  // namespace
}  // namespace nuvra
