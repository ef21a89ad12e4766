// What a merge leaves in the journal's folder: a day file holding the marks of a merge not yet
// finished, and copies of day files that sync tools and merges leave beside them. Neither is taken
// in, both are left byte for byte and listed with the reason, over a first start, the watch, a
// save into the day and a restart; a finished merge is taken in as usual.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <cstdio>

#include "Nuvra/Store/tests/store_fixture.h"

namespace nuvra::testing {
namespace {

const QStringList kMarks = {"<<<<<<<", "=======", ">>>>>>>", "|||||||"};

class MergeLeftoversTest : public DatabaseFixture {
 protected:
  // Stored entries whose words hold any mark of a merge.
  QStringList markedInDatabase() {
    QStringList marked = bodies(stored());
    marked.removeIf([](const QString& body) {
      return std::none_of(kMarks.begin(), kMarks.end(), [&](const QString& mark) { return body.contains(mark); });
    });
    return marked;
  }

  // Puts `text` at `path` as git does: a new file renamed over the old one.
  void replaceOutside(const QString& path, const QString& text) {
    const QString temp = QFileInfo(path).path() + "/.replacing";
    writeOutside(temp, text);
    ASSERT_EQ(std::rename(QFile::encodeName(root_ + '/' + temp).constData(),
                          QFile::encodeName(root_ + '/' + path).constData()),
              0);
  }

  QByteArray bytesOf(const QString& path) const { return fileText(path).value_or("gone").toUtf8(); }
};

// A day file as a pull that met a conflict leaves it: the other machine added an entry where this
// one added another, and their marks are around the two.
TEST_F(MergeLeftoversTest, AFileLeftMidMergeIsNotTakenInUntilTheMergeIsFinished) {
  auto store = makeStore();
  ASSERT_TRUE(store->save("one", berlin("2026-03-04T09:00:00")));
  const auto two = store->save("two", berlin("2026-03-04T10:00:00"));
  ASSERT_TRUE(two);
  settle();
  const QString ours = fileText(kYesterdayFile).value_or("");
  const qsizetype twoAt = ours.indexOf("<!-- nuvra:entry " + two->id);
  ASSERT_GT(twoAt, 0);
  // Written at the same moment as "two", so both sides' day headers are the same.
  const JournalEntry three{newEntryId(), two->createdAt, "three"};
  const QString theirs = NuvraArchive::serializeDay({store->entries().constLast(), three}, three.createdAt, kBerlin);
  const QString threeBlock = theirs.mid(theirs.indexOf("<!-- nuvra:entry " + three.id));
  const QString head = ours.left(twoAt), twoBlock = ours.mid(twoAt);
  ASSERT_EQ(head, theirs.left(theirs.indexOf("<!-- nuvra:entry " + three.id)));
  const QString midMerge = head + "<<<<<<< HEAD\n" + twoBlock + "||||||| 89ab\n=======\n" + threeBlock +
                           ">>>>>>> 0123abcd (their words)\n";
  const QString why = "It holds the marks of an unfinished merge";

  const auto leftAsItIs = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(bytesOf(kYesterdayFile), midMerge.toUtf8());
    EXPECT_EQ(markedInDatabase(), QStringList());
    EXPECT_EQ(inDatabase("three"), 0);
    for (const char* body : {"one", "two"}) EXPECT_EQ(inDatabase(body), 1) << body;
    ASSERT_EQ(store->notTakenIn().size(), 1);
    EXPECT_EQ(store->notTakenIn()[0].path, kYesterdayFile);
    EXPECT_TRUE(store->notTakenIn()[0].reason.startsWith(why)) << store->notTakenIn()[0].reason.toStdString();
  };
  replaceOutside(kYesterdayFile, midMerge);
  reportOutsideChange({kYesterdayFile});
  leftAsItIs("reported by the watch");

  ASSERT_TRUE(store->save("saved mid-merge", berlin("2026-03-04T11:00:00")));
  settle();
  EXPECT_EQ(inDatabase("saved mid-merge"), 1);
  leftAsItIs("after a save into its day");

  store.reset();
  store = makeStore();
  leftAsItIs("after a restart");
  EXPECT_TRUE(bodies(store->entries()).contains("saved mid-merge"));

  // Keeping both sides finishes the merge.
  replaceOutside(kYesterdayFile, head + twoBlock + "\n" + threeBlock);
  reportOutsideChange({kYesterdayFile});
  const auto takenIn = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(store->notTakenIn().isEmpty());
    EXPECT_EQ(markedInDatabase(), QStringList());
    for (const char* body : {"one", "two", "three", "saved mid-merge"}) {
      EXPECT_EQ(inDatabase(body), 1) << body;
      EXPECT_EQ(inFiles(body), 1) << body;
      EXPECT_TRUE(bodies(store->entries()).contains(body)) << body;
    }
    const QString text = fileText(kYesterdayFile).value_or("");
    EXPECT_FALSE(NuvraArchive::holdsMergeMarks(text)) << text.toStdString();
  };
  takenIn("once the merge is finished");
  store.reset();
  store = makeStore();
  takenIn("after another restart");
}

