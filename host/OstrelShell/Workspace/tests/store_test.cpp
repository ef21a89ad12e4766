/*
 * Checks where workspace files are placed and how WorkspaceStore opens, migrates and refuses
 * databases, using real files in temporary folders. The path tests cover naming, folder creation
 * and rejected ids. The store tests open a file through WorkspaceStore, let it close, and then
 * inspect the same file through a plain SqliteDb connection, so that what they read comes from
 * disk and not from the store's own state.
 */
#include "OstrelShell/Workspace/workspace_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "printers.h"

namespace ostrel::workspace {
namespace {

// The short name belongs to the exact id "default"; the match is case-sensitive, so "Default" gets
// an ordinary name. Naming does not reject anything, which is why an empty id yields two dots in a
// row.
TEST(WorkspaceFileName, NamesTheFileAfterTheId) {
  const struct {
    QString id;
    const char* file;
  } cases[] = {
      {"default", "workspace.wheel"},
      {"travel", "workspace.travel.wheel"},
      {"", "workspace..wheel"},
      {"Default", "workspace.Default.wheel"},
  };
  for (const auto& c : cases) EXPECT_EQ(WorkspaceStore::workspaceFileName(c.id), c.file);
}

TEST(DefaultWorkspaceURL, CreatesTheFolderOnceAndReturnsTheSamePath) {
  QTemporaryDir dir;
  // Two levels are absent, so the call has to create the whole chain of folders and not just the
  // last one.
  const QString base = dir.path() + "/missing/data";
  const auto first = WorkspaceStore::defaultWorkspaceURL("travel", base);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(*first, base + "/Brackwheel/workspace.travel.wheel");
  EXPECT_TRUE(QDir(base + "/Brackwheel").exists());
  EXPECT_FALSE(QFile::exists(*first));  // the database file is the store's to create
  const auto second = WorkspaceStore::defaultWorkspaceURL("travel", base);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(*second, *first);
}

TEST(DefaultWorkspaceURL, RefusesIdsThatLeaveTheFolderBeforeTouchingAnything) {
  // The NUL is joined on as a QChar because a QString made from the plain literal "a\0b" would end
  // at the NUL and become the valid id "a".
  const QString ids[] = {"../evil", "a/b", "/", QString("a") + QChar(u'\0') + "b"};
  for (const QString& id : ids) {
    QTemporaryDir dir;
    const auto url = WorkspaceStore::defaultWorkspaceURL(id, dir.path());
    ASSERT_FALSE(url.ok()) << id.toStdString();
    EXPECT_EQ(url.error().kind, WorkspaceFileError::Kind::invalidId);
    // The base folder is still empty, so the id was refused before the Brackwheel folder was
    // created.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
  }
}

TEST(DefaultWorkspaceURL, ReportsAFolderItCannotHave) {
  QTemporaryDir dir;
  QFile blocker(dir.path() + "/Brackwheel");  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Two ways to have no folder: a file already holds its name, or there is no base path.
  for (const QString& base : {dir.path(), QString()}) {
    const auto url = WorkspaceStore::defaultWorkspaceURL("travel", base);
    ASSERT_FALSE(url.ok());
    EXPECT_EQ(url.error().kind, WorkspaceFileError::Kind::folderUnavailable);
  }
}

using binding::store::SqliteDb;
using binding::store::StoreError;
using AppSchema = WorkspaceStore::AppSchema;

// Turns the thrown error into a value that can be compared. On success the opened store is a
// temporary and closes at once; exceptions of other types pass through and fail the test.
std::optional<StoreError> openError(const QString& path) {
  try {
    WorkspaceStore::open(path);
  } catch (const StoreError& e) {
    return e;
  }
  return std::nullopt;
}

// SQLite's schema cookie, which every schema change bumps, and the three meta tables.
std::string schemaSnapshot(const QString& path) {
  // A plain connection runs no migrations of its own, so taking a snapshot does not alter what is
  // being compared. It closes on return and does not keep the file open.
  auto db = SqliteDb::open(path.toStdString());
  std::string snapshot = db->allJson("PRAGMA schema_version", "[]");
  for (const char* meta : {"nuvra_meta", "brackwheel_meta", "documents_meta"})
    snapshot += db->allJson(std::string("SELECT * FROM ") + meta + " ORDER BY key", "[]");
  return snapshot;
}

TEST(WorkspaceStore, MigratesTheJournalTaskAndDocumentsSchemasInThatOrder) {
  EXPECT_EQ(WorkspaceStore::appSchemas,
            (std::array<AppSchema, 3>{AppSchema::nuvra, AppSchema::brackwheel, AppSchema::documents}));
  QTemporaryDir dir;
  const QString path = dir.filePath("workspace.wheel");
  const std::function<WorkspaceStore()> openers[] = {[&] { return WorkspaceStore::open(path); },
                                                     [] { return WorkspaceStore::openInMemory(); }};
  for (const auto& open : openers) {
    const WorkspaceStore store = open();
    EXPECT_EQ(store.schemaVersion(AppSchema::nuvra), 8u);
    EXPECT_EQ(store.schemaVersion(AppSchema::brackwheel), 8u);
    EXPECT_EQ(store.schemaVersion(AppSchema::documents), 1u);
    // The edit schema is not among appSchemas, so the store does not migrate it and its version
    // reads as 0.
    EXPECT_EQ(store.schemaVersion(AppSchema::edit), 0u);
  }
  // SQLite adds a row to sqlite_master as each table is created, so sorting by rowid shows the
  // order in which the three schemas were migrated.
  EXPECT_EQ(SqliteDb::open(path.toStdString())
                ->allJson("SELECT name FROM sqlite_master WHERE name LIKE '%meta' ORDER BY rowid", "[]"),
            R"([{"name":"nuvra_meta"},{"name":"brackwheel_meta"},{"name":"documents_meta"}])");
}

TEST(WorkspaceStore, ReopeningAFileRunsNothingAndReleasingClosesIt) {
  QTemporaryDir dir;
  const QString path = dir.filePath("workspace.wheel");
  { WorkspaceStore::open(path); }
  // SQLite removes the write-ahead log when the last connection closes cleanly, so a leftover file
  // would mean that something still holds the database.
  EXPECT_FALSE(QFile::exists(path + "-wal"));  // the last connection is closed
  const std::string before = schemaSnapshot(path);
  {
    const WorkspaceStore store = WorkspaceStore::open(path);
    EXPECT_EQ(store.schemaVersion(AppSchema::brackwheel), 8u);
  }
  EXPECT_EQ(schemaSnapshot(path), before);
}

TEST(WorkspaceStore, AFileWithANewerJournalSchemaIsRefusedAndTheOthersAreUntouched) {
  QTemporaryDir dir;
  const QString path = dir.filePath("workspace.wheel");
  {
    auto db = SqliteDb::open(path.toStdString());
    const auto nuvra = binding::store::schemaBundle(AppSchema::nuvra);
    // Builds the journal schema alone, at the supported version 8, then raises the recorded number
    // to 9, one more than the application knows. The scope closes this connection before the store
    // opens the file.
    db->runMigrations(nuvra.migrations, nuvra.metaTable);
    db->allJson("UPDATE nuvra_meta SET value = '9' WHERE key = 'schema_version'", "[]");
  }
  EXPECT_EQ(openError(path), StoreError::schemaNewerThanApp(9, 8));
  EXPECT_FALSE(QFile::exists(path + "-wal"));  // released at the error
  auto db = SqliteDb::open(path.toStdString());
  EXPECT_EQ(db->schemaVersion("nuvra_meta"), 9u);
  // The journal schema is migrated first, so its refusal stops the run before the other two meta
  // tables exist, and a missing meta table reads as version 0.
  EXPECT_EQ(db->schemaVersion("brackwheel_meta"), 0u);
  EXPECT_EQ(db->schemaVersion("documents_meta"), 0u);
}

TEST(WorkspaceStore, OpenPassesTheStorageErrorOn) {
  QTemporaryDir dir;
  // SQLite creates a missing file but not a missing folder, so opening fails.
  const QString path = dir.filePath("missing/workspace.wheel");
  EXPECT_EQ(openError(path), StoreError::backend("unable to open database file: " + path.toStdString()));
}

}  // namespace
}  // namespace ostrel::workspace
