// A workspace database the app refuses or finds damaged is never written: the file stays byte for
// byte as it was, the window says why, and no entry is taken that nothing keeps.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <functional>

#include "Nuvra/App/nuvra_session.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/tests/store_waits.h"
#include "OstrelBinding/ostrel_store.h"
#include "OstrelShell/Workspace/checked_databases.h"

using namespace nuvra;
using ostrel::platform::MemoryDefaults;

namespace {

constexpr qint64 kAt = 1'772'700'000'000;

class DatabaseFault : public testing::Test {
 protected:
  void TearDown() override {
    for (const QString& path : mounted_) ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
  }

  SessionEnvironment environment(const QString& dataLocation) {
    return {&defaults_, dataLocation, {"nuvra"}, QTimeZone::utc()};
  }

  // A workspace database at `dataLocation` holding `count` entries, its connections all closed.
  QString databaseWithEntries(const QString& dataLocation, int count) {
    const NuvraSession session = makeSession("default", environment(dataLocation));
    for (int i = 0; i < count; ++i) {
      EXPECT_TRUE(session.primaryStore->save(QString("entry %1 ").arg(i).repeated(20), kAt + i));
    }
    return dataLocation + "/Brackwheel/workspace.wheel";
  }

  bool mountTmpfs(const QString& path) {
    QDir().mkpath(path);
    if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, "size=8m") != 0) return false;
    mounted_.append(path);
    return true;
  }

  static QByteArray digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "unreadable";
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
  }

  MemoryDefaults defaults_;
  QStringList mounted_;
};

bool rewriteFile(const QString& path, const std::function<void(QByteArray&)>& change) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = file.readAll();
  file.close();
  change(bytes);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

using Damage = std::function<bool(DatabaseFault&, const QString& dataLocation, const QString& file)>;

}  // namespace

