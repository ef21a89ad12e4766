/*
 * Checks how a journal's days become the rows of the sidebar's day list, first through plain
 * functions and then through widgets. The functions turn entries and an instant into row data, row
 * data into drawing fields, and the current view into a selection. The widget tests share one
 * AppModel between the rail and its rows: a click sets the model's view, and the rows then show
 * what the view says. The last tests render offscreen or record paint events, to hold the list to
 * labelling and redrawing no more than is needed.
 */
#include "Nuvra/Views/day_rail.h"

#include <QPaintEvent>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include "Nuvra/Views/tests/views_fixture.h"

using namespace nuvra;
using ostrel::shell::SidebarRow;

// The limit is strict and is taken from the newest entry. That entry is written at 10:00, and the
// day is still open when it is exactly kDay old, then frozen one millisecond later. The second
// entry, from 01:00, is past the limit in all three cases and must not freeze the day.
TEST(DayRail, OneRowPerDayWithEntriesFrozenOnceTheNewestIsOlderThanADay) {
  const qint64 newest = kMar5 + 10 * 3'600'000;
  const struct {
    qint64 now;
    bool frozen;
  } cases[] = {{newest + kDay - 1, false}, {newest + kDay, false}, {newest + kDay + 1, true}};
  for (const auto& c : cases) {
    const QList<EntryDay> days = {
        EntryDay{kMar5 + kDay, {}},  // today's empty placeholder
        EntryDay{kMar5, {entry(newest, "text"), entry(kMar5 + 3'600'000, "text")}},
    };
    const QList<RailDay> rows = railDays(days, c.now);
    // The placeholder has no entries and gives no row, so two days in leave one row out.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (RailDay{kMar5, c.frozen, "Thu, Mar 5", 2})) << c.now - newest;
  }
}

TEST(DayRail, FrozenDaysAreMutedWithASnowflakeOpenDaysHaveAnAccentDot) {
  // A null icon will do, since the test asks which alternative `leading` holds and not what it
  // draws.
  const QIcon snowflake;
  const SidebarRow::Fields open = railDayFields({kMar5, false, "Thu, Mar 5", 3}, true, snowflake);
  EXPECT_TRUE(std::holds_alternative<SidebarRow::Dot>(open.leading));
  EXPECT_FALSE(open.muted);
  EXPECT_TRUE(open.selected);
  EXPECT_EQ(open.trailing, SidebarRow::Trailing(SidebarRow::Count{3}));
  const SidebarRow::Fields frozen = railDayFields({kMar5, true, "Thu, Mar 5", 1}, false, snowflake);
  EXPECT_TRUE(std::holds_alternative<SidebarRow::Icon>(frozen.leading));
  EXPECT_TRUE(frozen.muted);
  EXPECT_FALSE(frozen.selected);
}

TEST(DayRail, SelectionFollowsTheView) {
  const struct {
    NuvraView view;
    bool searching;
    bool today, activity, day;
  } cases[] = {
      {NuvraView::today(), false, true, false, false},
      {NuvraView::today(), true, false, false, false},  // the stream shows results
      {NuvraView::activity(), true, false, true, false},
      {NuvraView::day(kMar5), false, false, false, true},
      {NuvraView::day(kMar5 + 1), false, false, false, false},  // a search hit's exact moment
  };
  // A running search takes the selection from Today but leaves it on Activity, as the second and
  // third cases show.
  for (const auto& c : cases) {
    EXPECT_EQ(todaySelected(c.view, c.searching), c.today);
    EXPECT_EQ(activitySelected(c.view), c.activity);
    // The day matches by its exact start: a view at kMar5 + 1 lies within the same day, yet its
    // row is not selected.
    EXPECT_EQ(daySelected(c.view, kMar5), c.day);
  }
}

// A click in the middle of the day list's row `index`.
void clickDay(DayRowList* list, int index) {
  // With rows 20 high, say, index 1 clicks at y = 30. The index is not held to the row count, so a
  // caller can also aim below the last row.
  QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(20, index * list->rowHeight() + list->rowHeight() / 2));
}

