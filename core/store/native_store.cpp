#include "store/native_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "store/utf8.h"

namespace ostrel::store {
namespace {

constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                           SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
constexpr int kBusyTimeoutMs = 5000;
// auto_vacuum comes first: switching a new file to WAL writes its first page,
// after which SQLite no longer lets the auto-vacuum mode change. Nested
// savepoints copy pages to the temporary store, which memory serves far faster. A connection keeps
// SQLite's own page cache: a session holds several, and each would otherwise keep what it ever
// read; the writer of a large transaction widens its own for that transaction's span only
// (RecordsFacade). A first read's transaction also outgrows SQLite's 4 MB log before its
// checkpoint: the log may hold 32 MB, so the pages of one large commit are not copied back at each.
// A log that grew past that is cut back to it once copied and started over, not kept at its peak.
constexpr const char* kPragmas =
    "PRAGMA auto_vacuum=INCREMENTAL;"
    "PRAGMA journal_mode=WAL;"
    "PRAGMA foreign_keys=ON;"
    "PRAGMA temp_store=MEMORY;"
    "PRAGMA wal_autocheckpoint=8000;"
    "PRAGMA journal_size_limit=33554432;"
    "PRAGMA incremental_vacuum(64);";

StoreError sqlite_error(sqlite3* db) { return StoreError::backend(sqlite3_errmsg(db)); }

// True when `rest` holds only white space and comments.
bool only_space_and_comments(std::string_view rest) {
  std::size_t i = 0;
  while (i < rest.size()) {
    const char c = rest[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      ++i;
    } else if (rest.compare(i, 2, "--") == 0) {
      const auto eol = rest.find('\n', i);
      i = eol == std::string_view::npos ? rest.size() : eol + 1;
    } else if (rest.compare(i, 2, "/*") == 0) {
      const auto end = rest.find("*/", i + 2);
      i = end == std::string_view::npos ? rest.size() : end + 2;
    } else {
      return false;
    }
  }
  return true;
}

// A prepared statement, finalized when it goes out of scope.
class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }

  sqlite3_stmt* get() const { return stmt_; }
  sqlite3_stmt** out() { return &stmt_; }
  sqlite3_stmt* release() { return std::exchange(stmt_, nullptr); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// The one statement of an all, get or run call, taken from the cache or newly
// prepared, and handed back reset and unbound when the call ends. It stays
// null for text that holds no statement.
class Lease {
 public:
  Lease(StatementCache& cache, std::string_view sql) : cache_(cache), sql_(sql) {}
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  ~Lease() {
    if (stmt_ == nullptr) return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    cache_.give_back(sql_, stmt_);
  }

  StoreStatus prepare(sqlite3* db) {
    stmt_ = cache_.take(sql_);
    if (stmt_ != nullptr) return {};
    if (sql_.size() > INT_MAX) return err(StoreError::backend(sqlite3_errstr(SQLITE_TOOBIG)));
    const char* text = sql_.empty() ? "" : sql_.data();
    const char* tail = nullptr;
    Statement fresh;
    if (sqlite3_prepare_v3(db, text, static_cast<int>(sql_.size()), SQLITE_PREPARE_PERSISTENT, fresh.out(),
                           &tail) != SQLITE_OK)
      return err(sqlite_error(db));
    if (!only_space_and_comments(sql_.substr(static_cast<std::size_t>(tail - text))))
      return err(StoreError::backend("Multiple statements provided"));
    stmt_ = fresh.release();
    return {};
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  StatementCache& cache_;
  std::string_view sql_;
  sqlite3_stmt* stmt_ = nullptr;
};

StoreStatus bind_all(sqlite3* db, sqlite3_stmt* stmt, const Params& params) {
  const int needed = sqlite3_bind_parameter_count(stmt);
  if (params.size() != static_cast<std::size_t>(needed)) {
    const std::size_t got = std::min(params.size(), static_cast<std::size_t>(needed) + 1);
    return err(StoreError::backend("Wrong number of parameters passed to query. Got " + std::to_string(got) +
                                   ", needed " + std::to_string(needed)));
  }
  for (int i = 0; i < needed; ++i) {
    const SqlValue& value = params[static_cast<std::size_t>(i)];
    const int index = i + 1;
    int rc = SQLITE_OK;
    switch (value.kind()) {
      case SqlKind::Null: rc = sqlite3_bind_null(stmt, index); break;
      case SqlKind::Int: rc = sqlite3_bind_int64(stmt, index, *value.as_int()); break;
      case SqlKind::Real: rc = sqlite3_bind_double(stmt, index, *value.as_real()); break;
      case SqlKind::Text: {
        const std::string& text = *value.as_text();
        if (auto fault = find_utf8_fault(text)) return err(StoreError::backend(describe(*fault)));
        // The values outlive the call and the statement is unbound after it.
        rc = sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
      }
      case SqlKind::Blob: {
        const Blob& blob = *value.as_blob();
        // A null pointer would bind NULL; an empty blob must stay a blob.
        rc = blob.empty() ? sqlite3_bind_zeroblob(stmt, index, 0)
                          : sqlite3_bind_blob64(stmt, index, blob.data(), blob.size(), SQLITE_STATIC);
        break;
      }
    }
    if (rc != SQLITE_OK) return err(sqlite_error(db));
  }
  return {};
}

// Appends the value of column i of the current row.
StoreStatus read_column(sqlite3_stmt* stmt, int i, std::vector<SqlValue>& out) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: out.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, i))); break;
    case SQLITE_FLOAT: out.emplace_back(sqlite3_column_double(stmt, i)); break;
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      std::string_view text(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
      if (auto fault = find_utf8_fault(text)) return err(StoreError::backend(describe(*fault)));
      out.emplace_back(text);
      break;
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, i));
      const auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt, i));
      out.emplace_back(p ? Blob(p, p + n) : Blob());
      break;
    }
    default: out.emplace_back(); break;
  }
  return {};
}