TEST_F(DatabaseFault, ARefusedOrDamagedDatabaseIsLeftAsItWasAndTheWindowIsTold) {
  const struct {
    const char* name;
    Damage damage;
    const char* shown;  // in the window's text
    bool replaceable;   // the window also says what moving the file aside does
  } cases[] = {
      {"newer schema",
       [](DatabaseFault&, const QString&, const QString& file) {
         auto db = ostrel::binding::store::SqliteDb::open(file.toStdString());
         db->allJson("UPDATE nuvra_meta SET value = '9' WHERE key = 'schema_version'", "[]");
         return true;
       },
       "newer version", false},
      {"truncated",
       [](DatabaseFault&, const QString&, const QString& file) {
         return rewriteFile(file, [](QByteArray& bytes) { bytes.truncate(bytes.size() / 3); });
       },
       "damaged", true},
      {"4 KB garbled in the middle",
       [](DatabaseFault&, const QString&, const QString& file) {
         return rewriteFile(file, [](QByteArray& bytes) {
           const qsizetype middle = bytes.size() / 2 / 4096 * 4096;
           for (qsizetype i = 0; i < 4096; ++i) bytes[middle + i] = char((i * 7919) % 251);
         });
       },
       "damaged", true},
      {"a directory",
       [](DatabaseFault&, const QString&, const QString& file) {
         return QFile::remove(file) && QDir().mkpath(file);
       },
       "cannot be used", false},
      {"read-only",
       [](DatabaseFault&, const QString&, const QString& file) {
         const QString folder = QFileInfo(file).path();
         return ::mount(nullptr, QFile::encodeName(folder).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
       },
       "readonly", false},
      {"another program's database",
       [](DatabaseFault&, const QString&, const QString& file) {
         if (!QFile::remove(file)) return false;
         auto db = ostrel::binding::store::SqliteDb::open(file.toStdString());
         db->allJson("CREATE TABLE songs(title TEXT)", "[]");
         db->allJson("INSERT INTO songs VALUES ('one')", "[]");
         return true;
       },
       "is not a journal database", true},
  };
  for (const auto& c : cases) {
    for (const bool withFolder : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (withFolder ? ", with a folder" : ", without a folder"));
      QTemporaryDir data, folder;
      defaults_ = MemoryDefaults();
      const bool readOnly = std::string(c.name) == "read-only";
      if (readOnly && !mountTmpfs(data.path() + "/Brackwheel")) GTEST_SKIP() << "no tmpfs here";
      const QString file = databaseWithEntries(data.path(), 300);
      ASSERT_TRUE(c.damage(*this, data.path(), file));
      if (withFolder) defaults_.setValue("nuvra.folderMount", folder.path());
      const QByteArray before = digest(file);

      const NuvraSession session = makeSession("default", environment(data.path()));
      JournalFace& store = *session.primaryStore;
      EXPECT_TRUE(store.problem().contains(c.shown)) << store.problem().toStdString();
      EXPECT_TRUE(store.problem().contains(file)) << store.problem().toStdString();
      EXPECT_EQ(store.problem().contains("Moved aside"), c.replaceable) << store.problem().toStdString();
      EXPECT_TRUE(session.journals->journals().isEmpty());
      // The folder is read behind the window, as with a database.
      EXPECT_EQ(store.readingFolder(), withFolder);
      const QList<JournalEntry> shown = store.entries();
      QStringList givenBack;
      QObject::connect(&store, &JournalFace::unsaved, [&](const JournalEntry& entry) { givenBack << entry.body; });
      const std::optional<JournalEntry> saved = store.save("written after the fault", kAt + 1000);
      ASSERT_TRUE(saved);  // pending until its queue has taken it
      if (withFolder) {
        // its day file holds it, once the folder's queue has written it
        ASSERT_TRUE(waitUntilTaken(store));
        QFile day(folder.filePath(NuvraArchive::dayFilePath(kAt, QTimeZone::utc(), "Journal/")));
        ASSERT_TRUE(day.open(QIODevice::ReadOnly));
        EXPECT_TRUE(day.readAll().contains("written after the fault"));
      } else {
        // Nothing holds it: it is taken back out, and its words go back to the writer.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !givenBack.isEmpty(); }, 30'000));
        EXPECT_EQ(givenBack, QStringList{"written after the fault"});
        EXPECT_EQ(store.entries(), shown);
        EXPECT_TRUE(store.problem().contains("was not saved")) << store.problem().toStdString();
      }
      EXPECT_EQ(digest(file), before);
      if (readOnly) {
        ::umount2(QFile::encodeName(mounted_.takeLast()).constData(), MNT_DETACH);
      }
    }
  }
}

