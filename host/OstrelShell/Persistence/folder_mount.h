// FolderMount: one user-chosen folder of markdown files, the root under which a workspace keeps its
// day files.
//
// The mount remembers its folder across launches in the user defaults (a bookmark under
// `defaultsKey` + ".bookmark", the plain path under `defaultsKey`, and which folder stood there
// under `defaultsKey` + ".identity": its device and inode), reads, writes, removes and
// lists files only inside the root, addressed by paths relative to it, and refuses any path that
// would leave it. It watches the folder for changes made by other programs and hands them, settled,
// to each of its change listeners on its own serial queue, every listener only the paths of its own
// folder; its own writes and removals are remembered for two seconds so that their events do not
// come back as outside changes.
//
// Threads: construction, set, clear and destruction run on the thread that owns the object (the main
// thread); read, write, remove, relativePath and the listings may also run on the event queue, at the
// same time. Failures go to the log and, always later and on the owning thread, to `failed`; those of
// the checked calls, the folder sync and the listings are returned to their caller instead.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "OstrelShell/Persistence/confined_files.h"
#include "OstrelShell/Persistence/folder_mount_error.h"
#include "OstrelShell/Persistence/markdown_tree.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/file_watcher.h"
#include "platform/serial_queue.h"
#include "result/result.h"

namespace ostrel::shell {

// Services a mount can be given instead of the real ones (tests replace them).
struct FolderMountServices {
  std::unique_ptr<platform::SerialQueue> eventQueue;  // default: a worker thread, kEventQueueLabel
  platform::FileWatcherFactory startWatcher;          // default: inotify with kStreamLatencyMs
  platform::NowMs nowMs;                              // default: the wall clock
  // The errno with which a file call fails before it touches the disk, asked with the call ("read",
  // "write", "remove", "sync" of a written file's folder, or "list" of each folder of a listed tree)
  // and the relative path; 0: the call runs. Default: none fails (tests fail some).
  std::function<int(const char* call, const QString& relativePath)> fileFault;
};

class FolderMount final : public QObject {
  Q_OBJECT

 public:
  using ExternalChangeHandler = std::function<void(const QStringList& relativePaths)>;

  static constexpr const char* kEventQueueLabel = "com.brackwheel.ostrel.fsevents";
  static constexpr qint64 kStreamLatencyMs = 400;
  static constexpr qint64 kSelfWriteWindowMs = 2000;
  static constexpr qint64 kDebounceMs = 300;

  // Restores the remembered folder: the bookmark first, then the stored path when a folder is there.
  // Finding nothing usable leaves the mount unmounted; a remembered folder that is gone, not a
  // folder or unreachable is logged and reported as accessDenied.
  FolderMount(const QString& defaultsKey, platform::Defaults& defaults, FolderMountServices services = {},
              QObject* parent = nullptr);
  // Shuts down. The defaults entries stay.
  ~FolderMount() override;

  // Ends the watch and the event queue for good: work that checks stopping() ends early, the task
  // running on the queue finishes first, and queued work is dropped; later posts do nothing. For
  // quitting. Main thread; idempotent.
  void shutDown();
  // True once shutDown has begun. Any thread.
  bool stopping() const { return stopping_.load(); }

  // The mounted root (an absolute path), or nothing.
  std::optional<QString> url() const;
  bool isMounted() const;

  // Mounts `folder` as the new root and remembers it; true when it is now mounted. An unreachable
  // folder is logged, reported as accessDenied and leaves the earlier root and its watch as they were.
  bool set(const QString& folder);
  // Unmounts and forgets the folder.
  void clear();

  // Whether the root is the folder chosen, in one look at it: the same folder (its device and inode
  // as when it was chosen), or another that holds something, which is then taken for it (the chosen
  // folder's drive mounted again under another device number). An empty folder there is a stand-in,
  // such as the bare mount point of a drive that was removed; nothing there, or an item that is no
  // folder, is not it either: false for those, and without a root. The first look that finds the
  // folder back after one that did not starts the watch again, after which every change listener
  // hears that anything may have changed (an empty batch). Any thread.
  bool present();

  // The path of `path` relative to the root, or nothing unless it lies strictly inside the root.
  std::optional<QString> relativePath(const QString& path) const;

  // The whole UTF-8 text of the file; nothing on any failure. An escaping path is logged.
  std::optional<QString> read(const QString& relativePath) const;

