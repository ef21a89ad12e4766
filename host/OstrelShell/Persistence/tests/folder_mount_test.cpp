/*
 * Runs a folder mount against real files, links and pipes in a temporary tree, while the watch,
 * the queue and the stored settings are the fixture's and can be inspected. The tests cover which
 * paths count as inside the root, what reads, writes, removals and listings do there, and how a
 * root is restored, replaced, forgotten and found again. Log lines can be checked as soon as a
 * call returns, but failures reach failures_ only once the main thread is drained, so tests drain
 * before they look there.
 */
#include <unistd.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "OstrelShell/Persistence/mount_paths.h"
#include "OstrelShell/Persistence/tests/mount_fixture.h"
#include "platform/folder_bookmark.h"

namespace ostrel::shell::testing {
namespace {

using Kind = FolderMountError::Kind;

// The target is stored as given and need not exist, so this also makes dangling links and links
// relative to their own folder.
void symlinkTo(const QString& target, const QString& link) {
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

// The root itself has no relative path, and a path inside it needs no file to exist:
// x/new/deeper.md is answered although x/new is missing. The folder root2 catches a comparison of
// bare text, since its path begins with the root's.
TEST_F(MountTest, RelativePathIsGivenOnlyStrictlyInsideTheRoot) {
  ASSERT_TRUE(QDir().mkpath(root_ + "/x"));
  ASSERT_TRUE(QDir().mkpath(base_ + "/outside"));
  ASSERT_TRUE(QDir().mkpath(base_ + "/root2"));
  makeFile(base_ + "/outside/a.md");
  // By its text out/a.md lies inside the root; only following the link shows that it does not.
  symlinkTo(base_ + "/outside", root_ + "/out");
  auto mount = mountAt(root_);

  const struct {
    QString path;
    std::optional<QString> expected;
  } cases[] = {
      {root_, std::nullopt},
      {root_ + "/a.md", "a.md"},
      {root_ + "/x/../a.md", "a.md"},
      {root_ + "/x/new/deeper.md", "x/new/deeper.md"},
      {root_ + "/out/a.md", std::nullopt},
      {base_ + "/root2/a.md", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(mount->relativePath(c.path), c.expected) << c.path.toStdString();
}

// A path without links is found in one call, the others by the walk: both give the same forms.
TEST_F(MountTest, CanonicalFormsResolveLinksAndKeepWhatIsMissing) {
  ASSERT_TRUE(QDir().mkpath(root_ + "/a/b"));
  makeFile(root_ + "/a/b/c.md");
  symlinkTo(root_ + "/a", root_ + "/alias");
  // A relative target counts from the folder the link is in, here the root.
  symlinkTo("a/b/c.md", root_ + "/relative.md");
  // A link to nothing is still followed: dangling/x.md becomes nowhere/x.md outside the root,
  // which is how such an escape can be noticed before anything is created there.
  symlinkTo(base_ + "/nowhere", root_ + "/dangling");
  const struct {
    QString path, expected;
  } cases[] = {
      {root_ + "//a/b/./c.md/", root_ + "/a/b/c.md"},
      {root_ + "/alias/b/c.md", root_ + "/a/b/c.md"},
      {root_ + "/relative.md", root_ + "/a/b/c.md"},
      {root_ + "/alias/../a/b", root_ + "/a/b"},
      {root_ + "/a/b/new/more.md", root_ + "/a/b/new/more.md"},
      {root_ + "/dangling/x.md", base_ + "/nowhere/x.md"},
      {root_ + "/a/b/c.md/x", root_ + "/a/b/c.md/x"},
      {"/", "/"},
  };
  // The expected forms are built on root_, so they hold only while root_ has no link in it. The
  // case c.md/x goes on below a plain file, and the rest is kept as it is for a missing name.
  for (const auto& c : cases) EXPECT_EQ(canonicalPath(c.path), c.expected) << c.path.toStdString();
}

TEST_F(MountTest, PathsLeavingTheRootAreRefusedForReadWriteAndRemove) {
  ASSERT_TRUE(QDir().mkpath(base_ + "/outside"));
  ASSERT_TRUE(QDir().mkpath(base_ + "/root2"));
  makeFile(base_ + "/outside/a.md", "secret");
  makeFile(base_ + "/root2/a.md", "secret");
  symlinkTo(base_ + "/outside", root_ + "/out");
  symlinkTo(base_ + "/outside/a.md", root_ + "/linked.md");
  // Opening this link to create a file would make new.md outside the root; the listing of the
  // outside folder at the end would show it.
  symlinkTo(base_ + "/outside/new.md", root_ + "/dangling.md");
  auto mount = mountAt(root_);

  // The empty path and "." name the root itself, which is refused like a path outside. The next
  // ones leave by ".." or by being absolute, and the last four leave by a link, as a folder on the
  // way or as the file itself, with the target there or missing.
  const QString escaping[] = {
      "", ".", "../a.md", "x/../../root2/a.md", base_ + "/outside/a.md", "/etc/x",
      "out/a.md", "out/new.md", "linked.md", "dangling.md",
  };
  for (const QString& path : escaping) {
    SCOPED_TRACE(path.toStdString());
    // The log is not cleared with the failures, so the checks below look at its last line.
    failures_.clear();
    EXPECT_EQ(mount->read(path), std::nullopt);
    // A refused read is logged but not reported as a failure: of the three calls, only the write
    // and the removal add to failures_.
    EXPECT_EQ(log().last(), kLogPrefix + QString("read rejected path escaping mount: ") + path);
    mount->write(path, "mine");
    mount->remove(path);
    EXPECT_TRUE(failures_.isEmpty()) << "reported before the calls returned";
    drainMainThread();
    ASSERT_EQ(failures_.size(), 2);
    // The errno is 0 for a refusal of the path, and escapesMount() tells it from a failure of the
    // file system.
    EXPECT_EQ(failures_[0], FolderMountError::writeFailed(path, 0));
    EXPECT_EQ(failures_[1], FolderMountError::removeFailed(path, 0));
    EXPECT_TRUE(failures_[0].escapesMount());
    EXPECT_EQ(log().last(), kLogPrefix + QString("remove failed (%1): pathEscapesMount(\"%1\")").arg(path));
  }
  EXPECT_EQ(QDir(base_ + "/outside").entryList(QDir::Files), QStringList{"a.md"});
  QFile outside(base_ + "/outside/a.md");
  ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
  EXPECT_EQ(outside.readAll(), "secret");
  EXPECT_TRUE(QFile::exists(base_ + "/root2/a.md"));
}

TEST_F(MountTest, NestedPathsInsideTheRootAreWrittenReadAndRemoved) {
  ASSERT_TRUE(QDir().mkpath(root_ + "/real"));
  symlinkTo(root_ + "/real", root_ + "/alias");
  auto mount = mountAt(root_);

  mount->write("a/b/c.md", "héllo\n");
  EXPECT_EQ(mount->read("a/b/c.md"), "héllo\n");
  // The folder a/x does not exist, so the system itself would not find this path. It works because
  // the mount resolves ".." before it opens the file.
  EXPECT_EQ(mount->read("a/x/../b/c.md"), "héllo\n");
  mount->write("a/b/c.md", "second");
  EXPECT_EQ(mount->read("a/b/c.md"), "second");
  mount->write("alias/d.md", "through a link that stays inside");
  EXPECT_TRUE(QFile::exists(root_ + "/real/d.md"));
  // Hidden files are listed too, since the names of the app's temporary files begin with a dot.
  EXPECT_EQ(QDir(root_ + "/a/b").entryList(QDir::Files | QDir::Hidden), QStringList{"c.md"}) << "no temporary file left";

  // Removing a folder takes everything below it. Removing what is already missing, directly or
  // through a link that stays inside, counts as done: no failure and no log line.
  mount->remove("a");
  EXPECT_FALSE(QFileInfo::exists(root_ + "/a"));
  mount->remove("missing/file.md");
  mount->remove("alias/missing.md");
  drainMainThread();
  EXPECT_TRUE(failures_.isEmpty());
  EXPECT_TRUE(log().isEmpty());
}

TEST_F(MountTest, FileSystemFailuresAreLoggedAndReportedOnce) {
  ASSERT_TRUE(QDir().mkpath(root_ + "/folder.md"));
  makeFile(root_ + "/plain");
  auto mount = mountAt(root_);

  // A folder stands where the file should go, and below a plain file no folder can be made. Both
  // paths are inside the root, so each error carries the system's errno instead of 0.
  mount->write("folder.md", "x");
  mount->write("plain/child.md", "x");
  drainMainThread();
  ASSERT_EQ(failures_.size(), 2);
  EXPECT_EQ(failures_[0], FolderMountError::writeFailed("folder.md", EISDIR));
  EXPECT_EQ(failures_[1], FolderMountError::writeFailed("plain/child.md", ENOTDIR));
  EXPECT_EQ(log().size(), 2);
  EXPECT_EQ(log().first(), kLogPrefix + QString("write failed (folder.md): POSIX error 21 (Is a directory)"));
}

TEST_F(MountTest, UnreadableTextGivesNothing) {
  // The length is given for the five bytes: three of text and two that cannot occur in UTF-8.
  makeFile(root_ + "/bad.md", QByteArray("ok \xff\xfe", 5));
  auto mount = mountAt(root_);
  EXPECT_EQ(mount->read("bad.md"), std::nullopt);
  EXPECT_EQ(mount->read("missing.md"), std::nullopt);
  EXPECT_TRUE(log().isEmpty());
}

TEST_F(MountTest, ReadingAFileTellsWhatStandsThere) {
  using State = FolderMount::FileState;
  makeFile(root_ + "/day.md", "text é");
  makeFile(root_ + "/latin.md", "caf\xe9");  // cut off at the end, as a half-written file may be
  QDir(root_).mkdir("folder.md");
  // Opening a pipe for reading normally waits for a writer, and this one has none: a read that did
  // not take care would hang the test here.
  ASSERT_EQ(::mkfifo(QFile::encodeName(root_ + "/pipe.md").constData(), 0600), 0);
  {
    QFile huge(root_ + "/huge.md");  // sparse: its size is all that is looked at
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte past the limit, the smallest size that is refused.
    ASSERT_TRUE(huge.resize(FolderMount::kMaxReadBytes + 1));
  }
  makeFile(root_ + "/open.md", "half");
  QFile writer(root_ + "/open.md");  // another program's, still writing
  ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Append));
  auto mount = mountAt(root_);
  const struct {
    const char* path;
    State state;
  } cases[] = {{"day.md", State::text},       {"missing.md", State::missing}, {"gone/x.md", State::missing},
               {"folder.md", State::notRegular}, {"pipe.md", State::notRegular},
               {"latin.md", State::notUtf8},  {"huge.md", State::tooLarge},   {"../x.md", State::unreadable},
               {"open.md", State::beingWritten}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Text is filled in only for the state that has it: in the other states it is empty, so a
    // caller must go by the state to tell an empty file from one that was not read.
    const FolderMount::FileRead read = mount->readFile(c.path);
    EXPECT_EQ(read.state, c.state);
    EXPECT_EQ(read.text, c.state == State::text ? QString("text é") : QString());
  }
  // The same file becomes readable as soon as its writer closes it, with what had been written so
  // far.
  writer.close();
  EXPECT_EQ(mount->readFile("open.md").text, "half");
}

// Many files read with the root's folders held open: each found as it would be read alone, a link
// on the way followed only where it stays inside the root, and every refusal kept.
TEST_F(MountTest, ReadingManyFilesFindsWhatReadingEachFinds) {
  using State = FolderMount::FileState;
  makeFile(root_ + "/Journal/2026/03/day.md", "text é");
  makeFile(root_ + "/top.md", "text é");
  makeFile(root_ + "/Journal/latin.md", "caf\xe9");
  makeFile(base_ + "/outside/day.md", "secret");
  QDir(root_).mkpath("Journal/folder.md");
  ASSERT_EQ(::mkfifo(QFile::encodeName(root_ + "/Journal/pipe.md").constData(), 0600), 0);
  const auto link = [this](const QString& target, const QString& at) {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(root_ + '/' + at).constData()), 0);
  };
  // Links to a folder and to a file, each once inside the root and once leading out. The first two
  // are read as text, the others are unreadable. The dangling one points inside the root, so what
  // lies below it is missing, not refused.
  link(root_ + "/Journal/2026", "Journal/inside");
  link(base_ + "/outside", "Journal/away");
  link(root_ + "/Journal/2026/03/day.md", "Journal/linked.md");
  link(base_ + "/outside/day.md", "Journal/leaves.md");
  link(root_ + "/nowhere", "Journal/dangling");
  makeFile(root_ + "/Journal/open.md", "half");
  QFile writer(root_ + "/Journal/open.md");  // another program's, still writing
  ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Append));
  auto mount = mountAt(root_);
  const struct {
    const char* path;
    State state;
  } cases[] = {{"Journal/2026/03/day.md", State::text},  {"top.md", State::text},
               {"Journal/2026/03/none.md", State::missing}, {"Journal/gone/x.md", State::missing},
               {"Journal/folder.md", State::notRegular},    {"Journal/pipe.md", State::notRegular},
               {"Journal/latin.md", State::notUtf8},        {"Journal/inside/03/day.md", State::text},
               {"Journal/linked.md", State::text},          {"Journal/away/day.md", State::unreadable},
               {"Journal/leaves.md", State::unreadable},    {"Journal/dangling/x.md", State::missing},
               {"../x.md", State::unreadable},              {"Journal/../top.md", State::text},
               {"Journal/open.md", State::beingWritten}};
  FolderMount::Reading reading(*mount);
  for (int pass = 0; pass < 2; ++pass) {  // the second with every folder held open
    // The first pass opens folders as it meets them, and the second finds them held. Comparing
    // each answer with a plain readFile as well shows that holding folders changes no result,
    // refusals included.
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.path) + (pass ? " again" : ""));
      const auto read = reading.readUnlessWritten(c.path);
      ASSERT_TRUE(read);
      const FolderMount::FileRead alone = mount->readFile(c.path);
      EXPECT_EQ(alone.state, c.state);
      EXPECT_EQ(read->state, c.state);
      EXPECT_EQ(read->text, c.state == State::text ? QString("text é") : QString());
    }
  }
}

