// Saves that cannot be stored where they belong: the window hears why, an entry nothing holds is
// not made, and the text stays with the caller.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <functional>

#include "Nuvra/Store/tests/store_fixture.h"
#include "OstrelBinding/ostrel_records.h"

namespace nuvra::testing {
namespace {

class SaveFailureTest : public DatabaseFixture {
 protected:
  void TearDown() override {
    for (const QString& path : mounted_) ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
  }

  // A file system of its own at `path`; false where this process may not mount one.
  bool mountTmpfs(const QString& path, unsigned long flags, const char* options) {
    QDir().mkpath(path);
    if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", flags, options) != 0) return false;
    mounted_.append(path);
    return true;
  }

  std::unique_ptr<NuvraStore> memoryStore() {
    NuvraStoreServices s = services();
    s.keepOnlyWhatIsStored = true;
    auto store = std::make_unique<NuvraStore>(QList<JournalEntry>{}, mount_, kBerlin, s);
    settle();
    return store;
  }

  // The entry `text` made once the queue took it; none when the store gave its words back, which
  // only a failure to hold it anywhere does.
  std::optional<JournalEntry> savedOrGivenBack(NuvraStore& store, const QString& text, qint64 at) {
    QStringList givenBack;
    const auto heard =
        QObject::connect(&store, &NuvraStore::unsaved, [&](const JournalEntry& entry) { givenBack << entry.body; });
    std::optional<JournalEntry> saved = store.save(text, at);
    settle();
    QObject::disconnect(heard);
    EXPECT_TRUE(saved) << "a text that can be written is taken at once, pending";
    if (givenBack.isEmpty()) return saved;
    EXPECT_EQ(givenBack, QStringList{text});
    return std::nullopt;
  }

  QTemporaryDir scratch_;  // outlives the file systems mounted in it
  QStringList mounted_;
};

// Breaks `folder` (mounted and empty) the way the case says; false when it cannot here.
using Break = std::function<bool(SaveFailureTest&, const QString& folder, const QString& outside)>;

struct Case {
  const char* name;
  Break breakFolder;
  const char* reason;  // in the text the window shows
};

const Case kCases[] = {
    {"the folder deleted", [](SaveFailureTest&, const QString& folder, const QString&) {
       return QDir(folder).removeRecursively();
     }, "is not available"},
    {"the folder replaced by a file", [](SaveFailureTest&, const QString& folder, const QString&) {
       QFile file(folder);
       return QDir(folder).removeRecursively() && file.open(QIODevice::WriteOnly);
     }, "is not available"},
    {"a path leading out of the folder", [](SaveFailureTest&, const QString& folder, const QString& outside) {
       // The day files of the entries stored so far were written there when the store started.
       return QDir(folder + "/Journal").removeRecursively() && QFile::link(outside, folder + "/Journal");
     }, "leads out of the folder"},
};

}  // namespace

TEST_F(SaveFailureTest, AFolderThatCannotTakeTheDayFileIsShownAndOnlyWhatIsStoredCounts) {
  QTemporaryDir base, outside;
  int n = 0;
  for (const Case& c : kCases) {
    for (const bool withDatabase : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (withDatabase ? ", database" : ", memory only"));
      const QString folder = base.path() + "/folder" + QString::number(++n);
      ASSERT_TRUE(QDir().mkpath(folder));
      ASSERT_TRUE(mount_->set(folder));
      auto store = withDatabase ? makeStore() : memoryStore();
      ASSERT_TRUE(c.breakFolder(*this, folder, outside.path()));
      const QList<JournalEntry> before = store->entries();
      const QString text = "entry " + QString::number(n);

      // Told with the save, not by a later report of the mount.
      const std::optional<JournalEntry> saved = savedOrGivenBack(*store, text, now());
      EXPECT_TRUE(store->problem().contains(c.reason)) << store->problem().toStdString();
      EXPECT_TRUE(store->problem().contains(folder)) << store->problem().toStdString();
      if (withDatabase) {
        ASSERT_TRUE(saved);  // the database holds it
        EXPECT_TRUE(stored().contains(*saved));
      } else {
        EXPECT_FALSE(saved);
        EXPECT_EQ(store->entries(), before);
        EXPECT_TRUE(store->problem().contains("was not saved")) << store->problem().toStdString();
      }
      EXPECT_TRUE(QDir(outside.path()).isEmpty());
    }
  }
}

