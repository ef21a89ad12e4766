/*
 * Runs check_file against files in different states and compares what it says with what it leaves
 * behind. The first test makes a file per case, then checks the message and that the file's
 * existence and bytes are unchanged and no side files remain. The second takes write rights from
 * the database or one side file and runs the check in a forked child, whose exit code carries the
 * result back.
 */
#include "store/file_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "store/migrate.h"
#include "test_support.h"

namespace ostrel::store {
namespace {

using testing::must;
using testing::TempDir;

std::vector<SchemaBundle> journal_schema() { return {schema_bundle(AppSchema::nuvra)}; }

// A journal database of its own at `path`, every connection closed again.
void make_database(const std::string& path, const char* version) {
  NativeStore db = must(NativeStore::open(path));
  must(run_migrations(db, schema_bundle(AppSchema::nuvra).migrations, "nuvra_meta"));
  // 200 bodies of 300 bytes come to 60000 bytes before indexes and the full-text copy, so the file
  // has pages enough to garble its middle or cut it at 10000.
  for (int i = 0; i < 200; ++i) {
    must(db.run(
        "INSERT INTO documents(id, created_at, updated_at, body, device_id, lamport) VALUES (?, 1, 1, ?, 'D', 1)",
        {std::to_string(i), std::string(300, char('a' + i % 26))}));
  }
  // The tables are at the newest version whatever is passed; just the recorded number changes, so
  // "9" gives a file from a newer app without needing such a schema.
  must(db.run("UPDATE nuvra_meta SET value = ? WHERE key = 'schema_version'", {version}));
}

TEST(CheckFile, RefusesWhatMayNotBeWrittenAndNeverWritesItself) {
  const struct {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* error;  // a pattern of the message; none: accepted
  } cases[] = {
      {"nothing there yet", [](const std::string&) {}, nullptr},
      {"a current database", [](const std::string& p) { make_database(p, "8"); }, nullptr},
      {"a newer schema", [](const std::string& p) { make_database(p, "9"); },
       "File schema v9 is newer than this app \\(v8\\)\\."},
      {"4 KB garbled in the middle",
       [](const std::string& p) {
         make_database(p, "7");
         std::string bytes = testing::read_bytes(p);
         // Rounds half the size down to a multiple of 4096: for 100000 bytes, 50000 / 4096 gives
         // 12 and the damage starts at 49152. The filler is computed, not random, so a failure can
         // be repeated.
         const std::size_t middle = bytes.size() / 2 / 4096 * 4096;
         for (std::size_t i = 0; i < 4096; ++i) bytes[middle + i] = char(i * 7919 % 251);
         testing::write_bytes(p, bytes);
       },
       "Database schema is corrupt|database disk image is malformed"},
      {"truncated",
       [](const std::string& p) {
         make_database(p, "7");
         // 10000 is 2 * 4096 + 1808, so at a page size of 4096 the cut falls inside the third
         // page.
         testing::write_bytes(p, testing::read_bytes(p).substr(0, 10000));
       },
       "Storage backend error: database disk image is malformed"},
      {"not a database", [](const std::string& p) { testing::write_bytes(p, std::string(8192, 'z')); },
       "Storage backend error: file is not a database"},
      {"another program's database",
       [](const std::string& p) {
         NativeStore db = must(NativeStore::open(p));
         must(db.exec("CREATE TABLE songs(title TEXT); INSERT INTO songs VALUES ('one');"));
       },
       "Storage backend error: the file holds other tables and no schema of this app"},
      {"an empty database",
       [](const std::string& p) { must(must(NativeStore::open(p)).exec("PRAGMA user_version = 3")); },
       nullptr},
      {"a directory", [](const std::string& p) { std::filesystem::create_directory(p); },
       "Storage backend error: unable to open database file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("workspace.wheel");
    c.make(path);
    // Taken before the check, so that afterwards a missing path must still be missing.
    const bool exists = std::filesystem::exists(path);
    const bool file = exists && !std::filesystem::is_directory(path);
    const std::string before = file ? testing::read_bytes(path) : "";

    const StoreStatus checked = check_file(path, journal_schema());
    if (c.error) {
      EXPECT_THAT(testing::failure(checked), ::testing::ContainsRegex(c.error));
    } else {
      EXPECT_TRUE(checked.ok()) << testing::failure(checked);
    }
    EXPECT_EQ(std::filesystem::exists(path), exists);
    if (file) {
      EXPECT_EQ(testing::read_bytes(path), before);
    }
    // Opening a write-ahead log database can create these two files, so finding one would show
    // that the check left a trace.
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
  }
}

}  // namespace
}  // namespace ostrel::store

namespace ostrel::store {
namespace {

// A database its user may not write, or whose side file they may not: refused, naming that file.
// Rights do not stop root, so as root the check runs as another user, in a child.
TEST(CheckFile, NamesTheFileItsUserMayNotWrite) {
  const struct {
    const char* name;
    const char* read_only;  // made read-only: the database or a side file
  } cases[] = {{"the database", ""}, {"its log", "-wal"}, {"its shared memory", "-shm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string folder = std::filesystem::path(dir.file("x")).parent_path().string();
    const std::string path = dir.file("workspace.wheel");
    make_database(path, "7");
    testing::write_bytes(path + "-wal", "");
    testing::write_bytes(path + "-shm", "");
    const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
    // The files go to the user who will run the check, so that the mode set below, not ownership,
    // decides what is refused.
    for (const std::string& file : {folder, path, path + "-wal", path + "-shm"}) {
      ASSERT_EQ(::chown(file.c_str(), user, user), 0);
    }
    const std::string read_only = path + c.read_only;
    ASSERT_EQ(::chmod(read_only.c_str(), 0444), 0);
    const std::string expected = "Storage backend error: attempt to write a readonly database: " + read_only;

    const pid_t child = ::fork();
    if (child == 0) {
      // The group goes first, since after setuid the process may no longer change it. Exit code 2
      // means the change of user failed, 1 a wrong message, 0 a match. _exit ends the child
      // without unwinding, so TempDir's destructor and the remaining tests run in the parent
      // alone.
      if (::geteuid() == 0 && (::setgid(user) != 0 || ::setuid(user) != 0)) ::_exit(2);
      const std::string said = testing::failure(check_file(path, journal_schema()));
      if (said != expected) std::fprintf(stderr, "said: %s\n", said.c_str());
      ::_exit(said == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
}  // namespace ostrel::store