// The same file met by a first start, with nothing of its day in the database yet.
TEST_F(MergeLeftoversTest, AFirstStartLeavesAFileMidMergeAsItIs) {
  const qint64 at = berlin("2026-03-04T09:00:00");
  const QString ours = NuvraArchive::serializeDay({{newEntryId(), at, "ours"}}, at, kBerlin);
  const QString theirs = NuvraArchive::serializeDay({{newEntryId(), at, "theirs"}}, at, kBerlin);
  const qsizetype block = ours.indexOf("<!--");
  // CR LF line ends, as a merge on another system may leave them.
  QString midMerge = ours.left(block) + "<<<<<<<\n" + ours.mid(block) + "=======\n" + theirs.mid(block) + ">>>>>>>\n";
  midMerge.replace("\n", "\r\n");
  writeOutside(kYesterdayFile, midMerge);

  auto store = makeStore();
  EXPECT_TRUE(stored().isEmpty()) << bodies(stored()).join(", ").toStdString();
  EXPECT_TRUE(store->entries().isEmpty());
  ASSERT_EQ(store->notTakenIn().size(), 1);
  EXPECT_EQ(store->notTakenIn()[0].path, kYesterdayFile);
  EXPECT_EQ(bytesOf(kYesterdayFile), midMerge.toUtf8());
}

// Names that sync tools and merges give the copies they leave, and names that are no such copy.
TEST_F(MergeLeftoversTest, CopiesOfADayFileAreListedAndNeverRead) {
  {
    auto first = makeStore();
    ASSERT_TRUE(first->save("mine", berlin("2026-03-04T09:00:00")));
    settle();
  }
  const QString folder = "Journal/2026/03/";
  const QStringList copies = {"20260304_log.sync-conflict-20260304-120000-ABCDEF.md",
                              "20260304_log (conflict #1 on 2026-03-04).md", "20260304_log.md.orig",
                              "20260304_log.md~", "20260304_log_BACKUP_1234.md"};
  const QStringList others = {"notes.md", "20260230_log.md.orig", "2026-03-04_log.md.orig", ".20260304_log.md.swp",
                              "20260304_log.txt", "20260304.md.orig"};
  QHash<QString, QByteArray> before;
  const auto put = [&](const QString& path) {
    const qint64 at = berlin("2026-03-04T10:00:00");
    writeOutside(path, NuvraArchive::serializeDay({{newEntryId(), at, "in " + path}}, at, kBerlin));
    before.insert(path, bytesOf(path));
  };
  for (const QString& name : copies + others) put(folder + name);
  put("Other/20260304_log.md.orig");

  const auto listed = [&](const QStringList& names) {
    QList<NotTakenIn> list;
    for (const QString& name : names) {
      list.append({folder + name, "It looks like a copy of \"20260304_log.md\" left by a sync tool or a merge: its "
                                  "words are in no entry. Merge them into the day file by hand, then remove the copy.",
                   true});
    }
    std::sort(list.begin(), list.end(), [](const NotTakenIn& a, const NotTakenIn& b) { return a.path < b.path; });
    return list;
  };
  const auto untouched = [&](const char* when) {
    SCOPED_TRACE(when);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
      EXPECT_EQ(bytesOf(it.key()), it.value()) << it.key().toStdString();
    }
    EXPECT_EQ(bodies(stored()), QStringList({"mine"}));
  };

  auto store = makeStore();
  EXPECT_EQ(store->notTakenIn(), listed(copies));
  untouched("a first start");
  // A copy holds no day back: the day file itself is written as ever.
  ASSERT_TRUE(store->save("saved beside the copies", berlin("2026-03-04T11:00:00")));
  settle();
  EXPECT_EQ(inFiles("saved beside the copies"), 1);
  EXPECT_EQ(inDatabase("saved beside the copies"), 1);

  put(folder + "20260304_log.md.bak");
  reportOutsideChange({folder + "20260304_log.md.bak"});
  EXPECT_EQ(store->notTakenIn(), listed(copies + QStringList{"20260304_log.md.bak"}));
  ASSERT_TRUE(QFile::remove(root_ + '/' + folder + "20260304_log.md.orig"));
  before.remove(folder + "20260304_log.md.orig");
  reportOutsideChange({folder + "20260304_log.md.orig"});
  QStringList left = copies + QStringList{"20260304_log.md.bak"};
  left.removeAll("20260304_log.md.orig");
  EXPECT_EQ(store->notTakenIn(), listed(left));

  store.reset();
  store = makeStore();
  EXPECT_EQ(store->notTakenIn(), listed(left));
  const auto stillStored = stored();
  EXPECT_EQ(inDatabase("saved beside the copies"), 1);
  for (const JournalEntry& e : stillStored) EXPECT_FALSE(e.body.startsWith("in ")) << e.body.toStdString();
}

// The store without a database reads the folder the same way.
TEST_F(MergeLeftoversTest, AStoreWithoutADatabaseListsBoth) {
  const qint64 at = berlin("2026-03-04T09:00:00");
  const QString day = NuvraArchive::serializeDay({{newEntryId(), at, "ours"}}, at, kBerlin);
  const QString midMerge = day + "<<<<<<< HEAD\nmine\n=======\ntheirs\n>>>>>>> 0123abcd\n";
  writeOutside(kYesterdayFile, midMerge);
  writeOutside("Journal/2026/03/20260304_log.md.orig", day);

  auto store = std::make_unique<NuvraStore>(QList<JournalEntry>{}, mount_, kBerlin, services());
  settle();
  EXPECT_TRUE(store->entries().isEmpty()) << bodies(store->entries()).join(", ").toStdString();
  QStringList paths;
  for (const NotTakenIn& file : store->notTakenIn()) paths.append(file.path);
  EXPECT_EQ(paths, QStringList({kYesterdayFile, "Journal/2026/03/20260304_log.md.orig"}));
  EXPECT_EQ(bytesOf(kYesterdayFile), midMerge.toUtf8());
}

}  // namespace
}  // namespace nuvra::testing