  // What stands at a path, told apart: a file the app must not read as text is never taken for a
  // missing one.
  enum class FileState {
    text,        // a regular file of UTF-8 text
    missing,     // nothing there
    notRegular,  // a folder, pipe, link or other item
    notUtf8,     // a regular file whose bytes are not UTF-8
    tooLarge,    // a regular file of more than kMaxReadBytes
    beingWritten,  // a regular file another program has open for writing; read once it is closed
    unreadable,  // it could not be read (rights, input/output, a path leaving the root)
  };
  struct FileRead {
    FileState state = FileState::missing;
    QString text;           // text only
    qint64 modifiedMs = 0;  // text only: the file's last modification, milliseconds since 1970 UTC
    std::optional<ReadStamp> stamp = std::nullopt;  // text only, where it vouches for the text (ConfinedRead)
  };
  static constexpr qint64 kMaxReadBytes = qint64{64} * 1024 * 1024;
  FileRead readFile(const QString& relativePath) const;
  // The same file's bytes, not decoded, told apart likewise (`failed` where readFile says
  // unreadable; `content` for a file of any bytes): for a caller that compares them as they are.
  ConfinedRead readBytes(const QString& relativePath) const;
  // The size of the item at a path without reading it; none when there is nothing, or the path
  // leaves the root. Fails (lookFailed) when the item could not be looked at.
  ostrel::Result<std::optional<qint64>, FolderMountError> sizeOf(const QString& relativePath) const;

  // True while another program has the file open and is writing it: it changed and has not been
  // closed since. Such a file is read only after its writer closed it or renamed it into place.
  // Fails (lookFailed) when that could not be told.
  ostrel::Result<bool, FolderMountError> isBeingWritten(const QString& relativePath) const;

  // Many files read in turn, as isBeingWritten then readFile would read each, the root's folders
  // held open meanwhile: a path reached without a link costs no walk from the root. The root is
  // the one mounted when the reading began.
  class Reading {
   public:
    explicit Reading(const FolderMount& mount);
    // The file, or `beingWritten` without a read while the watch says so; fails as isBeingWritten.
    ostrel::Result<FileRead, FolderMountError> readUnlessWritten(const QString& relativePath);
    // The folders held are let go, for a pause in which another program may have moved one: the
    // next read finds its file where the path leads then.
    void letGo();

   private:
    const FolderMount& mount_;
    std::optional<QString> root_;
    std::optional<ConfinedFolders> folders_;
  };
  // Writes the file atomically, making missing folders. Failures are reported, not returned.
  void write(const QString& relativePath, const QString& text);
  // Removes a file, or a folder with its contents; a missing item is not a failure.
  void remove(const QString& relativePath);

  // Why a checked write or removal did not happen, or may not last.
  struct CheckedError {
    enum class Kind {
      notMounted,   // nothing was done
      fileChanged,  // the file no longer holds the expected text; it was left as it was
      failed,       // `failure` says why; logged, and not reported by `failed`: the caller carries it
    };
    Kind kind = Kind::failed;
    FolderMountError failure{};
    // failed only: the file was replaced or removed all the same, but its folder could not be synced
    bool made = false;
  };
  using Checked = ostrel::Result<void, CheckedError>;

  // As write, but only while the file still holds `expected`, compared as read() would give it
  // (none: read() gives nothing). The file is looked at again just before it is replaced, so a
  // save another program made since the caller read it is never overwritten. A refused write is
  // not counted as the mount's own, so the watch reports that save. `expected` is let go once it
  // is compared as bytes: a caller that moves a large day file's text in does not hold it twice.
  // With FolderSync::byCaller, the caller syncs the file's folder with syncFolder.
  Checked writeIfUnchanged(const QString& relativePath, const QString& text, std::optional<QString> expected,
                           FolderSync sync = FolderSync::now);
  // The same, of a text already encoded as UTF-8, while the file still holds the bytes `expected`
  // (a leading byte order mark aside): a day is compared and written without another copy. With
  // `seen`, the stamp of the read that found `expected`: while the file matches it, it is not read
  // again.
  Checked writeEncodedIfUnchanged(const QString& relativePath, QByteArrayView utf8,
                                  std::optional<QByteArray> expected, FolderSync sync = FolderSync::now,
                                  const std::optional<ReadStamp>& seen = std::nullopt);
  // As writeIfUnchanged, for a caller that kept a read's stamp and a check of its text rather than
  // the text: while the file still matches `seen` it is not read again; where it does not, `holds`
  // judges its text as read() would give it.
  using TextCheck = std::function<bool(const std::optional<QString>& text)>;
  Checked writeIfStill(const QString& relativePath, const QString& text, const ReadStamp& seen,
                       const TextCheck& holds, FolderSync sync = FolderSync::now);
  // writeIfStill in two halves, so that the syncs of many files overlap: stageWrite writes the
  // text beside the file and starts it on its way to the disk; finishIfStill syncs it and replaces
  // the file as writeIfStill does. Meanwhile the file is left as it is, and both count as the
  // mount's own write. A write that could not begin carries its failure to finishIfStill.
  struct Staged {
    QString relativePath;
    std::optional<CheckedError> failure;
    QString path;  // canonical
    qint64 untilMs = 0;
    QStringList marked;
    StagedWrite write;
  };
  Staged stageWrite(const QString& relativePath, const QString& text);
  // Many writes staged in turn, as isBeingWritten then stageWrite would make each, the root's
  // folders held open meanwhile as Reading holds them: a file in a folder reached without a link
  // costs no walk from the root. The root is the one mounted when the writing began; a path the
  // held folders do not reach goes the long way. The files staged are synced side by side, on
  // threads the writing holds; they end once every sync asked of them is done.
  class Writing {
   public:
    explicit Writing(FolderMount& mount);
    ostrel::Result<bool, FolderMountError> isBeingWritten(const QString& relativePath);
    // As stageWrite, of a text already encoded as UTF-8.
    Staged stage(const QString& relativePath, QByteArrayView utf8);
    // The folders held are let go, as Reading::letGo does, for a pause between two stages.
    void letGo();