// A file that passed the check once it was closed opens without it only while it is as it passed:
// damage done since, even with its size and modification time put back, is still found.
TEST_F(DatabaseFault, ADatabaseDamagedAfterItPassedIsStillFoundAtTheNextOpen) {
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged since" : "left alone");
    QTemporaryDir data;
    SessionEnvironment checkedEnvironment = environment(data.path());
    checkedEnvironment.checked = std::make_shared<ostrel::workspace::CheckedDatabases>();
    const QString file = data.path() + "/Brackwheel/workspace.notes.wheel";
    {
      const NuvraSession session = makeSession("notes", checkedEnvironment);
      ASSERT_TRUE(session.primaryStore->save("kept through the check", kAt));
    }
    checkedEnvironment.checked->checkWhenClosed(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return checkedEnvironment.checked->unchangedSinceCheck(file); }, 10'000));
    if (damaged) {
      struct stat before {};
      ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
      ASSERT_TRUE(rewriteFile(file, [](QByteArray& bytes) {
        const qsizetype middle = bytes.size() / 2 / 4096 * 4096;
        for (qsizetype i = 0; i < 4096; ++i) bytes[middle + i] = char((i * 7919) % 251);
      }));
      const timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    }
    const QByteArray before = digest(file);

    const NuvraSession session = makeSession("notes", checkedEnvironment);
    JournalFace& store = *session.primaryStore;
    if (damaged) {
      EXPECT_TRUE(store.problem().contains("damaged")) << store.problem().toStdString();
      EXPECT_EQ(digest(file), before);
    } else {
      EXPECT_TRUE(store.problem().isEmpty()) << store.problem().toStdString();
      // Listed behind the window.
      ASSERT_TRUE(QTest::qWaitFor([&] { return store.entries().size() == 1; }, 10'000));
      EXPECT_EQ(store.entries().front().body, "kept through the check");
    }
  }
}

// A database whose facade cannot be opened says why in the window, in the core's own words.
TEST_F(DatabaseFault, AFacadeThatCannotBeOpenedSaysWhy) {
  QTemporaryDir data;
  const QString file = data.path() + "/no such folder/workspace.wheel";
  const SessionDatabase database = openSessionDatabase(PreparedDatabase(file), "TEST-DEVICE");
  EXPECT_FALSE(database.records);
  ASSERT_EQ(database.problems.size(), 1);
  const NuvraSession session = makeSession("default", environment(data.path()), database);
  const QString problem = session.primaryStore->problem();
  EXPECT_TRUE(problem.contains("\"" + file + "\" cannot be opened: ")) << problem.toStdString();
  EXPECT_TRUE(problem.contains("unable to open database file")) << problem.toStdString();
}

// What the window says of a damaged database holds: moved aside, it gives way at the next start to
// a new database that takes the default journal's day files in again, and the file moved aside
// stays as it was.
TEST_F(DatabaseFault, ADamagedDatabaseMovedAsideIsBuiltAgainFromTheDayFiles) {
  QTemporaryDir data, folder;
  defaults_.setValue("nuvra.folderMount", folder.path());
  const QString file = data.path() + "/Brackwheel/workspace.wheel";
  const QStringList bodies = {"first words", "second words", "third words"};
  {
    const NuvraSession session = makeSession("default", environment(data.path()));
    for (int i = 0; i < bodies.size(); ++i) ASSERT_TRUE(session.primaryStore->save(bodies[i], kAt + i));
    ASSERT_TRUE(waitUntilTaken(*session.primaryStore));
  }
  ASSERT_TRUE(rewriteFile(file, [](QByteArray& bytes) { bytes.truncate(bytes.size() / 3); }));
  {
    const NuvraSession session = makeSession("default", environment(data.path()));
    EXPECT_TRUE(session.primaryStore->problem().contains("damaged")) << session.primaryStore->problem().toStdString();
  }
  const QByteArray damaged = digest(file);
  ASSERT_TRUE(QFile::rename(file, file + ".damaged"));

  const NuvraSession session = makeSession("default", environment(data.path()));
  JournalFace& store = *session.primaryStore;
  EXPECT_TRUE(store.problem().isEmpty()) << store.problem().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.entries().size() == bodies.size(); }, 30'000));
  QStringList shown;
  for (const JournalEntry& entry : store.entries()) shown << entry.body;
  shown.sort();
  EXPECT_EQ(shown, QStringList({"first words", "second words", "third words"}));
  EXPECT_EQ(digest(file + ".damaged"), damaged);
}

// A database cut short while the app uses it: the next save that reaches the damage says so in
// the window, and its words are not lost.
TEST_F(DatabaseFault, ADatabaseCutShortWhileInUseFailsTheNextSaveWithItsReason) {
  QTemporaryDir data;
  const QString file = databaseWithEntries(data.path(), 300);
  const NuvraSession session = makeSession("default", environment(data.path()));
  JournalFace& store = *session.primaryStore;
  ASSERT_TRUE(QTest::qWaitFor([&] { return store.entries().size() == 300; }, 30'000));
  ASSERT_TRUE(rewriteFile(file, [](QByteArray& bytes) { bytes.truncate(bytes.size() / 3); }));

  QStringList givenBack;
  QObject::connect(&store, &JournalFace::unsaved, [&](const JournalEntry& entry) { givenBack << entry.body; });
  ASSERT_TRUE(store.save("written after the cut", kAt + 5000));
  ASSERT_TRUE(waitUntilTaken(store));
  EXPECT_TRUE(store.problem().contains("malformed")) << store.problem().toStdString();
  EXPECT_EQ(givenBack, QStringList{"written after the cut"});
}
