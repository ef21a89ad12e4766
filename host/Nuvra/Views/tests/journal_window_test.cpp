/*
 * Checks the journal window as a whole: its title and subtitle, sidebar, sheets, heat map, notes
 * about the folder, and search. Windows share one AppModel, so a change made through the model or
 * in one window shows in the others. Stores and search workers are handed to the window as plain
 * pointers and do their slow work in the background, so the tests wait for a condition before they
 * check a result. Small facades stand in for the search index, answering with fixed hits, failing,
 * or holding a search until the test lets it go. The objects a window uses are declared before it,
 * so that they outlive it.
 */
#include "Nuvra/Views/journal_window.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QWheelEvent>
#include <QLabel>
#include <QMenu>
#include <QCalendarWidget>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Nuvra/Views/activity_heatmap.h"
#include "Nuvra/Views/composer.h"
#include "Nuvra/Views/day_rail.h"
#include "Nuvra/Views/jump_to_date_sheet.h"
#include "Nuvra/Views/not_taken_in_note.h"
#include "Nuvra/Views/reading_note.h"
#include "Nuvra/Views/reading_order.h"
#include "Nuvra/Views/today_stream.h"
#include "Nuvra/Model/journal.h"
#include "Nuvra/Model/nuvra_archive.h"
#include "Nuvra/Store/journal_tables.h"
#include "OstrelShell/Workspace/workspace_store.h"
#include "Nuvra/Store/nuvra_store.h"
#include "OstrelShell/Chrome/sidebar_search_field.h"
#include "OstrelShell/Chrome/suite_sidebar.h"
#include "Nuvra/Views/tests/views_fixture.h"
#include "platform/tests/qt_app.h"
#include "Nuvra/Views/search_results.h"
#include "OstrelShell/Search/chip_bar.h"
#include "OstrelShell/Search/advanced_search_view.h"
#include "OstrelShell/Search/search_worker.h"

using namespace nuvra;

namespace {

// Days run newest first from kMar5 back, each with one entry at its start, so the result has count
// + 1 items.
QList<EntryDay> daysWithEntries(int count) {
  QList<EntryDay> days{EntryDay{kMar5 + kDay, {}}};  // today's placeholder does not count
  for (int i = 0; i < count; ++i) days.append(EntryDay{kMar5 - i * kDay, {JournalEntry{newEntryId(), kMar5 - i * kDay, "x"}}});
  return days;
}

// The subtitle with Activity's coverage worked out as its view does, in the system's zone.
QString subtitleOf(const NuvraView& view, const QList<EntryDay>& days, qint64 nowMs) {
  const QTimeZone local = QTimeZone::systemTimeZone();
  // Coverage is worked out by the caller and passed in; navigationSubtitle only puts it into
  // words.
  return navigationSubtitle(view, days, nowMs, yearCoveragePercent(days, local, localDate(nowMs, local)));
}

}  // namespace

