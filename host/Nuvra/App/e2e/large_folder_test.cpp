// A large folder of day files taken in while the window shows: opened through File > Open Folder….
// The window answers while the files are read and says how far the read has come.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/nuvra_store.h"
#include "Nuvra/Views/composer.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/Views/reading_note.h"
#include "Nuvra/Views/today_stream.h"
#include "OstrelShell/Editor/markdown_editor.h"
#include "OstrelShell/Forms/capture_field.h"
#include "platform/defaults.h"

using namespace nuvra;

namespace {

constexpr int kWaitMs = 120'000;

// `days` day files ending yesterday under "Journal/", `perDay` entries each, in the local zone.
void writeDays(const QString& folder, int days, int perDay) {
  const QTimeZone zone = QTimeZone::systemTimeZone();
  const QDate today = QDate::currentDate();
  for (int d = 1; d <= days; ++d) {
    const qint64 morning = today.addDays(-d).startOfDay(zone).toMSecsSinceEpoch() + 8 * 3'600'000;
    QList<JournalEntry> entries;
    for (int i = perDay - 1; i >= 0; --i) {
      entries.append({newEntryId(), morning + i * 3'600'000, QStringLiteral("day %1, entry %2").arg(d).arg(i)});
    }
    const QString path = folder + QLatin1Char('/') + NuvraArchive::dayFilePath(morning, zone, "Journal/");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(NuvraArchive::serializeDay(entries, morning, zone).toUtf8());
  }
}

// The app over a temporary home; `mounted`: its folder is remembered, as after an earlier launch.
struct Home {
  QTemporaryDir dir;
  QString folder = dir.filePath("journal");
  QSettings settings{dir.filePath("nuvra.ini"), QSettings::IniFormat};
  ostrel::platform::MemoryDefaults defaults;
  std::unique_ptr<NuvraApp> app;
  JournalWindow* window = nullptr;

  void start(bool mounted) {
    if (mounted) defaults.setValue(QStringLiteral("nuvra.folderMount"), folder);
    NuvraEnvironment environment{&settings, &defaults, dir.filePath("data"), {"nuvra"}};
    environment.chooseFolder = [this](const std::function<void(const QString&)>& chosen, QWidget*) {
      chosen(folder);
    };
    app = std::make_unique<NuvraApp>(*qApp, environment);
    app->finishLaunching();
    window = app->makeWindow(std::nullopt);
    window->show();
    window->activateWindow();
  }

  NuvraStore& store() const { return *app->defaultSession().primaryStore; }
};

TEST(LargeFolder, OpenFolderReadsTheFolderBehindTheWindow) {
  Home home;
  ASSERT_TRUE(home.dir.isValid());
  ASSERT_NO_FATAL_FAILURE(writeDays(home.folder, 365, 3));
  home.start(false);
  ASSERT_TRUE(QTest::qWaitForWindowActive(home.window, kWaitMs));
  ostrel::shell::MarkdownEditor* editor = home.window->composer()->field()->editor();
  editor->setFocus();
  ASSERT_FALSE(home.store().readingFolder());

  QTest::keyClick(editor, Qt::Key_O, Qt::ControlModifier);  // File > Open Folder…
  // The command is back at once: the folder is read behind the window, which says how far.
  EXPECT_TRUE(home.store().readingFolder());
  const ReadingNote* note = home.window->todayStream()->readingNote();
  EXPECT_TRUE(note->isVisibleTo(home.window));
  EXPECT_TRUE(note->text().startsWith(QStringLiteral("Reading"))) << note->text().toStdString();
  QTest::keyClicks(editor, QStringLiteral("typed meanwhile"));

  ASSERT_TRUE(QTest::qWaitFor([&] { return !home.store().readingFolder(); }, kWaitMs));
  EXPECT_EQ(home.store().entries().size(), 365 * 3);
  EXPECT_EQ(home.app->app().draft(), QStringLiteral("typed meanwhile"));
  EXPECT_FALSE(note->isVisibleTo(home.window));
}

}  // namespace
