// Writes and removals made only while the file still holds what the caller last read.
#include <QDirIterator>
#include <QSaveFile>
#include <QThread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OstrelShell/Persistence/confined_files.h"
#include "OstrelShell/Persistence/tests/mount_fixture.h"

namespace ostrel::shell::testing {
namespace {

using Error = FolderMount::CheckedError::Kind;

class CheckedWriteTest : public MountTest {
 protected:
  void SetUp() override {
    MountTest::SetUp();
    mount_ = mountAt(root_);
  }

  // The file's bytes, or none when there is no file.
  std::optional<QByteArray> bytes(const QString& relative) const {
    QFile file(root_ + '/' + relative);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
  }

  // Every item left in the tree, so that a stray temporary file shows.
  QStringList tree() const {
    QStringList items;
    QDirIterator it(root_, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) items.append(it.next().mid(root_.size() + 1));
    items.sort();
    return items;
  }

  static std::optional<Error> errorOf(const FolderMount::Checked& result) {
    if (result) return std::nullopt;
    return result.error().kind;
  }

  std::unique_ptr<FolderMount> mount_;
};

TEST_F(CheckedWriteTest, WritesReplaceOnlyTheTextTheCallerExpects) {
  const struct {
    const char* name;
    std::optional<QByteArray> before;
    std::optional<QString> expected;
    std::optional<Error> error;
  } cases[] = {
      {"matches", "old", "old", std::nullopt},
      {"no file, none expected", std::nullopt, std::nullopt, std::nullopt},
      {"differs", "saved elsewhere", "old", Error::fileChanged},
      {"gone", std::nullopt, "old", Error::fileChanged},
      {"appeared", "new elsewhere", std::nullopt, Error::fileChanged},
      {"not UTF-8, never taken for no file", "\xff\xfe", std::nullopt, Error::fileChanged},
      {"not UTF-8 where the text is", "old\xff", "old\xff", Error::fileChanged},
      {"a byte order mark, which reading drops", "\xEF\xBB\xBFold", "old", std::nullopt},
      {"non-ASCII text", "caf\xC3\xA9", QString::fromUtf8("caf\xC3\xA9"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(root_).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(root_));
    if (c.before) makeFile(root_ + "/a/b/day.md", *c.before);

    EXPECT_EQ(errorOf(mount_->writeIfUnchanged("a/b/day.md", "mine", c.expected)), c.error);
    EXPECT_EQ(bytes("a/b/day.md"), c.error ? c.before : std::optional<QByteArray>("mine"));
    EXPECT_EQ(tree(), c.before || !c.error ? QStringList({"a", "a/b", "a/b/day.md"}) : QStringList({"a", "a/b"}));
  }
  drainMainThread();
  EXPECT_TRUE(failures_.isEmpty());
}

TEST_F(CheckedWriteTest, RemovalsRemoveOnlyTheFileTheCallerExpects) {
  const struct {
    const char* name;
    std::optional<QByteArray> before;
    std::optional<QString> expected;
    std::optional<Error> error;
  } cases[] = {
      {"matches", "old", "old", std::nullopt},
      {"already gone", std::nullopt, std::nullopt, std::nullopt},
      {"differs", "saved elsewhere", "old", Error::fileChanged},
      {"gone, text expected", std::nullopt, "old", Error::fileChanged},
      {"appeared", "new elsewhere", std::nullopt, Error::fileChanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before) makeFile(root_ + "/day.md", *c.before);

    EXPECT_EQ(errorOf(mount_->removeIfUnchanged("day.md", c.expected)), c.error);
    EXPECT_EQ(bytes("day.md"), c.error ? c.before : std::nullopt);
    EXPECT_EQ(tree(), c.before && c.error ? QStringList{"day.md"} : QStringList{});
    QFile::remove(root_ + "/day.md");
  }

  // A folder is never what a checked removal removes.
  makeFile(root_ + "/folder.md/inside.md", "kept");
  EXPECT_EQ(errorOf(mount_->removeIfUnchanged("folder.md", std::nullopt)), Error::fileChanged);
  EXPECT_EQ(bytes("folder.md/inside.md"), "kept");
  drainMainThread();
  EXPECT_TRUE(failures_.isEmpty());
}

TEST_F(CheckedWriteTest, OnlyRegularFilesAreEverReplacedOrRemoved) {
  const auto mode = [this](const char* name) {
    struct stat st {};
    return ::lstat(QFile::encodeName(root_ + '/' + name).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
  };
  ASSERT_EQ(::mkfifo(QFile::encodeName(root_ + "/pipe.md").constData(), 0600), 0);
  ASSERT_TRUE(QDir(root_).mkdir("folder.md"));
  const struct {
    const char* name;
    mode_t mode;
  } cases[] = {{"pipe.md", S_IFIFO}, {"folder.md", S_IFDIR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf(mount_->writeIfUnchanged(c.name, "mine", std::nullopt)), Error::fileChanged);
    EXPECT_EQ(errorOf(mount_->removeIfUnchanged(c.name, std::nullopt)), Error::fileChanged);
    EXPECT_EQ(mode(c.name), c.mode);
  }
  EXPECT_EQ(tree(), QStringList({"folder.md"})) << "no temporary file is left (a pipe is not listed)";
  drainMainThread();
  EXPECT_TRUE(failures_.isEmpty());
}

TEST_F(CheckedWriteTest, UnmountedOrEscapingPathsFailWithTheirReasonReturned) {
  const FolderMount::Checked written = mount_->writeIfUnchanged("../a.md", "mine", std::nullopt);
  const FolderMount::Checked removed = mount_->removeIfUnchanged("../a.md", std::nullopt);
  ASSERT_EQ(errorOf(written), Error::failed);
  ASSERT_EQ(errorOf(removed), Error::failed);
  EXPECT_EQ(written.error().failure, FolderMountError::writeFailed("../a.md", 0));
  EXPECT_EQ(removed.error().failure, FolderMountError::removeFailed("../a.md", 0));
  drainMainThread();
  EXPECT_TRUE(failures_.isEmpty()) << "the caller carries it";

  mount_->clear();
  EXPECT_EQ(errorOf(mount_->writeIfUnchanged("a.md", "mine", std::nullopt)), Error::notMounted);
  EXPECT_EQ(errorOf(mount_->removeIfUnchanged("a.md", std::nullopt)), Error::notMounted);
  EXPECT_FALSE(QFile::exists(root_ + "/a.md"));
}

TEST_F(CheckedWriteTest, ARefusedWriteLeavesTheOutsideSaveToTheWatch) {
  QList<QStringList> deliveries;
  mount_->addChangeListener({}, [&](const QStringList& paths) { deliveries.append(paths); });
  makeFile(root_ + "/day.md", "saved elsewhere");
  ASSERT_FALSE(mount_->writeIfUnchanged("day.md", "mine", "old"));
  batch({"root/day.md"});
  queue_->advance(FolderMount::kDebounceMs);
  EXPECT_EQ(deliveries, QList<QStringList>{{"day.md"}});

  ASSERT_TRUE(mount_->writeIfUnchanged("day.md", "mine", "saved elsewhere"));
  batch({"root/day.md"});
  queue_->advance(FolderMount::kDebounceMs);
  EXPECT_EQ(deliveries.size(), 1) << "a write that went through is the mount's own";
}

// Another program's save that lands after the check, before the file is replaced or removed: the
// check is made here to let that save in at exactly that moment.
TEST_F(CheckedWriteTest, ASaveBetweenTheCheckAndTheReplacementIsKept) {
  const auto saveByRename = [](const QString& path) {
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("saved elsewhere");
    ASSERT_TRUE(file.commit());
  };
  const auto saveInPlace = [](const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("saved elsewhere");
  };
  const struct {
    const char* name;
    std::function<void(const QString&)> save;
    bool remove;
  } cases[] = {
      {"write, save by rename", saveByRename, false},
      {"write, save in place", saveInPlace, false},
      {"remove, save by rename", saveByRename, true},
      {"remove, save in place", saveInPlace, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeFile(root_ + "/day.md", "old");
    bool saved = false;
    const Expectation expectOld = [&](const std::optional<QByteArray>& content) {
      if (!saved) {
        saved = true;
        c.save(root_ + "/day.md");
        return content == QByteArray("old");  // what the check saw, just before the save
      }
      return content == QByteArray("old");
    };
    const CheckedResult result = c.remove ? removeConfinedIf(root_, "day.md", expectOld, {})
                                          : writeConfinedIf(root_, "day.md", "mine", expectOld, {});
    EXPECT_EQ(result.err, 0);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(bytes("day.md"), "saved elsewhere");
    EXPECT_EQ(tree(), QStringList{"day.md"});
  }
}

// What a read would stamp the file with now.
ReadStamp stampAt(const QString& path) {
  struct stat st{};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  return {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino), static_cast<qint64>(st.st_size),
          st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

// A program that opened the file for writing, before the look or between the look and the
// replacement, writes its next words into the file that stays in the folder: also when the file is
// still as a read stamped it, and is replaced unread.
TEST_F(CheckedWriteTest, AFileAProgramHoldsOpenForWritingIsNeverReplacedOrRemoved) {
  for (const char* way : {"write", "remove", "write stamped"}) {
    for (const bool openedAfterTheLook : {false, true}) {
      const bool stamped = std::string(way) == "write stamped";
      if (stamped && openedAfterTheLook) continue;  // an unread file has no check to open it in
      SCOPED_TRACE(std::string(way) + (openedAfterTheLook ? ", opened after the look" : ""));
      makeFile(root_ + "/day.md", "old");
      const std::optional<ReadStamp> seen = stamped ? std::optional(stampAt(root_ + "/day.md")) : std::nullopt;
      QFile writer(root_ + "/day.md");
      const auto open = [&] { ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Append)); };
      if (!openedAfterTheLook) open();
      const Expectation expectOld = [&](const std::optional<QByteArray>& content) {
        if (openedAfterTheLook && !writer.isOpen()) open();
        return content == QByteArray("old");
      };
      const CheckedResult result = std::string(way) == "remove"
                                       ? removeConfinedIf(root_, "day.md", expectOld, {})
                                       : writeConfinedIf(root_, "day.md", "mine", expectOld, {}, FolderSync::now, seen);
      EXPECT_EQ(result.err, 0);
      EXPECT_TRUE(result.changed);
      writer.write(" and theirs");
      writer.close();
      EXPECT_EQ(bytes("day.md"), "old and theirs");
      EXPECT_EQ(tree(), QStringList{"day.md"});
    }
  }
}

// A read's stamp stands for the file's text while the file still matches it: only then is the
// file replaced unread. Any change since, of the same size and with its modification time put
// back too, brings the text check back.
TEST_F(CheckedWriteTest, AStampedFileIsReadAgainOnlyWhenItChangedSince) {
  const QString path = root_ + "/a/day.md";
  const auto inPlace = [&](const char* bytes, bool timesBack) {
    const ReadStamp before = stampAt(path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes, std::strlen(bytes), 0), static_cast<ssize_t>(std::strlen(bytes)));
    if (timesBack) {
      const timespec times[2] = {{0, UTIME_OMIT}, {before.mtimeSec, before.mtimeNsec}};
      ASSERT_EQ(::futimens(fd, times), 0);
    }
    ::close(fd);
  };
  const struct {
    const char* name;
    std::function<void()> afterRead;
    std::optional<QByteArray> checked;  // what the text check was asked about; none: not asked
    bool replaced;
  } cases[] = {
      {"untouched", [] {}, std::nullopt, true},
      {"written in place, same size", [&] { inPlace("new text", false); }, "new text", false},
      {"written in place, times put back", [&] { inPlace("new text", true); }, "new text", false},
      {"replaced by another file", [&] { makeFile(path + ".new", "new text"); ::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()); },
       "new text", false},
      {"only touched", [&] { ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0), 0); },
       "old text", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeFile(path, "old text");
    const ReadStamp seen = stampAt(path);
    QThread::msleep(20);  // past the file system clock's step, which a read's margin covers
    c.afterRead();
    std::optional<QByteArray> checked;
    const auto holds = [&](const std::optional<QString>& text) {
      checked = text ? text->toUtf8() : QByteArray("(none)");
      return text == QStringLiteral("old text");
    };
    const FolderMount::Checked result = mount_->writeIfStill("a/day.md", "mine", seen, holds);
    EXPECT_EQ(errorOf(result), c.replaced ? std::nullopt : std::optional(Error::fileChanged));
    EXPECT_EQ(checked, c.checked);
    EXPECT_EQ(bytes("a/day.md"), c.replaced ? "mine" : "new text");
    EXPECT_EQ(tree(), QStringList({"a", "a/day.md"}));
  }
}

// Writes staged in turn through the folders held open go where the long way puts them: into a
// plain folder, through a link that stays in the root, into a folder made for them, and never
// through a link that leads out; a file another program is writing is told as such. Each write
// that went through is the mount's own.
TEST_F(CheckedWriteTest, WritesStagedThroughHeldFoldersGoWhereTheLongWayGoes) {
  makeFile(root_ + "/plain/day.md", "old");
  makeFile(root_ + "/real/day.md", "old");
  ASSERT_TRUE(QFile::link(root_ + "/real", root_ + "/inside"));
  makeFile(base_ + "/outside/day.md", "old");
  ASSERT_TRUE(QFile::link(base_ + "/outside", root_ + "/out"));
  QList<QStringList> deliveries;
  mount_->addChangeListener({}, [&](const QStringList& paths) { deliveries.append(paths); });
  const struct {
    const char* path;
    std::optional<Error> error;
    QString file;  // where the text lands, or is refused
    QByteArray left;
  } cases[] = {
      {"plain/day.md", std::nullopt, root_ + "/plain/day.md", "mine"},
      {"inside/day.md", std::nullopt, root_ + "/real/day.md", "mine"},
      {"new/day.md", std::nullopt, root_ + "/new/day.md", "mine"},
      {"out/day.md", Error::failed, base_ + "/outside/day.md", "old"},
  };
  FolderMount::Writing writing(*mount_);
  const auto holds = [](const std::optional<QString>& text) { return !text || text == QStringLiteral("old"); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto busy = writing.isBeingWritten(c.path);
    ASSERT_TRUE(busy);
    EXPECT_FALSE(*busy);
    EXPECT_EQ(errorOf(mount_->finishIfStill(writing.stage(c.path, "mine"), ReadStamp{}, holds)), c.error);
    QFile file(c.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), c.left);
  }
  batch({"root/plain/day.md", "root/real/day.md", "root/new/day.md"});
  queue_->advance(FolderMount::kDebounceMs);
  EXPECT_TRUE(deliveries.isEmpty());
  EXPECT_EQ(tree(), QStringList({"inside", "new", "new/day.md", "out", "plain", "plain/day.md", "real", "real/day.md"}));