// The share is rounded to the nearest percent of 365 days: one day is 0.27 and shows as 0%, two
// are 0.55 and show as 1%. Entries from before the last year add nothing, so ten years of them
// still give 100%.
TEST(JournalWindow, CoverageIsTheShareOfTheLastYearsDays) {
  const struct {
    int days;
    const char* subtitle;
  } cases[] = {{0, "0% coverage"}, {1, "0% coverage"}, {2, "1% coverage"},
               {365, "100% coverage"}, {400, "100% coverage"}, {3653, "100% coverage"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    EXPECT_EQ(subtitleOf(NuvraView::activity(), daysWithEntries(c.days), kMar5 + 9 * 3'600'000), c.subtitle);
  }
}

// A day view finds its day from any moment within it, so a search hit at 05:00 has the same title
// as midnight. "frozen" takes the place of the date once the newest entry is more than kDay old,
// here from 09:00 the next day plus one millisecond. A day without entries keeps its date, however
// old it is.
TEST(JournalWindow, TitleAndSubtitleFollowTheView) {
  const qint64 written = kMar5 + 9 * 3'600'000;
  const QList<EntryDay> days = {EntryDay{kMar5, {JournalEntry{newEntryId(), written, "x"}}}};
  const struct {
    NuvraView view;
    qint64 now;
    const char* title;
    const char* subtitle;
  } cases[] = {
      {NuvraView::today(), kMar5 + kDay, "Today", "Friday"},
      {NuvraView::activity(), kMar5, "Activity", "0% coverage"},
      {NuvraView::day(kMar5), written + kDay, "Thursday", "March 5, 2026"},
      {NuvraView::day(kMar5), written + kDay + 1, "Thursday", "frozen"},
      {NuvraView::day(kMar5 + 5 * 3'600'000), written + 2 * kDay, "Thursday", "frozen"},  // a hit's moment
      {NuvraView::day(kMar5 - kDay), written + 2 * kDay, "Wednesday", "March 4, 2026"},   // no entries
  };
  for (const auto& c : cases) {
    EXPECT_EQ(navigationTitle(c.view), c.title);
    EXPECT_EQ(subtitleOf(c.view, days, c.now), c.subtitle) << c.title;
  }
  EXPECT_EQ(subtitleOf(NuvraView::activity(), daysWithEntries(2), kMar5), "1% coverage");
}

// Blank means spaces and tabs: a line break counts as text and starts a search. A blank query ends
// the search but leaves the view where it was.
TEST(JournalWindow, SearchTextSwitchesToTodayOnlyWhenNotBlank) {
  const struct {
    const char* query;
    bool searching;
    bool today;
  } cases[] = {{"walk", true, true}, {" \t ", false, false}, {"", false, false}, {"\n", true, true}};
  for (const auto& c : cases) {
    AppModel app;
    app.setView(NuvraView::day(kMar5));
    // Starts from the opposite state, so that the expected value has to be set by the call and
    // cannot be left over.
    app.setSearching(!c.searching);
    app.setQuery(c.query);
    searchTextChanged(app);
    EXPECT_EQ(app.searching(), c.searching) << '"' << c.query << '"';
    EXPECT_EQ(app.view() == NuvraView::today(), c.today) << '"' << c.query << '"';
  }
}

TEST(JournalWindow, SidebarSearchIsTheSharedQuery) {
  AppModel app;
  app.setView(NuvraView::day(kMar5));
  JournalWindow first(app, [] { return kMar5; });
  JournalWindow second(app, [] { return kMar5; });
  // The keys go to the first window alone; the second has to pick up the text and the new view
  // from the model.
  QTest::keyClicks(first.suiteSidebar()->searchField()->lineEdit(), "walk");
  EXPECT_EQ(app.query(), "walk");
  EXPECT_TRUE(app.searching());
  EXPECT_EQ(second.suiteSidebar()->searchText(), "walk");
  EXPECT_EQ(second.title(), "Today");
  // The tag takes the place of the plain word "walk" and is not added to it.
  app.toggleTag("work");
  EXPECT_EQ(first.suiteSidebar()->searchText(), "#work");
  const auto* field = first.suiteSidebar()->searchField();
  // The tag leaves the text line and stands as a chip, while searchText() still gives the whole
  // query, chips included.
  EXPECT_EQ(field->chipState().chips, (std::vector<ostrel::shell::SearchChip>{{"tag", "work", false}}));
  EXPECT_EQ(field->lineEdit()->text(), "");
}

TEST(JournalWindow, ShellWithAFixedSidebarRange) {
  AppModel app;
  JournalWindow window(app, [] { return kMar5; });
  EXPECT_EQ(window.minimumSize(), QSize(720, 480));
  EXPECT_EQ(window.splitter()->widget(0)->minimumWidth(), 220);
  EXPECT_EQ(window.splitter()->widget(0)->maximumWidth(), 320);
  EXPECT_EQ(window.suiteSidebar()->searchField()->lineEdit()->placeholderText(), "Search journal");
  window.setDays(daysWithEntries(3));
  // daysWithEntries(3) holds four days, but today's empty placeholder has no row in the rail.
  EXPECT_EQ(window.rail()->days().size(), 3);
  window.activityAction()->trigger();
  EXPECT_EQ(app.view(), NuvraView::activity());
  EXPECT_EQ(window.subtitle(), "1% coverage");
  // The subtitle has to follow new days while Activity is already showing, without a change of
  // view.
  window.setDays(daysWithEntries(365));
  EXPECT_EQ(window.subtitle(), "100% coverage");
}

TEST(JournalWindow, JumpSheetOpensTheStartOfTheChosenDay) {
  AppModel app;
  JournalWindow window(app, [] { return kMar5 + 15 * 3'600'000; });
  // The model's flag opens the sheet. Go and Cancel both clear it, so the same call can open the
  // sheet again below.
  app.setShowingJump(true);
  ASSERT_TRUE(window.jumpSheet());
  EXPECT_EQ(window.jumpSheet()->titleLabel()->text(), "Jump to Date");
  EXPECT_EQ(window.jumpSheet()->width(), 360);
  EXPECT_EQ(window.jumpSheet()->windowModality(), Qt::WindowModal);
  // The calendar starts at the day of the window's clock, whatever the time of day.
  EXPECT_EQ(window.jumpSheet()->calendar()->selectedDate(), QDate(2026, 3, 5));
  window.jumpSheet()->calendar()->setSelectedDate(QDate(2026, 2, 1));
  window.jumpSheet()->goButton()->click();
  // The view is set to the day's start in local time, which is the value the rail compares a row
  // with.
  EXPECT_EQ(app.view(), NuvraView::day(QDate(2026, 2, 1).startOfDay().toMSecsSinceEpoch()));
  EXPECT_FALSE(app.showingJump());

  app.setShowingJump(true);
  ASSERT_TRUE(window.jumpSheet());
  window.jumpSheet()->cancelButton()->click();
  EXPECT_FALSE(app.showingJump());
  EXPECT_EQ(app.view(), NuvraView::day(QDate(2026, 2, 1).startOfDay().toMSecsSinceEpoch()));
}

TEST(JournalWindow, ActivityViewShowsTheHeatMapOfTheWindowsDays) {
  AppModel app;
  JournalWindow window(app, [] { return kMar5 + 2 * kDay; });  // a Saturday
  window.setDays(daysWithEntries(3));
  // The heat map is part of the detail area from the start and is hidden until the view asks for
  // it.
  EXPECT_TRUE(window.detail()->isAncestorOf(window.heatmap()));
  EXPECT_FALSE(window.heatmap()->isVisibleTo(&window));
  app.setView(NuvraView::activity());
  EXPECT_TRUE(window.heatmap()->isVisibleTo(&window));
  EXPECT_EQ(window.heatmap()->figureTexts(), (QStringList{"3", "1%", "3"}));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // A click on a day of the grid opens it in the window.
  HeatmapGrid* grid = window.heatmap()->grid();
  // Cells are numbered by days from the summary's start, so the index of a date is its distance
  // from there.
  const int index = static_cast<int>(window.heatmap()->summary().start.daysTo(QDate(2026, 3, 4)));
  QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(index).center());
  // March 4 is the day before kMar5. Opening it leaves Activity, so the heat map hides again.
  EXPECT_EQ(app.view(), NuvraView::day(kMar5 - kDay));
  EXPECT_EQ(window.title(), "Wednesday");
  EXPECT_FALSE(window.heatmap()->isVisibleTo(&window));
}

