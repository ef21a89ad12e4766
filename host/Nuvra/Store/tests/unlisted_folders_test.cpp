// Folders of a journal the app cannot list, and files that are not day files: a start over the
// folder takes in every day file it can list, names each folder it cannot with the reason, writes
// nothing into it and takes nothing in it for missing; a restart then holds every entry once.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QScopeGuard>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Nuvra/Store/tests/store_fixture.h"

namespace nuvra::testing {
namespace {

const QString kFebruaryFile = "Journal/2026/02/20260210_log.md";

// A chain of folders below `base` whose full path passes PATH_MAX, made a folder at a time, with a
// file at its end; only such a chain of opened folders reaches it.
class DeepTree {
 public:
  static constexpr int kLevels = 24;
  explicit DeepTree(const QString& base) : base_(base) {
    QDir().mkpath(base_);
    int dir = ::open(QFile::encodeName(base_).constData(), O_DIRECTORY | O_RDONLY);
    for (int level = 0; level < kLevels && dir >= 0; ++level) {
      ::mkdirat(dir, name(), 0755);
      const int next = ::openat(dir, name(), O_DIRECTORY | O_RDONLY);
      ::close(dir);
      dir = next;
    }
    if (dir < 0) return;
    const int file = ::openat(dir, "end.md", O_CREAT | O_WRONLY | O_TRUNC, 0644);
    made_ = file >= 0 && ::write(file, "the end\n", 8) == 8;
    if (file >= 0) ::close(file);
    ::close(dir);
  }
  ~DeepTree() { removeBelow(::open(QFile::encodeName(base_).constData(), O_DIRECTORY | O_RDONLY), 0); }

  bool made() const { return made_; }
  static const char* name() {
    static const std::string kName(200, 'd');
    return kName.c_str();
  }
  // The text of the file at the end of the chain, or "gone".
  QByteArray end() const {
    int dir = ::open(QFile::encodeName(base_).constData(), O_DIRECTORY | O_RDONLY);
    for (int level = 0; level < kLevels && dir >= 0; ++level) {
      const int next = ::openat(dir, name(), O_DIRECTORY | O_RDONLY);
      ::close(dir);
      dir = next;
    }
    if (dir < 0) return "gone";
    const int file = ::openat(dir, "end.md", O_RDONLY);
    ::close(dir);
    if (file < 0) return "gone";
    char buffer[64];
    const ssize_t got = ::read(file, buffer, sizeof buffer);
    ::close(file);
    return got < 0 ? "gone" : QByteArray(buffer, got);
  }

 private:
  // Removes the chain below the open folder `dir` from its end up, and closes it.
  static void removeBelow(int dir, int level) {
    if (dir < 0) return;
    if (level == kLevels) {
      ::unlinkat(dir, "end.md", 0);
    } else {
      removeBelow(::openat(dir, name(), O_DIRECTORY | O_RDONLY), level + 1);
      ::unlinkat(dir, name(), AT_REMOVEDIR);
    }
    ::close(dir);
  }

  QString base_;
  bool made_ = false;
};

class UnlistedFolderTest : public DatabaseFixture {
 protected:
  static bool shows(const NuvraStore& store, const QString& body) { return bodies(store.entries()).contains(body); }

  // Saved yesterday by an earlier start, so that the database and its day file hold it, and written
  // into a day of February by another program since.
  void writeJournal() {
    {
      auto first = makeStore();
      ASSERT_TRUE(first->save("saved yesterday", now() - 24 * kHour));
      settle();
    }
    ASSERT_TRUE(fileText(kYesterdayFile).value_or("").contains("saved yesterday"));
    const qint64 at = berlin("2026-02-10T09:00:00");
    writeOutside(kFebruaryFile, NuvraArchive::serializeDay({{newEntryId(), at, "written in february"}}, at, kBerlin));
  }

  // A folder the app cannot list, from the second start on until `mend` runs.
  struct Culprit {
    QString key;     // as the window names it
    QString reason;  // words of the reason shown
    bool holdsToday = false;
    std::function<QByteArray()> untouched;  // what lies in it
    std::function<void()> arm = [] {};
    std::function<void()> mend = [] {};
  };

  // A start, a save into today and a restart over the journal with `culprit` in it.
  void startSaveRestart(const Culprit& culprit) {
    writeJournal();
    if (HasFatalFailure()) return;
    const QByteArray before = culprit.untouched(), yesterday = fileText(kYesterdayFile)->toUtf8();
    culprit.arm();

    auto store = makeStore();
    EXPECT_EQ(inDatabase("written in february"), 1) << "the folders it can list are taken in";
    EXPECT_TRUE(shows(*store, "written in february"));
    EXPECT_TRUE(shows(*store, "saved yesterday")) << "an entry whose file is not listed stays as stored";
    EXPECT_EQ(inDatabase("saved yesterday"), 1);
    const QList<NotTakenIn> listed = store->notTakenIn();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].path, culprit.key);
    EXPECT_TRUE(listed[0].reason.contains(culprit.reason)) << listed[0].reason.toStdString();

    ASSERT_TRUE(store->save("saved today", now()));
    settle();
    EXPECT_EQ(inDatabase("saved today"), 1);
    EXPECT_EQ(fileText(kTodayFile).has_value(), !culprit.holdsToday) << "no day is written into the folder";
    EXPECT_EQ(fileText(kYesterdayFile)->toUtf8(), yesterday);
    EXPECT_EQ(culprit.untouched(), before);

