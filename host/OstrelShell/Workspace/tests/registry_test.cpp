/*
 * Checks the workspace list from its JSON text up to the registry that keeps it: reading and
 * replacing the file, deriving ids, ordering by recency, and refusing changes that cannot be
 * saved. RegistryFile runs a registry over a temporary folder and reads the bytes back from disk,
 * while CountingStore shows what the registry asks of its store. The clock is a lambda, so
 * timestamps can be compared exactly. Using an empty registry already saves the built-in
 * workspace, which is why the expected contents and save counts include it.
 */
#include "OstrelShell/Workspace/workspace_registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "printers.h"

namespace ostrel::workspace {
namespace {

constexpr qint64 kT0 = 1700000000000;

// Collects qCritical messages while alive.
class CriticalLog {
 public:
  // Installing a handler returns the one it replaces. The destructor puts that back, also when an
  // assertion ends the test early.
  CriticalLog() { previous_ = qInstallMessageHandler(&CriticalLog::handle); }
  ~CriticalLog() { qInstallMessageHandler(previous_); }
  // A message handler is a plain function without an object, so the list has to be static. It
  // outlives the CriticalLog that filled it, so a test that reads it clears it first.
  static QStringList& messages() {
    static QStringList all;
    return all;
  }

 private:
  // Messages of other types are dropped, so they do not reach the console while a log is alive.
  static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg) messages().append(text);
  }
  QtMessageHandler previous_;
};

// Counts what the registry asks of its store; refuses every save while `refusal` is set.
class CountingStore final : public WorkspaceRegistryStore {
 public:
  std::optional<QByteArray> bytes;
  int loads = 0, saves = 0;
  std::optional<QString> refusal;
  std::optional<QByteArray> load() override { ++loads; return bytes; }
  // A refused attempt is still counted, and bytes keeps its earlier content, so a test can compare
  // what is stored before and after.
  Result<void, QString> save(const QByteArray& b) override {
    ++saves;
    if (refusal) return err(*refusal);
    bytes = b;
    return {};
  }
  Result<void, QString> keepUnreadable() override { return {}; }
};

// The error of a refused change, or nothing when it was made.
template <class T>
std::optional<WorkspaceRegistryError> refusalOf(const Result<T, WorkspaceRegistryError>& result) {
  if (result.ok()) return std::nullopt;
  return result.error();
}

class RegistryFile : public testing::Test {
 protected:
  // FileStore is given the temporary folder and adds the rest of the path itself, so this has to
  // name the same file.
  RegistryFile() : path(dir.path() + "/Brackwheel/workspaces.json") {}

  // A new registry over the same file on each call, so registry().list() reads what is on disk, as
  // after a restart. The clock follows now, even when it changes later.
  WorkspaceRegistry registry() {
    return WorkspaceRegistry(std::make_unique<FileStore>(dir.path()), [this] { return now; });
  }
  // The marker tells a file that cannot be opened from an empty one, which gives empty bytes.
  QByteArray read(const QString& p) const {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
  }
  void write(const QByteArray& bytes) {
    QDir().mkpath(dir.path() + "/Brackwheel");
    QFile f(path);
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  static QStringList ids(const QList<WorkspaceInfo>& list) {
    QStringList out;
    for (const auto& info : list) out.append(info.id);
    return out;
  }

  QTemporaryDir dir;
  QString path;
  qint64 now = kT0;
};

const QByteArray kDefaultOnly = R"([{"createdAt":1700000000000,"id":"default","name":"Default"}])";

// Listing is enough to create the file. A missing file is not an unreadable one, so nothing is set
// aside.
TEST_F(RegistryFile, MissingFileBecomesTheBuiltInWorkspace) {
  const QList<WorkspaceInfo> list = registry().list();
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0], (WorkspaceInfo{"default", "Default", kT0, {}, {}, {}}));
  EXPECT_EQ(read(path), kDefaultOnly);
  EXPECT_FALSE(QFile::exists(path + ".unreadable"));
}