// On a narrow window the grid leaves out the oldest weeks and does not scroll, so today's cell is
// in sight at both sizes.
TEST(JournalWindow, HeatMapShowsTodaysWeekWithoutScrollingAtTheDefaultAndTheSmallestSize) {
  AppModel app;
  app.setView(NuvraView::activity());
  JournalWindow window(app, [] { return kMar5 + 12 * 3'600'000; });  // a Thursday
  window.setDays(daysWithEntries(3));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (const QSize size : {QSize(1100, 720), QSize(720, 480)}) {
    SCOPED_TRACE(size.width());
    window.resize(size);
    QTest::qWait(50);  // the layouts settle
    ActivityHeatmap* heatmap = window.heatmap();
    EXPECT_FALSE(heatmap->horizontalScrollBar()->isVisible());
    const HeatmapGrid* grid = heatmap->grid();
    // The last cell shown is today's, since the grid holds no later day.
    const int today = heatmap->summary().daysShown - 1;
    const QRect cell = grid->cellRect(today);
    ASSERT_FALSE(cell.isEmpty());
    // Cell positions are relative to the grid, so they are mapped to the viewport before asking
    // what is in sight.
    const QRect inView(grid->mapTo(heatmap->viewport(), cell.topLeft()), cell.size());
    EXPECT_TRUE(heatmap->viewport()->rect().contains(inView));
    // cellAt() has to undo cellRect(), or a click would open another day than the one under the
    // pointer.
    EXPECT_EQ(grid->cellAt(cell.center()), today);
    // The whole of this week's column is in sight, and every week of the year at the default size.
    EXPECT_FALSE(grid->cellRect(today - today % 7).isEmpty());
    if (size.width() == 1100) {
      EXPECT_EQ(grid->firstWeekShown(), 0);
    }
  }
}

TEST(JournalWindow, DayFilesNotTakenInAreListedWithTheirReasonsAtTheHeadOfTheWindow) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = "Journal/2026/03/20260305_log.md";
  QDir().mkpath(folder.path() + "/Journal/2026/03");
  QFile file(folder.path() + '/' + path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The byte e9 followed by a full stop is no valid UTF-8, so the whole file is refused and not
  // read with a replacement character.
  file.write("Words from elsewhere, caf\xe9.\n");
  file.close();
  // A copy a sync tool left beside it is told apart: it holds no day back.
  QFile copy(folder.path() + '/' + path + ".orig");
  ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
  copy.close();
  // A folder whose name no path can reach is named beside it.
  ASSERT_EQ(::mkdir(QFile::encodeName(folder.path() + "/Journal/2026/").append('\xff').constData(), 0755), 0);
  ostrel::platform::MemoryDefaults defaults;
  // The mount looks its folder up under this key, so both places must use the same name.
  defaults.setValue("nuvra.folderMount", folder.path());
  auto mount = std::make_shared<ostrel::shell::FolderMount>("nuvra.folderMount", defaults);
  NuvraStore store(QList<JournalEntry>{}, mount, QTimeZone::utc());
  // The store reads the folder on another thread, and its list of files is complete only once that
  // is done.
  ASSERT_TRUE(ostrel::testing::waitFor([&] { return !store.readingFolder(); }));  // read on the mount's queue
  AppModel app;
  JournalWindow window(app, [] { return kMar5; });
  window.show();
  EXPECT_TRUE(window.notTakenInNote()->isHidden());

  window.setStore(&store, nullptr, QTimeZone::utc());
  EXPECT_TRUE(window.notTakenInNote()->isVisible());
  // The first sentence counts day files and folders. Copies are counted in a sentence of their
  // own, since they keep no day out of the journal.
  EXPECT_TRUE(window.notTakenInNote()->text().startsWith("1 day file and 1 folder not taken in."));
  // The byte that is not UTF-8 is written out as \xff, so that the folder can still be told from
  // others.
  EXPECT_TRUE(window.notTakenInNote()->text().contains("Journal/2026/\\xff/ \u2014 Its name is not UTF-8"));
  EXPECT_TRUE(window.notTakenInNote()->text().contains(path + " \u2014 It is not UTF-8 text."));
  EXPECT_TRUE(window.notTakenInNote()->text().contains("\n1 copy of a day file not taken in."));
  EXPECT_TRUE(window.notTakenInNote()->text().endsWith(path + ".orig \u2014 It looks like a copy of \"20260305_log.md\" "
                                                       "left by a sync tool or a merge: its words are in no entry. "
                                                       "Merge them into the day file by hand, then remove the copy."));
  // Without a store there is nothing to report, so the note has to hide and not keep the old list.
  window.setStore(nullptr, nullptr, QTimeZone::utc());
  EXPECT_TRUE(window.notTakenInNote()->isHidden());
}