   private:
    int folderOf(const QString& relativePath);  // -1: the long way

    FolderMount& mount_;
    std::optional<QString> root_;
    QString canonicalRoot_;
    std::optional<ConfinedFolders> folders_;
    SyncThreads syncs_{kSyncThreads};
  };
  // How many files Writing syncs at once: past 8 the disk gained nothing measurable, and a save
  // shares the disk with them.
  static constexpr int kSyncThreads = 8;
  // A staged write not to be finished: the file stays as it was, and the watch no longer takes a
  // change to it for the mount's own.
  void letGo(Staged staged);
  Checked finishIfStill(Staged staged, const ReadStamp& seen, const TextCheck& holds, FolderSync sync = FolderSync::now);
  // Makes the replacements made in a folder below the root last; once for many files written
  // without it. A folder that is not there is passed over; a failure is logged and returned.
  ostrel::Result<void, FolderMountError> syncFolder(const QString& relativeFolder);
  // Removes the file only while it still holds `expected`, likewise. Only a regular file is ever
  // removed; with none there, the result is success when `expected` is none, else fileChanged.
  Checked removeIfUnchanged(const QString& relativePath, std::optional<QString> expected);
  Checked removeEncodedIfUnchanged(const QString& relativePath, std::optional<QByteArray> expected);

  // Absolute paths of the items named *.md directly in the root (hidden ones included), by name.
  QStringList listMarkdown() const;
  // The items named *.md in the whole tree, hidden items and links to folders skipped, by full
  // path; empty when unmounted. A folder of the tree that cannot be listed is named with why
  // (listFailed, logged) and the rest of the tree is listed: the files in it are never taken for
  // missing ones.
  using Listing = MarkdownListing;
  Listing listMarkdownRecursive() const;
  // The same for the tree of one folder inside the root; empty when it is not there, and the folder
  // itself unlisted when that cannot be told. `alsoKeep` lists items of other names too.
  Listing listMarkdownRecursive(const QString& relativeFolder, const NameFilter& alsoKeep = {}) const;
  // Removes the folder and the folders below it while they hold nothing else: a folder that holds a
  // file, a link or any other item stays, with every folder above it. A missing folder is no failure.
  void removeEmptyFolders(const QString& relativeFolder);

  // Runs `task` on the event queue after the work already queued there. Any thread.
  void post(std::function<void()> task);
  // Runs `task` on the event queue `delayMs` from now; nothing after shutDown. Event queue only.
  void postAfter(qint64 delayMs, std::function<void()> task);
  // From inside a task on the event queue: lets the work queued behind it run first (see
  // SerialQueue::runWaiting).
  void runWaiting();

  // Adds a change listener, called on the event queue with the changed paths relative to the root
  // that start with `folder` ("Journal/"; empty: every path), no duplicates, no order. A batch with
  // no such path is not handed to it, except an empty batch (only the root or paths outside it
  // changed), which every listener gets. Any thread.
  using ListenerId = quint64;
  ListenerId addChangeListener(const QString& folder, ExternalChangeHandler handler);
  // From the next batch on, the listener is not called; a call already running finishes. Any thread.
  void removeChangeListener(ListenerId id);
  std::size_t changeListenerCount() const;

