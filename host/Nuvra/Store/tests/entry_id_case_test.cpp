// Entry ids written in upper case by other programs: one id whatever the case of its letters, kept
// once in the database and in the day files, and no day file is ever removed for it.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QRegularExpression>

#include "Nuvra/Store/tests/store_fixture.h"

namespace nuvra::testing {
namespace {

namespace md = ostrel::binding::markdown;

class EntryIdCaseTest : public DatabaseFixture {
 protected:
  // `count` day files from 1 February 2026 on, two entries each, as a program that writes its ids
  // in upper case leaves them: each block's revision is that of the id as written.
  QStringList writeUpperCaseDays(int count, int firstDay = 0) {
    QStringList paths;
    for (int i = firstDay; i < firstDay + count; ++i) {
      const qint64 at = berlin("2026-02-01T09:00:00") + i * 24 * kHour;
      const QList<JournalEntry> day{{newEntryId().toUpper(), at, QString("morning %1").arg(i)},
                                    {newEntryId().toUpper(), at + kHour, QString("noon %1").arg(i)}};
      paths.append(NuvraArchive::dayFilePath(at, kBerlin, "Journal/"));
      writeOutside(paths.last(), NuvraArchive::serializeDay(day, at, kBerlin));
    }
    return paths;
  }

  static QString idsInLowerCase(QString text) {
    static const QRegularExpression uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    for (auto it = uuid.globalMatch(text); it.hasNext();) {
      const auto match = it.next();
      text.replace(match.capturedStart(), match.capturedLength(), match.captured().toLower());
    }
    return text;
  }

  // Every day file of the folder, by path, with its entries' bodies.
  QMap<QString, QStringList> dayFiles() const {
    QMap<QString, QStringList> files;
    QDirIterator it(root_, {"*_log.md"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = QDir(root_).relativeFilePath(it.next());
      files.insert(path, bodies(NuvraArchive::parseDay(fileText(path).value_or(""))));
    }
    return files;
  }

  // Each stored entry once, under its id in lower case.
  void expectStoredOnceInLowerCase(qsizetype count) {
    const QList<JournalEntry> all = stored();
    QSet<QString> ids;
    for (const JournalEntry& e : all) {
      EXPECT_EQ(e.id, e.id.toLower());
      ids.insert(e.id.toLower());
    }
    EXPECT_EQ(all.size(), count);
    EXPECT_EQ(ids.size(), count);
  }
};

TEST_F(EntryIdCaseTest, AFirstStartOverUpperCaseIdsKeepsEveryFileAndEveryEntryOnce) {
  // A journal the app already keeps, then days another program wrote while the app was closed.
  makeStore()->save("kept by the app", now());
  settle();
  const QStringList paths = writeUpperCaseDays(5);
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    auto store = makeStore();
    const QMap<QString, QStringList> files = dayFiles();
    EXPECT_EQ(files.size(), 6);
    for (qsizetype i = 0; i < paths.size(); ++i) {
      EXPECT_EQ(files.value(paths[i]), QStringList({QString("morning %1").arg(i), QString("noon %1").arg(i)}));
    }
    EXPECT_EQ(store->entries().size(), 11);
    expectStoredOnceInLowerCase(11);
    EXPECT_EQ(store->problem(), QString());
  }
}

TEST_F(EntryIdCaseTest, AnUpperCaseDayEditedOutsideWhileTheAppRunsIsAnEdit) {
  auto store = makeStore();
  const QString path = writeUpperCaseDays(1).first();
  const QString written = *fileText(path);
  reportOutsideChange({path});
  ASSERT_EQ(store->entries().size(), 2);
  expectStoredOnceInLowerCase(2);

  // The other program writes the day again from its own copy, its ids still in upper case.
  writeOutside(path, QString(written).replace("noon 0", "noon 0, edited"));
  reportOutsideChange({path});
  EXPECT_EQ(bodies(store->entries()), QStringList({"noon 0, edited", "morning 0"}));
  EXPECT_TRUE(store->openConflicts().isEmpty());
  expectStoredOnceInLowerCase(2);
  EXPECT_EQ(dayFiles().value(path), QStringList({"morning 0", "noon 0, edited"}));
}

// Rows an earlier version stored under upper-case ids are found by the same ids in any case.
TEST_F(EntryIdCaseTest, RowsStoredUnderUpperCaseIdsAreFoundNotDoubled) {
  const QString path = writeUpperCaseDays(1).first();
  const QString upper = *fileText(path);
  const auto applied = records_->applyReconcile(md::reconcileDay({}, md::parseDayFile(upper.toStdString())), now(),
                                                now(), std::string(kRootJournalId));
  ASSERT_EQ(applied.created, 2);
  for (const QString& text : {upper, idsInLowerCase(upper)}) {
    writeOutside(path, text);
    auto store = makeStore();
    EXPECT_EQ(stored().size(), 2);
    EXPECT_EQ(dayFiles().value(path), QStringList({"morning 0", "noon 0"}));
    EXPECT_TRUE(store->openConflicts().isEmpty());
  }
}

}  // namespace
}  // namespace nuvra::testing