namespace {

// `copies` copies a sync tool left beside a day file and `unreadable` day files that are not UTF-8,
// in a journal folder under `root`.
void layOutFilesNotTakenIn(const QString& root, int unreadable, int copies) {
  QDir().mkpath(root + "/Journal/2026/03");
  for (int i = 0; i < unreadable + copies; ++i) {
    // The names differ by number: day files run from 20260301 on, and copies carry `i` in their
    // conflict mark. The count of unreadable files must stay within the days of March.
    const QString name = i < unreadable ? QStringLiteral("202603%1_log.md").arg(i + 1, 2, 10, QChar('0'))
                                        : QStringLiteral("20260305_log.sync-conflict-20260305-1010%1-ABCDEFG.md")
                                              .arg(i, 2, 10, QChar('0'));
    QFile file(root + "/Journal/2026/03/" + name);
    // A failed ASSERT leaves this helper but not the test that called it, so callers wrap the call
    // in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Words from elsewhere, caf\xe9.\n");
  }
}

}  // namespace

// Three files are listed whole, while five already fold to one line. The summary joins both kinds
// with "and" when there are both, and leaves out a kind that has none.
TEST(JournalWindow, ALongListOfFilesNotTakenInFoldsToALineThatOpensOnDemand) {
  const struct {
    const char* what;
    int unreadable;
    int copies;
    const char* summary;  // empty: listed whole, without a folded line
  } cases[] = {
      {"a few", 1, 2, ""},
      {"69 copies", 0, 69, "69 copies of day files not taken in"},
      {"day files and a copy", 4, 1, "4 day files and 1 copy of a day file not taken in"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_NO_FATAL_FAILURE(layOutFilesNotTakenIn(folder.path(), c.unreadable, c.copies));
    ostrel::platform::MemoryDefaults defaults;
    defaults.setValue("nuvra.folderMount", folder.path());
    auto mount = std::make_shared<ostrel::shell::FolderMount>("nuvra.folderMount", defaults);
    NuvraStore store(QList<JournalEntry>{}, mount, QTimeZone::utc());
    ASSERT_TRUE(ostrel::testing::waitFor([&] { return !store.readingFolder(); }));
    ASSERT_EQ(store.notTakenIn().size(), c.unreadable + c.copies);
    AppModel app;
    JournalWindow window(app, [] { return kMar5; });
    window.setStore(&store, nullptr, QTimeZone::utc());
    window.resize(1100, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The note's height depends on wrapped text and settles only after the first layout passes.
    QTest::qWait(50);  // the layouts settle
    NotTakenInNote* note = window.notTakenInNote();
    const Composer* composer = window.composer();
    // The composer counts as whole when no part of it is covered or pushed out of the window,
    // which is what a long list would do.
    const auto composerWhole = [&] { return composer->visibleRegion().boundingRect() == composer->rect(); };
    // Folded or not, no file and no reason is lost.
    for (const NotTakenIn& file : store.notTakenIn()) {
      // The note's text names each file even while the list is folded, so nothing is lost to
      // someone who reads that text.
      EXPECT_TRUE(note->text().contains(file.path + " \u2014 " + file.reason)) << file.path.toStdString();
    }
    EXPECT_TRUE(composerWhole());
    EXPECT_EQ(note->summary(), c.summary);
    QToolButton* toggle = note->toggleButton();
    // A short list has no folded state, so the steps below, which open and close it, do not apply.
    if (*c.summary == '\0') {
      EXPECT_FALSE(toggle->isVisible());
      EXPECT_TRUE(note->listView()->isVisible());
      continue;
    }
    EXPECT_FALSE(note->listView()->isVisible());
    // Folded, the note takes less than 90 of the window's 900 pixels.
    EXPECT_LT(note->height(), window.height() / 10);
    EXPECT_TRUE(readingOrder(&window).contains(toggle));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(toggle);
    ASSERT_TRUE(face && face->actionInterface());
    EXPECT_EQ(face->role(), QAccessible::Button);
    // The accessible name says what a press will do, so it changes with the state. The same
    // interface is asked again below.
    EXPECT_EQ(face->text(QAccessible::Name), "Show the files not taken in");

    // The keyboard opens it; the list scrolls within a part of the window, and Tab reaches it.
    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_Space);
    QTest::qWait(50);
    EXPECT_TRUE(note->isOpen());
    EXPECT_TRUE(note->listView()->isVisible());
    EXPECT_TRUE(readingOrder(&window).contains(note->listView()));
    // A third of the window is the limit even for 69 files; what does not fit is scrolled within
    // the list.
    EXPECT_LT(note->height(), window.height() / 3);
    EXPECT_TRUE(composerWhole());
    EXPECT_EQ(face->text(QAccessible::Name), "Hide the files not taken in");

    // A screen reader's press folds it again.
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(note->isOpen());
    EXPECT_FALSE(note->listView()->isVisible());
    EXPECT_EQ(face->text(QAccessible::Name), "Show the files not taken in");
  }
}

// The folder holds three day files, and the notes have to go from a general text to a count and
// then away. The stream and the rail must say the same at each step.
TEST(JournalWindow, AFirstReadSaysHowFarItHasComeInTheStreamAndTheRail) {
  QTemporaryDir folder;
  QTemporaryDir data;
  ASSERT_TRUE(folder.isValid() && data.isValid());
  for (int i = 0; i < 3; ++i) {
    const qint64 at = kMar5 - i * kDay + 9 * 3'600'000;
    // The path comes from the archive's own rule, so the files lie where the store will look for
    // them.
    const QString path = folder.path() + '/' + NuvraArchive::dayFilePath(at, QTimeZone::utc(), "Journal/");
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(NuvraArchive::serializeDay({JournalEntry{newEntryId(), at, "x"}}, at, QTimeZone::utc()).toUtf8());
  }
  const QString db = data.path() + "/workspace.wheel";
  // Opens the workspace at this path before the two facades open the same file.
  ostrel::workspace::WorkspaceStore::open(db);
  auto records = ostrel::binding::records::RecordsFacade::open(db.toStdString(), "TEST-DEVICE", journalRecordTable());
  auto conflicts = ostrel::binding::records::ConflictFacade::open(db.toStdString());
  ostrel::platform::MemoryDefaults defaults;
  defaults.setValue("nuvra.folderMount", folder.path());
  auto mount = std::make_shared<ostrel::shell::FolderMount>("nuvra.folderMount", defaults);
  NuvraStoreServices services;
  // There is no wait after this: the window has to be attached while the folder is still being
  // read.
  NuvraStore store(records, conflicts, mount, QTimeZone::utc(), kRootJournalId, std::nullopt, services);

  AppModel app;
  JournalWindow window(app, [] { return kMar5; });
  window.setStore(&store, nullptr, QTimeZone::utc());
  const ReadingNote* stream = window.todayStream()->readingNote();
  const ReadingNote* rail = window.railReadingNote();
  // No events have been processed since the store was made, so no count has come in and the
  // general text must show.
  EXPECT_EQ(stream->text(), "Reading the journal\u2026");
  EXPECT_EQ(rail->text(), stream->text());
  EXPECT_FALSE(stream->isHidden());
  EXPECT_FALSE(rail->isHidden());

  QStringList said;
  // Connected after setStore: Qt calls slots in the order they were connected, so the notes are up
  // to date by the time their text is read here.
  QObject::connect(&store, &NuvraStore::readingChanged, [&] {
    EXPECT_EQ(rail->text(), stream->text());
    said << stream->text();
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !store.readingFolder(); }, 10'000));
  const QString reading = "Reading day files\u2026 %1 of 3";
  // Reports the main thread had no time for are folded into the next one: the count can skip, but
  // it always ends at the whole before the note goes.
  ASSERT_GE(said.size(), 2);
  EXPECT_EQ(said.mid(said.size() - 2), QStringList({reading.arg(3), ""}));
  for (const QString& text : said.mid(0, said.size() - 2)) EXPECT_TRUE(text.startsWith("Reading day files\u2026 ")) << qPrintable(text);
  EXPECT_TRUE(stream->isHidden());
  EXPECT_TRUE(rail->isHidden());
  EXPECT_EQ(store.entries().size(), 3);
}

namespace {

// Tags "work" and "home"; a search finds one entry for "#work" and nothing else.
struct TaggedFacade : ostrel::binding::records::SearchFacadeProtocol {
  using Hit = ostrel::binding::records::SearchHit;
  std::vector<Hit> searchDocuments(std::string_view q, std::string_view, int32_t, uint32_t, uint32_t) const override {
    // Matches the whole query, so a query with any further word or filter finds nothing.
    if (q != "#work") return {};
    return {Hit{"e1", std::nullopt, "planning the week #work", kMar5, kMar5, 1, "log"}};
  }
  std::vector<Hit> searchAll(std::string_view, int32_t, uint32_t) const override { return {}; }
  std::vector<Hit> searchItems(std::string_view, int32_t, uint32_t, uint32_t) const override { return {}; }
  std::vector<std::string> suggestTags(std::string_view prefix, std::string_view scope, uint32_t limit) const override {
    // Pins what the window asks for: names from the journal's own scope, at most eight of them.
    EXPECT_EQ(scope, "log");
    EXPECT_EQ(limit, 8u);
    // A bare "#" asks with an empty prefix and gets both names, in the order the list must show
    // them.
    return prefix.empty() ? std::vector<std::string>{"work", "home"} : std::vector<std::string>{};
  }
};

// The same, whose tag names cannot be listed.
struct UntaggedFacade : TaggedFacade {
  std::vector<std::string> suggestTags(std::string_view, std::string_view, uint32_t) const override {
    // The message is what the user has to see under the field, so the test looks for these words.
    throw ostrel::binding::records::SearchError::invalidScope("index locked");
  }
};

}  // namespace

// A window on `entries` whose search runs over `Facade`, with "#" typed into its search field.
template <typename Facade>
struct TagTyped {
  // The window keeps pointers to the store and the worker. It is declared after them, so it is
  // built last and destroyed first.
  explicit TagTyped(QList<JournalEntry> entries)
      : store(std::move(entries), nullptr, QTimeZone::utc()),
        worker([] { return std::make_unique<ostrel::shell::WorkspaceSearch>(std::make_shared<Facade>(), [] { return 0; }); }),
        window(app, [] { return kMar5; }) {
    window.setStore(&store, nullptr, QTimeZone::utc());
    window.setSearchWorker(&worker);
    window.show();
    // EXPECT is used because ASSERT returns from the function, which a constructor does not allow.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The field takes the keyboard focus only in an active window, so this comes before
    // focusField().
    window.activateWindow();
    field = window.suiteSidebar()->searchField();
    field->focusField();
    QTest::keyClicks(field->lineEdit(), "#");
  }
  AppModel app;
  NuvraStore store;
  ostrel::shell::SearchWorker worker;
  JournalWindow window;
  ostrel::shell::SidebarSearchField* field = nullptr;
};

TEST(JournalWindow, AFailedTagLookupSaysWhyUnderTheField) {
  TagTyped<UntaggedFacade> typed({{"e1", kMar5, "planning the week #work"}});
  auto* field = typed.field;
  // The lookup runs on the worker, so its failure arrives some time after the key press.
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->tagNote()->isVisible(); }));
  EXPECT_TRUE(field->tagNote()->text().contains("index locked")) << field->tagNote()->text().toStdString();
  auto* list = field->suggestionList();
  // The store holds an entry with this very tag, and it must still not be offered: a failed lookup
  // is not filled in from elsewhere.
  for (int i = 0; i < list->count(); ++i) EXPECT_NE(list->rowAt(i)->mainText(), "#work");
}