// A file the watch says another program is writing is not read, whether the root was given as it
// is or by a link to it.
TEST_F(MountTest, AReadingLeavesAFileTheWatchSaysIsBeingWritten) {
  // Nobody holds this file open here: that it is being written can be known only from the watch.
  makeFile(root_ + "/Journal/open.md", "half");
  symlinkTo(root_, base_ + "/link");
  for (const QString& given : {root_, base_ + "/link"}) {
    SCOPED_TRACE(given.toStdString());
    auto mount = mountAt(given);
    // The watch names files below the root as it was given. With the root given by the link, its
    // path differs from the file's real one, and the mount and the reading must still match the
    // two.
    watch_.writing = {given + "/Journal/open.md"};
    const auto alone = mount->isBeingWritten("Journal/open.md");
    // The answer may also be missing, which is not the same as "not being written", so both are
    // checked.
    EXPECT_TRUE(alone && *alone);
    FolderMount::Reading reading(*mount);
    const auto read = reading.readUnlessWritten("Journal/open.md");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->state, FolderMount::FileState::beingWritten);
  }
}

// A reading of a tree of many folders holds only so many open: past the process's limit, no file
// of the tree could be read, nor any other file opened.
TEST_F(MountTest, ReadingManyFoldersStaysWithinTheDescriptorLimit) {
  // More folders than the 100 or so descriptors left below: holding each of them open would run
  // out before the last is read.
  constexpr int kFolders = 150;
  for (int i = 0; i < kFolders; ++i) makeFile(root_ + QString("/Journal/%1/day.md").arg(i), "text");
  auto mount = mountAt(root_);
  const auto open = QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
  rlimit was{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
  rlimit low = was;
  // Only the soft limit is lowered, so the process may raise it again without privileges. Nothing
  // between here and the restoring may leave the test early, or the tests after it would run under
  // the low limit.
  low.rlim_cur = static_cast<rlim_t>(open + 100);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  int read = 0;
  {
    // The block ends the reading, and with it the folders it holds, before the limit is put back.
    FolderMount::Reading reading(*mount);
    for (int i = 0; i < kFolders; ++i) {
      const auto file = reading.readUnlessWritten(QString("Journal/%1/day.md").arg(i));
      read += file && file->state == FolderMount::FileState::text;
    }
  }
  ::setrlimit(RLIMIT_NOFILE, &was);
  EXPECT_EQ(read, kFolders);
}

// A folder moved away after a file of it was read: its files are then found missing, once the
// reading let its folders go.
TEST_F(MountTest, AReadingThatLetsGoFindsAFolderMovedMeanwhileGone) {
  makeFile(root_ + "/Journal/03/a.md", "a");
  makeFile(root_ + "/Journal/03/b.md", "b");
  auto mount = mountAt(root_);
  FolderMount::Reading reading(*mount);
  ASSERT_EQ(reading.readUnlessWritten("Journal/03/a.md")->state, FolderMount::FileState::text);
  // A folder held open is still reached after a move, at its new place, so without letting go b.md
  // could still be read from outside the root.
  ASSERT_TRUE(QDir().rename(root_ + "/Journal/03", base_ + "/03"));
  reading.letGo();
  EXPECT_EQ(reading.readUnlessWritten("Journal/03/b.md")->state, FolderMount::FileState::missing);
}

TEST_F(MountTest, MountingRemovesOnlyTheAppsOwnLeftoverTemporaryFiles) {
  const QStringList old = {"Journal/2026/03/.nuvra-1f2e3d.tmp", ".nuvra-0123456789abcdef.tmp"};
  const QStringList kept = {"Journal/2026/03/.nuvra-fresh0.tmp", "Journal/.nuvra-notours.tmp", "Journal/x.tmp",
                            ".nuvra-.tmp", "Journal/2026/03/20260305_log.md"};
  for (const QString& path : old + kept) makeFile(root_ + '/' + path);
  // Ages count back from kStartMs, the fixture's time, and not from the real clock. Both the
  // access and the modification time are set.
  const auto age = [this](const QString& path, qint64 secondsAgo) {
    const timespec when{static_cast<time_t>(kStartMs / 1000 - secondsAgo), 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(root_ + '/' + path).constData(), times, 0), 0);
  };
  // Every file is made an hour old first, so that age alone does not explain why the others are
  // kept; then one is set to five seconds.
  for (const QString& path : old) age(path, 3600);
  for (const QString& path : kept) age(path, 3600);
  age("Journal/2026/03/.nuvra-fresh0.tmp", 5);  // a write of another instance may still be running

  auto mount = mountAt(root_);
  for (const QString& path : old) EXPECT_FALSE(QFileInfo::exists(root_ + '/' + path)) << path.toStdString();
  for (const QString& path : kept) EXPECT_TRUE(QFileInfo::exists(root_ + '/' + path)) << path.toStdString();
}

