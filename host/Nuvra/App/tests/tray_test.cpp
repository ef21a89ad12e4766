// The tray: what its popover shows of today, commits from it, the day link of a row, where the
// popover goes, the icon's menu, and an app on a desktop without a tray.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "Nuvra/App/menu_bar_entry_view.h"
#include "Nuvra/App/nuvra_app.h"
#include "Nuvra/App/tray_controller.h"
#include "Nuvra/Store/nuvra_store.h"
#include "Nuvra/Views/journal_window.h"
#include "OstrelShell/Chrome/menu_bar_popover.h"
#include "platform/manual_queue.h"

using namespace nuvra;
using ostrel::shell::MenuBarPopover;

namespace {

// Times in these tests are milliseconds since the epoch, so a minute is 60 × 1000.
constexpr qint64 kMinute = 60'000;
// Saturday 2024-03-09, 23:45 in a zone five hours behind UTC (Sunday 04:45 UTC).
constexpr qint64 kTrayNow = 1'710'045'900'000;
// A fixed offset has no daylight saving rules, so every day in this zone is 24 hours long and the
// edges of the days stay put.
const QTimeZone kBehind(-5 * 3600);

// The view's actions capture the address of this struct, so it must stay where it was built. The
// view is declared last and is therefore destroyed first, while the lists its actions write to
// still exist.
struct TodayView {
  std::shared_ptr<NuvraStore> store;
  QStringList links;
  int opened = 0;
  std::unique_ptr<MenuBarEntryView> view;

  // A view over a store of `entries`; `keeps` false: a store that can hold no new entry.
  explicit TodayView(QList<JournalEntry> entries, bool keeps = true) {
    NuvraStoreServices services;
    services.now = [] { return kTrayNow; };
    // The flag has the opposite sense of `keeps`: the default leaves it false, and only the test
    // of a draft that nothing can hold turns it on.
    services.keepOnlyWhatIsStored = !keeps;
    store = std::make_shared<NuvraStore>(std::move(entries), nullptr, kBehind, services);
    view = std::make_unique<MenuBarEntryView>(
        store, [] { return kTrayNow; },
        MenuBarEntryView::Actions{[this](const QString& link) { links.append(link); }, [this] { ++opened; }});
    // Fills the popover at once, so a test can read its rows and labels without showing the view.
    view->refresh();
  }
  MenuBarPopover& popover() const { return *view->popover(); }
  QWidget* editor() const { return popover().captureField()->editor(); }

  // Shows the view active with its editor focused; call through ASSERT_NO_FATAL_FAILURE.
  void showActive() const {
    // The assertions below return only from this helper, not from the test, which is why callers
    // wrap it in ASSERT_NO_FATAL_FAILURE. Without an active window and a focused editor, the keys
    // typed later would not be a fair picture of a user writing.
    view->show();
    view->activateWindow();
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor()->hasFocus(); }, 1000));
  }
  // Types into the editor and presses Ctrl+Return, so a commit takes the same path as a user's.
  // The text is added to whatever draft is already there.
  void commit(const QString& typed) const {
    QTest::keyClicks(editor(), typed);
    QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);
    // The store's queue takes the save on the event loop, and its answer comes back there.
    for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
  }
};

// `count` entries today, a minute apart, the newest at 23:30 local, and one yesterday.
QList<JournalEntry> todayAndYesterday(int count) {
  // The list runs from newest to oldest. With a count of 0 only yesterday's entry is left, which
  // gives a store that is not empty but has nothing for today.
  QList<JournalEntry> entries;
  // 23:45 less 15 minutes is 23:30. Each further entry is a minute older, so a count of 7 ends at
  // 23:24, still on the same local day.
  const qint64 newest = kTrayNow - 15 * kMinute;
  for (int i = 0; i < count; ++i) entries.append({newEntryId(), newest - i * kMinute, QString("today %1").arg(i)});
  // Exactly 24 hours before the newest entry, so 23:30 on Friday the 8th in the zone of the tests.
  entries.append({newEntryId(), newest - 24 * 60 * kMinute, "yesterday"});
  return entries;
}

}  // namespace