TEST(JournalWindow, AClickedTagSuggestionBecomesAChipAndFiltersTheStream) {
  TagTyped<TaggedFacade> typed({{"e1", kMar5, "planning the week #work"}, {"e2", kMar5, "walk #home"}});
  AppModel& app = typed.app;
  JournalWindow& window = typed.window;
  auto* field = typed.field;
  auto* list = field->suggestionList();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 2; }));  // the tag names arrive from the worker
  EXPECT_EQ(list->rowAt(0)->mainText(), "#work");
  EXPECT_EQ(list->rowAt(1)->mainText(), "#home");
  // The click lands 4 pixels from the right edge, well past the text, since the whole row has to
  // react.
  QTest::mouseClick(list->rowAt(0), Qt::LeftButton, {}, QPoint(list->rowAt(0)->width() - 4, 4));
  EXPECT_EQ(field->chipBar()->count(), 1);
  EXPECT_EQ(app.query(), "#work");
  SearchResults* results = window.todayStream()->searchResults();
  // The entry tagged "#home" is in the store as well, so a single hit shows that the stream is
  // filtered.
  ASSERT_TRUE(QTest::qWaitFor([&] { return results->hits().size() == 1; }));
  // Saves a picture of the window when the variable names a file, and does nothing otherwise.
  if (const QByteArray shot = qgetenv("NUVRA_TEST_SHOT"); !shot.isEmpty()) window.grab().save(QString::fromUtf8(shot));
}