// A connection to the file with the given flags and the busy timeout set.
StoreResult<sqlite3*> open_connection(const std::string& path, int flags) {
  // SQLite reads the path up to its first NUL, which would open some other file.
  if (path.find('\0') != std::string::npos)
    return err(StoreError::backend(std::string(sqlite3_errstr(SQLITE_CANTOPEN)) + ": path holds a NUL character"));
  sqlite3* db = nullptr;
  if (const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr); rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return err(StoreError::backend(message + ": " + path));
  }
  if (sqlite3_busy_timeout(db, kBusyTimeoutMs) != SQLITE_OK) {
    StoreError e = sqlite_error(db);
    sqlite3_close(db);
    return err(std::move(e));
  }
  return db;
}

}  // namespace

StoreResult<NativeStore> NativeStore::open(const std::string& path) {
  StoreResult<sqlite3*> db = open_connection(path, kOpenFlags);
  if (!db) return err(std::move(db).error());
  NativeStore store(*db);
  if (StoreStatus applied = store.exec(kPragmas); !applied) return err(std::move(applied).error());
  return store;
}

StoreResult<NativeStore> NativeStore::open_in_memory() { return open(":memory:"); }

StoreResult<NativeStore> NativeStore::open_read_only(const std::string& path) {
  constexpr int kFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  StoreResult<sqlite3*> db = open_connection(path, kFlags);
  if (!db) return err(std::move(db).error());
  return NativeStore(*db);
}

NativeStore::NativeStore(NativeStore&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), cache_(std::move(other.cache_)) {}

NativeStore& NativeStore::operator=(NativeStore&& other) noexcept {
  if (this != &other) {
    cache_.clear();
    sqlite3_close(db_);
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::move(other.cache_);
  }
  return *this;
}

NativeStore::~NativeStore() {
  cache_.clear();  // the connection closes only once no statement is left
  sqlite3_close(db_);
}