// One bad field spoils the whole file; the entry is not skipped or repaired. An empty file counts
// as unreadable too, unlike a missing one. The last row would be valid JSON without its 9 << 20 =
// 9437184 leading spaces, so it is the size that gets it rejected.
TEST_F(RegistryFile, UnreadableFileIsKeptBesideBeforeItIsReplaced) {
  const QList<QByteArray> cases = {
      R"({"id":"default","name":"Default","createdAt":1})",  // an object, not an array
      R"([{"id":"travel","name":"Travel"}])",                // no createdAt
      R"([{"id":"travel","name":"Travel","createdAt":"2024-01-01"}])",
      R"([{"id":"travel","name":"Travel","createdAt":1,"lastOpenedAt":"x"}])",
      R"([{"id":"travel","name":"Travel","createdAt":1,"color":7}])",
      R"([{"id":"travel","name":"Travel","createdAt":1e300}])",
      R"([{"id":"travel","name":"Travel","createdAt":1}] trailing)",
      R"(["travel"])",
      "[{\"id\":\"tr\xff\",\"name\":\"Travel\",\"createdAt\":1}]",  // not UTF-8
      "",
      QByteArray(9 << 20, ' ') + kDefaultOnly,  // far larger than any list of workspaces
  };
  for (const QByteArray& bytes : cases) {
    // Removed so that the check below cannot be met by the copy an earlier row left behind.
    QFile::remove(path + ".unreadable");
    write(bytes);
    EXPECT_EQ(ids(registry().list()), QStringList{"default"}) << bytes.left(80).constData();
    EXPECT_EQ(read(path), kDefaultOnly);
    EXPECT_EQ(read(path + ".unreadable"), bytes);
  }
}

// The file may be replaced once its bytes are kept elsewhere. If that fails, saving would destroy
// the sole copy, so the registry answers from memory and refuses changes.
TEST_F(RegistryFile, UnreadableFileThatCannotBeKeptIsNotOverwritten) {
  const QByteArray garbage = "{not json";
  write(garbage);
  QDir().mkpath(path + ".unreadable/occupied");  // a non-empty folder cannot be renamed over
  CriticalLog log;
  CriticalLog::messages().clear();
  WorkspaceRegistry r = registry();
  EXPECT_EQ(ids(r.list()), QStringList{"default"});
  // The error names the place where the bytes could not be kept, so the user can see what is in
  // the way.
  const auto added = r.add("Travel");
  ASSERT_FALSE(added.ok());
  EXPECT_EQ(added.error().kind, WorkspaceRegistryError::Kind::notSaved);
  EXPECT_TRUE(added.error().detail.contains("workspaces.json.unreadable")) << added.error().detail.toStdString();
  EXPECT_EQ(read(path), garbage);
  // The refused workspace must not linger in memory either.
  EXPECT_FALSE(r.get("travel"));
  EXPECT_FALSE(CriticalLog::messages().isEmpty());
}

TEST_F(RegistryFile, FailedSaveIsLogged) {
  QFile blocker(dir.path() + "/Brackwheel");  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  CriticalLog log;
  CriticalLog::messages().clear();
  // Listing still answers with the built-in workspace although writing it fails, so the log is the
  // one sign of the failure. It must hold exactly one message.
  EXPECT_EQ(ids(registry().list()), QStringList{"default"});
  ASSERT_EQ(CriticalLog::messages().size(), 1);
  EXPECT_TRUE(CriticalLog::messages()[0].contains("workspaces.json"));
}

TEST_F(RegistryFile, ChangesThatCannotBeSavedAreRefusedWithTheReason) {
  QFile blocker(dir.path() + "/Brackwheel");  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  WorkspaceRegistry r = registry();
  // refusalOf reduces the results, whatever their value type, to one optional error, so that the
  // changes fit in one table.
  const struct {
    const char* name;
    std::function<std::optional<WorkspaceRegistryError>()> change;
  } cases[] = {
      {"add", [&] { return refusalOf(r.add("Travel")); }},
      {"rename", [&] { return refusalOf(r.rename("default", "Home")); }},
      {"setIdentity", [&] { return refusalOf(r.setIdentity("default", "teal", {})); }},
  };
  // Keeps critical messages off the console. They are not checked here.
  CriticalLog log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<WorkspaceRegistryError> refused = c.change();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, WorkspaceRegistryError::Kind::notSaved);
    EXPECT_TRUE(refused->detail.contains(path)) << refused->detail.toStdString();
    // Nothing claims what the file does not hold.
    EXPECT_EQ(r.list(), (QList<WorkspaceInfo>{{"default", "Default", kT0, {}, {}, {}}}));
  }
}