namespace {

// Finds the entry "e1" for "river", a task item for "boat", and nothing else.
struct EverywhereFacade : ostrel::binding::records::SearchFacadeProtocol {
  using Hit = ostrel::binding::records::SearchHit;
  // The 37.123 seconds past the day's start tell a view opened at the hit's moment from one opened
  // at the start of its day.
  static constexpr int64_t kWritten = kMar5 - 3 * kDay + 37'123;
  std::vector<Hit> searchAll(std::string_view q, int32_t, uint32_t limit) const override {
    // Pins how many hits the sheet asks for.
    EXPECT_EQ(limit, 30u);
    if (q == "river") return {Hit{"e1", std::nullopt, "by the <mark>river</mark>", kWritten, kWritten, 1, "log"}};
    return {};
  }
  std::vector<Hit> searchDocuments(std::string_view, std::string_view, int32_t, uint32_t, uint32_t) const override {
    return {};
  }
  std::vector<Hit> searchItems(std::string_view, int32_t, uint32_t, uint32_t) const override { return {}; }
  std::vector<std::string> suggestTags(std::string_view, std::string_view, uint32_t) const override { return {}; }
};

}  // namespace

TEST(JournalWindow, SearchEverywhereOpensALocalHitsDayAtItsMoment) {
  AppModel app;
  ostrel::shell::SearchWorker worker([] {
    return std::make_unique<ostrel::shell::WorkspaceSearch>(std::make_shared<EverywhereFacade>(), [] { return 0; });
  });
  JournalWindow window(app, [] { return kMar5; });
  window.setSearchWorker(&worker);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The sheet is made when the flag is set and does not exist before.
  EXPECT_EQ(window.searchSheet(), nullptr);
  app.setShowingAdvancedSearch(true);
  ostrel::shell::AdvancedSearchView* sheet = window.searchSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
  QTest::keyClicks(sheet->field(), "river");
  // Return may come before the hits have arrived; the first one then opens as soon as they do,
  // which is why the view is waited for.
  QTest::keyClick(sheet->field(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.view() != NuvraView::today(); }));
  EXPECT_EQ(app.view(), NuvraView::day(EverywhereFacade::kWritten));
  EXPECT_FALSE(app.showingAdvancedSearch());
  // The flag is cleared at once, but the sheet itself goes a little later, through the event loop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.searchSheet() == nullptr; }));
}

