// A bounded cache of prepared statements keyed by their SQL text, so that a
// statement run again and again is parsed only once.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3_stmt;

namespace ostrel::store {

class StatementCache {
 public:
  explicit StatementCache(std::size_t capacity) : capacity_(capacity) {}
  StatementCache(StatementCache&&) = default;
  StatementCache& operator=(StatementCache&& other) noexcept;
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache() { clear(); }

  // The cached statement for `sql`, now marked in use; nullptr when there is
  // none or it is in use already.
  sqlite3_stmt* take(std::string_view sql);
  // Hands back a reset statement, taken or newly prepared. The least recently
  // used idle statement is finalized when the cache is full.
  void give_back(std::string_view sql, sqlite3_stmt* stmt);
  // Finalizes every cached statement (needed before the connection closes).
  void clear();

 private:
  struct Entry {
    std::string sql;
    sqlite3_stmt* stmt;
    bool in_use;
  };
  using Entries = std::list<Entry>;

  std::size_t capacity_;
  Entries entries_;                                                // most recently used first
  std::unordered_map<std::string_view, Entries::iterator> index_;  // keys view into entries_
};

}  // namespace ostrel::store
