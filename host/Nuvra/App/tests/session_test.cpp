#include "Nuvra/App/nuvra_session.h"
#include "Nuvra/App/window_session.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Nuvra/Model/nuvra_archive.h"

using namespace nuvra;
using ostrel::platform::MemoryDefaults;

namespace {

class Session : public testing::Test {
 protected:
  SessionEnvironment environment(const QString& dataLocation) {
    return {&defaults_, dataLocation, {"nuvra"}, QTimeZone::utc()};
  }

  QTemporaryDir data_;
  MemoryDefaults defaults_;
};

bool isUpperCaseUuid(const QString& text) {
  return QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$").match(text).hasMatch();
}

}  // namespace

TEST_F(Session, TheDeviceIdIsStoredOnceWhenTheDatabaseOpens) {
  const NuvraSession first = makeSession("default", environment(data_.path()));
  const QString id = defaults_.value("nuvra.deviceId").toString();
  EXPECT_TRUE(isUpperCaseUuid(id)) << id.toStdString();
  EXPECT_TRUE(QFile::exists(data_.filePath("Brackwheel/workspace.wheel")));
  const NuvraSession notes = makeSession("notes", environment(data_.path()));
  EXPECT_EQ(defaults_.value("nuvra.deviceId").toString(), id);
  EXPECT_TRUE(QFile::exists(data_.filePath("Brackwheel/workspace.notes.wheel")));
  EXPECT_NE(first.primaryStore, notes.primaryStore);  // nothing shared between sessions
}

TEST_F(Session, AnUnwritableDataFolderFallsBackToTheStarterEntriesInMemory) {
  const QString blocker = data_.filePath("file");
  QFile file(blocker);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const NuvraSession session = makeSession("default", environment(blocker));
  ASSERT_TRUE(session.primaryStore);
  EXPECT_EQ(session.primaryStore->entries().size(), 3);
  EXPECT_EQ(session.primaryStore->journalId(), "root-journal");
  EXPECT_FALSE(defaults_.value("nuvra.deviceId").isValid());  // no database, no device id
  EXPECT_EQ(session.makeScoped("some-journal", "Work"), session.primaryStore);
}

TEST_F(Session, ScreenshotModeUsesTheFixedSamplesAndTouchesNothing) {
  SessionEnvironment env = environment(data_.filePath("untouched"));
  env.arguments << "--screenshot-seed";
  const NuvraSession session = makeSession("default", env);
  EXPECT_EQ(session.primaryStore->entries().size(), 5);
  EXPECT_EQ(session.makeScoped("x", "X"), session.primaryStore);
  EXPECT_FALSE(QFile::exists(data_.filePath("untouched")));
  EXPECT_FALSE(defaults_.value("nuvra.deviceId").isValid());
}

TEST_F(Session, JournalSelectionSwitchesStores) {
  const NuvraSession session = makeSession("default", environment(data_.path()));
  int made = 0;
  QStringList names;
  const NuvraSession::MakeScoped factory = [&](const QString&, const QString& name) {
    ++made;
    names << name;
    return std::make_shared<NuvraStore>(QList<JournalEntry>{}, nullptr, QTimeZone::utc());
  };
  WindowSession selection(session.primaryStore, factory, [](const QString& id) { return id.toUpper(); });
  EXPECT_EQ(selection.activeJournalId(), "root-journal");
  EXPECT_EQ(&selection.store(), session.primaryStore.get());

  selection.switchTo("root-journal");  // already shown
  EXPECT_EQ(made, 0);
  selection.switchTo("work");
  NuvraStore* work = &selection.store();
  EXPECT_EQ(selection.activeJournalId(), "work");
  EXPECT_NE(work, session.primaryStore.get());
  selection.switchTo("root-journal");
  EXPECT_EQ(&selection.store(), session.primaryStore.get());
  selection.switchTo("work");
  EXPECT_EQ(made, 2);
  EXPECT_EQ(names, (QStringList{"WORK", "WORK"}));
}

TEST_F(Session, AnOutsideEditReachesThePrimaryStoreAfterSwitchingAwayAndBack) {
  QTemporaryDir folder;
  defaults_.setValue("nuvra.folderMount", folder.path());
  const NuvraSession session = makeSession("default", environment(data_.path()));
  EXPECT_TRUE(session.primaryStore->entries().isEmpty());  // the mounted folder replaced the starters
  ASSERT_TRUE(session.primaryStore->save("first", 1'772'700'000'000));

  WindowSession selection(session.primaryStore, session.makeScoped, {});
  selection.switchTo("work");
  selection.switchTo("root-journal");

  // Another program rewrites the day file with a second entry.
  const QString path = folder.filePath(NuvraArchive::dayFilePath(1'772'700'000'000, QTimeZone::utc(), "Journal/"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QString text = QString::fromUtf8(file.readAll());
  file.close();
  text.replace("first", "first, edited outside");
  QTest::qWait(2100);  // past the mount's memory of its own write
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.toUtf8());
  file.close();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return !selection.store().entries().isEmpty() && selection.store().entries()[0].body == "first, edited outside"; },
      5000));
}
