/*
 * Checks how a journal's name and id become a folder, how a time becomes the path of a day file in
 * it, and how journals are read from JSON. The slug feeds the prefix and the prefix feeds the
 * path, so a change to the slug rules changes where day files are looked for.
 */
#include "Nuvra/Model/journal.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include "Nuvra/Model/nuvra_archive.h"
#include "platform/tests/qt_app.h"

namespace nuvra {
namespace {

TEST(Journals, SlugOfAName) {
  // Runs of other characters become one hyphen, with none at the ends. The limit is 48: 47 letters
  // and " bcd" are cut just after the hyphen, which is then dropped, leaving 47.
  const struct {
    QString name;
    QString slug;
  } cases[] = {
      {"Work Log", "work-log"},
      {"  Hello,  World!! ", "hello-world"},
      {"Café", "caf"},
      {"2024 Notes", "2024-notes"},
      {"Ωμέγα日本", ""},
      {QString(47, 'a') + " bcd", QString(47, 'a')},
      {QString(60, 'b'), QString(48, 'b')},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Journals::journalSlug(c.name), c.slug) << c.name.toStdString();
}

TEST(Journals, ArchivePrefix) {
  // The default id, matched exactly, wins over its name. Otherwise the name's slug is used, then
  // the id's, then "journal".
  const struct {
    QString id;
    QString name;
    QString prefix;
  } cases[] = {
      {"root-journal", "Anything", "Journal/"},
      {"root-journal", "", "Journal/"},
      {"0b6c1e0a-1111-4222-8333-944455556666", "Work Log", "Journals/work-log/"},
      {"0b6c1e0a-1111-4222-8333-944455556666", "日記", "Journals/0b6c1e0a-1111-4222-8333-944455556666/"},
      {"日記", "日記", "Journals/journal/"},
      {"Root-Journal", "", "Journals/root-journal/"},
  };
  for (const auto& c : cases) EXPECT_EQ(Journals::archivePrefix(c.id, c.name), c.prefix);
}

TEST(Journals, RecordQueryJson) {
  EXPECT_EQ(Journals::recordQueryJson("root-journal"), R"({"journalId":"root-journal"})");
  EXPECT_EQ(Journals::recordQueryJson("a\"b"), R"({"journalId":"a\"b"})");
}

TEST(Journals, DecodesTheJournalList) {
  // A deletedAt that is null or absent reads the same, and unknown keys are ignored.
  const auto journals = decodeJournals(
      R"([{"id":"root-journal","name":"Journal","createdAt":0,"updatedAt":0,"deletedAt":null,"deviceId":"system","lamport":0},
          {"id":"j2","name":"Travel","createdAt":5,"updatedAt":6,"deviceId":"D","lamport":6,"extra":true}])");
  ASSERT_TRUE(journals);
  EXPECT_EQ(*journals, QList<Journal>({{"root-journal", "Journal", 0, 0, std::nullopt, "system", 0},
                                       {"j2", "Travel", 5, 6, std::nullopt, "D", 6}}));
  EXPECT_EQ(decodeJournal(R"({"id":"j","name":"n","createdAt":1,"updatedAt":1,"lamport":1})").error(),
            (WireError{WireError::Kind::missingKey, "deviceId"}));
  // A repeated key is refused rather than letting one value win.
  EXPECT_FALSE(decodeJournals(R"([{"id":"j","id":"k"}])"));
}

TEST(NuvraArchive, DayFilePathUsesTheLocalDate) {
  const QTimeZone berlin("Europe/Berlin");
  // 23:30 UTC on 5 March is 00:30 on 6 March in Berlin, hence the later file. Years are padded to
  // four digits.
  const struct {
    QDateTime instant;
    QString prefix;
    QString path;
  } cases[] = {
      {QDateTime(QDate(2026, 3, 5), QTime(12, 0), berlin), "Journal/", "Journal/2026/03/20260305_log.md"},
      {QDateTime(QDate(987, 2, 9), QTime(12, 0), QTimeZone::utc()), "Journals/work/", "Journals/work/0987/02/09870209_log.md"},
      {QDateTime(QDate(2026, 3, 5), QTime(23, 30), QTimeZone::utc()), "Journal/", "Journal/2026/03/20260306_log.md"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NuvraArchive::dayFilePath(c.instant.toMSecsSinceEpoch(), berlin, c.prefix), c.path);
  }
}

}  // namespace
}  // namespace nuvra