TEST_F(MountTest, UnmountedMountDoesNothingAndSaysNothing) {
  auto mount = makeMount();
  EXPECT_FALSE(mount->isMounted());
  // On a mounted folder this path is logged as escaping. Without a root there is nothing to
  // escape, so not even that line appears.
  EXPECT_EQ(mount->read("../a.md"), std::nullopt);
  mount->write("/etc/x", "x");
  mount->remove("a.md");
  drainMainThread();
  EXPECT_TRUE(failures_.isEmpty());
  EXPECT_TRUE(log().isEmpty());
  EXPECT_TRUE(mount->listMarkdown().isEmpty());
  EXPECT_TRUE(mount->listMarkdownRecursive().files.isEmpty());
  EXPECT_EQ(mount->relativePath(root_ + "/a.md"), std::nullopt);
}

TEST_F(MountTest, ListingsFilterByExtensionAndHiddenness) {
  for (const char* file : {"b.md", "a.md", ".notes.md", "x.MD", "x.markdown", ".md", "sub/c.md", "sub/.h.md",
                           ".hidden/h.md"}) {
    makeFile(root_ + '/' + file);
  }
  ASSERT_TRUE(QDir().mkpath(root_ + "/old.md"));
  auto mount = mountAt(root_);

  const auto names = [&](const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths) out.append(p.mid(root_.size() + 1));
    return out;
  };
  // The flat listing takes hidden files, the recursive one leaves out hidden files and all below
  // hidden folders. Both match ".md" by exact case, want a name before it, and list the folder
  // old.md by its name alone.
  EXPECT_EQ(names(mount->listMarkdown()), QStringList({".notes.md", "a.md", "b.md", "old.md"}));
  EXPECT_EQ(names(mount->listMarkdownRecursive().files), QStringList({"a.md", "b.md", "old.md", "sub/c.md"}));
}