TEST_F(RegistryFile, ReadsOptionalKeysAsAbsentOrNullAndIgnoresOthers) {
  // The built-in workspace is second here and stays there, because it is put in front when it is
  // absent, not when it is out of place.
  write(R"([{"id":"travel","name":"Travel","createdAt":1700000000123.5,"lastOpenedAt":null,)"
        R"("color":null,"icon":"x","extra":[1,2]},{"id":"default","name":"Home","name":"Desk","createdAt":0}])");
  const QList<WorkspaceInfo> list = registry().list();
  ASSERT_EQ(list.size(), 2);
  // The fraction is rounded and not cut: 1700000000123.5 becomes 1700000000124. A null
  // lastOpenedAt or color reads like a missing key.
  EXPECT_EQ(list[0], (WorkspaceInfo{"travel", "Travel", 1700000000124, {}, {}, "x"}));
  EXPECT_EQ(list[1].name, "Desk");  // of duplicate keys the last one counts
}

// The added entry gets the current time, while travel keeps its own createdAt of 5. Listing writes
// the completed list back to the file.
TEST_F(RegistryFile, AnotherWorkspaceAloneGetsTheBuiltInOneInFront) {
  write(R"([{"createdAt":5,"id":"travel","name":"Travel"}])");
  EXPECT_EQ(ids(registry().list()), (QStringList{"default", "travel"}));
  EXPECT_EQ(read(path), R"([{"createdAt":1700000000000,"id":"default","name":"Default"},)"
                        R"({"createdAt":5,"id":"travel","name":"Travel"}])");
}

TEST(WorkspaceListJson, WritesSortedKeysWithoutSpacesAndWholeMilliseconds) {
  const WorkspaceInfo full{"travel", "Travel \"abroad\"", 1700000000123, 1700000000456, "teal",
                           QString::fromUtf8("\xE2\x98\x85")};
  const WorkspaceInfo bare{"notes", "Notes", 1, {}, {}, {}};
  const QByteArray json = encodeWorkspaceList({full, bare});
  // An absent optional leaves its key out instead of writing null, and text outside ASCII is
  // written as UTF-8 without escapes.
  EXPECT_EQ(json, "[{\"color\":\"teal\",\"createdAt\":1700000000123,\"icon\":\"\xE2\x98\x85\",\"id\":\"travel\","
                  "\"lastOpenedAt\":1700000000456,\"name\":\"Travel \\\"abroad\\\"\"},"
                  "{\"createdAt\":1,\"id\":\"notes\",\"name\":\"Notes\"}]");
  // Decoding must give back equal values, with the absent fields still absent.
  EXPECT_EQ(decodeWorkspaceList(json), (QList<WorkspaceInfo>{full, bare}));
}