// The flag belongs to the shared model, so setting it opens a sheet in both windows, and closing
// one sheet closes the other too. Escape, the Done button and closing the whole window must all
// clear the flag, or the next request would change nothing and open no sheet.
TEST(JournalWindow, EachWindowHasItsSheetAndClosingEitherWayClearsTheFlag) {
  enum class Closing { escape, done, window };
  for (const Closing closing : {Closing::escape, Closing::done, Closing::window}) {
    SCOPED_TRACE(static_cast<int>(closing));
    AppModel app;
    auto first = std::make_unique<JournalWindow>(app, [] { return kMar5; });
    JournalWindow second(app, [] { return kMar5; });
    first->show();
    second.show();
    app.setShowingAdvancedSearch(true);
    ostrel::shell::AdvancedSearchView* mine = first->searchSheet();
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(second.searchSheet(), nullptr);
    EXPECT_NE(mine, second.searchSheet());
    // The sheet belongs to its window and blocks that one alone, so the other window stays usable.
    EXPECT_EQ(mine->parentWidget(), first.get());
    EXPECT_EQ(mine->windowModality(), Qt::WindowModal);
    EXPECT_EQ(mine->size(), QSize(720, 520));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mine));
    switch (closing) {
      case Closing::escape: QTest::keyClick(mine->field(), Qt::Key_Escape); break;
      case Closing::done: QTest::mouseClick(mine->doneButton(), Qt::LeftButton); break;
      case Closing::window: first->close(); break;
    }
    EXPECT_FALSE(app.showingAdvancedSearch());
    // The second window was not touched, so its sheet can go only because the flag was cleared.
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.searchSheet() == nullptr; }));
    // Presented again, it starts empty.
    app.setShowingAdvancedSearch(true);
    ASSERT_NE(second.searchSheet(), nullptr);
    EXPECT_TRUE(second.searchSheet()->state().isEmpty());
    app.setShowingAdvancedSearch(false);
  }
}

TEST(JournalWindow, TheMoreMenuPresentsSearchEverywhere) {
  AppModel app;
  JournalWindow window(app, [] { return kMar5; });
  window.show();
  QAction* item = nullptr;
  for (QAction* action : window.moreMenu()->actions()) {
    // Found by its text, so renaming the menu item means changing this test.
    if (action->text() == "Search Everywhere") item = action;
  }
  ASSERT_NE(item, nullptr);
  item->trigger();
  EXPECT_TRUE(app.showingAdvancedSearch());
  EXPECT_NE(window.searchSheet(), nullptr);
}

namespace {

// Every search holds until released: the sidebar's and the sheet's.
struct HeldEverywhere : ostrel::binding::records::SearchFacadeProtocol {
  using Hit = ostrel::binding::records::SearchHit;
  // Changed on the worker's thread and read by the test, so it is atomic, and mutable because the
  // search methods are const.
  mutable std::atomic<int> started{0};
  std::atomic<bool> released{false};
  std::vector<Hit> hold(std::string_view q) const {
    // Counts before it waits, so the test can tell that a search is under way and not just queued.
    ++started;
    while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The hit repeats the query and lies a day back, so opening it would visibly change the view
    // from today.
    return {Hit{"e1", std::nullopt, std::string(q), kMar5 - kDay, kMar5 - kDay, 1, "log"}};
  }
  std::vector<Hit> searchAll(std::string_view q, int32_t, uint32_t) const override { return hold(q); }
  std::vector<Hit> searchDocuments(std::string_view q, std::string_view, int32_t, uint32_t, uint32_t) const override {
    return hold(q);
  }
  std::vector<Hit> searchItems(std::string_view, int32_t, uint32_t, uint32_t) const override { return {}; }
  std::vector<std::string> suggestTags(std::string_view, std::string_view, uint32_t) const override { return {}; }
};

}  // namespace

