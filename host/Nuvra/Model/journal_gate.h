// JournalGate: the journals of a workspace deleted so far, and the one door through which a delete
// and every write of a folder read pass, one at a time. A read of a journal's day files runs on the
// mount's event queue; once the journal is deleted (its entries now the default journal's), none of
// its writes goes through, so the read cannot give the files' entries back to the deleted journal.
// Any thread.
#pragma once

#include <QSet>
#include <QString>

#include <mutex>

namespace nuvra {

class JournalGate {
 public:
  // Runs `write` unless the journal was deleted; false when it was, and `write` did not run.
  template <class Write>
  bool pass(const QString& journalId, Write&& write) {
    std::lock_guard guard(mutex_);
    if (deleted_.contains(journalId)) return false;
    write();
    return true;
  }

  // Runs `remove`, the journal's delete; when it succeeds (returns true) the journal stays closed.
  template <class Remove>
  bool close(const QString& journalId, Remove&& remove) {
    std::lock_guard guard(mutex_);
    if (!remove()) return false;
    deleted_.insert(journalId);
    return true;
  }

  bool isClosed(const QString& journalId) const {
    std::lock_guard guard(mutex_);
    return deleted_.contains(journalId);
  }

 private:
  mutable std::mutex mutex_;
  QSet<QString> deleted_;
};

}  // namespace nuvra
