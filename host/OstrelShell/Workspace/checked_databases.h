// The workspace database files that passed the whole check of WorkspaceStore::open and have not
// changed since: such a file opens without that check being run again. A file is checked behind,
// once it is closed (no connection left, so no write-ahead log beside it) and has been left alone
// long enough that a later write cannot leave its times as they were. Any change of the file — a
// write, a copy over it, a change of its mode — gives it other times or another inode, and the next
// open checks it in full again.
// Any thread: the recorded states are behind a mutex; the checks run on a thread of the object's own.
#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

#include "platform/thread_queue.h"

namespace ostrel::workspace {

// What tells one state of a file from another without reading it.
struct FileState {
  quint64 device = 0, inode = 0;
  qint64 size = 0;
  qint64 modifiedNs = 0, changedNs = 0;  // the file's contents, and its contents or attributes
  friend bool operator==(const FileState&, const FileState&) = default;

  // The file's state when it is closed; none when it is missing or a connection holds it (its
  // write-ahead log or shared-memory file is there).
  static std::optional<FileState> ofClosed(const QString& path);
};

class CheckedDatabases {
 public:
  enum class Outcome {
    recorded,  // passed, unchanged throughout: opening it skips the check
    open,      // missing, or still held by a connection
    recent,    // changed too lately to be told from a later write
    changed,   // changed while it was checked
    failed,    // refused by the check: nothing recorded, the next open reports why
  };

  CheckedDatabases() = default;
  ~CheckedDatabases();
  CheckedDatabases(const CheckedDatabases&) = delete;
  CheckedDatabases& operator=(const CheckedDatabases&) = delete;

  // True when `path` is closed, may be written and is in the state recorded when it last passed
  // the check.
  bool unchangedSinceCheck(const QString& path) const;

  // The check of WorkspaceStore::open over `path` on the calling thread, without writing to it;
  // the state is recorded only when the file passes and its state before and after is the same.
  Outcome checkNow(const QString& path);

  // checkNow() behind, retried while the file is still open or changed lately, for up to a minute.
  void checkWhenClosed(const QString& path);

 private:
  void checkBehind(const QString& path, qint64 giveUpAtMs);

  mutable std::mutex mutex_;
  QHash<QString, FileState> passed_;
  // Last: it goes first, letting a running check finish before the states go.
  std::unique_ptr<platform::ThreadQueue> queue_;  // made at the first checkWhenClosed(); main thread
};

}  // namespace ostrel::workspace
