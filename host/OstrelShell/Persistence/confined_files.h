// File operations confined to a folder.
//
// Each function takes a canonical root folder and a path of plain components below it ("a/b.md": no
// empty, "." or ".." component) and opens every component below the root without following symbolic
// links, so a link swapped in after the path was checked cannot lead outside the root.
// Results are errno values, 0 for success.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <functional>
#include <future>
#include <optional>

#include "OstrelShell/Persistence/sync_threads.h"

namespace ostrel::shell {

// Called with the absolute path of each item an operation is about to create or remove.
using BeforeTouch = std::function<void(const QString& absolutePath)>;

// The whole content of a regular file; nothing on any failure.
std::optional<QByteArray> readConfined(const QString& root, const QString& relative);

// What stands at a path, and the content when it is a regular file no larger than `maxBytes`.
// A regular file that a program has open for writing is `beingWritten` and not read, where the
// system can tell (the user's own files on a local file system); while it is read, no program can
// open it for writing.
// What a read saw of a regular file, enough to tell later without reading it again that nobody
// has written it since: any write, truncation or change of its times sets its change time to the
// clock's, so while it and the rest match, the content is what was read.
struct ReadStamp {
  quint64 dev = 0, ino = 0;
  qint64 size = 0, mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
  friend bool operator==(const ReadStamp&, const ReadStamp&) = default;
};

struct ConfinedRead {
  enum class Kind { content, missing, notRegular, tooLarge, beingWritten, failed };
  Kind kind = Kind::missing;
  QByteArray bytes;        // content only
  qint64 modifiedMs = 0;  // content only: the file's last modification, milliseconds since 1970 UTC
  // content only, and none where the stamp cannot vouch for the content: the file was read without
  // a lease (another user's file, a network file system), or its times lie within the margin of
  // the read, where a later write could leave the very same times.
  std::optional<ReadStamp> stamp = std::nullopt;
};
// Two seconds: the coarsest timestamp a local file system keeps (FAT), with the clock's own steps.
constexpr qint64 kStampMarginSecs = 2;
// A change time with a fraction of a millisecond shows a file system that keeps fine times: there
// the margin is a few steps of the kernel's coarse clock, which stamps writes (a tick, at most 10 ms).
constexpr qint64 kFineStampMarginNsecs = 50'000'000;
// True when a write made after `now` cannot leave the stamp's times as they are: both lie more
// than the margin back.
bool stampSettled(const ReadStamp& stamp, qint64 nowSecs, qint64 nowNsecs = 0);
ConfinedRead inspectConfined(const QString& root, const QString& relative, qint64 maxBytes);

// The folders of many reads under one root, each opened once, with no symbolic link on the way and
// no step out of the root, and held open while this lives: a file is then looked at without a
// walk of its path. Where that does not settle what stands at a path (a link on the way or at the
// end, an item of another kind, a failure), `inspect` gives none and the caller goes the long way.
class ConfinedFolders {
 public:
  explicit ConfinedFolders(const QString& root);
  ~ConfinedFolders();
  ConfinedFolders(const ConfinedFolders&) = delete;
  ConfinedFolders& operator=(const ConfinedFolders&) = delete;

  std::optional<ConfinedRead> inspect(const QString& relative, qint64 maxBytes);
  // The descriptor of a folder below the root ("" for the root), held open here, for writes made in
  // it; -1, with errno set, where it is not reached so.
  int folder(const QString& relativeFolder);
  // Closes the folders held: a folder renamed since is not read through any more.
  void letGo();

 private:
  int held(const QString& folder);