TEST_F(SaveFailureTest, AFullOrReadOnlyFileSystemIsShownAndOnlyWhatIsStoredCounts) {
  QTemporaryDir& base = scratch_;
  const struct {
    const char* name;
    unsigned long flags;
    const char* reason;
  } cases[] = {{"disk full", 0, "No space left on device"}, {"read-only", MS_RDONLY, "Read-only file system"}};
  int n = 0;
  for (const auto& c : cases) {
    for (const bool withDatabase : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (withDatabase ? ", database" : ", memory only"));
      const QString folder = base.path() + "/folder" + QString::number(++n);
      if (!mountTmpfs(folder, c.flags, "size=16k")) GTEST_SKIP() << "no tmpfs here: " << std::strerror(errno);
      if (!(c.flags & MS_RDONLY)) {  // filled up to the last block
        QFile filler(folder + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        while (filler.write(QByteArray(4096, 'x')) > 0 && filler.flush()) {
        }
      }
      ASSERT_TRUE(mount_->set(folder));
      auto store = withDatabase ? makeStore() : memoryStore();
      const QList<JournalEntry> before = store->entries();

      const std::optional<JournalEntry> saved = savedOrGivenBack(*store, "entry " + QString::number(n), now());
      QCoreApplication::processEvents();
      EXPECT_TRUE(store->problem().contains(c.reason)) << store->problem().toStdString();
      EXPECT_TRUE(store->problem().contains(folder)) << store->problem().toStdString();
      EXPECT_EQ(saved.has_value(), withDatabase);
      if (!withDatabase) {
        EXPECT_EQ(store->entries(), before);
      }
      EXPECT_FALSE(QFile::exists(folder + "/Journal/2026/03/20260305_log.md"));
    }
  }
}

TEST_F(SaveFailureTest, TheDatabaseRefusingLeavesTheEntryOnlyWhereItIsKept) {
  spy_->beforeCreate = [](std::string_view) {
    throw ostrel::binding::records::RecordsError::store("database or disk is full");
  };
  auto store = makeStore(kRootJournalId, spy_);
  const std::optional<JournalEntry> kept = store->save("kept in its day file", now());
  settle();
  ASSERT_TRUE(kept);
  EXPECT_TRUE(store->problem().contains("database or disk is full")) << store->problem().toStdString();
  EXPECT_TRUE(store->problem().contains(root_)) << store->problem().toStdString();
  EXPECT_TRUE(fileText("Journal/2026/03/20260305_log.md").value_or("").contains("kept in its day file"));

  // With the folder gone as well, nothing holds it: it is not made.
  ASSERT_TRUE(QDir(root_).removeRecursively());
  store->dismissProblem();
  settle();
  EXPECT_EQ(savedOrGivenBack(*store, "held nowhere", now() + 1), std::nullopt);
  QCoreApplication::processEvents();
  EXPECT_EQ(bodies(store->entries()), QStringList{"kept in its day file"});
  EXPECT_TRUE(store->problem().contains("was not saved")) << store->problem().toStdString();
  EXPECT_TRUE(stored().isEmpty());
}