TEST_F(MountTest, RestorePrefersTheBookmarkThenThePath) {
  const QString a = base_ + "/a", b = base_ + "/b";
  ASSERT_TRUE(QDir().mkpath(a));
  ASSERT_TRUE(QDir().mkpath(b));
  makeFile(base_ + "/file");
  // Both bookmarks are made while their folders exist. The root is removed afterwards, which makes
  // the second one impossible to resolve.
  const QByteArray bookmarkA = *platform::createFolderBookmark(a);
  const QByteArray bookmarkGone = *platform::createFolderBookmark(root_);
  ASSERT_TRUE(QDir(root_).removeRecursively());

  const struct {
    const char* name;
    std::optional<QByteArray> bookmark;
    std::optional<QString> path;
    std::optional<QString> expected;
    std::optional<QString> reported;  // the remembered folder reported as unreachable
  } cases[] = {
      {"bookmark wins", bookmarkA, b, a, std::nullopt},
      {"unresolvable bookmark falls back to the path", bookmarkGone, b, b, std::nullopt},
      {"path alone", std::nullopt, b, b, std::nullopt},
      {"nothing usable", bookmarkGone, base_ + "/gone", std::nullopt, base_ + "/gone"},
      {"the folder replaced by a file", std::nullopt, base_ + "/file", std::nullopt, base_ + "/file"},
      {"nothing stored", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with empty settings, watch, failures and log, so that nothing stored or
    // counted by the case before it can decide this one.
    platform::MemoryDefaults fresh;
    std::swap(defaults_, fresh);
    // The bookmark is stored under the path's key with ".bookmark" added. A mount made with the
    // key "k" reads both.
    if (c.bookmark) defaults_.setValue("k.bookmark", *c.bookmark);
    if (c.path) defaults_.setValue("k", *c.path);
    watch_ = {};
    failures_.clear();
    {
      QMutexLocker lock(&capturedLogMutex());
      capturedLog().clear();
    }
    auto mount = makeMount("k");
    drainMainThread();
    EXPECT_EQ(mount->url(), c.expected);
    EXPECT_EQ(watch_.live, c.expected ? 1 : 0);
    // A failed bookmark alone is not reported while the path still works. When neither can be
    // used, the report names the stored path, and with nothing stored there is nothing to report.
    if (c.reported) {
      EXPECT_EQ(failures_, QList{FolderMountError::accessDenied(*c.reported)});
      EXPECT_EQ(log(), QStringList{QString(kLogPrefix) + "restore: access denied / unreachable: " + *c.reported});
    } else {
      EXPECT_TRUE(failures_.isEmpty());
      EXPECT_TRUE(log().isEmpty());
    }
  }
}

TEST_F(MountTest, AfterShutDownNothingIsQueuedAndTheMountStillAnswers) {
  auto mount = mountAt(root_);
  int ran = 0;
  // The queue is not run before the shutdown, so this job is still waiting when it comes; the
  // second job is posted after it. Neither may run.
  mount->post([&] { ++ran; });
  mount->shutDown();
  EXPECT_TRUE(mount->stopping());
  EXPECT_EQ(watch_.live, 0);
  mount->post([&] { ++ran; });
  EXPECT_FALSE(mount->set(base_ + "/nowhere"));
  ASSERT_TRUE(QDir().mkpath(base_ + "/other"));
  EXPECT_TRUE(mount->set(base_ + "/other"));  // remembered, but no watch starts again
  EXPECT_EQ(watch_.live, 0);
  // A second shutdown is allowed and changes nothing.
  mount->shutDown();
  EXPECT_EQ(ran, 0);
}

TEST_F(MountTest, StaleBookmarkIsRenewedAndThePathKept) {
  const QString folder = base_ + "/notes";
  ASSERT_TRUE(QDir().mkpath(folder));
  defaults_.setValue("k.bookmark", *platform::createFolderBookmark(folder));
  defaults_.setValue("k", "/somewhere/else");
  // The bookmarked folder moves away and another takes its path. The bookmark still leads to that
  // path but counts as stale, because a different folder now stands there.
  ASSERT_TRUE(QDir().rename(folder, base_ + "/moved"));
  ASSERT_TRUE(QDir().mkpath(folder));

  auto mount = makeMount("k");
  EXPECT_EQ(mount->url(), folder);
  // The stored bookmark is resolved afresh: no longer being stale shows that it was made again
  // from the folder now there. The stored path played no part in the restore and is left alone.
  const auto renewed = platform::resolveFolderBookmark(defaults_.value("k.bookmark").toByteArray());
  ASSERT_TRUE(renewed);
  EXPECT_FALSE(renewed->stale);
  EXPECT_EQ(defaults_.value("k").toString(), "/somewhere/else");
}

TEST_F(MountTest, SetRemembersTheFolderAndClearForgetsIt) {
  auto mount = makeMount("k");
  ASSERT_FALSE(mount->isMounted());
  ASSERT_TRUE(mount->set(root_));
  EXPECT_EQ(mount->url(), root_);
  EXPECT_EQ(defaults_.value("k").toString(), root_);
  EXPECT_EQ(platform::resolveFolderBookmark(defaults_.value("k.bookmark").toByteArray())->path, root_);
  // roots gathers every watch ever started and live counts those running now; together they tell a
  // kept watch from one that was stopped and started again.
  EXPECT_EQ(watch_.roots, QStringList{root_});
  EXPECT_EQ(watch_.live, 1);

  mount->clear();
  EXPECT_FALSE(mount->isMounted());
  EXPECT_FALSE(defaults_.value("k").isValid());
  EXPECT_FALSE(defaults_.value("k.bookmark").isValid());
  EXPECT_EQ(watch_.live, 0);
}

TEST_F(MountTest, FailedSetKeepsTheEarlierRootAndItsWatch) {
  auto mount = mountAt(root_);
  const QString missing = base_ + "/missing";
  EXPECT_FALSE(mount->set(missing));
  EXPECT_EQ(mount->url(), root_);
  EXPECT_EQ(watch_.live, 1);
  // A single entry proves that the first watch was not restarted: the new folder is checked before
  // the old root is given up.
  EXPECT_EQ(watch_.roots, QStringList{root_});
  EXPECT_EQ(defaults_.value("nuvra.folderMount").toString(), root_);
  EXPECT_EQ(log(), QStringList{kLogPrefix + QString("set: access denied / unreachable: ") + missing});
  EXPECT_TRUE(failures_.isEmpty());
  // The log line is there at once, while the report waits for the main thread's events.
  drainMainThread();
  EXPECT_EQ(failures_, QList<FolderMountError>{FolderMountError::accessDenied(missing)});
  EXPECT_EQ(failures_[0].logDescription(), "access denied: " + missing);
}

}  // namespace
}  // namespace ostrel::shell::testing