  int root_ = -1;
  QHash<QString, int> folders_;  // folder below the root -> its descriptor
};

// Enough of an item's identity to tell whether anyone touched it since: nothing there, or the
// item's inode, size and change time.
struct FileStamp {
  bool exists = false;
  quint64 dev = 0, ino = 0;
  qint64 size = 0, ctimeSec = 0, ctimeNsec = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
FileStamp stampOf(const QString& absolutePath);

// Removes, anywhere under `root`, the temporary files that an interrupted atomic write of this
// app left: regular files named as writeConfined names them, owned by this user and last changed
// before `beforeSecs` (seconds since 1970), so that a write still running is left alone.
void removeLeftoverTemps(const QString& root, qint64 beforeSecs, const BeforeTouch& before);

// Makes the missing parent folders, then replaces the file atomically: a hidden temporary file in
// the same folder is written, synced and renamed over the target, and the folder is synced (a
// failure of that sync is returned, the file replaced all the same).
int writeConfined(const QString& root, const QString& relative, QByteArrayView data, const BeforeTouch& before);

// Removes a file, or a folder with everything in it. An item that does not exist is not an error.
int removeConfined(const QString& root, const QString& relative, const BeforeTouch& before);

// Whether the target may be replaced or removed, judged from what it holds now: the content of the
// regular file there, or none when there is none (nothing, or an item of another kind).
using Expectation = std::function<bool(const std::optional<QByteArray>& content)>;

// The result of a checked operation: an errno value (0 for success), or `changed` when the target
// did not meet the expectation, in which case it was left as it was. With `unsynced`, the target was
// replaced or removed, but its folder could not be synced: `err` says why.
struct CheckedResult {
  int err = 0;
  bool changed = false;
  bool unsynced = false;
};

// When the folder of a replaced file is synced: at once, or by the caller with syncConfinedFolder,
// once for many files. Until then a crash may leave the old file in place, never a part of either.
enum class FolderSync { now, byCaller };

// As writeConfined, but the target is replaced only while it meets `expected`, and never when it
// is an item of another kind than a regular file or a program has it open for writing (`changed`).
// With `seen`, the stamp of an earlier read: a target whose inode, size and times still match it is
// taken to meet `expected` unread, and, once swapped out, to be unchanged while its size and
// modification time stay; elsewhere its content decides. The stamp cannot see a program that
// writes the file and then sets its modification time back within that short step, nor a change
// on a file system that keeps no change time.
CheckedResult writeConfinedIf(const QString& root, const QString& relative, QByteArrayView data,
                              const Expectation& expected, const BeforeTouch& before,
                              FolderSync sync = FolderSync::now, const std::optional<ReadStamp>& seen = std::nullopt);

// A new text written to a hidden file beside its target and on its way to the disk, neither synced
// nor in place yet: made by stageConfined, finished by replaceStagedIf. Files staged one after
// another reach the disk together, so each one's sync then waits for little. Let go unfinished, its
// file is removed and the target stays as it was.
class StagedWrite {
 public:
  StagedWrite() = default;
  StagedWrite(StagedWrite&& other) noexcept;
  StagedWrite& operator=(StagedWrite&& other) noexcept;
  ~StagedWrite();
  // Begins the file's sync on one of `threads`, which outlive it; replaceStagedIf waits for it.
  void syncOn(SyncThreads& threads);

 private:
  friend int stageConfined(const QString&, const QString&, QByteArrayView, const BeforeTouch&, StagedWrite&);
  friend int stageConfinedIn(int, const QString&, const QString&, QByteArrayView, const BeforeTouch&, StagedWrite&);
  friend CheckedResult replaceStagedIf(StagedWrite, const Expectation&, FolderSync, const std::optional<ReadStamp>&);
  int begin(int dir, const QString& dirPath, const QString& name, QByteArrayView data, const BeforeTouch& before);
  void drop();

  int dir_ = -1, file_ = -1;
  QByteArray temp_, name_;
  std::future<int> synced_;  // the sync begun beside, if any
};

// The first half of writeConfinedIf: makes the missing parent folders and writes the hidden file.
// An errno value, 0 for success.
int stageConfined(const QString& root, const QString& relative, QByteArrayView data, const BeforeTouch& before,
                  StagedWrite& out);
// The same in a folder already open, `dir` (its path `dirPath`), for a file `name` directly in it:
// no walk from the root. The folder is left open for the caller.
int stageConfinedIn(int dir, const QString& dirPath, const QString& name, QByteArrayView data,
                    const BeforeTouch& before, StagedWrite& out);
// The second half: syncs the hidden file, then replaces the target as writeConfinedIf does.
CheckedResult replaceStagedIf(StagedWrite staged, const Expectation& expected, FolderSync sync = FolderSync::now,
                              const std::optional<ReadStamp>& seen = std::nullopt);

// Syncs a folder below the root (not the root itself), so that the replacements made in it last; a
// folder that is not there is passed over. An errno value, 0 for success.
int syncConfinedFolder(const QString& root, const QString& relativeFolder);

// Removes a regular file only while it meets `expected`; when there is nothing, nothing is removed
// and the result is `expected` of none. An item of another kind, or a file a program has open for
// writing, is left alone, as `changed`.
CheckedResult removeConfinedIf(const QString& root, const QString& relative, const Expectation& expected,
                               const BeforeTouch& before, FolderSync sync = FolderSync::now);

}  // namespace ostrel::shell
