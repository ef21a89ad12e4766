// NativeStore: the Store over one SQLite connection.
#pragma once

#include <string>

#include "store/statement_cache.h"
#include "store/store.h"

struct sqlite3;

namespace ostrel::store {

// Owns one connection, opened read-write with URI file names, no per-connection
// mutex and extended result codes, a 5000 ms busy timeout, write-ahead logging,
// foreign keys and incremental auto-vacuum. Use it from one thread at a time.
// Statements of all, get and run are kept prepared between calls (reset and
// unbound), so repeated statements are parsed once.
class NativeStore final : public Store {
 public:
  // Opens or creates the database at `path` (a "file:" URI works too).
  static StoreResult<NativeStore> open(const std::string& path);
  // A private in-memory database.
  static StoreResult<NativeStore> open_in_memory();
  // Opens an existing file for reading only, with no pragma: nothing is written to it.
  static StoreResult<NativeStore> open_read_only(const std::string& path);

  NativeStore(NativeStore&& other) noexcept;
  NativeStore& operator=(NativeStore&& other) noexcept;
  NativeStore(const NativeStore&) = delete;
  NativeStore& operator=(const NativeStore&) = delete;
  ~NativeStore() override;

  // Switches the triggers of the database's schema on or off for this connection; temporary
  // triggers always run. Off suits a connection whose writers keep every row a trigger would.
  StoreStatus set_schema_triggers(bool enabled);

 protected:
  StoreResult<std::vector<Row>> do_all(std::string_view sql, const Params& params) override;
  StoreStatus do_run(std::string_view sql, const Params& params) override;
  StoreResult<std::optional<std::int64_t>> do_insert(std::string_view sql, const Params& params) override;
  StoreStatus do_exec(std::string_view sql) override;

 private:
  static constexpr std::size_t kCachedStatements = 64;

  explicit NativeStore(sqlite3* db) : db_(db) {}
  // Steps one statement that yields no row; `stepped` says whether the text held one.
  StoreStatus step_once(std::string_view sql, const Params& params, bool& stepped);

  sqlite3* db_ = nullptr;
  StatementCache cache_{kCachedStatements};
};

}  // namespace ostrel::store