    store.reset();
    culprit.mend();
    store = makeStore();
    for (const char* body : {"saved yesterday", "written in february", "saved today"}) {
      SCOPED_TRACE(body);
      EXPECT_EQ(inDatabase(body), 1);
      EXPECT_EQ(inFiles(body), 1);
      EXPECT_TRUE(shows(*store, body));
    }
    EXPECT_EQ(culprit.untouched(), before);
  }

  QByteArray yesterday() const { return fileText(kYesterdayFile).value_or("gone").toUtf8(); }
};

// The folder of this month cannot be listed: the mount's listing fails it (as root, rights stop
// nothing), then a restart finds it listable.
TEST_F(UnlistedFolderTest, AFolderThatRefusesItsListingHidesOnlyItsOwnDays) {
  startSaveRestart({"Journal/2026/03/", "could not be listed: Permission denied", true, [this] { return yesterday(); },
                    [this] {
                      fileFault_ = [](const char* call, const QString& path) {
                        return std::string_view(call) == "list" && path == "Journal/2026/03" ? EACCES : 0;
                      };
                    },
                    [this] { fileFault_ = nullptr; }});
}

// The same through the rights of the folder itself, as an ordinary user meets it: it may be
// written, not read.
TEST_F(UnlistedFolderTest, AFolderWithoutTheRightToReadItIsNamedAndLeftAlone) {
  if (::geteuid() == 0) GTEST_SKIP() << "rights do not stop root";
  const QByteArray month = QFile::encodeName(root_ + "/Journal/2026/03");
  startSaveRestart({"Journal/2026/03/", "could not be listed: Permission denied", true, [this] { return yesterday(); },
                    [&] { ::chmod(month.constData(), 0300); }, [&] { ::chmod(month.constData(), 0755); }});
  ::chmod(month.constData(), 0755);
}

TEST_F(UnlistedFolderTest, AFolderNamedInBytesThatAreNotUtf8IsNamedEscaped) {
  const QByteArray folder = QFile::encodeName(root_) + "/Journal/2026/\xff";
  ASSERT_TRUE(QDir().mkpath(root_ + "/Journal/2026"));
  ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
  const QByteArray inside = folder + "/20260301_log.md";
  // Qt cannot name what is in it: it goes by its bytes.
  const auto removeRaw = qScopeGuard([&] {
    ::unlink(inside.constData());
    ::rmdir(folder.constData());
  });
  const int file = ::open(inside.constData(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "not the app's\n", 14), 14);
  ::close(file);
  startSaveRestart({"Journal/2026/\\xff/", "Its name is not UTF-8", false, [&] {
                      struct stat st {};
                      return ::stat(inside.constData(), &st) == 0 ? QByteArray::number(qint64(st.st_size)) : "gone";
                    }});
}

TEST_F(UnlistedFolderTest, AFolderDeeperThanPathMaxIsNamedAndTheRestIsRead) {
  const DeepTree tree(root_ + "/Journal/2026/deep");
  ASSERT_TRUE(tree.made());
  // The first folder of the chain whose full path the system refuses.
  QString culprit = "Journal/2026/deep";
  while ((root_ + '/' + culprit).toUtf8().size() < PATH_MAX) culprit += '/' + QString::fromLatin1(DeepTree::name());
  startSaveRestart({culprit + '/', "could not be listed: File name too long", false, [&] { return tree.end(); }});
}

// A folder beside the journal's own, such as lost+found at the top of a drive, is not looked into,
// whether the listing or the folder's rights refuse it.
TEST_F(UnlistedFolderTest, AFolderBesideTheJournalIsNotLookedInto) {
  fileFault_ = [](const char* call, const QString& path) {
    return std::string_view(call) == "list" && !path.startsWith("Journal") ? EACCES : 0;
  };
  const QByteArray lostFound = QFile::encodeName(root_ + "/lost+found");
  ASSERT_EQ(::mkdir(lostFound.constData(), 0), 0);
  const auto reopen = qScopeGuard([&] { ::chmod(lostFound.constData(), 0700); });
  writeJournal();
  auto store = makeStore();
  EXPECT_TRUE(store->notTakenIn().isEmpty());
  EXPECT_EQ(inDatabase("written in february"), 1);
}

// Only a file named exactly as a day file is one: another, whatever its front matter says, is
// neither taken in nor copied into the day file its front matter names.
TEST_F(UnlistedFolderTest, OnlyAnExactDayFileNameIsTakenIn) {
  const qint64 at = berlin("2026-03-04T09:00:00");
  const QStringList names = {"2026030\n4_log.md", "20260304_log.md\n", " 20260304_log.md", "2026-03-04_log.md",
                             "+2026034_log.md", "notes_log.md", "20260304_log.md.bak"};
  QHash<QString, QByteArray> texts;
  for (const QString& name : names) {
    const QString body = "in " + QString(name).replace('\n', "\\n");
    const QString path = "Journal/2026/03/" + name;
    writeOutside(path, NuvraArchive::serializeDay({{newEntryId(), at, body}}, at, kBerlin));
    texts.insert(path, fileText(path)->toUtf8());
  }
  auto store = makeStore();
  EXPECT_TRUE(stored().isEmpty()) << bodies(stored()).join(", ").toStdString();
  EXPECT_TRUE(store->entries().isEmpty());
  EXPECT_FALSE(fileText(kYesterdayFile).has_value()) << "no second file of the day";
  for (auto it = texts.cbegin(); it != texts.cend(); ++it) EXPECT_EQ(fileText(it.key())->toUtf8(), it.value());
}

}  // namespace
}  // namespace nuvra::testing
