// A day file another writer replaced, as a sync tool carries in the version another machine's app
// wrote: its edit is taken in, an old copy of the app's own file is written over, and only a
// version made on top of one this database left behind is a conflict.
#include <gtest/gtest.h>

#include <cstdio>

#include "Nuvra/Store/tests/store_fixture.h"

namespace nuvra::testing {
namespace {

class OtherWritersTest : public DatabaseFixture {
 protected:
  // The entry's block of a day file: `base` in place of the "base: null" the app writes.
  static QString withBase(QString text, const QString& id, const QString& base) {
    const qsizetype at = text.indexOf("base: null", text.indexOf("id: " + id));
    return text.replace(at, QStringLiteral("base: null").size(), "base: " + base);
  }

  // Replaced whole, as a sync tool puts a file it received in place.
  void replaceOutside(const QString& path, const QString& text) {
    writeOutside(path + ".sync-tmp", text);
    ASSERT_EQ(std::rename(QFile::encodeName(root_ + '/' + path + ".sync-tmp").constData(),
                          QFile::encodeName(root_ + '/' + path).constData()),
              0);
  }

  // The day file another machine's app writes once it took in `body` for the entry, over `base`.
  QString written(const JournalEntry& entry, const QString& body, const QString& base) {
    const JournalEntry edited{entry.id, entry.createdAt, body};
    return withBase(NuvraArchive::serializeDay({edited, other_}, entry.createdAt, kBerlin), entry.id, base);
  }

  QString revOf(const JournalEntry& entry) {
    const QString text = NuvraArchive::serializeDay({entry}, entry.createdAt, kBerlin);
    const qsizetype at = text.indexOf("rev: ") + 5;
    return text.mid(at, text.indexOf('\n', at) - at);
  }

  QString storedBody(const QString& id) {
    for (const JournalEntry& e : stored()) {
      if (e.id == id) return e.body;
    }
    return {};
  }

  JournalEntry other_;
};

enum class Then { edit, behind, conflict };
struct Case {
  const char* name;
  bool movedOn;    // this database took in another text of the entry after the app wrote the file
  bool oldCopy;    // the file as the app wrote it first, else as another app writes "mine, <edit>"
  const char* edit;   // another app's edit, on top of the file's first text
  const char* again;  // and edited again before that app named the edit
  Then then;
  const char* body;  // the entry's text in the database afterwards
};

class OtherWriterCases : public OtherWritersTest, public ::testing::WithParamInterface<Case> {};

TEST_P(OtherWriterCases, AnotherWritersVersionIsAnEditUnlessThisDatabaseMovedOnFromItsBase) {
  const Case& c = GetParam();
  auto store = makeStore();
  const auto other = store->save("other", now() - 2 * kHour);
  const auto mine = store->save("mine", now() - kHour);
  settle();
  ASSERT_TRUE(mine && other);
  other_ = *other;
  const QString first = *fileText(kTodayFile);
  if (c.movedOn) {
    writeOutside(kTodayFile, QString(first).replace("mine", "mine, moved on"));
    reportOutsideChange({kTodayFile});
    ASSERT_EQ(storedBody(mine->id), "mine, moved on");
  }
  QString file = first;
  if (!c.oldCopy) {
    file = written(*mine, c.edit, revOf(*mine));
    if (c.again) file.replace(c.edit, c.again);
  }
  replaceOutside(kTodayFile, file);
  reportOutsideChange({kTodayFile});

  for (int start = 0; start < 2; ++start) {  // and after a restart
    SCOPED_TRACE(start);
    EXPECT_EQ(storedBody(mine->id), c.body);
    EXPECT_EQ(store->openConflicts().size(), c.then == Then::conflict ? 1 : 0);
    EXPECT_EQ(stored().size(), 2);
    if (c.then != Then::conflict) {
      EXPECT_EQ(bodies(NuvraArchive::parseDay(fileText(kTodayFile).value_or(""))), QStringList({"other", c.body}));
    }
    store.reset();
    store = makeStore();
  }
}

// Every block the app writes names the base its history holds: once an edit is taken in, after an
// older copy of the file came back over it, and when a save writes the day again after a restart.
TEST_F(OtherWritersTest, EveryBlockTheAppWritesNamesTheBaseItsHistoryHolds) {
  namespace md = ostrel::binding::markdown;
  auto store = makeStore();
  const auto mine = store->save("mine", now() - kHour);
  settle();
  ASSERT_TRUE(mine);
  const QString first = *fileText(kTodayFile);
  const auto base = [&] {
    const md::ParsedDayFile parsed = md::parseDayFile(fileText(kTodayFile).value_or("").toStdString());
    for (const md::ParsedBlock& block : parsed.blocks) {
      if (block.id == mine->id.toStdString()) return block.base.value_or("none");
    }
    return std::string("no block");
  };
  writeOutside(kTodayFile, QString(first).replace("mine", "mine, edited"));
  reportOutsideChange({kTodayFile});
  EXPECT_EQ(base(), revOf(*mine).toStdString());
  replaceOutside(kTodayFile, first);
  reportOutsideChange({kTodayFile});
  EXPECT_EQ(bodies(NuvraArchive::parseDay(fileText(kTodayFile).value_or(""))), QStringList({"mine, edited"}));
  EXPECT_EQ(base(), revOf(*mine).toStdString());
  store.reset();
  store = makeStore();
  ASSERT_TRUE(store->save("later", now()));
  settle();
  EXPECT_EQ(base(), revOf(*mine).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Versions, OtherWriterCases,
    ::testing::Values(Case{"EditOnTop", false, false, "mine, edited there", nullptr, Then::edit, "mine, edited there"},
                      Case{"EditedAgainBeforeItWasNamed", false, false, "mine, edited there", "mine, edited twice",
                           Then::edit, "mine, edited twice"},
                      Case{"OldCopyOfTheAppsOwnFile", true, true, nullptr, nullptr, Then::behind, "mine, moved on"},
                      Case{"EditOnTopOfAVersionLeftBehind", true, false, "theirs", nullptr, Then::conflict,
                           "mine, moved on"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nuvra::testing