 signals:
  void failed(const ostrel::shell::FolderMountError& error);

 private:
  static FileRead fileReadOf(ConfinedRead read);
  // Whether the watch saw the file below `root` (as mounted) opened for writing and not closed since.
  bool watchSaysWriting(const QString& root, const QString& relativePath) const;
  struct Target {
    QString root;      // canonical root
    QString relative;  // canonical path below it
  };

  void restore();
  // Which folder stands at a path, as one stat tells it.
  struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const Identity&) const = default;
  };
  static std::optional<Identity> identityOf(const QString& folder);
  // The identity the defaults remember for `root`, the folder restored; without one, that of the
  // folder there now.
  void takeRememberedIdentity(const QString& root);
  // Takes the folder at `root` for the chosen one from now on, and remembers that across launches.
  void rememberIdentity(const QString& root, std::optional<Identity> identity);
  static std::optional<Target> resolve(const QString& root, const QString& relativePath);
  void surface(const FolderMountError& error);
  Checked finishChecked(Staged staged, const Expectation& holds, FolderSync sync,
                        const std::optional<ReadStamp>& seen);
  Staged stageEncoded(const QString& relativePath, QByteArrayView utf8);
  // stageWrite once the file's canonical `path` is known: marked as the mount's own, then written.
  using StageBegin = std::function<int(const BeforeTouch& before, StagedWrite& out)>;
  Staged begin(Staged staged, const QString& path, const StageBegin& write);

  // The watch; folder_watch.cpp.
  void startWatching();
  void stopWatching();
  // Returns the path's key in the own-write table. A path known to be canonical already (one a
  // confined write names, reached without links) is not looked up again.
  QString markSelfWrite(const QString& path, qint64 untilMs, bool canonical = false);
  // After a write or removal whose `marked` paths (the target first) were marked with `untilMs`:
  // their window runs from now, or from when the queue gets past the task that made the write,
  // whichever ends later, since the write's events wait behind that task. With `stamp`, what it
  // left at the target, so that a change another program makes to it within the window still
  // counts as theirs.
  void settleSelfWrite(const QStringList& marked, qint64 untilMs, bool stamp);
  void removeLeftoverTemps();
  void forgetSelfWrite(const QString& path, qint64 untilMs);  // only the mark made with `untilMs`
  void onStreamBatch(qint64 generation, const QStringList& paths);
  // lock_ held; `stamps` are those of `canonicalPaths`, taken before. The batch's paths that are not
  // our own writes still holding what we left; none: the whole batch is ours.
  std::optional<QStringList> notSelfWrites(const QStringList& canonicalPaths, const QList<FileStamp>& stamps,
                                           qint64 nowMs);
  void accumulateAndDebounce(const QStringList& canonicalPaths);
  void deliver(qint64 generation);

  const QString defaultsKey_;
  platform::Defaults& defaults_;
  const platform::NowMs nowMs_;
  const platform::FileWatcherFactory startWatcher_;
  const std::function<int(const char* call, const QString& relativePath)> fileFault_;

  mutable std::mutex lock_;  // never held while files are touched, the watch starts or stops, or a callback runs
  std::optional<QString> url_;                        // lock_
  std::optional<Identity> identity_;                  // lock_: of the folder chosen; none: any folder there
  std::atomic<bool> awaySeen_{false};                 // present() last found no chosen folder
  std::unique_ptr<platform::FileWatcher> stream_;     // lock_
  qint64 watchGeneration_ = 0;                        // lock_
  struct SelfWrite {
    qint64 untilMs = 0;
    std::optional<FileStamp> left;  // what the write left there; none while it runs, and for its folders and temporary file
    bool queued = false;            // settled, its window not yet begun: it begins once the queue gets to it
  };
  QHash<QString, SelfWrite> pendingSelfWrites_;       // lock_: canonical path -> own write
  struct ChangeListener {
    ListenerId id = 0;
    QString folder;
    ExternalChangeHandler handler;
  };
  std::vector<ChangeListener> changeListeners_;       // lock_
  ListenerId lastListenerId_ = 0;                     // lock_

  std::atomic<bool> stopping_{false};
  std::unique_ptr<platform::SerialQueue> eventQueue_;  // none after shutDown
  QSet<QString> pendingChanged_;                              // event queue only
  std::optional<platform::SerialQueue::TimerId> debounceWork_;  // event queue only
};

}  // namespace ostrel::shell