  watch_.writing.append(root_ + "/plain/day.md");
  const auto busy = writing.isBeingWritten("plain/day.md");
  ASSERT_TRUE(busy);
  EXPECT_TRUE(*busy);
}

// A write staged through a held folder whose file cannot be made (its folder removed meanwhile)
// fails when it is finished, and one let go leaves nothing behind. Either way the day's file stays
// as it was.
TEST_F(CheckedWriteTest, AStagedWriteThatCouldNotBeMadeFailsAtItsFinishAndOneLetGoLeavesNoFile) {
  makeFile(root_ + "/gone/day.md", "old");
  makeFile(root_ + "/kept/day.md", "old");
  FolderMount::Writing writing(*mount_);
  for (const char* path : {"gone/day.md", "kept/day.md"}) ASSERT_TRUE(writing.isBeingWritten(path));
  ASSERT_TRUE(QDir(root_ + "/gone").removeRecursively());
  const auto holds = [](const std::optional<QString>& text) { return text == QStringLiteral("old"); };
  const FolderMount::Checked failed = mount_->finishIfStill(writing.stage("gone/day.md", "mine"), ReadStamp{}, holds);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, Error::failed);
  EXPECT_EQ(failed.error().failure.underlyingErrno, ENOENT);
  mount_->letGo(writing.stage("kept/day.md", "mine"));
  EXPECT_EQ(bytes("kept/day.md"), "old");
  EXPECT_EQ(tree(), QStringList({"kept", "kept/day.md"}));
}

