// A large folder of day files taken in while the window shows: opened through File > Open Folder…,
// and at the first start. The window answers while the files are read, says how far the read has
// come, and shows the newest days first without making their rows again.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/nuvra_store.h"
#include "Nuvra/Views/composer.h"
#include "Nuvra/Views/entry_row.h"
#include "Nuvra/Views/entry_stream.h"
#include "Nuvra/Views/journal_window.h"
#include "Nuvra/Views/reading_note.h"
#include "Nuvra/Views/today_stream.h"
#include "OstrelShell/Editor/markdown_editor.h"
#include "OstrelShell/Forms/capture_field.h"
#include "platform/defaults.h"

using namespace nuvra;

namespace {

constexpr int kLargeFolderWaitMs = 120'000;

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

  JournalFace& store() const { return *app->defaultSession().primaryStore; }
};

// Whether the part of the note the window shows holds the whole of its text, on as many lines as
// it takes.
bool showsWholly(const ReadingNote& note) {
  const QRect room = note.contentsRect() & note.visibleRegion().boundingRect();
  const QRect needed = note.fontMetrics().boundingRect(room, Qt::TextWordWrap | note.alignment(), note.text());
  return room.contains(needed);
}

TEST(LargeFolder, OpenFolderReadsTheFolderBehindTheWindow) {
  Home home;
  ASSERT_TRUE(home.dir.isValid());
  ASSERT_NO_FATAL_FAILURE(writeDays(home.folder, 365, 3));
  home.start(false);
  ASSERT_TRUE(QTest::qWaitForWindowActive(home.window, kLargeFolderWaitMs));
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

  ASSERT_TRUE(QTest::qWaitFor([&] { return !home.store().readingFolder(); }, kLargeFolderWaitMs));
  EXPECT_EQ(home.store().entries().size(), 365 * 3);
  EXPECT_EQ(home.app->app().draft(), QStringLiteral("typed meanwhile"));
  EXPECT_FALSE(note->isVisibleTo(home.window));
}

TEST(LargeFolder, AFirstStartShowsTodayThenTheNewestDaysFirstAndKeepsTheirRows) {
  Home home;
  ASSERT_TRUE(home.dir.isValid());
  constexpr int kDays = 1000;  // "1,000 of 1,000" is more than the sidebar's line holds
  ASSERT_NO_FATAL_FAILURE(writeDays(home.folder, kDays, 2));
  home.start(true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(home.window));
  ASSERT_TRUE(home.store().readingFolder());
  // Today with the composer, from the first paint on.
  EXPECT_EQ(home.window->title(), QStringLiteral("Today"));
  EXPECT_EQ(home.window->subtitle(), QLocale().dayName(QDate::currentDate().dayOfWeek()));
  EXPECT_TRUE(home.window->composer()->isVisibleTo(home.window));

  const qint64 yesterday = QDate::currentDate().addDays(-1).startOfDay().toMSecsSinceEpoch();
  const EntryStream& stream = *home.window->todayStream()->entryStream();
  QList<QPointer<EntryRow>> firstRows;
  QList<qint64> topDays;  // the first day shown, at each change while the read runs
  bool noteWhole = true;  // the sidebar's note of the read
  QObject::connect(&home.store(), &NuvraStore::readingChanged, [&] {
    if (!home.store().readingFolder()) return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);  // the note laid out anew
    const ReadingNote& railNote = *home.window->railReadingNote();
    if (railNote.isVisible() && !showsWholly(railNote)) noteWhole = false;
    if (stream.dayViews().isEmpty()) return;
    topDays.append(stream.dayViews().first()->date());
    if (firstRows.isEmpty()) {
      for (EntryRow* row : stream.dayViews().first()->rows()) firstRows.append(row);
    }
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !home.store().readingFolder(); }, kLargeFolderWaitMs));
  EXPECT_EQ(home.store().entries().size(), 2 * kDays);

  // The newest day on top all along, in the rows it got first.
  ASSERT_FALSE(topDays.isEmpty());
  EXPECT_EQ(topDays, QList<qint64>(topDays.size(), yesterday));
  const QList<EntryRow*> rows = stream.dayViews().first()->rows();
  ASSERT_EQ(rows.size(), firstRows.size());
  for (qsizetype i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], firstRows[i].data()) << "row " << i << " made again";
  EXPECT_TRUE(noteWhole);
}

}  // namespace