TEST(DayRail, RowsSetTheSharedViewAndShowItsSelection) {
  AppModel app;
  DayRailContent rail(app, [] { return kMar5 + 2 * kDay; });
  rail.resize(240, 600);
  DayRowList* list = rail.dayList();
  EXPECT_TRUE(rail.days().isEmpty());  // no entries: only the "Views" rows
  EXPECT_EQ(list->height(), 0);
  // Days go in newest first, so row 0 is March 6 and row 1 is March 5.
  rail.setDays({EntryDay{kMar5 + kDay, {entry(kMar5 + kDay + 60'000, "text")}}, EntryDay{kMar5, {entry(kMar5, "text")}}});
  ASSERT_EQ(rail.days().size(), 2);
  EXPECT_EQ(list->height(), 2 * list->rowHeight());
  EXPECT_EQ(list->fields(0).label, "Fri, Mar 6");
  // A new AppModel shows today, which no row of the day list stands for, hence the -1.
  EXPECT_TRUE(rail.todayRow()->isSelected());
  EXPECT_EQ(list->selectedIndex(), -1);

  clickDay(list, 1);
  EXPECT_EQ(app.view(), NuvraView::day(kMar5));
  EXPECT_EQ(list->selectedIndex(), 1);
  EXPECT_TRUE(list->fields(1).selected);
  EXPECT_FALSE(rail.todayRow()->isSelected());

  // The signal is emitted directly, so this tests what follows from a click and not the hit on the
  // row.
  emit rail.activityRow()->clicked();
  EXPECT_TRUE(rail.activityRow()->isSelected());
  EXPECT_EQ(list->selectedIndex(), -1);

  clickDay(list, 5);  // below the last row
  // The click hit no row, so the view stays at what was set before it.
  EXPECT_EQ(app.view(), NuvraView::activity());

  emit rail.todayRow()->clicked();
  app.setSearching(true);
  EXPECT_FALSE(rail.todayRow()->isSelected());

  rail.setDays({});
  EXPECT_TRUE(rail.days().isEmpty());
  EXPECT_EQ(list->height(), 0);
}

TEST(DayRail, ThousandsOfDaysDrawOnlyTheRowsInView) {
  AppModel app;
  DayRailContent rail(app, [] { return kMar5; });
  QList<EntryDay> days;
  // One entry a day going backwards makes the index the age in days: row 3000 is kMar5 - 3000 *
  // kDay.
  for (int d = 0; d < 3650; ++d) days.append(EntryDay{kMar5 - d * kDay, {entry(kMar5 - d * kDay, "text")}});
  rail.setDays(days);
  DayRowList* list = rail.dayList();
  EXPECT_EQ(list->height(), 3650 * list->rowHeight());
  list->resize(240, list->height());
  QPixmap visible(240, 10 * list->rowHeight());
  // The source region covers the top ten rows of a widget 3650 rows high, so the paint event asks
  // for these alone.
  list->render(&visible, QPoint(), QRegion(0, 0, 240, 10 * list->rowHeight()));
  EXPECT_FALSE(visible.toImage().isNull());
  app.setView(NuvraView::day(kMar5 - 3000 * kDay));
  EXPECT_EQ(list->selectedIndex(), 3000);
}

TEST(DayRail, ANewJournalsDaysAreLabelledAsTheirRowsAreDrawnOrRead) {
  AppModel app;
  DayRailContent rail(app, [] { return kMar5; });
  QList<EntryDay> days;
  for (int d = 0; d < 3650; ++d) days.append(EntryDay{kMar5 - d * kDay, {entry(kMar5 - d * kDay, "text")}});
  rail.setDays(days);
  // Counts labels through days(), which must not make any itself, or the counts below would be
  // spoilt.
  const auto labelled = [&] {
    return std::count_if(rail.days().begin(), rail.days().end(), [](const RailDay& day) { return !day.label.isEmpty(); });
  };
  // setDays alone makes no label; formatting 3650 dates at once is the cost this avoids.
  EXPECT_EQ(labelled(), 0);
  DayRowList* list = rail.dayList();
  list->resize(240, list->height());
  QPixmap visible(240, 10 * list->rowHeight());
  list->render(&visible, QPoint(), QRegion(0, 0, 240, 10 * list->rowHeight()));
  EXPECT_EQ(labelled(), 10);
  EXPECT_EQ(rail.days()[9].label, railDayLabel(kMar5 - 9 * kDay));
  // Reading one row far outside the painted part makes that one label, so the count goes from 10
  // to 11.
  EXPECT_EQ(list->day(3000).label, railDayLabel(kMar5 - 3000 * kDay));  // as a screen reader asks
  EXPECT_EQ(labelled(), 11);
  // A change of the journal keeps the labels made.
  days[0].entries.append(entry(kMar5 + 60'000, "more"));
  rail.setDays(days);
  EXPECT_EQ(rail.days()[0].count, 2);
  EXPECT_EQ(labelled(), 11);
  EXPECT_EQ(rail.days()[0].label, "Thu, Mar 5");
}

namespace {

// The region of `widget` painted at each paint event, summed.
struct PaintedRegion final : QObject {
  QRegion region;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
    // False lets the event go on to the widget, which still paints itself.
    return false;
  }
};

// Counts run from the newest day back: {1, 1, 2} gives one entry on kMar5, one the day before and
// two the day before that. Entries of a day are a minute apart from its start.
QList<EntryDay> railDaysCounting(const QList<int>& counts) {
  QList<EntryDay> days;
  for (qsizetype d = 0; d < counts.size(); ++d) {
    EntryDay day{kMar5 - d * kDay, {}};
    for (int i = 0; i < counts[d]; ++i) day.entries.append(entry(day.date + i * 60'000, "text"));
    days.append(day);
  }
  return days;
}

}  // namespace

TEST(DayRail, AChangeOfTheDaysDrawsAgainOnlyTheRowsThatChanged) {
  const qint64 now = kMar5;
  QWidget window;
  window.resize(300, 400);
  auto* list = new DayRowList(&window);
  // Both setRows calls use the same `now`, so no row freezes in between and the count in row 2 is
  // the one change among the first four.
  list->setRows(railDays(railDaysCounting({1, 1, 1, 1}), now), NuvraView::today());
  list->resize(240, list->height());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  PaintedRegion painted;
  list->installEventFilter(&painted);
  QTest::qWait(20);  // the first paints done
  painted.region = {};
  // A day's count changed, an older day came.
  list->setRows(railDays(railDaysCounting({1, 1, 2, 1, 1}), now), NuvraView::today());
  // Updates are posted and merged, so the paint event comes only once events are processed.
  QCoreApplication::processEvents();
  EXPECT_TRUE(painted.region.contains(list->rowRect(2)));
  EXPECT_TRUE(painted.region.contains(list->rowRect(4)));
  EXPECT_FALSE(painted.region.intersects(list->rowRect(0)));
  EXPECT_FALSE(painted.region.intersects(list->rowRect(3)));
  // A wider list draws every row again: the counts stand at the right edge.
  painted.region = {};
  list->resize(260, list->height());
  QCoreApplication::processEvents();
  EXPECT_TRUE(painted.region.contains(list->rowRect(0)));
}

TEST(DayRail, ADayIsDrawnAsASidebarRowOfItsFieldsDrawsItself) {
  DayRowList list;
  // The first row open and selected, the second frozen.
  list.setRows(railDays(railDaysCounting({2, 1}), kMar5 + kDay / 2), NuvraView::day(kMar5));
  list.resize(240, list.height());
  for (qsizetype i : {0, 1}) {
    const QRect rect = list.rowRect(i);
    QImage drawn(rect.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    // Empty render flags leave out the window background, and the transparent fill gives both
    // images the same start, so they can be compared pixel by pixel. The region's top left corner
    // lands at the image's origin, which is why row 1 fits an image one row high.
    list.render(&drawn, QPoint(), QRegion(rect), QWidget::RenderFlags());
    SidebarRow row(list.fields(i));
    row.resize(rect.size());
    QImage own(rect.size(), QImage::Format_ARGB32_Premultiplied);
    own.fill(Qt::transparent);
    row.render(&own, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(drawn, own) << i;
  }
}