TEST(MenuBarEntryView, SevenEntriesTodayShowTheNewestFiveAndACountOfSeven) {
  TodayView today(todayAndYesterday(7));
  const MenuBarPopover& popover = today.popover();
  EXPECT_EQ(popover.eyebrow()->text(), "WRITE → TODAY");
  EXPECT_EQ(popover.sectionLabel()->text(), "TODAY");
  // The count covers all of today's entries and not only the rows shown: seven entries from 23:30
  // to 23:24, of which the rows stop at 23:26. Yesterday's entry is in neither.
  EXPECT_EQ(popover.sectionCount()->text(), "7");
  QStringList rows;
  for (const ostrel::shell::GlanceRow* row : popover.rows()) {
    rows.append(row->timestamp()->text() + " " + row->item().primary);
  }
  EXPECT_EQ(rows, (QStringList{"23:30 today 0", "23:29 today 1", "23:28 today 2", "23:27 today 3", "23:26 today 4"}));
  EXPECT_EQ(popover.footer()->label()->text(), "Open Brackwheel Nuvra");
  EXPECT_EQ(popover.captureField()->mode(), MenuBarPopover::CaptureMode::note);
}

// The store still holds yesterday's entry, so the empty text depends on today alone and not on an
// empty journal.
TEST(MenuBarEntryView, NoEntryTodayShowsTheTwoLines) {
  TodayView today(todayAndYesterday(0));
  ASSERT_NE(today.popover().emptyVoice(), nullptr);
  EXPECT_EQ(today.popover().emptyVoice()->text()->text(),
            "Nothing written today.\nCapture a thought — the day will freeze it later.");
  // The heading is absent altogether, so no "TODAY" with a count of 0 stands above the two lines.
  EXPECT_EQ(today.popover().sectionHeading(), nullptr);
}

TEST(MenuBarEntryView, TodayFollowsAChangeOfTheSystemsZone) {
  // The services read this variable by reference, so assigning to it later acts as a change of the
  // system's zone under a running store.
  QTimeZone system = kBehind;
  // The queue moves only when the test advances it, so the store's periodic check runs without any
  // real waiting.
  ostrel::platform::ManualQueue timers(kTrayNow);
  NuvraStoreServices services{[] { return kTrayNow; }, &timers};
  services.zone = [&system] { return system; };
  auto store = std::make_shared<NuvraStore>(todayAndYesterday(2), nullptr, kBehind, services);
  MenuBarEntryView view(store, [] { return kTrayNow; }, {});
  view.refresh();
  EXPECT_EQ(view.popover()->sectionCount()->text(), "2");
  // Four hours and forty minutes behind UTC now: the clock reads 00:05 instead of 23:45, and the
  // newest entry 23:50 on Saturday instead of 23:30.
  system = QTimeZone(-5 * 3600 + 20 * 60);  // 00:05 on Sunday: 23:30 and 23:29 were yesterday
  // One check period lets the store notice the new zone. The clock lambdas keep returning
  // kTrayNow, so the change of day can come only from the zone and not from time passing.
  timers.advance(DayTurnTimer::kCheckMs);
  view.refresh();
  EXPECT_NE(view.popover()->emptyVoice(), nullptr);
  EXPECT_EQ(view.popover()->sectionHeading(), nullptr);
}

TEST(MenuBarEntryView, ABodyIsShownOnOneLineWithoutBoldMarks) {
  // Each line break becomes one space, so two in a row leave two spaces. Every pair of asterisks
  // is dropped, whether or not it encloses anything: "***x***" keeps one asterisk on each side,
  // and "2 ** 3" keeps both of its spaces.
  const std::pair<QString, QString> cases[] = {
      {"**bold**\nx", "bold x"},
      {"a\n\nb", "a  b"},
      {"***x*** and 2 ** 3", "*x* and 2  3"},
      {"no marks", "no marks"},
  };
  for (const auto& [body, line] : cases) {
    SCOPED_TRACE(body.toStdString());
    EXPECT_EQ(glancePrimary(body), line);
  }
  TodayView today({{newEntryId(), kTrayNow - kMinute, "**bold**\nx"}});
  today.view->show();
  // The same rule seen from the popover: the row itself shows the cleaned line, not only the
  // helper's result.
  EXPECT_EQ(today.popover().rows().value(0)->shownPrimary(), "bold x");
}

