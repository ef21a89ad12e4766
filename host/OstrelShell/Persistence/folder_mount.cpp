/*
 * Keeps one chosen folder mounted, remembers it between launches, and reads, lists, writes and
 * removes files below it. A relative path is first turned by resolve() into a canonical root and a
 * path inside it, and the confined file functions then work on that pair. A checked write has two
 * halves: staging writes a hidden file beside the target, and finishChecked() swaps it in while
 * the target still meets the expectation. Paths are marked as the mount's own before they are
 * touched, and settled or forgotten once the outcome is known. The root, its identity and the
 * listeners are shared between threads under lock_, while the stored settings belong to the owning
 * thread. On shutdown the watch stops before the event queue is destroyed.
 */
#include "OstrelShell/Persistence/folder_mount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QThread>
#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

#include "OstrelShell/Persistence/confined_files.h"
#include "OstrelShell/Persistence/markdown_tree.h"
#include "OstrelShell/Persistence/mount_paths.h"
#include "OstrelShell/Persistence/utf8_bytes.h"
#include "platform/folder_bookmark.h"
#include "platform/inotify_watcher.h"
#include "platform/thread_queue.h"
#include "platform/unified_log.h"

namespace ostrel::shell {
namespace {

const platform::UnifiedLogger& mountLog() {
  // Built on first use, which the language makes safe when several threads log at once.
  static const platform::UnifiedLogger log("com.brackwheel.ostrel.shell", "FolderMount");
  return log;
}

// The folder's path is stored under the bare key and the rest beside it: for "journal" the keys
// are "journal", "journal.bookmark" and "journal.identity".
QString bookmarkKey(const QString& defaultsKey) { return defaultsKey + ".bookmark"; }
QString identityKey(const QString& defaultsKey) { return defaultsKey + ".identity"; }

// Whether the folder holds any item; one it cannot list holds nothing that can be used.
bool holdsAnything(const QString& folder) {
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (!dir) return false;
  bool found = false;
  // Stops at the first real item, so a large folder costs no more than a small one. The entries
  // "." and ".." stand in an empty folder too and must not count.
  while (const dirent* item = ::readdir(dir)) {
    const std::string_view name(item->d_name);
    if (name == "." || name == "..") continue;
    found = true;
    break;
  }
  ::closedir(dir);
  return found;
}

// Makes the path absolute and tidy but does not resolve symbolic links: "/home/u/./notes/" becomes
// "/home/u/notes", and a link to a folder stays the link's own path. Code that needs the real
// location calls canonicalPath() on it.
QString absoluteFolder(const QString& folder) { return QDir::cleanPath(QDir(folder).absolutePath()); }

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
  // Stateless, so that a sequence cut off at the end is an error rather than dropped.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  // The decoder converts lazily: assigning to a QString is what runs it, so hasError() means
  // something only after this line.
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// Whether a file's content is `expected`, the bytes of a file (none: no file, nor one that is not
// a regular file), a leading byte order mark aside on either side, as read() drops it.
Expectation holding(std::optional<QByteArray> expected) {
  return [expected = std::move(expected)](const std::optional<QByteArray>& content) {
    // With none on either side, both must be none: a file that appeared where none was expected
    // fails the check, and so does one that is gone.
    if (!content || !expected) return !content && !expected;
    return withoutByteOrderMark(*content) == withoutByteOrderMark(*expected);
  };
}

// How long a temporary file of an atomic write may take before it counts as left behind.
constexpr qint64 kLeftoverTempAgeSecs = 60;

// Logs the error and wraps it for a checked operation. `made` is true when the target was already
// replaced or removed and just the folder's sync failed, so the caller knows the change is in
// place.
FolderMount::Checked checkedFailure(const FolderMountError& error, bool made = false) {
  mountLog().error(error.logDescription());
  return ostrel::err(FolderMount::CheckedError{FolderMount::CheckedError::Kind::failed, error, made});
}

using CheckedKind = FolderMount::CheckedError::Kind;

}  // namespace

// A service left empty falls back to the platform's own: the wall clock, the inotify watcher and a
// thread queue. Without a fileFault no faults are played.
FolderMount::FolderMount(const QString& defaultsKey, platform::Defaults& defaults, FolderMountServices services,
                         QObject* parent)
    : QObject(parent),
      defaultsKey_(defaultsKey),
      defaults_(defaults),
      nowMs_(services.nowMs ? std::move(services.nowMs) : platform::NowMs(platform::wallClockMs)),
      startWatcher_(services.startWatcher
                        ? std::move(services.startWatcher)
                        : platform::FileWatcherFactory([](const QString& root, platform::SerialQueue& queue,
                                                          platform::FileBatchHandler onBatch) {
                            return platform::startInotifyWatcher(root, queue, std::move(onBatch), kStreamLatencyMs);
                          })),
      fileFault_(std::move(services.fileFault)),
      eventQueue_(services.eventQueue ? std::move(services.eventQueue)
                                      : std::make_unique<platform::ThreadQueue>(kEventQueueLabel)) {
  // Comes last because restoring starts the watch and posts to the queue, which need the clock,
  // the watcher factory and the queue set above.
  restore();
}

FolderMount::~FolderMount() { shutDown(); }

// May be called before the destructor and again by it: the exchange lets the first call through
// and turns later ones into nothing. From then on post() and postAfter() drop new tasks, including
// those from a task that is still finishing.
void FolderMount::shutDown() {
  if (stopping_.exchange(true)) return;
  // The watch delivers its batches through the queue, so it has to end before the queue does.
  stopWatching();
  // Not reset(): that empties the pointer before the queue's destructor lets its running task
  // finish, and a batch still being handled reaches the queue through it.
  delete eventQueue_.get();
  // The queue is already destroyed here. This only empties the pointer, where a reset would delete
  // the object a second time.
  eventQueue_.release();
}

// Returns a copy taken under the lock. Methods take it once and work with that copy, so a root
// changed meanwhile on another thread does not mix two folders in one operation.
std::optional<QString> FolderMount::url() const {
  std::lock_guard guard(lock_);
  return url_;
}

bool FolderMount::isMounted() const { return url().has_value(); }

// Tries the bookmark first and takes the path it resolves to, whatever path is stored. A bookmark
// that does not resolve falls through to the stored path, and failing that too the mount stays
// empty and an error is announced.
void FolderMount::restore() {
  const QString path = defaults_.value(defaultsKey_).toString();
  const QVariant bookmark = defaults_.value(bookmarkKey(defaultsKey_));
  if (bookmark.isValid()) {
    if (const auto resolved = platform::resolveFolderBookmark(bookmark.toByteArray())) {
      {
        std::lock_guard guard(lock_);
        url_ = resolved->path;
      }
      if (resolved->stale) {
        if (const auto fresh = platform::createFolderBookmark(resolved->path)) {
          defaults_.setValue(bookmarkKey(defaultsKey_), *fresh);
        }
      }
      takeRememberedIdentity(resolved->path);
      startWatching();
      removeLeftoverTemps();
      return;
    }
  }
  // Nothing was stored, so no folder has been chosen yet: that is no failure and nothing is
  // announced.
  if (path.isEmpty() && !bookmark.isValid()) return;
  if (path.isEmpty() || !QFileInfo(path).isDir()) {
    // The journal would silently stop reaching its day files: the window has to hear of it.
    mountLog().error("restore: access denied / unreachable: " + path);
    const auto error = FolderMountError::accessDenied(path);
    // Runs inside the constructor, when nobody can have connected to the signal yet. Queued, it is
    // emitted once the event loop runs.
    QMetaObject::invokeMethod(this, [this, error] { emit failed(error); }, Qt::QueuedConnection);
    return;
  }
  {
    std::lock_guard guard(lock_);
    url_ = absoluteFolder(path);
  }
  takeRememberedIdentity(absoluteFolder(path));
  startWatching();
  removeLeftoverTemps();
}

// Reads the identity stored as "device:inode", for example "2049:131". Unless there are exactly
// two parts and both parse as numbers, it counts as not stored.
void FolderMount::takeRememberedIdentity(const QString& root) {
  const QStringList parts = defaults_.value(identityKey(defaultsKey_)).toString().split(':');
  bool device = false, inode = false;
  if (parts.size() == 2) {
    const Identity remembered{parts[0].toULongLong(&device), parts[1].toULongLong(&inode)};
    if (device && inode) {
      std::lock_guard guard(lock_);
      identity_ = remembered;
      return;
    }
  }
  // Chosen before the folder's identity was kept: the folder there now is the one chosen.
  rememberIdentity(root, identityOf(root));
}

// stat() follows links, so a root that is a link has the identity of the folder it leads to. None
// means that no folder can be reached there.
std::optional<FolderMount::Identity> FolderMount::identityOf(const QString& folder) {
  struct stat st {};
  if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return Identity{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

// Sets the identity in memory at once and then stores it. Called on the owning thread it has
// stored it by the time it returns; called from another thread the store is queued to the owning
// one.
void FolderMount::rememberIdentity(const QString& root, std::optional<Identity> identity) {
  {
    std::lock_guard guard(lock_);
    // The identity was read without the lock, and another folder may have been chosen since: its
    // identity must not be overwritten with this one's.
    if (url_ != root) return;
    identity_ = identity;
  }
  if (!identity) return;
  const QString text = QStringLiteral("%1:%2").arg(identity->device).arg(identity->inode);
  // The defaults are the owning thread's; a folder chosen again meanwhile keeps its own.
  QMetaObject::invokeMethod(
      this,
      [this, root, identity, text] {
        {
          std::lock_guard guard(lock_);
          if (url_ != root || identity_ != identity) return;
        }
        defaults_.setValue(identityKey(defaultsKey_), text);
      },
      QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

bool FolderMount::present() {
  const auto root = url();
  if (!root) return false;
  const std::optional<Identity> seen = identityOf(*root);
  std::optional<Identity> chosen;
  {
    std::lock_guard guard(lock_);
    chosen = identity_;
  }
  bool there = seen && (!chosen || *seen == *chosen);
  if (seen && !there && holdsAnything(*root)) {
    rememberIdentity(*root, seen);
    there = true;
  }
  if (!there) {
    // Remembered so that the first call to find the folder again knows that the watch must be
    // renewed.
    awaySeen_ = true;
    return false;
  }
  // The exchange clears the flag in one step, so when several threads find the folder back
  // together, one of them restarts the watch.
  if (awaySeen_.exchange(false)) {
    // What watched the stand-in, or the folder before it went, sees nothing of the folder now; and
    // what changed in it meanwhile was not seen at all.
    QMetaObject::invokeMethod(
        this,
        [this] {
          startWatching();
          // Goes through the queue like a batch from the watch, but names no path, since what
          // changed during the absence is not known.
          post([this] { accumulateAndDebounce({}); });
        },
        Qt::QueuedConnection);
  }
  return true;
}

// Mounts another folder and stores it for the next launch. A folder that cannot be mounted gives
// false and also the failed signal, which arrives later through the event loop.
bool FolderMount::set(const QString& folder) {
  // Checked before anything changes, so that a folder that cannot be mounted leaves the current
  // root watched.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    mountLog().error("set: access denied / unreachable: " + folder);
    const auto error = FolderMountError::accessDenied(folder);
    QMetaObject::invokeMethod(this, [this, error] { emit failed(error); }, Qt::QueuedConnection);
    return false;
  }
  // Stopped before the root changes, so that the old folder's watch does not run on under the new
  // root.
  stopWatching();
  const QString root = absoluteFolder(folder);
  {
    std::lock_guard guard(lock_);
    url_ = root;
  }
  awaySeen_ = false;  // watched and read anew from here
  // Must come after url_ is set: rememberIdentity() discards an identity whose root is not the
  // current one.
  rememberIdentity(root, identityOf(root));
  if (const auto bookmark = platform::createFolderBookmark(root)) {
    defaults_.setValue(bookmarkKey(defaultsKey_), *bookmark);
  }
  defaults_.setValue(defaultsKey_, root);
  startWatching();
  removeLeftoverTemps();
  return true;
}

void FolderMount::removeLeftoverTemps() {
  const auto root = url();
  if (!root) return;
  // On the queue: a large tree is walked behind the window, and the walk counts its removals as
  // the mount's own before the watch can report them.
  post([this, root = canonicalPath(*root)] {
    const qint64 until = nowMs_() + kSelfWriteWindowMs;
    // The clock is in milliseconds and the limit in seconds. At 1,700,000,000,000 ms, files last
    // changed before 1,699,999,940 go, and a younger one may belong to a write still running.
    ostrel::shell::removeLeftoverTemps(root, nowMs_() / 1000 - kLeftoverTempAgeSecs,
                                       [&](const QString& path) { markSelfWrite(path, until); });
  });
}

void FolderMount::clear() {
  stopWatching();
  {
    std::lock_guard guard(lock_);
    // With the root gone, a store of its identity still queued by rememberIdentity() finds another
    // root and writes nothing, so it cannot bring back the keys removed below.
    url_.reset();
    identity_.reset();
  }
  awaySeen_ = false;
  defaults_.remove(identityKey(defaultsKey_));
  defaults_.remove(bookmarkKey(defaultsKey_));
  defaults_.remove(defaultsKey_);
}

// Compares canonical forms, so a path given through a link is still recognised: with the root
// "/home/u/notes", "/home/u/notes/a/b.md" gives "a/b.md". None when nothing is mounted or the path
// lies outside.
std::optional<QString> FolderMount::relativePath(const QString& path) const {
  const auto root = url();
  if (!root) return std::nullopt;
  return pathInside(canonicalPath(*root), canonicalPath(path));
}

// Gives the form the confined functions require: a canonical root and a path of plain components
// below it. None means that the path leads out of the root, and callers must then touch nothing.
std::optional<FolderMount::Target> FolderMount::resolve(const QString& root, const QString& relativePath) {
  // Refused outright: joined to the root, "/a.md" would otherwise pass for a file below it.
  if (relativePath.startsWith('/')) return std::nullopt;
  // Most often the root and the path below it hold no link: one look at the whole path tells
  // both canonical forms, where two walks would look at the root twice.
  const QStringList parts = relativePath.split('/');
  // An empty, "." or ".." component, as in "a//b.md" or "../x.md", cannot be handed on as it
  // stands and takes the long way. So does an empty path, which splits into one empty part.
  const bool plain = std::none_of(parts.cbegin(), parts.cend(), [](const QString& part) {
    return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..");
  });
  const QString cleanRoot = QDir::cleanPath(root);
  if (plain && reachedWithoutLinks(cleanRoot + '/' + relativePath)) {
    return Target{cleanRoot, relativePath};
  }
  const QString canonicalRoot = canonicalPath(root);
  // Links are resolved before the comparison. Where "link" leads to the folder "sub" in the root,
  // "link/b.md" becomes "sub/b.md"; where it leads outside, there is no result.
  const auto inside = pathInside(canonicalRoot, canonicalPath(root + '/' + relativePath));
  if (!inside) return std::nullopt;
  return Target{canonicalRoot, *inside};
}

// Gives none alike for no mount, a refused path, a file that cannot be read and content that is
// not UTF-8. Callers that must tell these apart use readFile().
std::optional<QString> FolderMount::read(const QString& relativePath) const {
  const auto root = url();
  if (!root) return std::nullopt;
  const auto target = resolve(*root, relativePath);
  if (!target) {
    mountLog().error("read rejected path escaping mount: " + relativePath);
    return std::nullopt;
  }
  const auto bytes = readConfined(target->root, target->relative);
  if (!bytes) return std::nullopt;
  return decodeUtf8(*bytes);
}

// Turns bytes into text and carries the other outcomes over. Content that does not decode gets a
// state of its own, so it is not mistaken for an empty or missing file. The stamp travels with the
// text and can be handed to writeIfStill() later.
FolderMount::FileRead FolderMount::fileReadOf(ConfinedRead read) {
  switch (read.kind) {
    case ConfinedRead::Kind::content: {
      std::optional<QString> text = decodeUtf8(read.bytes);
      if (!text) return {FileState::notUtf8, {}};
      return {FileState::text, std::move(*text), read.modifiedMs, read.stamp};
    }
    case ConfinedRead::Kind::missing: return {FileState::missing, {}};
    case ConfinedRead::Kind::notRegular: return {FileState::notRegular, {}};
    case ConfinedRead::Kind::tooLarge: return {FileState::tooLarge, {}};
    case ConfinedRead::Kind::beingWritten: return {FileState::beingWritten, {}};
    case ConfinedRead::Kind::failed: break;
  }
  return {FileState::unreadable, {}};
}

// With no mount the file counts as missing, but a refused path counts as failed, so that a caller
// does not conclude that the name is free.
ConfinedRead FolderMount::readBytes(const QString& relativePath) const {
  const auto root = url();
  if (!root) return {ConfinedRead::Kind::missing, {}};
  const auto target = resolve(*root, relativePath);
  if (!target) {
    mountLog().error("read rejected path escaping mount: " + relativePath);
    return {ConfinedRead::Kind::failed, {}};
  }
  if (fileFault_ && fileFault_("read", relativePath)) return {ConfinedRead::Kind::failed, {}};
  return inspectConfined(target->root, target->relative, kMaxReadBytes);
}

FolderMount::FileRead FolderMount::readFile(const QString& relativePath) const {
  return fileReadOf(readBytes(relativePath));
}

// Has three outcomes: an error when the look itself failed, none when nothing is there or nothing
// is mounted, and otherwise the size in bytes. An empty file gives 0, which is not none.
ostrel::Result<std::optional<qint64>, FolderMountError> FolderMount::sizeOf(const QString& relativePath) const {
  const auto root = url();
  const auto target = root ? resolve(*root, relativePath) : std::nullopt;
  if (!target) return std::optional<qint64>();
  if (const int err = fileFault_ ? fileFault_("size", relativePath) : 0) {
    return ostrel::err(FolderMountError::lookFailed(relativePath, err));
  }
  const FileStamp stamp = stampOf(target->root + '/' + target->relative);
  if (!stamp.exists) return std::optional<qint64>();
  return std::optional<qint64>(stamp.size);
}

// Asks the watch and does not open the file. With nothing mounted, or for a path outside the root,
// the answer is false.
ostrel::Result<bool, FolderMountError> FolderMount::isBeingWritten(const QString& relativePath) const {
  const auto root = url();
  if (!root) return false;
  const auto target = resolve(*root, relativePath);
  if (!target) return false;
  if (const int err = fileFault_ ? fileFault_("beingWritten", relativePath) : 0) {
    return ostrel::err(FolderMountError::lookFailed(relativePath, err));
  }
  return watchSaysWriting(*root, target->relative);
}

bool FolderMount::watchSaysWriting(const QString& root, const QString& relativePath) const {
  // The watch names files below the root as it was given, not in canonical form.
  const QString watched = QDir::cleanPath(root + '/' + relativePath);
  std::lock_guard guard(lock_);
  // Without a running watch nothing is known of writers, and the answer is false.
  return stream_ && stream_->isBeingWritten(watched);
}

// Takes the root once for the whole series of reads. With nothing mounted folders_ stays empty,
// and the reads take the long way.
FolderMount::Reading::Reading(const FolderMount& mount) : mount_(mount), root_(mount.url()) {
  if (!root_) return;
  folders_.emplace(canonicalPath(*root_));
}

// Reads through the folders held open where it can, and otherwise asks isBeingWritten() and then
// readFile(), which walk the path again. A failure to find out about a writer is returned as an
// error, not as a state of the file.
ostrel::Result<FolderMount::FileRead, FolderMountError> FolderMount::Reading::readUnlessWritten(
    const QString& relativePath) {
  std::optional<ConfinedRead> read;
  // The quick road holds only where the long one would find the same: no fault to play, no link.
  if (folders_ && !mount_.fileFault_ && !relativePath.startsWith('/')) read = folders_->inspect(relativePath, kMaxReadBytes);
  if (!read) {
    const auto busy = mount_.isBeingWritten(relativePath);
    if (!busy) return ostrel::err(busy.error());
    if (*busy) return FileRead{FileState::beingWritten, {}};
    return mount_.readFile(relativePath);
  }
  // Asked after the read, so a writer the watch noticed while the bytes were being read still
  // discards them.
  if (mount_.watchSaysWriting(*root_, relativePath)) return FileRead{FileState::beingWritten, {}};
  return fileReadOf(std::move(*read));
}

void FolderMount::Reading::letGo() {
  if (folders_) folders_->letGo();
}

// Replaces the file whatever it holds now; writeIfUnchanged() is the checked form. There is no
// result to return, so a failure is logged and announced through surface(). An error number of 0
// there stands for a refused path, not for a system failure.
void FolderMount::write(const QString& relativePath, const QString& text) {
  const auto root = url();
  if (!root) return;
  const auto target = resolve(*root, relativePath);
  if (!target) {
    surface(FolderMountError::writeFailed(relativePath, 0));
    return;
  }
  const qint64 until = nowMs_() + kSelfWriteWindowMs;
  // Marked before the write begins, since the watch may report the change before writeConfined()
  // returns. The callback adds the temporary file and the new folders, so the list settled below
  // covers whatever was touched.
  QStringList marked{markSelfWrite(target->root + '/' + target->relative, until)};
  const int err = writeConfined(target->root, target->relative, utf8Bytes(text),
                                [&](const QString& path) { marked.append(markSelfWrite(path, until)); });
  settleSelfWrite(marked, until, err == 0);
  if (err) surface(FolderMountError::writeFailed(relativePath, err));
}

void FolderMount::remove(const QString& relativePath) {
  const auto root = url();
  if (!root) return;
  const auto target = resolve(*root, relativePath);
  if (!target) {
    surface(FolderMountError::removeFailed(relativePath, 0));
    return;
  }
  const qint64 until = nowMs_() + kSelfWriteWindowMs;
  QStringList marked{markSelfWrite(target->root + '/' + target->relative, until)};
  // A folder goes with everything in it, and the callback marks the items as they are removed, not
  // just the one named.
  const int err = removeConfined(target->root, target->relative,
                                 [&](const QString& path) { marked.append(markSelfWrite(path, until)); });
  settleSelfWrite(marked, until, err == 0);
  if (err) surface(FolderMountError::removeFailed(relativePath, err));
}

FolderMount::Checked FolderMount::writeIfUnchanged(const QString& relativePath, const QString& text,
                                                   std::optional<QString> expected, FolderSync sync) {
  // Encoded first, and the text read let go: a large day is not held twice while it is written.
  std::optional<QByteArray> bytes = utf8BytesOf(std::move(expected));
  return writeEncodedIfUnchanged(relativePath, utf8Bytes(text), std::move(bytes), sync);
}

FolderMount::Checked FolderMount::writeEncodedIfUnchanged(const QString& relativePath, QByteArrayView utf8,
                                                          std::optional<QByteArray> expected, FolderSync sync,
                                                          const std::optional<ReadStamp>& seen) {
  const Expectation holds = holding(std::move(expected));
  // A staging that failed carries its error inside the Staged, and finishChecked() returns it, so
  // nothing has to be tested between the halves.
  return finishChecked(stageEncoded(relativePath, utf8), holds, sync, seen);
}

namespace {

// Holds the check by reference, so the result must not outlive the caller's TextCheck; both users
// below pass it straight to finishChecked(). Content that is not UTF-8 reaches the check as none,
// as a missing file does.
Expectation textHolds(const FolderMount::TextCheck& holds) {
  return [&holds](const std::optional<QByteArray>& content) {
    return holds(content ? decodeUtf8(*content) : std::nullopt);
  };
}

}  // namespace

// While the target still matches the stamp `seen`, it is accepted without being read, and `holds`
// is asked about its content only when it does not.
FolderMount::Checked FolderMount::writeIfStill(const QString& relativePath, const QString& text,
                                               const ReadStamp& seen, const TextCheck& holds, FolderSync sync) {
  return finishChecked(stageWrite(relativePath, text), textHolds(holds), sync, seen);
}

// The second half for a write staged earlier. Several files can be staged first and finished
// afterwards, so that their syncs overlap.
FolderMount::Checked FolderMount::finishIfStill(Staged staged, const ReadStamp& seen, const TextCheck& holds,
                                                FolderSync sync) {
  return finishChecked(std::move(staged), textHolds(holds), sync, seen);
}

FolderMount::Staged FolderMount::stageWrite(const QString& relativePath, const QString& text) {
  // The encoded bytes are a temporary that lives until the call returns, and by then they are in
  // the hidden file.
  return stageEncoded(relativePath, utf8Bytes(text));
}

FolderMount::Staged FolderMount::stageEncoded(const QString& relativePath, QByteArrayView utf8) {
  Staged staged;
  staged.relativePath = relativePath;
  // Hands the Staged out by moving it, so `staged` must not be used after a call: its callers
  // return the result directly.
  const auto fail = [&](const FolderMountError& error) {
    mountLog().error(error.logDescription());
    staged.failure = CheckedError{CheckedKind::failed, error};
    return std::move(staged);
  };
  const auto root = url();
  if (!root) {
    staged.failure = CheckedError{CheckedKind::notMounted};
    return staged;
  }
  const auto target = resolve(*root, relativePath);
  if (!target) return fail(FolderMountError::writeFailed(relativePath, 0));
  if (const int err = fileFault_ ? fileFault_("write", relativePath) : 0) {
    return fail(FolderMountError::writeFailed(relativePath, err));
  }
  return begin(std::move(staged), target->root + '/' + target->relative,
               [&](const BeforeTouch& before, StagedWrite& out) {
                 return stageConfined(target->root, target->relative, utf8, before, out);
               });
}

// The part shared by both roads to a staged write: `write` does the staging, and this keeps the
// marks around it. The end of the window is stored in the Staged because the later settle or
// forget has to name the same marks.
FolderMount::Staged FolderMount::begin(Staged staged, const QString& path, const StageBegin& write) {
  staged.path = path;
  staged.untilMs = nowMs_() + kSelfWriteWindowMs;
  staged.marked = QStringList{markSelfWrite(staged.path, staged.untilMs, true)};
  // The confined write names its temporary file and new folders below the canonical root without
  // links: already canonical.
  const int err = write([&](const QString& touched) {
    staged.marked.append(markSelfWrite(touched, staged.untilMs, true));
  }, staged.write);
  if (err) {
    // The target was not replaced, so the marks are settled as those of a failed write, here and
    // not in finishChecked(), which returns early on a failure.
    settleSelfWrite(staged.marked, staged.untilMs, false);
    const auto error = FolderMountError::writeFailed(staged.relativePath, err);
    mountLog().error(error.logDescription());
    staged.failure = CheckedError{CheckedKind::failed, error};
  }
  return staged;
}

FolderMount::Writing::Writing(FolderMount& mount) : mount_(mount), root_(mount.url()) {
  // Faults are played on the long road only.
  if (!root_ || mount.fileFault_) return;
  canonicalRoot_ = canonicalPath(*root_);
  folders_.emplace(canonicalRoot_);
}

void FolderMount::Writing::letGo() {
  if (folders_) folders_->letGo();
}

// Gives the open folder for the quick road: "2024/05/a.md" asks for "2024/05". It gives -1, which
// means the long road, for a file directly in the root, for an absolute path, once the mount has
// moved to another root, and when the folder cannot be opened, for instance because it does not
// exist yet.
int FolderMount::Writing::folderOf(const QString& relativePath) {
  const qsizetype slash = relativePath.lastIndexOf('/');
  if (!folders_ || mount_.url() != root_ || relativePath.startsWith('/') || slash < 0) return -1;
  return folders_->folder(relativePath.left(slash));
}

ostrel::Result<bool, FolderMountError> FolderMount::Writing::isBeingWritten(const QString& relativePath) {
  if (folderOf(relativePath) < 0) return mount_.isBeingWritten(relativePath);
  // The folder was reached without a link, so the path can go to the watch as given, without
  // resolve().
  return mount_.watchSaysWriting(*root_, relativePath);
}

FolderMount::Staged FolderMount::Writing::stage(const QString& relativePath, QByteArrayView utf8) {
  const int dir = folderOf(relativePath);
  Staged staged;
  // The long road also makes missing parent folders, after which later files in the same folder
  // can take the quick one.
  if (dir < 0) {
    staged = mount_.stageEncoded(relativePath, utf8);
  } else {
    const qsizetype slash = relativePath.lastIndexOf('/');
    const QString dirPath = canonicalRoot_ + '/' + relativePath.left(slash);
    staged.relativePath = relativePath;
    staged = mount_.begin(std::move(staged), canonicalRoot_ + '/' + relativePath,
                          [&](const BeforeTouch& before, StagedWrite& out) {
                            return stageConfinedIn(dir, dirPath, relativePath.mid(slash + 1), utf8, before, out);
                          });
  }
  // Starts the sync in the background while the caller stages the next file. The threads must
  // outlive the staged write, and a failed staging has no file to sync.
  if (!staged.failure) staged.write.syncOn(syncs_);
  return staged;
}

void FolderMount::letGo(Staged staged) {
  if (staged.failure) return;
  // Assigning an empty write removes the hidden file and leaves the target as it was. The target's
  // mark is then taken back, since this mount is not going to change it.
  staged.write = {};
  forgetSelfWrite(staged.path, staged.untilMs);
}

// Swaps the staged file in if the target meets `holds`, and sorts the outcome: the target changed,
// it was replaced but not synced, the write failed, or success.
FolderMount::Checked FolderMount::finishChecked(Staged staged, const Expectation& holds, FolderSync sync,
                                                const std::optional<ReadStamp>& seen) {
  if (staged.failure) return ostrel::err(std::move(*staged.failure));
  // A sync fault is played only when the sync is due now; with byCaller it is syncFolder() that
  // plays it.
  const int syncFault = fileFault_ && sync == FolderSync::now ? fileFault_("sync", staged.relativePath) : 0;
  CheckedResult result =
      replaceStagedIf(std::move(staged.write), holds, syncFault ? FolderSync::byCaller : sync, seen);
  if (result.changed) {
    // The target was left alone, so the change seen there is another program's, and the mark must
    // not hide it from the listeners.
    forgetSelfWrite(staged.path, staged.untilMs);
    return ostrel::err(CheckedError{CheckedKind::fileChanged});
  }
  // The replacement was made with its sync left to the caller, so that the planned fault can take
  // the sync's place: the result reads as replaced but not synced.
  if (!result.err && syncFault) result = {syncFault, false, true};
  // An unsynced replacement is still in place, and the watch will report it, so its marks settle
  // as for a success.
  settleSelfWrite(staged.marked, staged.untilMs, result.err == 0 || result.unsynced);
  if (result.unsynced) return checkedFailure(FolderMountError::syncFailed(staged.relativePath, result.err), true);
  if (result.err) return checkedFailure(FolderMountError::writeFailed(staged.relativePath, result.err));
  return {};
}

// Completes writes made with FolderSync::byCaller, once for a whole folder. With nothing mounted,
// or for a path outside the root, there is nothing to sync and the result is success.
ostrel::Result<void, FolderMountError> FolderMount::syncFolder(const QString& relativeFolder) {
  const auto root = url();
  const auto target = root ? resolve(*root, relativeFolder) : std::nullopt;
  if (!target) return {};
  int err = fileFault_ ? fileFault_("sync", relativeFolder) : 0;
  if (!err) err = syncConfinedFolder(target->root, target->relative);
  if (!err) return {};
  const auto error = FolderMountError::syncFailed(relativeFolder, err);
  mountLog().error(error.logDescription());
  return ostrel::err(error);
}

FolderMount::Checked FolderMount::removeIfUnchanged(const QString& relativePath,
                                                    std::optional<QString> expected) {
  std::optional<QByteArray> bytes = utf8BytesOf(std::move(expected));
  return removeEncodedIfUnchanged(relativePath, std::move(bytes));
}

// The removal counterpart of the checked write, in one step because there is no new content to
// stage. An `expected` of none is met only when no regular file is there.
FolderMount::Checked FolderMount::removeEncodedIfUnchanged(const QString& relativePath,
                                                           std::optional<QByteArray> expected) {
  const auto root = url();
  if (!root) return ostrel::err(CheckedError{CheckedKind::notMounted});
  const auto target = resolve(*root, relativePath);
  if (!target) return checkedFailure(FolderMountError::removeFailed(relativePath, 0));
  if (const int err = fileFault_ ? fileFault_("remove", relativePath) : 0) {
    return checkedFailure(FolderMountError::removeFailed(relativePath, err));
  }
  // Asked before the removal, because it decides whether removeConfinedIf() is to sync the folder
  // itself.
  const int syncFault = fileFault_ ? fileFault_("sync", relativePath) : 0;
  const QString path = target->root + '/' + target->relative;
  const qint64 until = nowMs_() + kSelfWriteWindowMs;
  QStringList marked{markSelfWrite(path, until)};
  const Expectation holds = holding(std::move(expected));
  CheckedResult result = removeConfinedIf(
      target->root, target->relative, holds,
      [&](const QString& touched) { marked.append(markSelfWrite(touched, until)); },
      syncFault ? FolderSync::byCaller : FolderSync::now);
  if (result.changed) {
    forgetSelfWrite(path, until);
    return ostrel::err(CheckedError{CheckedKind::fileChanged});
  }
  if (!result.err && syncFault) result = {syncFault, false, true};
  settleSelfWrite(marked, until, result.err == 0 || result.unsynced);
  // The file is gone although an error is returned, which `made` tells the caller.
  if (result.unsynced) return checkedFailure(FolderMountError::syncFailed(relativePath, result.err), true);
  if (result.err) return checkedFailure(FolderMountError::removeFailed(relativePath, result.err));
  return {};
}

// Looks at the root's direct entries, hidden ones included, and picks them by extension. The paths
// returned begin with the root as it was given, not in canonical form.
QStringList FolderMount::listMarkdown() const {
  const auto root = url();
  if (!root) return {};
  QStringList out;
  const QFileInfoList entries = QDir(*root).entryInfoList(
      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
  for (const QFileInfo& entry : entries) {
    if (pathExtension(entry.fileName()) == QLatin1String("md")) out.append(*root + '/' + entry.fileName());
  }
  // Orders by the file name compared as text, not as a number: "10.md" comes before "9.md".
  std::stable_sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
    return a.section('/', -1) < b.section('/', -1);
  });
  return out;
}

FolderMount::Listing FolderMount::listMarkdownRecursive() const { return listMarkdownRecursive(QString()); }

// Lists the tree below a folder, or below the root when the name is empty. Folders that could not
// be listed are returned in `unlisted` beside what was found, so a caller can tell an incomplete
// listing from an empty one.
FolderMount::Listing FolderMount::listMarkdownRecursive(const QString& relativeFolder,
                                                        const NameFilter& alsoKeep) const {
  const auto root = url();
  if (!root) return {};
  QString folder = *root;
  QString relative;
  if (!relativeFolder.isEmpty()) {
    const auto target = resolve(*root, relativeFolder);
    if (!target) return {};
    folder = target->root + '/' + target->relative;
    relative = target->relative;
    struct stat st {};
    // lstat() does not follow a link at the end of the path, so one swapped in after resolve() is
    // not taken for a folder and gives an empty listing.
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0) {
      // A folder that is not there holds nothing; one that cannot be looked at may hold anything.
      const int err = errno;
      if (err == ENOENT || err == ENOTDIR) return {};
      Listing unlisted;
      unlisted.unlisted.append(FolderMountError::listFailed(shownName(relative.toUtf8()), err));
      mountLog().error(unlisted.unlisted.first().logDescription());
      return unlisted;
    }
    if (!S_ISDIR(st.st_mode)) return {};
  }
  Listing listed = listMarkdownTree(
      folder, relative, [this](const QString& below) { return fileFault_ ? fileFault_("list", below) : 0; }, alsoKeep);
  for (const FolderMountError& error : std::as_const(listed.unlisted)) mountLog().error(error.logDescription());
  return listed;
}

namespace {

// Depth first; rmdir itself refuses a folder that still holds anything.
bool removeIfEmpty(const QString& folder, const std::function<void(const QString&)>& before) {
  const QFileInfo info(folder);
  // isDir() is also true for a link to a folder, so links are ruled out separately. A file or link
  // gives false, which makes the folder holding it count as not empty.
  if (!info.isDir() || info.isSymLink()) return false;
  bool empty = true;
  const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
  for (const QFileInfo& entry : entries) {
    // The call stands before the &&, so the remaining subfolders are still cleaned after one
    // turned out to be in use. With "a/x" empty and "a/y/n.md" present, "a/x" goes while "a/y" and
    // "a" stay.
    empty = removeIfEmpty(entry.filePath(), before) && empty;
  }
  if (!empty) return false;
  // Told before the removal, so that the path is marked by the time the watch reports it.
  before(folder);
  return QDir().rmdir(folder);
}

}  // namespace

void FolderMount::removeEmptyFolders(const QString& relativeFolder) {
  const auto root = url();
  const auto target = root ? resolve(*root, relativeFolder) : std::nullopt;
  // An empty relative path is the root itself, which must stay even when nothing is left in it.
  if (!target || target->relative.isEmpty()) return;
  const qint64 until = nowMs_() + kSelfWriteWindowMs;
  removeIfEmpty(target->root + '/' + target->relative, [&](const QString& path) { markSelfWrite(path, until); });
}

void FolderMount::post(std::function<void()> task) {
  // While the queue is being destroyed its last task may still post here, and the flag makes that
  // do nothing.
  if (stopping_.load() || !eventQueue_) return;
  eventQueue_->post(std::move(task));
}

void FolderMount::postAfter(qint64 delayMs, std::function<void()> task) {
  if (stopping_.load() || !eventQueue_) return;
  eventQueue_->postAfter(delayMs, std::move(task));
}

void FolderMount::runWaiting() {
  if (!stopping_.load() && eventQueue_) eventQueue_->runWaiting();
}

FolderMount::ListenerId FolderMount::addChangeListener(const QString& folder, ExternalChangeHandler handler) {
  std::lock_guard guard(lock_);
  // Numbers count up and are not given out again after a removal, so an old id cannot remove a
  // newer listener.
  changeListeners_.push_back({++lastListenerId_, folder, std::move(handler)});
  return lastListenerId_;
}

// An id that is not registered, or was removed before, changes nothing.
void FolderMount::removeChangeListener(ListenerId id) {
  std::lock_guard guard(lock_);
  std::erase_if(changeListeners_, [id](const ChangeListener& listener) { return listener.id == id; });
}

std::size_t FolderMount::changeListenerCount() const {
  std::lock_guard guard(lock_);
  return changeListeners_.size();
}

// May be called from any thread: the error is copied into a call queued to the mount's own thread,
// so the signal is emitted there and not in the middle of the failing operation.
void FolderMount::surface(const FolderMountError& error) {
  mountLog().error(error.logDescription());
  QMetaObject::invokeMethod(this, [this, error] { emit failed(error); }, Qt::QueuedConnection);
}

}  // namespace ostrel::shell

#include "moc_folder_mount.cpp"
