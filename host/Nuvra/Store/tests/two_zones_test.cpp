// One folder of day files written in more than one time zone: by two apps on it in two zones,
// each with its own database, and by one app whose machine travelled. Each entry stands in the day
// file of the day it was written on, once; no app moves an entry another placed, so the folder
// settles; a change of zone alone rewrites no day file.
#include <gtest/gtest.h>

#include "Nuvra/Store/tests/machine_fixture.h"

namespace nuvra::testing {
namespace {

const QTimeZone kTokyo("Asia/Tokyo");
const QTimeZone kNewYork("America/New_York");

// The day files of the machine's folder, by path, with their texts.
QHash<QString, QString> dayFiles(const Machine& m) {
  QHash<QString, QString> files;
  for (const QString& path : m.dayFiles()) files.insert(path, m.read(path).value_or(QString()));
  return files;
}

// The watch reports every day file of the folder.
void reportAll(Machine& m) { m.reportChanged(m.dayFiles()); }

QSet<QString> storedIds(const Machine& m) {
  const QHash<QString, QString> stored = m.stored();
  return QSet<QString>(stored.keyBegin(), stored.keyEnd());
}

// How many day files hold each entry id.
QHash<QString, int> filesPerEntry(const QHash<QString, QString>& files) {
  QHash<QString, int> count;
  for (const QString& text : files) {
    for (const JournalEntry& e : NuvraArchive::parseDay(text)) ++count[e.id];
  }
  return count;
}

qint64 at(const char* localTime, const QTimeZone& zone) {
  const QDateTime t = QDateTime::fromString(localTime, Qt::ISODate);
  return QDateTime(t.date(), t.time(), zone).toMSecsSinceEpoch();
}

// Entries at 08:00, 12:00 and 20:00 in Tokyo fall on two days in New York; an app there takes
// them in where Tokyo put them, and the two apps, taking in each other's writes, change nothing.
TEST(TwoZones, AppsInTwoZonesOnOneFolderKeepEachEntryInTheDayFileItWasWrittenIn) {
  QTemporaryDir folder;
  const QString root = QDir(folder.path()).canonicalPath();
  ostrel::platform::ManualQueue timers(at("2026-03-10T08:00:00", kTokyo));
  Machine tokyo(timers, kTokyo, root);
  for (const char* time : {"2026-03-10T08:00:00", "2026-03-10T12:00:00", "2026-03-10T20:00:00"}) {
    timers.advance(at(time, kTokyo) - timers.nowMs());
    ASSERT_TRUE(tokyo.store->save(QString("written at %1").arg(time), timers.nowMs()));
    tokyo.settle();
  }
  Machine newYork(timers, kNewYork, root);
  timers.advance(60'000);
  ASSERT_TRUE(newYork.store->save("written in New York", timers.nowMs()));
  newYork.settle();

  const QHash<QString, QString> settled = dayFiles(tokyo);
  EXPECT_EQ(settled.keys(), QStringList{"Journal/2026/03/20260310_log.md"});
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    reportAll(tokyo);
    reportAll(newYork);
    tokyo.start();
    newYork.start();
    EXPECT_EQ(dayFiles(tokyo), settled) << "an app moved an entry the other placed";
  }
  const QHash<QString, int> perEntry = filesPerEntry(settled);
  EXPECT_EQ(perEntry.size(), 4);
  for (auto it = perEntry.cbegin(); it != perEntry.cend(); ++it) EXPECT_EQ(it.value(), 1) << it.key().toStdString();
  const QSet<QString> ids(perEntry.keyBegin(), perEntry.keyEnd());
  EXPECT_EQ(storedIds(tokyo), ids);
  EXPECT_EQ(storedIds(newYork), ids);
}

// A journal kept in Berlin, its app started again in New York: no day file changes, and each entry
// stays in the one file of the day it was written on, late evenings included.
TEST(TwoZones, AStartInAnotherZoneRewritesNoDayFile) {
  ostrel::platform::ManualQueue timers(berlin("2026-03-01T09:00:00"));
  Machine app(timers, kBerlin);
  for (int day = 0; day < 10; ++day) {
    for (const char* time : {"T00:30:00", "T09:00:00", "T23:30:00"}) {
      const QString local = QDate(2026, 3, 1).addDays(day).toString(Qt::ISODate) + time;
      timers.advance(berlin(local.toLatin1().constData()) - timers.nowMs());
      ASSERT_TRUE(app.store->save("at " + local, timers.nowMs()));
      app.settle();
    }
  }
  const QHash<QString, QString> before = dayFiles(app);
  ASSERT_EQ(before.size(), 10);
  app.start(kNewYork);
  reportAll(app);
  EXPECT_EQ(dayFiles(app), before);
  timers.advance(3'600'000);
  ASSERT_TRUE(app.store->save("back home", timers.nowMs()));  // a save writes the journal's days back
  app.settle();
  QHash<QString, QString> after = dayFiles(app), untouched = before;
  const QString today = NuvraArchive::dayFilePath(timers.nowMs(), kNewYork, "Journal/");
  after.remove(today);
  untouched.remove(today);
  EXPECT_EQ(after, untouched);
  for (const int files : filesPerEntry(dayFiles(app))) EXPECT_EQ(files, 1);
}

// Ten years of day files kept in Berlin, an entry at 00:30 and one at 23:30 each day, taken in
// there; the app started again in New York rewrites none of them.
TEST(TwoZones, ATripOverTenYearsOfDayFilesRewritesNone) {
  ostrel::platform::ManualQueue timers(berlin("2026-03-01T09:00:00"));
  Machine app(timers, kBerlin);
  const QDate first(2016, 3, 1);
  for (QDate date = first; date < first.addYears(10); date = date.addDays(1)) {
    QList<JournalEntry> day;
    for (const QTime time : {QTime(0, 30), QTime(23, 30)}) {
      const qint64 ms = QDateTime(date, time, kBerlin).toMSecsSinceEpoch();
      day.append({newEntryId(), ms, "kept in Berlin", offsetMinutesAt(ms, kBerlin)});
    }
    app.write(NuvraArchive::dayFilePath(day.first(), kBerlin, "Journal/"),
              NuvraArchive::serializeDay(day, day.first().createdAt, kBerlin));
  }
  app.start();
  const QHash<QString, QString> before = dayFiles(app);
  ASSERT_EQ(before.size(), first.daysTo(first.addYears(10)));
  ASSERT_EQ(app.stored().size(), 2 * before.size());
  app.start(kNewYork);
  EXPECT_EQ(dayFiles(app), before);
  for (const int files : filesPerEntry(before)) EXPECT_EQ(files, 1);
}

// Entries stored before the database kept offsets take the one their day file gives their time at,
// on the first read: a start in another zone then rewrites none of their files.
TEST(TwoZones, EntriesStoredWithoutAnOffsetTakeTheOneOfTheirDayFile) {
  ostrel::platform::ManualQueue timers(berlin("2026-03-10T09:00:00"));
  Machine app(timers, kBerlin);
  for (int d = 1; d <= 5; ++d) {
    QList<JournalEntry> day;
    for (const QTime time : {QTime(0, 30), QTime(23, 30)}) {
      const qint64 ms = QDateTime(QDate(2026, 3, d), time, kBerlin).toMSecsSinceEpoch();
      day.append({newEntryId(), ms, "stored long ago", offsetMinutesAt(ms, kBerlin)});
      app.records->createInJournal(day.last().body.toStdString(), day.last().id.toStdString(), ms, ms, std::nullopt,
                                   std::nullopt);
    }
    app.write(NuvraArchive::dayFilePath(day.first(), kBerlin, "Journal/"),
              NuvraArchive::serializeDay(day, day.first().createdAt, kBerlin));
  }
  app.start();
  for (const JournalEntry& e : JournalRows::loadAll(*app.records, kRootJournalId).value_or({})) {
    EXPECT_EQ(e.offset, std::optional<qint32>(60)) << e.id.toStdString();
  }
  const QHash<QString, QString> before = dayFiles(app);
  app.start(kNewYork);
  EXPECT_EQ(dayFiles(app), before);
}

}  // namespace
}  // namespace nuvra::testing