TEST(MenuBarEntryView, ARowLinksToTheLocalDayOfItsEntryAndClosesThePopover) {
  // 23:30 local is already the next day in UTC.
  TodayView today(todayAndYesterday(1));
  today.view->show();
  ostrel::shell::GlanceRow* row = today.popover().rows().value(0);
  ASSERT_NE(row, nullptr);
  // A real click on the middle of the row, so the row's own handling leads to the link and to the
  // closing of the popover.
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  EXPECT_EQ(today.links, QStringList{"bwnuvra://date/2024-03-09"});
  EXPECT_FALSE(today.view->isVisible());
  // The same moment read in UTC is 04:30 on the 10th. The link's day therefore depends on the zone
  // passed in, and the row above must have used the store's.
  EXPECT_EQ(dayLinkOf(kTrayNow - 15 * kMinute, QTimeZone::utc()), "bwnuvra://date/2024-03-10");
}

TEST(MenuBarEntryView, ABlankCommitKeepsItsDraftAndAWrittenOneIsSavedAndListed) {
  TodayView today(todayAndYesterday(0));
  ASSERT_NO_FATAL_FAILURE(today.showActive());
  // Two spaces are not an entry: nothing is saved and the draft stays exactly as typed.
  today.commit("  ");
  EXPECT_EQ(today.view->text(), "  ");
  EXPECT_EQ(today.store->entriesOn(kTrayNow, kBehind).size(), 0);

  // The two spaces are still in the editor, so the draft is now three spaces and the words. The
  // saved body has lost the spaces around it.
  today.commit(" written late");
  ASSERT_EQ(today.store->entriesOn(kTrayNow, kBehind).size(), 1);
  EXPECT_EQ(today.store->entries().first().body, "written late");
  EXPECT_EQ(today.view->text(), "");
  EXPECT_EQ(today.popover().captureField()->text(), "");
  EXPECT_TRUE(today.popover().captureField()->placeholder()->isVisible());
  // The list follows the store while shown.
  EXPECT_EQ(today.popover().sectionCount()->text(), "1");
  // Saved straight into the store, past the view and without a refresh(), so the count can rise to
  // 2 only if the shown view listens to the store.
  today.store->save("from a window", kTrayNow);
  EXPECT_EQ(today.popover().sectionCount()->text(), "2");
}

// A refused save must not cost the user the text: it stays in the view and in the field, and the
// reason appears beside it.
TEST(MenuBarEntryView, ADraftNothingCanHoldStaysWithTheReason) {
  TodayView today(todayAndYesterday(0), false);
  ASSERT_NO_FATAL_FAILURE(today.showActive());
  today.commit("do not lose me");
  EXPECT_TRUE(today.store->entries().size() == 1);  // yesterday's only
  EXPECT_EQ(today.view->text(), "do not lose me");
  EXPECT_EQ(today.popover().captureField()->text(), "do not lose me");
  EXPECT_FALSE(today.popover().notice()->isHidden());
  // The notice carries only the last line of the store's problem; for a problem of one line,
  // section() returns all of it.
  EXPECT_EQ(today.popover().notice()->text(), today.store->problem().section('\n', -1));
  // Keeps the comparison above honest, as two empty strings would be equal as well.
  EXPECT_FALSE(today.popover().notice()->text().isEmpty());
}

TEST(MenuBarEntryView, AnEntryTakenBackOutLaterGivesItsWordsBackToTheDraft) {
  TodayView today(todayAndYesterday(0));
  ASSERT_NO_FATAL_FAILURE(today.showActive());
  today.commit("first words");
  ASSERT_EQ(today.store->entries().first().body, "first words");
  // A copy, with the id the store gave the entry. The signal further down hands it back as the
  // entry that could not be kept.
  const JournalEntry saved = today.store->entries().first();
  // The commit emptied the editor, so these letters begin a new draft that the returned words must
  // not overwrite.
  QTest::keyClicks(today.editor(), "more");
  // What the store says when a save recorded behind the window finds nothing to hold it.
  emit today.store->unsaved({newEntryId(), kTrayNow, "another window's"});
  // The entry just reported has an id this view never committed, so its words do not enter the
  // draft here.
  EXPECT_EQ(today.view->text(), "more");
  emit today.store->unsaved(saved);
  // The returned words come first, then a blank line, then what was typed since.
  EXPECT_EQ(today.view->text(), "first words\n\nmore");
  EXPECT_EQ(today.popover().captureField()->text(), "first words\n\nmore");
  EXPECT_FALSE(today.popover().notice()->isHidden());
}

