// Day files the app cannot read exactly, over a real folder with its real watch and a real
// database: they are left byte for byte through a run, a save into their day and a restart, they
// are listed with the reason, and they are taken in once they change into files the app can read.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <sys/stat.h>

#include "Nuvra/Model/journal.h"
#include "Nuvra/Store/tests/store_fixture.h"

namespace nuvra::testing {
namespace {

constexpr qint64 kDay = 86'400'000;
// How long a wait for the folder's queue may take: a 20 MB file read on a busy machine.
constexpr int kWaitMs = 60'000;

class UntakenFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    root_ = QDir(tmp_.path()).canonicalPath() + "/folder";
    ASSERT_TRUE(QDir().mkpath(root_));
    const QString database = tmp_.path() + "/workspace.wheel";
    ostrel::workspace::WorkspaceStore::open(database);
    records_ = RecordsFacade::open(database.toStdString(), "TEST", journalRecordTable());
    conflicts_ = ConflictFacade::open(database.toStdString());
    defaults_.setValue("nuvra.folderMount", root_);
    mount_ = std::make_shared<ostrel::shell::FolderMount>("nuvra.folderMount", defaults_);
    ASSERT_TRUE(mount_->isMounted());
  }

  std::unique_ptr<NuvraStore> startStore() {
    NuvraStoreServices services;
    services.notifications = &center_;
    return std::make_unique<NuvraStore>(records_, conflicts_, mount_, QTimeZone::utc(), kRootJournalId,
                                        std::nullopt, services);
  }

  static qint64 wallNow() { return QDateTime::currentMSecsSinceEpoch(); }
  static QString dayPath(qint64 ms) { return NuvraArchive::dayFilePath(ms, QTimeZone::utc(), "Journal/"); }

  void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(root_ + '/' + path).path());
    QFile file(root_ + '/' + path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }

  // What stands at a path: the SHA-256 of a regular file's bytes, or the kind of the other item.
  QByteArray fingerprint(const QString& path) const {
    struct stat st {};
    if (::lstat(QFile::encodeName(root_ + '/' + path).constData(), &st) != 0) return "missing";
    if (!S_ISREG(st.st_mode)) return "mode " + QByteArray::number(st.st_mode & S_IFMT, 8);
    QFile file(root_ + '/' + path);
    if (!file.open(QIODevice::ReadOnly)) return "unreadable";
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
  }

  QByteArray bytes(const QString& path) const {
    QFile file(root_ + '/' + path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QStringList storedBodies() {
    QStringList out;
    for (const JournalEntry& e : JournalRows::loadAll(*records_, kRootJournalId).value_or(QList<JournalEntry>{})) {
      out << e.body;
    }
    return out;
  }

  // Waits past the watch's delays, so that anything the app would do to the file has been done.
  static void settle() { QTest::qWait(ostrel::shell::FolderMount::kStreamLatencyMs + 600); }

  QTemporaryDir tmp_;
  QString root_;
  ostrel::platform::MemoryDefaults defaults_;
  ostrel::platform::NotificationCenter center_;
  std::shared_ptr<RecordsFacade> records_;
  std::shared_ptr<ConflictFacade> conflicts_;
  std::shared_ptr<ostrel::shell::FolderMount> mount_;
};

QByteArray validDay(const QString& body, qint64 at) {
  return NuvraArchive::serializeDay({{newEntryId(), at, body}}, at, QTimeZone::utc()).toUtf8();
}

// A day file's text from its first entry on, without the day's front matter.
QByteArray blocksOf(const QByteArray& day) { return day.mid(day.indexOf("<!--")); }

TEST_F(UntakenFilesTest, AFileTheAppCannotReadExactlyOutlastsARunASaveAndARestart) {
  const qint64 past = wallNow() - 30 * kDay;
  const QString kUuid = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
  const struct {
    const char* name;
    QByteArray bytes;
    QString reason;
  } cases[] = {
      {"a byte that is not UTF-8", validDay("Morning.", past) + "\nAppended outside, caf\xe9.\n",
       "It is not UTF-8 text."},
      {"marker lines without any front matter",
       ("<!-- nuvra:entry " + kUuid + " -->\nWords under a bare marker.\n").toUtf8(),
       "Entry \"" + kUuid + "\" has no creation time that can be read."},
      {"only marker lines, ids that are not ids",
       "<!-- nuvra:entry not-a-uuid -->\n<!-- nuvra:entry ../../x -->\n", "The entry id \"not-a-uuid\" is not an id."},
      {"words before the first entry, under a front matter of keys the app does not write",
       "---\nmood: quiet\n---\nLoose words.\n\n" + blocksOf(validDay("Morning.", past)),
       "It holds text outside its entries."},
      {"the marks of an unfinished merge",
       validDay("Morning.", past) + "<<<<<<< HEAD\nmine\n=======\ntheirs\n>>>>>>> 0123abcd\n",
       "It holds the marks of an unfinished merge (\"<<<<<<<\", \"=======\", \">>>>>>>\"). Finish the merge in an "
       "editor or with git, and it is taken in."},
      {"one entry of 20 MB", validDay(QString(20'000'000, 'w'), past),
       "Body is 20000000 characters; the limit is 200000."},
  };
  const QString path = dayPath(past);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put(path, c.bytes);
    const QByteArray before = fingerprint(path);
    const QList<NotTakenIn> listed{{path, c.reason}};

    auto store = startStore();
    // A file whose writer is not seen closing yet is read once it is.
    EXPECT_TRUE(ostrel::testing::waitFor([&] { return store->notTakenIn() == listed; }, kWaitMs));
    EXPECT_TRUE(storedBodies().isEmpty()) << "nothing of the file is taken in";
    const QString waiting = QStringLiteral("written to that day while it waits (%1)").arg(c.name);
    ASSERT_TRUE(store->save(waiting, past + 60'000));
    ASSERT_TRUE(ostrel::testing::waitFor([&] { return storedBodies().contains(waiting); }, kWaitMs));
    settle();
    EXPECT_EQ(fingerprint(path), before);
    EXPECT_TRUE(storedBodies().contains(waiting)) << "the entry waits in the database";

    store.reset();
    store = startStore();
    EXPECT_TRUE(ostrel::testing::waitFor([&] { return store->notTakenIn() == listed; }, kWaitMs));
    settle();
    EXPECT_EQ(fingerprint(path), before);
    const QList<JournalEntry> shown = store->entries();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const JournalEntry& e) { return e.body == waiting; }))
        << "what the database holds of the day shows all the same";

    // Once the file changes into one the app can read, it is taken in and the waiting entry joins it.
    const QString mended = QStringLiteral("mended outside (%1)").arg(c.name);
    put(path, validDay(mended, past));
    ASSERT_TRUE(ostrel::testing::waitFor([&] { return storedBodies().contains(mended); }, kWaitMs));
    ASSERT_TRUE(ostrel::testing::waitFor([&] { return bytes(path).contains(waiting.toUtf8()); }, kWaitMs));
    EXPECT_TRUE(bytes(path).contains(mended.toUtf8()));
    EXPECT_TRUE(ostrel::testing::waitFor([&] { return store->notTakenIn().isEmpty(); }, kWaitMs));

    store.reset();
    for (const JournalEntry& e : JournalRows::loadAll(*records_, kRootJournalId).value_or(QList<JournalEntry>{})) {
      records_->softDelete(e.id.toStdString(), wallNow(), wallNow());
    }
    QFile::remove(root_ + '/' + path);
  }
}