// Ids hold at most 32 characters, so a taken base is cut to make room for its number: forty a's
// give 32 of them, then 30 and "-2". With 29 a's and "bb" the id is exactly 32 long. The second
// time its first 30 characters end in a dash, which is dropped before "-2", leaving 31.
TEST_F(RegistryFile, AddDerivesUniqueIds) {
  const struct {
    QString name;
    const char* id;
  } cases[] = {
      {"Default", "default-2"},
      {"  Travel Notes 2025 ", "travel-notes-2025"},
      {"\xE2\x98\x85!!", "workspace"},
      {QString::fromUtf8("\xE6\x97\xA5\xE8\xA8\x98"), "workspace-2"},
      {QString(40, 'a'), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
      {QString(40, 'a'), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa-2"},
      {QString(29, 'a') + " bb", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaa-bb"},
      {QString(29, 'a') + " bb", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaa-2"},  // the cut base's "-" folds into the suffix
  };
  // One registry serves all rows in order, because a suffix depends on the ids taken before:
  // "workspace-2" needs the "workspace" of the row above it.
  WorkspaceRegistry r = registry();
  for (const auto& c : cases) {
    const auto added = r.add(c.name);
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(added->id, c.id);
    EXPECT_EQ(added->name, c.name.trimmed());
    // The returned workspace must equal the one the registry now holds, not just share its id.
    EXPECT_EQ(r.get(c.id), *added);
  }
  // The extra one is the built-in workspace, and the count shows that no row replaced an earlier
  // one.
  EXPECT_EQ(r.list().size(), 1 + qsizetype(std::size(cases)));
  for (const QString& blank : {QString(""), QString(" \n\t ")}) {
    const auto refused = r.add(blank);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, WorkspaceRegistryError::Kind::emptyName);
  }
}

TEST_F(RegistryFile, ByRecencyPutsOpenedFirstThenListOrder) {
  WorkspaceRegistry r = registry();
  for (const char* name : {"x", "b", "y", "A", "c"}) ASSERT_TRUE(r.add(name).ok());
  // The clock is moved by hand, so c opens before b and a, which then share one time.
  now = kT0 + 1000;
  r.markOpened("c");
  now = kT0 + 2000;
  r.markOpened("b");
  r.markOpened("a");
  // a and b are tied, and a comes first although b was added earlier, so list order does not
  // settle a tie between opened workspaces. The unopened default, x and y follow in list order.
  EXPECT_EQ(ids(r.byRecency()), (QStringList{"a", "b", "c", "default", "x", "y"}));
  EXPECT_EQ(r.get("b")->lastOpenedAt, kT0 + 2000);
}

TEST(WorkspaceRegistry, OperationsThatChangeNothingWriteNothing) {
  auto owned = std::make_unique<CountingStore>();
  // The registry takes over the store, so this reference is taken before the move and is valid
  // while r lives.
  CountingStore& store = *owned;
  WorkspaceRegistry r(std::move(owned), [] { return kT0; });

  const auto removed = r.remove("default");  // refused before anything is read
  ASSERT_FALSE(removed.ok());
  EXPECT_EQ(removed.error().kind, WorkspaceRegistryError::Kind::cannotRemoveDefault);
  EXPECT_EQ(store.loads + store.saves, 0);

  r.markOpened("nowhere");  // only the built-in workspace is written
  EXPECT_EQ(store.saves, 1);
  EXPECT_EQ(store.bytes, kDefaultOnly);
  // The built-in workspace is stored by now, so a second unknown id must leave the count at 1.
  r.markOpened("nowhere");
  EXPECT_FALSE(r.get("nowhere"));
  EXPECT_EQ(store.saves, 1);
}

TEST(WorkspaceRegistry, ChangesTheStoreRefusesLeaveWhatIsStored) {
  auto owned = std::make_unique<CountingStore>();
  CountingStore& store = *owned;
  WorkspaceRegistry r(std::move(owned), [] { return kT0; });
  ASSERT_TRUE(r.add("Travel").ok());
  // A copy taken before the refusals begin, as the yardstick for each change below.
  const QByteArray stored = *store.bytes;
  store.refusal = "the disk is full";
  const struct {
    const char* name;
    std::function<std::optional<WorkspaceRegistryError>()> change;
  } cases[] = {
      {"add", [&] { return refusalOf(r.add("Notes")); }},
      {"rename", [&] { return refusalOf(r.rename("travel", "Trips")); }},
      {"setIdentity", [&] { return refusalOf(r.setIdentity("travel", "teal", "x")); }},
      {"remove", [&] { return refusalOf(r.remove("travel")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The store's own message comes through unchanged as the detail of the error.
    EXPECT_EQ(c.change(), (WorkspaceRegistryError{WorkspaceRegistryError::Kind::notSaved, "the disk is full"}));
    EXPECT_EQ(store.bytes, stored);
  }
  // The registry's answers must agree with the store: neither the rename nor the removal took
  // effect, and the refused addition is not found.
  EXPECT_EQ(r.get("travel")->name, "Travel");
  EXPECT_FALSE(r.get("notes"));
}

TEST_F(RegistryFile, RenameSetIdentityAndRemove) {
  WorkspaceRegistry r = registry();
  ASSERT_TRUE(r.add("Travel").ok());
  ASSERT_TRUE(r.add("Notes").ok());

  // Renaming trims the name but leaves the id alone, even though ids are first derived from names.
  // Windows and settings refer to a workspace by id.
  const auto renamed = r.rename("default", "  Home ");
  ASSERT_TRUE(renamed.ok());
  EXPECT_EQ(renamed->id, "default");
  EXPECT_EQ(r.get("default")->name, "Home");
  EXPECT_EQ(r.rename("gone", "X").error(), (WorkspaceRegistryError{WorkspaceRegistryError::Kind::notFound, "gone"}));
  // The name is checked before the id is looked up, so a blank name for an unknown workspace
  // reports emptyName and not notFound.
  EXPECT_EQ(r.rename("gone", " ").error().kind, WorkspaceRegistryError::Kind::emptyName);

  // setIdentity stores a colour that is no swatch as it is given. Unusable values are dealt with
  // when the identity is resolved, which drops the blank icon here.
  ASSERT_TRUE(r.setIdentity("travel", "Not a swatch", " ").ok());
  EXPECT_EQ(r.get("travel")->color, "Not a swatch");
  EXPECT_EQ(r.get("travel")->identity().icon, std::nullopt);
  // Passing nullopt clears a field, and its key disappears from the file.
  ASSERT_TRUE(r.setIdentity("travel", std::nullopt, std::nullopt).ok());
  EXPECT_FALSE(read(path).contains("color"));
  EXPECT_FALSE(read(path).contains("icon"));
  EXPECT_EQ(r.setIdentity("gone", {}, {}).error().detail, "gone");

  ASSERT_TRUE(r.remove("travel").ok());
  EXPECT_EQ(ids(r.list()), (QStringList{"default", "notes"}));
  // Removing the same workspace again is an error that carries the id, not a silent success.
  EXPECT_EQ(r.remove("travel").error(), (WorkspaceRegistryError{WorkspaceRegistryError::Kind::notFound, "travel"}));
}

TEST(WorkspaceRegistry, InMemoryStoreStartsEmptyAndKeepsSaves) {
  WorkspaceRegistry r(std::make_unique<InMemoryRegistryStore>(), [] { return kT0; });
  ASSERT_TRUE(r.add("Travel").ok());
  // Travel and the built-in workspace, which is added to the empty store without being asked for.
  EXPECT_EQ(r.list().size(), 2);
  EXPECT_TRUE(r.get("travel"));
}

// A run of characters that do not become ASCII letters or digits turns into one dash, with none at
// either end: "--a__b--" gives "a-b". Lower-casing comes before that test, or the Kelvin sign
// would be lost. In the last row 31 a's, a dash and "b" make 33 characters, and the cut at 32
// leaves a trailing dash that is dropped too.
TEST(DeriveWorkspaceId, JoinsAsciiWordsWithDashes) {
  const struct {
    QString name;
    const char* id;
  } cases[] = {
      {"Travel Notes 2025", "travel-notes-2025"},
      {"--a__b--", "a-b"},
      {QString::fromUtf8("Caf\xC3\xA9 Bar"), "caf-bar"},
      {QString::fromUtf8("\xE2\x84\xAA" "ey"), "key"},  // the Kelvin sign lower-cases to ASCII k
      {"", "workspace"},
      {QString(40, 'a'), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
      {QString(31, 'a') + " b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
  };
  for (const auto& c : cases) EXPECT_EQ(deriveWorkspaceId(c.name), c.id) << c.name.toStdString();
}

// Valid ids are wider than derived ones: "a_b" is accepted although deriving turns an underscore
// into a dash. The length limit is the same 32, and upper case is rejected, not folded.
TEST(IsWorkspaceId, AcceptsSlugsOnly) {
  const struct {
    QString text;
    bool valid;
  } cases[] = {
      {"a", true}, {"a-b", true}, {"a_b", true}, {QString(32, '7'), true},
      {"", false}, {"-a", false}, {"a-", false}, {"A", false}, {QString(33, 'a'), false},
      {"a b", false}, {"_", false}, {QString::fromUtf8("\xC3\xA9"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(isWorkspaceId(c.text), c.valid) << c.text.toStdString();
}

}  // namespace
}  // namespace ostrel::workspace
