/*
 * Checks the text of a day file from both sides: entries go through serializeDay, and parseDay
 * turns the text back into entries. Most expectations compare whole texts, so a shortcut such as a
 * memo or a changed input order must not alter a single byte. The memo tests also read the
 * derived() counter before and after a call, because a block needlessly built again would leave
 * the text the same. An independent writer built on the markdown binding supplies the expected
 * text for the unusual inputs. Times are Berlin local times, which are +01:00 on the early March
 * days used here.
 */
#include "Nuvra/Model/nuvra_archive.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <functional>

#include "Nuvra/tests/berlin_time.h"
#include "platform/tests/qt_app.h"

namespace nuvra {
namespace {

using testing::berlin;
using testing::kBerlin;

// Both ids are in lower case because parseDay returns them so; otherwise the round trip would not
// compare equal. This one contains letters, so its toUpper() really is a different spelling.
const QString kId = "6f9619ff-8b86-d011-b42d-00cf4fc964ff";
const QString kOtherId = "0b8e8d8f-5a64-4c1e-9f32-1c4a3b2f9e10";

TEST(NuvraArchive, ADayReadsBackAndWritesTheSameTextWhateverTheOrder) {
  const QList<JournalEntry> day = {{kId, berlin("2026-03-05T17:30:00"), "Evening #Walk\n\nsecond paragraph"},
                                   {kOtherId, berlin("2026-03-05T09:00:00"), "Morning"}};
  // The time passed in is the morning entry's, yet the file is stamped 17:30: this argument
  // selects the day, not the generation time.
  const QString text = NuvraArchive::serializeDay(day, day[1].createdAt, kBerlin);
  EXPECT_TRUE(text.contains("2026-03-05T17:30:00.000+01:00")) << text.toStdString();  // generated at the latest entry
  // The body spells it "#Walk", so a lower-case match can only come from the tags derived from it.
  EXPECT_TRUE(text.contains("walk"));
  EXPECT_EQ(NuvraArchive::serializeDay({day[1], day[0]}, day[0].createdAt, kBerlin), text);

  QList<JournalEntry> back = NuvraArchive::parseDay(text);
  // Sorted newest first to match the list above, so the test does not depend on the order in which
  // parseDay returns blocks.
  std::sort(back.begin(), back.end(), [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
  EXPECT_EQ(back, day);
}

TEST(NuvraArchive, AMemoDerivesOnlyTheBlocksOfNewOrChangedEntries) {
  NuvraArchive::BlockMemo memo;
  QList<JournalEntry> day;
  // Prepending keeps the newest entry first: day[0] is 08:09 and day[9] is 08:00.
  for (int i = 0; i < 10; ++i) day.prepend({newEntryId(), berlin("2026-03-05T08:00:00") + i * 60'000, QString("n%1 #tag").arg(i)});
  EXPECT_EQ(NuvraArchive::serializeDay(day, day[0].createdAt, kBerlin, &memo),
            NuvraArchive::serializeDay(day, day[0].createdAt, kBerlin));
  EXPECT_EQ(memo.derived(), 10);

  // The changes pile up on one day and one memo. derived() goes from 10 to 11, 12 and 13, one
  // block for each change, although the day holds 11 entries from the first change on.
  const struct {
    const char* name;
    std::function<void(QList<JournalEntry>&)> change;
  } cases[] = {
      {"a new entry", [](QList<JournalEntry>& d) { d.prepend({newEntryId(), berlin("2026-03-05T20:00:00"), "new"}); }},
      {"a body edited", [](QList<JournalEntry>& d) { d[3].body += " edited #other"; }},
      {"a time moved", [](QList<JournalEntry>& d) { d[5].createdAt += 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change(day);
    const qsizetype before = memo.derived();
    EXPECT_EQ(NuvraArchive::serializeDay(day, day[0].createdAt, kBerlin, &memo),
              NuvraArchive::serializeDay(day, day[0].createdAt, kBerlin));
    EXPECT_EQ(memo.derived(), before + 1);
  }
  // The same entries in another zone are other blocks.
  const QTimeZone tokyo("Asia/Tokyo");
  // A block contains its time written with the zone's offset, so none of the Berlin blocks can be
  // lent. All 11 entries are derived again, taking the counter from 13 to 24.
  const qsizetype before = memo.derived();
  EXPECT_EQ(NuvraArchive::serializeDay(day, day[0].createdAt, tokyo, &memo),
            NuvraArchive::serializeDay(day, day[0].createdAt, tokyo));
  EXPECT_EQ(memo.derived(), before + day.size());
}

TEST(NuvraArchive, AnAdoptedMemoWritesTheSameBytesWithoutDerivingTheBlocksAgain) {
  QList<JournalEntry> day;
  for (int i = 0; i < 20; ++i) day.prepend({newEntryId(), berlin("2026-03-05T08:00:00") + i * 60'000, QString("n%1 #tag").arg(i)});
  const QString text = NuvraArchive::serializeDay(day, day[0].createdAt, kBerlin);
  const QList<JournalEntry> other = {{newEntryId(), berlin("2026-03-04T08:00:00"), "the day before"}};
  for (const bool holdsAnotherDay : {false, true}) {
    SCOPED_TRACE(holdsAnotherDay);
    NuvraArchive::BlockMemo read;
    EXPECT_EQ(NuvraArchive::serializeDay(day, day[0].createdAt, kBerlin, &read), text);
    NuvraArchive::BlockMemo store;
    if (holdsAnotherDay) NuvraArchive::serializeDay(other, other[0].createdAt, kBerlin, &store);
    // Taken before adopt(), so the check at the end also proves that adopting does not itself
    // count as deriving.
    const qsizetype before = store.derived();
    store.adopt(std::move(read));
    EXPECT_EQ(NuvraArchive::serializeDay(day, day[0].createdAt, kBerlin, &store), text);
    EXPECT_EQ(NuvraArchive::serializeDay(other, other[0].createdAt, kBerlin, &store),
              NuvraArchive::serializeDay(other, other[0].createdAt, kBerlin));
    // With an empty store only the other day's single block is derived, 0 + 1; a store that
    // already held that day stays at 1. The twenty adopted blocks add nothing in either case.
    EXPECT_EQ(store.derived(), before + (holdsAnotherDay ? 0 : 1));
  }
}

TEST(NuvraArchive, AnAdoptedMemoKeepsItsOwnBlockOfAnEntryBothHold) {
  const JournalEntry before{kId, berlin("2026-03-05T09:00:00"), "before the edit"};
  const JournalEntry after{kId, before.createdAt, "after the edit"};
  QList<JournalEntry> many;  // makes one side the larger, which must not decide the winner
  for (int i = 0; i < 20; ++i) {
    many.append({newEntryId(), berlin("2026-03-04T08:00:00") + i * 60'000, QString("n%1").arg(i)});
  }
  // Merging the smaller memo into the larger would be a natural shortcut, so the twenty extra
  // blocks are put on each side in turn. The adopted memo's block has to win both times.
  for (const bool adoptedIsLarger : {false, true}) {
    SCOPED_TRACE(adoptedIsLarger);
    NuvraArchive::BlockMemo read, store;
    NuvraArchive::serializeDay({after}, after.createdAt, kBerlin, &read);
    NuvraArchive::serializeDay({before}, before.createdAt, kBerlin, &store);
    NuvraArchive::serializeDay(many, many[0].createdAt, kBerlin, adoptedIsLarger ? &read : &store);
    store.adopt(std::move(read));
    // Taken after adopt(). Had the store's old block won, the edited body would be derived again
    // and the text would still be right; only the counter would give it away.
    const qsizetype derived = store.derived();
    EXPECT_EQ(NuvraArchive::serializeDay({after}, after.createdAt, kBerlin, &store),
              NuvraArchive::serializeDay({after}, after.createdAt, kBerlin));
    EXPECT_EQ(NuvraArchive::serializeDay(many, many[0].createdAt, kBerlin, &store),
              NuvraArchive::serializeDay(many, many[0].createdAt, kBerlin));
    EXPECT_EQ(store.derived(), derived);  // neither derived again
  }
}

// A memo that lent one block per id would write "later" or "earlier" twice. The first round fills
// the memo and the second finds it filled, and both must match the text written without one.
TEST(NuvraArchive, AnIdTwiceInOneDayIsWrittenAsWithoutAMemo) {
  const QList<JournalEntry> day = {{kId, berlin("2026-03-05T17:30:00"), "later"},
                                   {kOtherId, berlin("2026-03-05T12:00:00"), "between"},
                                   {kId, berlin("2026-03-05T09:00:00"), "earlier"}};
  const QString text = NuvraArchive::serializeDay(day, day[0].createdAt, kBerlin);
  NuvraArchive::BlockMemo memo;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(NuvraArchive::serializeDay(day, day[0].createdAt, kBerlin, &memo), text);
  }
}

namespace md = ostrel::binding::markdown;

// A day file as the core's single-purpose calls write it: each block's time, revision and hashtags
// asked one by one, an entry among `kept` as its kept block.
QString writtenBlockByBlock(const QList<JournalEntry>& day, qint64 dayMs, const QTimeZone& zone,
                            const NuvraArchive::KeptBlocks& kept = {}) {
  md::SerializeDayFileInput input;
  input.date = md::localDayKey(dayMs, offsetMinutesAt(dayMs, zone));
  qint64 generated = localDate(dayMs, zone).startOfDay(zone).toMSecsSinceEpoch();
  // The first entry replaces local midnight outright and later ones can only raise the value, so
  // midnight remains for an empty day alone. The loop must take references, since the first entry
  // is recognised by its address. Kept entries count here too, with the time the database holds.
  for (const JournalEntry& e : day) generated = &e == &day.front() ? e.createdAt : std::max(generated, e.createdAt);
  input.generatedAt = md::toLocalIso(generated, offsetMinutesAt(generated, zone));
  for (const JournalEntry& e : day) {
    // A kept block goes in whole, with its own times, revision, tags and body; nothing of the
    // entry but its id is used for it.
    if (kept.contains(e.id)) {
      input.blocks.push_back(kept.value(e.id));
      continue;
    }
    md::ArchiveBlock block;
    block.id = e.id.toStdString();
    block.createdAt = block.updatedAt = md::toLocalIso(e.createdAt, offsetMinutesAt(e.createdAt, zone));
    block.body = e.body.toStdString();
    // The revision is computed from the written time, so createdAt has to be set first. When none
    // can be computed the block is still written, with rev left as it was.
    try {
      block.rev = md::computeRev(block.id, block.createdAt, block.body);
    } catch (const md::RevError&) {
    }
    block.tags = md::extractHashtags(block.body);
    input.blocks.push_back(std::move(block));
  }
  return QString::fromStdString(md::serializeDayFile(input));
}

TEST(NuvraArchive, ADayIsWrittenAsItsBlocksAskedOneByOneWouldWriteIt) {
  const QTimeZone newYork("America/New_York");
  // This is 01:30+01:00. One hour later the local clock shows 03:30+02:00, so the two entries need
  // different offsets within one file.
  const qint64 night = berlin("2026-03-29T01:30:00");  // the clocks go forward at 02:00
  // Differs from the database's entry in every part that could be derived: 10:00Z is 11:00 in
  // Berlin while the entry says 10:00, and the two times differ from each other, which a derived
  // block's never do.
  md::ArchiveBlock keptBlock{kOtherId.toStdString(), "2026-03-05T10:00:00Z", "2026-03-05T11:00:00Z", "sha256:kept", "sha256:base",
                             {"mine"}, "as the file has it #mine"};
  const struct {
    const char* name;
    QList<JournalEntry> day;
    QTimeZone zone = kBerlin;
    NuvraArchive::KeptBlocks kept = {};
  } cases[] = {
      {"no entries", {}},
      {"one entry", {{kId, berlin("2026-03-05T09:00:00"), "Morning #Run and #run again"}}},
      {"both sides of a clock change", {{kId, night + 3'600'000, "after"}, {kOtherId, night, "before"}}},
      {"another zone", {{kId, berlin("2026-03-05T23:30:00"), "late"}}, newYork},
      {"line ends, code and blanks",
       {{kId, berlin("2026-03-05T09:00:00"), "a\r\nb  \n`#notatag` #tag\t\n\n\n"},
        {kOtherId, berlin("2026-03-05T09:00:00"), "same time, other id"}}},
      {"letters beyond the basic plane and a lone surrogate",
       {{kId, berlin("2026-03-05T09:00:00"), QString::fromUtf8("\xF0\x9F\x8C\x8A #w\xC3\xA4lder ") + QChar(0xD800)}}},
      {"an id in capitals", {{kId.toUpper(), berlin("2026-03-05T09:00:00"), "upper"}}},
      {"a time the year 1 cannot hold", {{kId, -62'135'596'800'000 - 86'400'000, "before the years"}}},
      {"an entry kept as the file has it",
       {{kId, berlin("2026-03-05T12:00:00"), "derived"}, {kOtherId, berlin("2026-03-05T10:00:00"), "the database's"}},
       kBerlin, {{kOtherId, keptBlock}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty day has no entry to take its date from, so noon of a fixed day stands in.
    const qint64 dayMs = c.day.isEmpty() ? berlin("2026-03-05T12:00:00") : c.day.front().createdAt;
    const QString expected = writtenBlockByBlock(c.day, dayMs, c.zone, c.kept);
    const NuvraArchive::KeptBlocks* kept = c.kept.isEmpty() ? nullptr : &c.kept;
    EXPECT_EQ(NuvraArchive::serializeDay(c.day, dayMs, c.zone, nullptr, kept), expected);
    // A new memo for each case, because the cases reuse the same ids with other bodies and times.
    NuvraArchive::BlockMemo memo;
    for (int round = 0; round < 2; ++round) {  // derived into the memo, then lent from it
      EXPECT_EQ(NuvraArchive::serializeDay(c.day, dayMs, c.zone, &memo, kept), expected);
    }
  }
}

TEST(NuvraArchive, AnEmptyDayIsGeneratedAtLocalMidnight) {
  const QString text = NuvraArchive::serializeDay({}, berlin("2026-03-05T15:00:00"), kBerlin);
  // Berlin's midnight, 23:00Z of the day before, and not the 15:00 passed in.
  EXPECT_TRUE(text.contains("2026-03-05T00:00:00.000+01:00")) << text.toStdString();
  EXPECT_TRUE(NuvraArchive::parseDay(text).isEmpty());
}

TEST(NuvraArchive, RecordIdsAreWrittenAsHeld) {
  // An id the database spells in capitals, or not as a UUID at all, must name the same row next time.
  for (const QString& id : {kId.toUpper(), QString("note-1")}) {
    const QString text = NuvraArchive::serializeDay({{id, berlin("2026-03-05T10:00:00"), "x"}}, 0, kBerlin);
    // The id may stand plain or in quotes, but its letters must be unchanged. Lowering the case
    // belongs to reading, not to writing.
    EXPECT_TRUE(text.contains("id: " + id) || text.contains("id: \"" + id + "\"")) << text.toStdString();
  }
}

TEST(NuvraArchive, ReadingKeepsOnlyBlocksWithAUuidAndAZonedTime) {
  // The single entry's time is also the file's generation time, so the replacement below changes
  // it in both places. The block's revision is not recomputed, and the cases marked true must be
  // read all the same.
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
    // Stops the test on a wrong count, because read[0] is used next. 13:07Z and 14:07+01:00 are
    // the same instant, so every block that is kept must give the same createdAt.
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