TEST_F(UntakenFilesTest, AByteThatIsNotUtf8AppendedWhileTheAppRunsIsNeverWrittenOver) {
  auto store = startStore();
  ASSERT_TRUE(store->save("first", wallNow()));
  ASSERT_TRUE(ostrel::testing::waitFor([&] { return storedBodies().contains("first"); }, kWaitMs));
  const QString today = dayPath(wallNow());
  QByteArray text = bytes(today);
  ASSERT_TRUE(text.contains("first"));

  text += "\nAppended outside, caf\xe9.\n";
  put(today, text);
  ASSERT_TRUE(ostrel::testing::waitFor([&] { return !store->notTakenIn().isEmpty(); }, kWaitMs));
  EXPECT_EQ(store->notTakenIn(), (QList<NotTakenIn>{{today, "It is not UTF-8 text."}}));
  ASSERT_TRUE(store->save("second", wallNow()));
  ASSERT_TRUE(ostrel::testing::waitFor([&] { return storedBodies().contains("second"); }, kWaitMs));
  settle();
  EXPECT_EQ(bytes(today), text);
  EXPECT_TRUE(storedBodies().contains("second"));

  store.reset();
  store = startStore();
  EXPECT_TRUE(ostrel::testing::waitFor([&] { return store->notTakenIn().size() == 1; }, kWaitMs));
  settle();
  EXPECT_EQ(bytes(today), text);
}

TEST_F(UntakenFilesTest, AnythingButARegularFileAtADayFilesPathIsLeftAloneAndListed) {
  const QString today = dayPath(wallNow());
  ASSERT_TRUE(QDir().mkpath(QFileInfo(root_ + '/' + today).path()));
  ASSERT_EQ(::mkfifo(QFile::encodeName(root_ + '/' + today).constData(), 0600), 0);
  const QByteArray pipe = fingerprint(today);
  const QList<NotTakenIn> listed{{today, "It is not a regular file."}};

  auto store = startStore();
  EXPECT_TRUE(ostrel::testing::waitFor([&] { return store->notTakenIn() == listed; }, kWaitMs));
  ASSERT_TRUE(store->save("saved beside a pipe", wallNow()));
  ASSERT_TRUE(ostrel::testing::waitFor([&] { return storedBodies().contains("saved beside a pipe"); }, kWaitMs));
  settle();
  EXPECT_EQ(fingerprint(today), pipe);
  EXPECT_TRUE(storedBodies().contains("saved beside a pipe"));

  // A folder that appears where a day file belongs, while the app runs.
  const QString tomorrow = dayPath(wallNow() + kDay);
  ASSERT_TRUE(QDir().mkpath(root_ + '/' + tomorrow));
  ASSERT_TRUE(ostrel::testing::waitFor([&] { return store->notTakenIn().size() == 2; }, kWaitMs));
  ASSERT_TRUE(store->save("saved into a folder's day", wallNow() + kDay));
  ASSERT_TRUE(ostrel::testing::waitFor([&] { return storedBodies().contains("saved into a folder's day"); }, kWaitMs));
  settle();
  EXPECT_TRUE(QFileInfo(root_ + '/' + tomorrow).isDir());

  store.reset();
  store = startStore();
  const QList<NotTakenIn> both{listed[0], {tomorrow, "It is not a regular file."}};
  EXPECT_TRUE(ostrel::testing::waitFor([&] { return store->notTakenIn() == both; }, kWaitMs));
  EXPECT_EQ(fingerprint(today), pipe);
}

}  // namespace
}  // namespace nuvra::testing