// The window and its sheet go while their searches run: nothing reaches them, nothing opens.
TEST(JournalWindow, ClosingTheWindowDuringASearchNeitherCrashesNorDelivers) {
  AppModel app;
  NuvraStore store(QList<JournalEntry>{{"e1", kMar5 - kDay, "lighthouse"}}, nullptr, QTimeZone::utc());
  auto facade = std::make_shared<HeldEverywhere>();
  // The test and the worker share the facade, so the test can still release it after the window is
  // gone.
  ostrel::shell::SearchWorker worker([facade] {
    return std::make_unique<ostrel::shell::WorkspaceSearch>(facade, [] { return 0; });
  });
  auto window = std::make_unique<JournalWindow>(app, [] { return kMar5; });
  window->setStore(&store, nullptr, QTimeZone::utc());
  window->setSearchWorker(&worker);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  auto* field = window->suiteSidebar()->searchField();
  field->focusField();
  QTest::keyClicks(field->lineEdit(), "lighthouse");
  QTest::keyClick(field->lineEdit(), Qt::Key_Return);
  // The first search is now being held on the worker's thread, so the sheet's search has to queue
  // behind it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return facade->started == 1; }));
  app.setShowingAdvancedSearch(true);
  ostrel::shell::AdvancedSearchView* sheet = window->searchSheet();
  ASSERT_NE(sheet, nullptr);
  QTest::keyClicks(sheet->field(), "lighthouse");
  QTest::keyClick(sheet->field(), Qt::Key_Return);  // opens the hit once its search is in

  window->close();
  // The window is destroyed while one search is held and another waits. Releasing them afterwards
  // makes both answers come too late, which is the case to test.
  window.reset();
  facade->released = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return facade->started == 2; }));  // the sheet's search ran too
  bool flushed = false;  // asked after the held searches, on their thread: answered after them
  // Answers go to a receiver object; this one stays alive, so its answer does arrive.
  QObject receiver;
  worker.request<int>(ostrel::shell::SearchWorker::Lane::hits, [](const ostrel::shell::WorkspaceSearch&) { return 0; },
                      &receiver, [&](int) { flushed = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return flushed; }));
  // Delivers whatever is still posted, so that a late answer would show in the checks below.
  QCoreApplication::processEvents();
  EXPECT_EQ(app.view(), NuvraView::today());
  EXPECT_FALSE(app.showingAdvancedSearch());
}

namespace {

// One notch of a mouse wheel turned towards the user, over `area`'s view.
void wheelDown(QAbstractScrollArea* area) {
  const QPointF at = area->viewport()->rect().center();
  // Wheel angles are in eighths of a degree, so 120 is the 15 degrees of a usual notch, and a
  // negative y turns towards the user. The x part is zero: a sideways list has to translate the
  // turn itself.
  QWheelEvent turn(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(area->viewport(), &turn);
}

}  // namespace

TEST(JournalWindow, EveryChipsRemoveControlCanBeWheeledWholeIntoTheWidestSidebar) {
  const struct {
    const char* name;
    const char* query;
    int chips;
  } cases[] = {{"three dates and a tag", "#health before:2020-01-01 after:2019-06-01", 3},
               {"a tag longer than the sidebar", "#a-tag-that-goes-on-and-on-well-past-the-sidebars-edge #b", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppModel app;
    JournalWindow window(app, [] { return kMar5; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // At 320 the sidebar has its greatest width, and the chips must still be too long for it, or
    // there would be nothing to scroll.
    window.splitter()->setSizes({320, 780});  // the splitter at its widest
    app.setQuery(c.query);
    auto* bar = window.suiteSidebar()->searchField()->chipBar();
    ASSERT_EQ(bar->count(), c.chips);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible() && bar->horizontalScrollBar()->isVisible(); }))
        << "nothing shows that the chips go on past the edge";
    // The chips are taken from left to right and the wheel turns one way only, so no remove button
    // may be skipped on the way.
    for (int i = 0; i < c.chips; ++i) {
      SCOPED_TRACE(i);
      QWidget* remove = bar->chipAt(i)->removeButton();
      const auto whole = [&] {
        // The button's rectangle is mapped to the viewport, since its own coordinates do not
        // change when the bar scrolls.
        return bar->viewport()->rect().contains(QRect(remove->mapTo(bar->viewport(), QPoint()), remove->size()));
      };
      // Thirty turns are the limit, so a bar that does not scroll fails the check below and does
      // not loop for ever.
      for (int turns = 0; !whole() && turns < 30; ++turns) wheelDown(bar);
      EXPECT_TRUE(whole());
    }
    if (const QByteArray shot = qgetenv("NUVRA_TEST_SHOT"); !shot.isEmpty()) {
      // The number of chips goes into the name, so the two cases do not overwrite each other's
      // picture.
      window.grab().save(QString::fromUtf8(shot) + "-chips-" + QString::number(c.chips) + ".png");
    }
  }
}