// A read stamps a file only when a later write could not leave the very same times.
TEST(ReadStampTest, OnlyTimesPastTheMarginVouchForARead) {
  constexpr qint64 kNow = 1'800'000'000;
  const struct {
    const char* name;
    qint64 mtime, ctime;
    bool settled;
    qint64 mtimeNsec = 0, ctimeNsec = 0;  // a fraction of a millisecond: a file system of fine times
  } cases[] = {
      {"both well before", kNow - 60, kNow - 60, true},
      {"changed within the margin", kNow - 60, kNow - 1, false},
      {"changed at its edge", kNow - 60, kNow - kStampMarginSecs, false},
      {"modified within the margin", kNow - 1, kNow - 60, false},
      {"modification time in the future", kNow + 3600, kNow - 60, false},
      {"fine times, changed 0.1 s before", kNow - 60, kNow - 1, true, 0, 900'000'001},
      {"fine times, changed within their margin", kNow - 60, kNow - 1, false, 0, 960'000'001},
      {"fine times, modified within their margin", kNow - 1, kNow - 60, false, 990'000'000, 1},
      {"whole milliseconds, changed 0.1 s before", kNow - 60, kNow - 1, false, 0, 900'000'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(stampSettled(ReadStamp{1, 2, 3, c.mtime, c.mtimeNsec, c.ctime, c.ctimeNsec}, kNow), c.settled);
  }
  // Just written: too recent to vouch for anything.
  QTemporaryDir dir;
  QFile file(dir.filePath("day.md"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("text") == 4);
  file.close();
  const ConfinedRead read = inspectConfined(dir.path(), "day.md", 1024);
  EXPECT_EQ(read.kind, ConfinedRead::Kind::content);
  EXPECT_FALSE(read.stamp);
  // A tenth of a second later, a file system of fine times vouches for it.
  QThread::msleep(100);
  const ReadStamp now = stampAt(file.fileName());
  EXPECT_EQ(inspectConfined(dir.path(), "day.md", 1024).stamp, now.ctimeNsec % 1'000'000 != 0 ? std::optional(now) : std::nullopt);
}

}  // namespace
}  // namespace ostrel::shell::testing