namespace ostrel::shell::testing {

// The folder chosen stays the root's: an empty folder or nothing where it stood is not it, in this
// run or the next, while a folder holding anything there is taken for it (its drive plugged in again
// under another device number). Once it is back, the watch starts again and every listener hears
// that anything may have changed.
TEST_F(MountTest, TheChosenFolderIsThereOnlyWhileItOrAFolderHoldingSomethingStandsAtItsPath) {
  const struct {
    const char* name;
    std::function<void(const QString& root)> standIn;  // run with the chosen folder moved away
    bool there;
  } cases[] = {
      {"nothing", [](const QString&) {}, false},
      {"an empty folder", [](const QString& root) { QDir().mkpath(root); }, false},
      {"a file", [this](const QString& root) { makeFile(root); }, false},
      {"a folder holding a file", [this](const QString& root) { makeFile(root + "/notes.md"); }, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a root of its own, so a folder left moved away by one case is not in the way
    // of the next.
    const QString root = base_ + "/chosen" + QString::number(++n);
    makeFile(root + "/Journal/day.md");
    auto mount = mountAt(root);
    // Making another mount points queue_ at that mount's queue. This one is kept, to be put back
    // once the next run's mount is gone.
    platform::ManualQueue* queue = queue_;
    QStringList heard;
    int deliveries = 0;
    // Deliveries are counted apart from the paths, because an empty list is itself a message:
    // heard alone could not tell it from silence.
    mount->addChangeListener({}, [&](const QStringList& paths) { heard += paths, ++deliveries; });
    EXPECT_TRUE(mount->present());

    ASSERT_TRUE(QDir().rename(root, root + ".away"));
    c.standIn(root);
    EXPECT_EQ(mount->present(), c.there);
    {
      auto next = makeMount();  // the next run, over the same defaults
      // Being mounted and being present differ for the empty folder: the next run takes it as its
      // root, yet present() is false. Where nothing or a file stands, no root is restored at all.
      EXPECT_EQ(next->url(), c.there || QFileInfo(root).isDir() ? std::optional(root) : std::nullopt);
      EXPECT_EQ(next->present(), c.there);
    }
    queue_ = queue;
    if (c.there) continue;

    EXPECT_TRUE(QFile::remove(root) || QDir(root).removeRecursively() || !QFileInfo::exists(root));
    ASSERT_TRUE(QDir().rename(root + ".away", root));
    // Counted after the next run's mount is gone, since that one may have started a watch of its
    // own.
    const int watchesBefore = watch_.roots.size();
    // This call is what notices the return. The rest follows in order: the main thread's events,
    // then the waiting jobs, then the debounce time, after which the listeners hear.
    EXPECT_TRUE(mount->present());
    drainMainThread();
    queue_->runPending();
    queue_->advance(FolderMount::kDebounceMs + 1);
    EXPECT_EQ(watch_.roots.size(), watchesBefore + 1) << "watched again";
    EXPECT_EQ(deliveries, 1);
    EXPECT_TRUE(heard.isEmpty()) << "anything may have changed";
  }
}

}  // namespace ostrel::shell::testing
