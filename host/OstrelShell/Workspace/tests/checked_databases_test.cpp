/*
 * Runs CheckedDatabases over real SQLite files in temporary folders to show when a recorded pass
 * still counts. A test makes a workspace file, lets its times settle, has it checked, then alters
 * it and asks both unchangedSinceCheck() and a real open. Damage is done with the size and
 * modification time put back, so the change time or the inode has to give it away.
 */
#include "OstrelShell/Workspace/checked_databases.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>

#include "OstrelShell/Workspace/workspace_store.h"

namespace ostrel::workspace {
namespace {

using binding::store::SqliteDb;
using binding::store::StoreError;
using CheckOutcome = CheckedDatabases::Outcome;

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fatal assertions need a void function, and they leave this helper, not the test that called
// it.
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// A closed workspace file holding a few hundred entries, left alone long enough to be checked.
void makeWorkspace(const QString& path) {
  { WorkspaceStore::open(path); }
  // i runs from 0 to 299, giving 300 rows of one letter repeated 300 times, some 90 KB of text.
  // The connection is a temporary that closes at the end of the statement; left open, it would
  // make checkNow() answer open.
  SqliteDb::open(path.toStdString())
      ->allJson("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
                "INSERT INTO documents(id, created_at, updated_at, body, device_id, lamport) "
                "SELECT i, 1, 1, printf('%.300c', char(97 + i % 26)), 'D', 1 FROM n",
                "[]");
}

// Outlasts the 100 ms of quiet that checkNow() asks for on a file system keeping fractions of a
// second; without the wait the outcome would be recent.
void letSettle() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

// 4 KB of `path` garbled, its size and modification time those of `timesOf`: only the change time
// (which no program can set) and, for another file, the inode tell.
void garbleWithTimesOf(const QString& path, const QString& timesOf) {
  // Read before the write below, which moves the times when both paths are the same file.
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(timesOf).constData(), &before), 0);
  QByteArray bytes = readAll(path);
  // Rounds the midpoint down to a multiple of 4096: for 100,000 bytes, 50,000 / 4096 is 12, so
  // bytes 49,152 to 53,247 are overwritten.
  const qsizetype middle = bytes.size() / 2 / 4096 * 4096;
  for (qsizetype i = 0; i < 4096; ++i) bytes[middle + i] = char(i * 7919 % 251);
  writeAll(path, bytes);
  // Has to follow the write, which sets a new modification time. Setting the times back moves the
  // change time itself.
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

bool opens(const QString& path, const CheckedDatabases& checked) {
  try {
    WorkspaceStore::open(path, &checked);
    return true;
  } catch (const StoreError&) {
    return false;
  }
}

TEST(CheckedDatabases, AFileOpensUncheckedOnlyWhileItIsExactlyAsItPassed) {
  const struct {
    const char* name;
    std::function<void(const QString& path)> after;  // done after the file passed
    bool unchanged;
    bool opens;
  } cases[] = {
      {"left alone", [](const QString&) {}, true, true},
      {"an entry written",
       [](const QString& p) {
         // The file stays sound, so it loses its recorded pass yet still opens after a full check.
         SqliteDb::open(p.toStdString())
             ->allJson("UPDATE documents SET body = 'changed' WHERE id = '7'", "[]");
       },
       false, true},
      {"4 KB garbled, its times set back", [](const QString& p) { garbleWithTimesOf(p, p); }, false, false},
      {"a damaged copy put in its place",
       [](const QString& p) {
         // The copy is garbled before it takes over the name, so the path ends up on another inode
         // with the old size and modification time.
         const QString copy = p + ".copy";
         ASSERT_TRUE(QFile::copy(p, copy));
         garbleWithTimesOf(copy, p);
         ASSERT_TRUE(QFile::remove(p));
         ASSERT_TRUE(QFile::rename(copy, p));
       },
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath("workspace.travel.wheel");
    makeWorkspace(path);
    letSettle();
    CheckedDatabases checked;
    ASSERT_EQ(checked.checkNow(path), CheckOutcome::recorded);
    ASSERT_TRUE(checked.unchangedSinceCheck(path));

    c.after(path);
    EXPECT_EQ(checked.unchangedSinceCheck(path), c.unchanged);
    // Read after the change, so for a damaged file these are the garbled bytes that a refused open
    // must leave alone.
    const QByteArray before = readAll(path);
    EXPECT_EQ(opens(path, checked), c.opens);
    if (!c.opens) {
      EXPECT_EQ(readAll(path), before);  // refused unwritten
    }
  }
}

TEST(CheckedDatabases, RecordsNothingForAFileItCannotTrust) {
  const struct {
    const char* name;
    std::function<void(const QString& path)> make;
    CheckOutcome outcome;
  } cases[] = {
      {"missing", [](const QString&) {}, CheckOutcome::open},
      {"changed a moment ago, by its clock",
       [](const QString& p) {
         makeWorkspace(p);
         // A modification time 60 s ahead makes the file's age about -60 s, below the quiet time
         // however slowly the test runs. The access time is left as it is.
         const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 60, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(p).constData(), times, 0), 0);
       },
       CheckOutcome::recent},
      {"damaged",
       [](const QString& p) {
         makeWorkspace(p);
         garbleWithTimesOf(p, p);
         // Garbling has just moved the change time; without this wait the outcome would be recent
         // and the check would not run.
         letSettle();
       },
       CheckOutcome::failed},
      {"a directory",
       [](const QString& p) {
         // stat() succeeds on a directory, but it is not a regular file, so it yields no state and
         // counts as open.
         QDir().mkpath(p);
         letSettle();
       },
       CheckOutcome::open},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath("workspace.travel.wheel");
    c.make(path);
    CheckedDatabases checked;
    EXPECT_EQ(checked.checkNow(path), c.outcome);
    EXPECT_FALSE(checked.unchangedSinceCheck(path));
  }
}

TEST(CheckedDatabases, AFileHeldOpenIsCheckedOnceItsLastConnectionCloses) {
  QTemporaryDir dir;
  const QString path = dir.filePath("workspace.travel.wheel");
  makeWorkspace(path);
  auto held = SqliteDb::open(path.toStdString());
  // The query makes SQLite really use the file, so its write-ahead log files stand beside it while
  // held lives.
  held->allJson("SELECT count(*) FROM documents", "[]");
  // Declared after dir and so destroyed first, which ends its checking thread before the folder is
  // removed.
  CheckedDatabases checked;
  EXPECT_EQ(checked.checkNow(path), CheckOutcome::open);

  checked.checkWhenClosed(path);
  // Longer than the 250 ms between retries, leaving time for a check and a retry to meet the file
  // still held.
  QTest::qWait(300);
  EXPECT_FALSE(checked.unchangedSinceCheck(path));
  held.reset();
  // Closing may move the file's times, so a retry or two can still answer recent; 10 s leaves room
  // for those and is well within the minute of retrying.
  EXPECT_TRUE(QTest::qWaitFor([&] { return checked.unchangedSinceCheck(path); }, 10'000));
}

}  // namespace
}  // namespace ostrel::workspace
