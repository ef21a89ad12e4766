#include "store/file_check.h"

#include <sqlite3.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "store/migrate.h"
#include "store/native_store.h"

namespace ostrel::store {
namespace {

bool is_uri(const std::string& path) { return path.rfind("file:", 0) == 0; }

// A read-only URI of the file. Without write-ahead log content to read, it is opened as immutable,
// so that not even the log and shared-memory files SQLite keeps beside it are made.
std::string read_only_uri(const std::string& path) {
  std::string uri = "file:";
  for (const char c : path) {
    if (c == '%') uri += "%25";
    else if (c == '?') uri += "%3f";
    else if (c == '#') uri += "%23";
    else uri += c;
  }
  struct stat wal {};
  const bool log_content = ::stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size > 0;
  return uri + (log_content ? "?mode=ro" : "?mode=ro&immutable=1");
}

std::uint32_t newest_version(const SchemaBundle& bundle) {
  std::uint32_t newest = bundle.schema_version;
  for (const Migration& m : bundle.migrations) newest = std::max(newest, m.version);
  return newest;
}

StoreStatus quick_check(NativeStore& db) {
  auto rows = db.all("PRAGMA quick_check");
  if (!rows) return err(std::move(rows).error());
  for (const Row& row : *rows) {
    const SqlValue* value = row.size() == 1 ? &row.value(0) : nullptr;
    const std::string* text = value ? value->as_text() : nullptr;
    if (!text) return err(StoreError::corrupt_schema("quick check gave no answer"));
    if (*text != "ok") return err(StoreError::corrupt_schema(*text));
  }
  return {};
}

// A file that already holds tables (or views, triggers), none of them the meta table of one of
// `schemas`, belongs to someone else: migrating it would add this app's tables beside theirs. A
// file without any (new, or emptied) is taken.
StoreStatus ours(NativeStore& db, const std::vector<SchemaBundle>& schemas) {
  auto objects = db.all("SELECT name FROM sqlite_master");
  if (!objects) return err(std::move(objects).error());
  if (objects->empty()) return {};
  for (const Row& row : *objects) {
    const std::string* name = row.value(0).as_text();
    for (const SchemaBundle& bundle : schemas) {
      if (name && *name == bundle.meta_table) return {};
    }
  }
  return err(StoreError::backend("the file holds other tables and no schema of this app"));
}

}  // namespace

StoreStatus check_file(const std::string& path, const std::vector<SchemaBundle>& schemas) {
  if (!is_uri(path)) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return {};
    if (!S_ISREG(info.st_mode)) {
      return err(StoreError::backend(std::string(sqlite3_errstr(SQLITE_CANTOPEN)) + ": " + path));
    }
  }
  const std::string uri = is_uri(path) ? path : read_only_uri(path);
  auto db = NativeStore::open_read_only(uri);
  if (!db) {
    StoreError e = std::move(db).error();
    if (e.text.size() >= uri.size() && e.text.compare(e.text.size() - uri.size(), uri.size(), uri) == 0) {
      e.text.replace(e.text.size() - uri.size(), uri.size(), path);  // the file as the caller named it
    }
    return err(std::move(e));
  }
  if (StoreStatus checked = quick_check(*db); !checked) return checked;
  if (StoreStatus owned = ours(*db, schemas); !owned) return owned;
  for (const SchemaBundle& bundle : schemas) {
    auto version = current_schema_version(*db, bundle.meta_table);
    if (!version) return err(std::move(version).error());
    const std::uint32_t known = newest_version(bundle);
    if (*version > known) return err(StoreError::schema_newer_than_app(*version, known));
  }
  if (is_uri(path)) return {};
  // SQLite opens a side file it may not write read-only, and every write then fails as if the
  // database itself were read-only: the file named is the one to set right.
  for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
    if (::access(file.c_str(), W_OK) != 0 && (file == path || errno != ENOENT)) {
      return err(StoreError::backend(std::string(sqlite3_errstr(SQLITE_READONLY)) + ": " + file));
    }
  }
  return {};
}

}  // namespace ostrel::store