// The popover is centred on the icon and placed below it, or above it if there is no room below,
// then pushed inside the screen. The icon at 500 is 24 wide and its integer centre is 511, so the
// left edge is 511 - 160 = 351.
TEST(PopoverPlace, BesideTheIconOrAtThePointerAndInsideTheScreen) {
  const QRect screen(0, 0, 1000, 800);
  const QSize size(320, 300);
  // At the right edge 994 - 160 = 834 would leave the screen, so the limit 1000 - 320 = 680
  // applies. An empty icon rectangle makes the pointer count: 400 - 160 = 240, one pixel below it
  // at 6, or above it at 790 - 300 = 490.
  const struct {
    const char* name;
    QRect icon;
    QPoint pointer;
    QPoint place;
  } cases[] = {
      {"under an icon at the top", QRect(500, 0, 24, 24), {}, QPoint(351, 24)},
      {"over an icon at the bottom", QRect(500, 776, 24, 24), {}, QPoint(351, 476)},
      {"kept inside at the right edge", QRect(990, 0, 10, 10), {}, QPoint(680, 10)},
      {"kept inside at the left edge", QRect(0, 0, 10, 10), {}, QPoint(0, 10)},
      {"at the pointer without a geometry", QRect(), QPoint(400, 5), QPoint(240, 6)},
      {"over the pointer at the bottom", QRect(), QPoint(400, 790), QPoint(240, 490)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(popoverPlace(c.icon, c.pointer, size, screen), c.place);
  }
  // An offset screen and a popover taller than it: its top stays on the screen.
  EXPECT_EQ(popoverPlace(QRect(), QPoint(1500, 100), QSize(320, 900), QRect(1000, 0, 1000, 800)), QPoint(1340, 0));
}

TEST(TrayController, EachMenuItemReachesItsAction) {
  TodayView today(todayAndYesterday(2));
  // One list collects every action in the order reached, so each later comparison also shows that
  // nothing was called twice or in passing.
  QStringList reached;
  TrayController tray(today.store, [] { return kTrayNow; },
                      {[&](const QString& link) { reached.append("link " + link); }, [&] { reached.append("open"); },
                       [&] { reached.append("quick entry"); }, [&] { reached.append("quit"); }});
  for (const char* item : {"Quick Entry…", "Open Brackwheel Nuvra", "Quit Brackwheel Nuvra"}) {
    for (QAction* action : tray.menu().actions()) {
      if (action->text() == item) action->trigger();
    }
  }
  EXPECT_EQ(reached, (QStringList{"quick entry", "open", "quit"}));
  tray.showPopover();
  ASSERT_EQ(tray.view().popover()->sectionCount()->text(), "2");
  // The footer leads to the same action as the menu's Open item, hence the second "open" in the
  // final list, and it closes the popover. It has to be shown again before a row can be clicked.
  tray.view().popover()->footer()->trigger();
  EXPECT_FALSE(tray.popoverVisible());
  tray.showPopover();
  ostrel::shell::GlanceRow* row = tray.view().popover()->rows().value(0);
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  EXPECT_EQ(reached, (QStringList{"quick entry", "open", "quit", "open", "link bwnuvra://date/2024-03-09"}));
}

namespace {

class TrayApp : public testing::Test {
 protected:
  // The answer about a system tray is supplied here, so neither case depends on the desktop the
  // tests run on. The app keeps pointers to settings_ and defaults_; tests hold it in a local
  // variable, so it is gone before the fixture.
  std::unique_ptr<NuvraApp> start(bool trayAvailable) {
    NuvraEnvironment environment{&settings_, &defaults_, dir_.path(), {"nuvra"}, QTimeZone::utc()};
    environment.systemTrayAvailable = [trayAvailable] { return trayAvailable; };
    return std::make_unique<NuvraApp>(*qApp, environment);
  }

  QTemporaryDir dir_;
  // Built from dir_, which therefore has to be declared before it.
  QSettings settings_{dir_.filePath("defaults.ini"), QSettings::IniFormat};
  ostrel::platform::MemoryDefaults defaults_;
};

// Compares the full text, ellipsis included, and gives null if no item has it.
QAction* trayItem(QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

}  // namespace

TEST_F(TrayApp, WithoutASystemTrayThereIsNoIconAndTheAppStartsAsEver) {
  auto app = start(false);
  EXPECT_EQ(app->tray(), nullptr);
  JournalWindow* window = app->makeWindow(std::nullopt);
  window->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
  delete window;
}

TEST_F(TrayApp, TheIconsMenuReachesEveryAction) {
  auto app = start(true);
  ASSERT_NE(app->tray(), nullptr);
  TrayController& tray = *app->tray();
  EXPECT_EQ(tray.icon().toolTip(), "Brackwheel Nuvra");
  EXPECT_FALSE(tray.icon().icon().isNull());
  QStringList items;
  // Separators are written as a dash, so the comparison also fixes where the line before Quit
  // stands.
  for (QAction* action : tray.menu().actions()) items.append(action->isSeparator() ? "—" : action->text());
  EXPECT_EQ(items, (QStringList{"Today's Entries", "Quick Entry…", "Open Brackwheel Nuvra", "—", "Quit Brackwheel Nuvra"}));
  EXPECT_EQ(tray.icon().contextMenu(), &tray.menu());

  JournalWindow* window = app->makeWindow(std::nullopt);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  trayItem(tray.menu(), "Today's Entries")->trigger();
  EXPECT_TRUE(tray.popoverVisible());
  EXPECT_TRUE(tray.view().windowFlags().testFlag(Qt::Popup));
  tray.togglePopover();
  EXPECT_FALSE(tray.popoverVisible());
  // Emits the icon's own signal in place of a click on the desktop's tray, so the connection from
  // icon to popover is tested without a tray.
  emit tray.icon().activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(tray.popoverVisible());
  // Hidden by hand, so that the quick entry is opened with no popup left on the screen.
  tray.view().hide();

  trayItem(tray.menu(), "Quick Entry…")->trigger();
  EXPECT_TRUE(app->quickEntry().isVisible());
  app->quickEntry().hide();

  // A hidden window, not a missing one: the item has to bring this same window back.
  window->hide();
  trayItem(tray.menu(), "Open Brackwheel Nuvra")->trigger();
  EXPECT_TRUE(window->isVisible());

  delete window;
}

TEST_F(TrayApp, ARowShowsItsDayInEveryWindowThroughTheDayLinkHandler) {
  auto app = start(true);
  const qint64 yesterday = QDateTime::currentMSecsSinceEpoch() - 86'400'000;
  JournalWindow* window = app->makeWindow(std::nullopt);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  JournalFace& store = *app->defaultSession().primaryStore;
  ASSERT_TRUE(store.save("written now", QDateTime::currentMSecsSinceEpoch()));
  app->tray()->showPopover();
  ostrel::shell::GlanceRow* row = app->tray()->view().popover()->rows().value(0);
  ASSERT_NE(row, nullptr);
  // Shows another day first, otherwise the view could already match today and the click would
  // prove nothing.
  app->app().setView(NuvraView::day(yesterday));
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  EXPECT_FALSE(app->tray()->popoverVisible());
  // A day view is named by the start of its day. The fixture's app works in UTC, so midnight is
  // taken in UTC too.
  const qint64 start = QDateTime::currentDateTimeUtc().date().startOfDay(QTimeZone::utc()).toMSecsSinceEpoch();
  EXPECT_EQ(app->app().view(), NuvraView::day(start));
  delete window;
}

// The popover is still open when the window closes. Widgets without WA_QuitOnClose do not count
// for Qt's quit rule, so it is enough that each one still visible has the attribute off.
TEST_F(TrayApp, ClosingTheLastJournalWindowEndsTheAppWithThePopoverShown) {
  auto app = start(true);
  JournalWindow* window = app->makeWindow(std::nullopt);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  app->tray()->showPopover();
  window->close();
  // What stays on screen does not keep the app: Qt quits once no window that counts is shown.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible()) {
      EXPECT_FALSE(widget->testAttribute(Qt::WA_QuitOnClose)) << widget->metaObject()->className();
    }
  }
  EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
  app.reset();
  // The tests share one QApplication, so the end of the app has to take its windows off the
  // screen. Some may go only on a later turn of the event loop, hence the wait of up to a second.
  EXPECT_TRUE(QTest::qWaitFor([] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->isVisible()) return false;
    }
    return true;
  }, 1000));
}