TEST_F(SaveFailureTest, ATextItsDayFileCouldNotBeReadBackWithIsRefusedBeforeAnythingIsWritten) {
  auto store = makeStore();
  const QString marker = "Quoting the format:\n<!-- nuvra:entry 6f9619ff-8b86-d011-b42d-00cf4fc964ff -->\nend";
  const std::pair<QString, QString> refused[] = {
      {QString(200'001, 'w'),
       "The entry was not saved: the entry is too large (200001 characters, at most 200000). Your text is still "
       "where you wrote it."},
      {marker, "The entry was not saved: a line of the entry reads as an entry marker"},
  };
  for (const auto& [text, problem] : refused) {
    EXPECT_EQ(store->save(text, now()), std::nullopt);
    settle();
    EXPECT_TRUE(store->problem().startsWith(problem)) << store->problem().toStdString();
    store->dismissProblem();
    settle();
  }
  QCoreApplication::processEvents();
  EXPECT_TRUE(store->entries().isEmpty());
  EXPECT_EQ(fileText(kTodayFile), std::nullopt);
  EXPECT_TRUE(stored().isEmpty());

  ASSERT_TRUE(store->save(QString(200'000, 'w'), now()));
  settle();
  EXPECT_EQ(store->problem(), QString());
  EXPECT_EQ(NuvraArchive::parseDay(fileText(kTodayFile).value_or("")).size(), 1);
  EXPECT_EQ(stored().size(), 1);
}

// An entry that came into the database another way (an older version's save, another device) and
// whose day file would not read back: the day is not written over, and the window says why.
TEST_F(SaveFailureTest, ADayWhoseFileWouldNotReadBackIsLeftAsItIsAndShown) {
  const QString body = "Quoting the format:\n<!-- nuvra:entry 6f9619ff-8b86-d011-b42d-00cf4fc964ff -->";
  records_->createInJournal(body.toStdString(), newEntryId().toStdString(), now() - 2 * kHour, now(), std::nullopt, std::nullopt);
  writeOutside(kYesterdayFile, "kept as it is");
  const JournalEntry yesterday{newEntryId(), now() - 24 * kHour, "yesterday"};
  records_->createInJournal(yesterday.body.toStdString(), yesterday.id.toStdString(), yesterday.createdAt, now(),
                            std::nullopt, std::nullopt);
  writeOutside(kYesterdayFile, NuvraArchive::serializeDay({yesterday}, yesterday.createdAt, kBerlin));

  auto store = makeStore();  // a full read rewrites every day from the database
  EXPECT_EQ(fileText(kTodayFile), std::nullopt);
  const QString shown = "The day file \"" + kTodayFile + "\" in the folder \"" + root_ +
                        "\" was left as it is, since it would not read back: a line of the entry reads as an entry "
                        "marker";
  EXPECT_TRUE(store->problem().startsWith(shown)) << store->problem().toStdString();
  EXPECT_EQ(store->entries().size(), 2);

  // A write-back of the day refuses it the same way; the other days are written.
  store->dismissProblem();
  settle();
  QList<JournalEntry> next = store->entries();
  next.append({newEntryId(), now() - 24 * kHour + 60'000, "also yesterday"});
  next.first().body += "\nedited";
  store->setEntries(next);
  settle();
  EXPECT_EQ(fileText(kTodayFile), std::nullopt);
  EXPECT_TRUE(store->problem().startsWith(shown)) << store->problem().toStdString();
  EXPECT_EQ(NuvraArchive::parseDay(fileText(kYesterdayFile).value_or("")).size(), 2);
}

TEST_F(SaveFailureTest, AMemoryOnlyStoreWithoutAFolderTakesNothing) {
  NuvraStoreServices s = services();
  s.keepOnlyWhatIsStored = true;
  NuvraStore store(std::nullopt, nullptr, kBerlin, s);
  settle();
  const QList<JournalEntry> starters = store.entries();
  ASSERT_FALSE(starters.isEmpty());
  QStringList shown;
  QObject::connect(&store, &NuvraStore::problemChanged, [&](const QString& text) { shown << text; });
  EXPECT_EQ(store.save("nowhere to go", now()), std::nullopt) << "refused at once: the words stay with the writer";
  settle();
  EXPECT_EQ(store.entries(), starters);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains("was not saved")) << shown[0].toStdString();
  store.dismissProblem();
  settle();
  EXPECT_EQ(store.problem(), QString());
  EXPECT_EQ(shown.last(), QString());
}

}  // namespace nuvra::testing