StoreResult<std::vector<Row>> NativeStore::do_all(std::string_view sql, const Params& params) {
  Lease stmt(cache_, sql);
  if (StoreStatus ok = stmt.prepare(db_); !ok) return err(std::move(ok).error());
  if (StoreStatus ok = bind_all(db_, stmt.get(), params); !ok) return err(std::move(ok).error());
  std::vector<Row> rows;
  if (stmt.get() == nullptr) return rows;
  // Names are read after the first step: a cached statement is recompiled
  // there when the schema changed, and its columns may have changed with it.
  Row::Names names;
  std::size_t count = 0;
  // Values go into blocks of rows that double up to a bound: a block is never
  // grown once made, so no value is moved, and a short result stays small.
  std::shared_ptr<Row::Block> block;
  std::size_t block_rows = 0;
  std::size_t capacity = 4;
  for (;;) {
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return err(sqlite_error(db_));
    if (names == nullptr) {
      auto list = std::make_shared<std::vector<std::string>>();
      count = static_cast<std::size_t>(sqlite3_column_count(stmt.get()));
      for (std::size_t i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(stmt.get(), static_cast<int>(i));
        if (name == nullptr) return err(StoreError::backend(sqlite3_errstr(SQLITE_NOMEM)));
        list->emplace_back(name);
      }
      names = std::move(list);
    }
    if (block == nullptr || block_rows == capacity) {
      if (block != nullptr) capacity = std::min<std::size_t>(capacity * 2, 1024);
      block = std::make_shared<Row::Block>();
      block->names = names;
      block->values.reserve(capacity * count);
      block_rows = 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (StoreStatus ok = read_column(stmt.get(), static_cast<int>(i), block->values); !ok)
        return err(std::move(ok).error());
    }
    rows.emplace_back(block, block_rows++ * count, count);
  }
  return rows;
}

StoreStatus NativeStore::do_run(std::string_view sql, const Params& params) {
  bool stepped = false;
  return step_once(sql, params, stepped);
}

StoreResult<std::optional<std::int64_t>> NativeStore::do_insert(std::string_view sql, const Params& params) {
  bool stepped = false;
  if (StoreStatus ok = step_once(sql, params, stepped); !ok) return err(std::move(ok).error());
  // The count is the statement's own, its triggers' rows left out; the last rowid stays that of an
  // earlier insert when this one added nothing.
  if (!stepped || sqlite3_changes64(db_) == 0) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(sqlite3_last_insert_rowid(db_));
}

StoreStatus NativeStore::step_once(std::string_view sql, const Params& params, bool& stepped) {
  Lease stmt(cache_, sql);
  if (StoreStatus ok = stmt.prepare(db_); !ok) return ok;
  if (StoreStatus ok = bind_all(db_, stmt.get(), params); !ok) return ok;
  if (stmt.get() == nullptr) return {};
  stepped = true;
  const int step = sqlite3_step(stmt.get());
  const int reset = sqlite3_reset(stmt.get());
  if (step == SQLITE_ROW)
    return err(StoreError::backend("Execute returned results - did you mean to call query?"));
  if (step != SQLITE_DONE || reset != SQLITE_OK) return err(sqlite_error(db_));
  return {};
}

StoreStatus NativeStore::set_schema_triggers(bool enabled) {
  int now = -1;
  if (sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, enabled ? 1 : 0, &now) != SQLITE_OK)
    return err(sqlite_error(db_));
  if (now != (enabled ? 1 : 0)) return err(StoreError::backend("the triggers could not be switched"));
  return {};
}

StoreStatus NativeStore::do_exec(std::string_view sql) {
  while (!sql.empty()) {
    if (sql.size() > INT_MAX) return err(StoreError::backend(sqlite3_errstr(SQLITE_TOOBIG)));
    Statement stmt;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), 0, stmt.out(), &tail) != SQLITE_OK)
      return err(sqlite_error(db_));
    const auto used = static_cast<std::size_t>(tail - sql.data());
    if (stmt.get() == nullptr && used == 0) break;  // nothing but space, comments or a NUL left
    sql.remove_prefix(used);
    if (stmt.get() == nullptr) continue;
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return err(sqlite_error(db_));
  }
  return {};
}

}  // namespace ostrel::store
