/*
 * Lends out prepared statements by SQL text and takes them back for reuse. A list owns them in
 * order of use and a map finds them by views into the list's own strings, so an entry leaves the
 * map before its string dies. A statement is lent with take, marked busy, and must come back
 * through give_back before clear runs, because clear finalizes busy ones too.
 */
#include "store/statement_cache.h"

#include <sqlite3.h>

#include <iterator>

namespace ostrel::store {

StatementCache& StatementCache::operator=(StatementCache&& other) noexcept {
  if (this != &other) {
    clear();
    capacity_ = other.capacity_;
    entries_ = std::move(other.entries_);  // list nodes move, so the index's keys stay valid
    index_ = std::move(other.index_);
  }
  return *this;
}

sqlite3_stmt* StatementCache::take(std::string_view sql) {
  auto it = index_.find(sql);
  if (it == index_.end() || it->second->in_use) return nullptr;
  entries_.splice(entries_.begin(), entries_, it->second);
  it->second->in_use = true;
  return it->second->stmt;
}

void StatementCache::give_back(std::string_view sql, sqlite3_stmt* stmt) {
  auto it = index_.find(sql);
  if (it != index_.end()) {
    if (it->second->stmt == stmt)
      it->second->in_use = false;
    else
      sqlite3_finalize(stmt);  // a second copy, made while the first was in use
    return;
  }
  // In-use entries count towards the capacity but cannot be evicted, so with all of them out, or a
  // capacity of 0, the new statement is finalized instead of kept.
  if (entries_.size() >= capacity_) {
    auto victim = entries_.end();
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) {
      if (!e->in_use) {
        // base() of a reverse iterator points one element further on, so prev gives the idle entry
        // itself.
        victim = std::prev(e.base());
        break;
      }
    }
    if (victim == entries_.end()) {
      sqlite3_finalize(stmt);
      return;
    }
    index_.erase(victim->sql);
    sqlite3_finalize(victim->stmt);
    entries_.erase(victim);
  }
  entries_.push_front(Entry{std::string(sql), stmt, false});
  // The key views the stored string, not the argument, whose text may end with the call.
  index_.emplace(entries_.front().sql, entries_.begin());
}

void StatementCache::clear() {
  index_.clear();
  for (Entry& e : entries_) sqlite3_finalize(e.stmt);
  entries_.clear();
}

}  // namespace ostrel::store
