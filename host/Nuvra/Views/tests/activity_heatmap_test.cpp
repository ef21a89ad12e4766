/*
 * Checks the activity view at three depths: the plain functions heatmapStart() and
 * summarizeActivity(), the grid's geometry and drawing, and the whole view with its figures and
 * clicks. Entries are made from moments in a given time zone and grouped by NuvraDay::group(), and
 * the view gets its "now" from a function the test supplies, so results do not hang on the
 * machine's date or zone. The usual today is Thursday 10 December 2026. Squares are addressed by
 * their distance in days from the grid's first Sunday.
 */
#include "Nuvra/Views/activity_heatmap.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>


using namespace nuvra;

namespace {

const QTimeZone kBerlin("Europe/Berlin");

qint64 at(QDate date, QTime time, const QTimeZone& zone = kBerlin) {
  return QDateTime(date, time, zone).toMSecsSinceEpoch();
}

// One entry per written moment, grouped as the store groups them.
QList<EntryDay> daysOf(const QList<qint64>& written, const QTimeZone& zone = kBerlin) {
  QList<JournalEntry> entries;
  for (const qint64 ms : written) entries.append(JournalEntry{newEntryId(), ms, QStringLiteral("x")});
  // Newest first, the order in which a day holds its entries.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
  return NuvraDay::group(entries, zone);
}

// `n` entries on `date`, at noon.
QList<qint64> onDay(QDate date, int n) { return QList<qint64>(n, at(date, QTime(12, 0))); }

// The squares above level 0, so that a test can also tell that no other square was coloured.
qsizetype coloured(const ActivitySummary& s) { return s.levels.size() - s.levels.count(0); }

const QDate kThu(2026, 12, 10);
const QDate kSat(2026, 12, 12);

}  // namespace

// 53 weeks are 371 days: 370 days after Sunday 7 December 2025 comes Saturday 12 December 2026.
// The Thursday and that Saturday share one grid, while Sunday the 13th moves both ends on by seven
// days.
TEST(ActivityHeatmap, GridCoversFiftyThreeWeeksEndingWithThisWeek) {
  const struct {
    QDate today;
    QDate start;
    QDate last;
  } cases[] = {
      {kThu, QDate(2025, 12, 7), kSat},
      {kSat, QDate(2025, 12, 7), kSat},
      {QDate(2026, 12, 13), QDate(2025, 12, 14), QDate(2026, 12, 19)},  // a Sunday starts a new week
  };
  for (const auto& c : cases) {
    EXPECT_EQ(heatmapStart(c.today), c.start) << c.today.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(heatmapStart(c.today).addDays(kHeatmapDays - 1), c.last);
  }
  // Seven todays in a row cover each weekday: the grid must run from a Sunday to a Saturday, with
  // today in its last week.
  for (QDate today = kThu; today < kThu.addDays(7); today = today.addDays(1)) {
    const QDate last = heatmapStart(today).addDays(kHeatmapDays - 1);
    EXPECT_EQ(heatmapStart(today).dayOfWeek(), Qt::Sunday);
    EXPECT_EQ(last.dayOfWeek(), Qt::Saturday);
    EXPECT_GE(last, today);
    EXPECT_LT(last.addDays(-7), today);
  }
}

// The year is the 365 days ending today, and the share is rounded: 1 day is 0.27 percent and shows
// 0%, 2 are 0.55 and show 1%. Of 200 days going back from 300 days ago, only those 300 to 364 days
// ago count, 65 of 365 or 18%. A run that starts 365 days ago misses the year by one day.
TEST(ActivityHeatmap, CoverageCountsOnlyTheDaysOfTheLastYear) {
  const struct {
    int activeDays;
    int firstDaysAgo;  // the newest of the days with entries
    const char* coverage;
  } cases[] = {{0, 0, "0%"},       {1, 0, "0%"},       {2, 0, "1%"},        {365, 0, "100%"},
               {400, 0, "100%"},   {3650, 0, "100%"},  {200, 300, "18%"},   {30, 365, "0%"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.activeDays);
    QList<qint64> written;
    // One and two entries by turns, so that from two days on the number of entries differs from
    // the number of active days.
    for (int i = 0; i < c.activeDays; ++i) written += onDay(kThu.addDays(-c.firstDaysAgo - i), 1 + i % 2);
    AppModel app;
    ActivityHeatmap view(app, [] { return at(kThu, QTime(18, 0)); }, kBerlin);
    view.setDays(daysOf(written));
    // Active days and entries count the whole journal, however old.
    EXPECT_EQ(view.figureTexts(),
              (QStringList{QString::number(c.activeDays), c.coverage, QString::number(written.size())}));
  }
}

// The figures are zeros rather than blanks, and a click on today's square, which holds no entries,
// leaves the view as it was.
TEST(ActivityHeatmap, EmptyJournalShowsNothingAndIgnoresClicks) {
  AppModel app;
  app.setView(NuvraView::activity());
  ActivityHeatmap view(app, [] { return at(kThu, QTime(9, 0)); }, kBerlin);
  view.setDays(daysOf({}));
  EXPECT_EQ(view.figureTexts(), (QStringList{"0", "0%", "0"}));
  EXPECT_EQ(view.summary().levels, QList<int>(kHeatmapDays, 0));
  view.grid()->resize(view.grid()->sizeHint());
  const int today = view.summary().daysShown - 1;
  QTest::mouseClick(view.grid(), Qt::LeftButton, {}, view.grid()->cellRect(today).center());
  EXPECT_EQ(app.view(), NuvraView::activity());
}

// Two minutes apart, yet on two days in Berlin. In UTC the moments are 21:59 and 22:01 on 2 June,
// so grouping by UTC would give a single day.
TEST(ActivityHeatmap, DaysSplitAtLocalMidnight) {
  const ActivitySummary s = summarizeActivity(
      daysOf({at(QDate(2026, 6, 2), QTime(23, 59)), at(QDate(2026, 6, 3), QTime(0, 1))}), kBerlin, kThu);
  EXPECT_EQ(s.activeDays, 2);
  const qint64 first = heatmapStart(kThu).daysTo(QDate(2026, 6, 2));
  EXPECT_EQ(s.counts.mid(first, 2), (QList<qint64>{1, 1}));
  EXPECT_EQ(s.levels.mid(first, 2), (QList<int>{1, 1}));
}

TEST(ActivityHeatmap, LevelsFollowTheQuartilesOfTheGridsDays) {
  const QDate start = heatmapStart(kThu);
  // One day in the grid: level 1 however many entries it holds.
  ActivitySummary s = summarizeActivity(daysOf(onDay(start.addDays(10), 9)), kBerlin, kThu);
  EXPECT_EQ(s.levels[10], 1);
  EXPECT_EQ(coloured(s), 1);

  // Counts 1, 2, 3, 4 and 8: the quartiles are 2, 3 and 4.
  QList<qint64> written;
  const int counts[] = {1, 2, 3, 4, 8};
  for (int i = 0; i < 5; ++i) written += onDay(start.addDays(i), counts[i]);
  // A busy day before the grid counts in the figures but not in the quartiles.
  written += onDay(start.addDays(-1), 50);
  s = summarizeActivity(daysOf(written), kBerlin, kThu);
  // Up to the first quartile is level 1, up to the second 2, up to the third 3, and above it 4: so
  // a count of 2 stays at level 1, and 8 gets level 4.
  EXPECT_EQ(s.levels.mid(0, 5), (QList<int>{1, 1, 2, 3, 4}));
  EXPECT_EQ(coloured(s), 5);
  EXPECT_EQ(s.activeDays, 6);
  // 1 + 2 + 3 + 4 + 8 in the grid and 50 before it.
  EXPECT_EQ(s.entries, 68);
}

// daysShown counts the squares up to and including today, so it depends on the weekday: a
// Wednesday leaves three days of the last week out, a Saturday none, and a Sunday shows one square
// of a new week.
TEST(ActivityHeatmap, TodayIsTheLastSquareShown) {
  for (const QDate today : {QDate(2026, 12, 9), kSat, QDate(2026, 12, 13)}) {
    SCOPED_TRACE(today.toString(Qt::ISODate).toStdString());
    const ActivitySummary s = summarizeActivity(daysOf(onDay(today, 1)), kBerlin, today);
    EXPECT_EQ(s.start.addDays(s.daysShown - 1), today);
    EXPECT_EQ(s.levels[s.daysShown - 1], 1);
    EXPECT_EQ(coloured(s), 1);
  }
}

TEST(ActivityHeatmap, ClickingADayWithEntriesOpensIt) {
  AppModel app;
  app.setView(NuvraView::activity());
  ActivityHeatmap view(app, [] { return at(kThu, QTime(9, 0)); }, kBerlin);
  const QDate busy(2026, 3, 29);  // summer time starts that morning in Berlin
  view.setDays(daysOf(onDay(busy, 2)));
  const int index = static_cast<int>(heatmapStart(kThu).daysTo(busy));
  ASSERT_EQ(view.summary().counts[index], 2);
  HeatmapGrid* grid = view.grid();
  grid->resize(grid->sizeHint());

  QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(index + 1).center());
  EXPECT_EQ(app.view(), NuvraView::activity());
  QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(index).topLeft() - QPoint(1, 1));
  EXPECT_EQ(app.view(), NuvraView::activity());  // the gap between squares
  // Indexes start at 0, so daysShown is the index of the day after today: a Friday, which has its
  // place in the grid.
  const int tomorrow = view.summary().daysShown;
  QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(tomorrow).center());
  EXPECT_EQ(app.view(), NuvraView::activity());  // not drawn yet
  QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(index).center());
  // A day is named by its local midnight. On this date noon comes only 11 hours after midnight, so
  // counting back 12 hours from the entries would name the wrong moment.
  EXPECT_EQ(app.view(), NuvraView::day(at(busy, QTime(0, 0))));
}

TEST(ActivityHeatmap, AShownViewFollowsItsDaysAHiddenOneMakesItsFiguresWhenShown) {
  AppModel app;
  ActivityHeatmap view(app, [] { return at(kThu, QTime(18, 0)); }, kBerlin);
  // Read from the label itself, since figureTexts() gives the figures even while the view is
  // hidden.
  const QLabel* activeDays = view.findChildren<QLabel*>().constFirst();
  view.setDays(daysOf(onDay(kThu, 2)));
  EXPECT_EQ(activeDays->text(), QString());  // hidden: nothing made yet
  view.show();
  EXPECT_EQ(activeDays->text(), "1");
  view.setDays(daysOf(onDay(kThu, 2) + onDay(kThu.addDays(-400), 1)));
  EXPECT_EQ(activeDays->text(), "2");
  // The entry of 400 days ago adds an active day but lies outside the year, so coverage stays at 1
  // of 365.
  EXPECT_EQ(view.figureTexts(), (QStringList{"2", "0%", "3"}));
}

TEST(ActivityHeatmap, ItsFiguresAreMadeAgainWhenTheDaysTheZoneOrTodayChange) {
  AppModel app;
  qint64 now = at(kThu, QTime(18, 0));
  // The clock reads `now` by reference, so the test can move the time on. The view is not shown in
  // this test: summary() has to take in each change by itself.
  ActivityHeatmap view(app, [&] { return now; }, kBerlin);
  // Late on Wednesday in Berlin, already Thursday in Tokyo.
  const QList<qint64> written = {at(kThu.addDays(-1), QTime(20, 0))};
  view.setDays(daysOf(written));
  EXPECT_EQ(view.summary().daysShown - 1, view.summary().start.daysTo(kThu));
  EXPECT_EQ(view.summary().activeDays, 1);
  EXPECT_EQ(view.summary().counts[view.summary().daysShown - 2], 1);  // on Wednesday

  view.setDays(daysOf(written + onDay(kThu, 1)));
  EXPECT_EQ(view.summary().entries, 2);

  now = at(kThu.addDays(1), QTime(9, 0));  // hidden overnight; the days as they were
  EXPECT_EQ(view.summary().start.daysTo(kThu.addDays(1)), view.summary().daysShown - 1);

  const QTimeZone tokyo("Asia/Tokyo");
  view.setZone(tokyo);
  view.setDays(daysOf(written + onDay(kThu, 1), tokyo));
  // 20:00 on Wednesday in Berlin is 04:00 on Thursday in Tokyo, and noon on Thursday is 20:00 the
  // same day.
  EXPECT_EQ(view.summary().activeDays, 1);  // both on Thursday there
}

// At full size a week takes 16 pixels, 13 for the square and 3 for the gap, and 52 * 16 + 13 =
// 845. The smallest takes 8, so all the weeks need 52 * 8 + 6 = 422. In 300 pixels 37 weeks fit,
// 36 * 8 + 6 = 294, and the first one shown is 53 - 37 = 16; the second Sunday then has an empty
// rectangle.
TEST(ActivityHeatmap, GridShrinksToItsWidthAndKeepsTheNewestWeeks) {
  HeatmapGrid grid;
  grid.setLevels(QList<int>(kHeatmapDays, 0));
  const int last = kHeatmapDays - 1;
  const struct {
    int width;
    QRect secondSunday;
    QRect lastSquare;
    int firstWeek;
  } cases[] = {
      {845, QRect(16, 0, 13, 13), QRect(832, 96, 13, 13), 0},  // the full size
      {2000, QRect(16, 0, 13, 13), QRect(832, 96, 13, 13), 0},  // never larger
      {600, QRect(11, 0, 9, 9), QRect(572, 66, 9, 9), 0},
      {422, QRect(8, 0, 6, 6), QRect(416, 48, 6, 6), 0},  // the smallest squares
      {300, QRect(), QRect(288, 48, 6, 6), 16},           // only the newest 37 weeks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    grid.resize(c.width, 200);
    EXPECT_EQ(grid.firstWeekShown(), c.firstWeek);
    EXPECT_EQ(grid.cellRect(7), c.secondSunday);
    EXPECT_EQ(grid.cellRect(last), c.lastSquare);
    // QRect::bottom() is the last row of pixels inside the square, so the height is one more.
    EXPECT_EQ(grid.heightForWidth(c.width), c.lastSquare.bottom() + 1);
    EXPECT_EQ(grid.cellAt(c.lastSquare.bottomRight()), last);
    // One pixel to the left lies the gap, which belongs to no square.
    EXPECT_EQ(grid.cellAt(c.lastSquare.topLeft() - QPoint(1, 0)), -1);
  }
}

TEST(ActivityHeatmap, GridShowsItsSquaresAnewWhenLevelsSizeOrPaletteChange) {
  namespace Fairglow = ostrel::shell::Fairglow;
  using Fairglow::ColorName;
  QWidget page;  // shown as in the view: a hidden grid is sent its size again at every grab
  HeatmapGrid& grid = *new HeatmapGrid(&page);
  grid.resize(845, 109);
  grid.setLevels(QList<int>(kHeatmapDays, 0));
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  const int last = kHeatmapDays - 1;
  // Grabbing renders the grid, so the colour at the square's centre is what the user would see,
  // whatever the grid keeps from an earlier drawing.
  const auto shown = [&](int index) { return grid.grab().toImage().pixelColor(grid.cellRect(index).center()); };
  ASSERT_EQ(shown(last), Fairglow::color(ColorName::bgSunken));  // drawn once, kept from here on

  QList<int> levels(kHeatmapDays, 0);
  levels[last] = 4;
  grid.setLevels(levels);
  EXPECT_EQ(shown(last), Fairglow::color(ColorName::accent));

  grid.resize(600, 109);  // every square moves
  EXPECT_EQ(shown(last), Fairglow::color(ColorName::accent));
  EXPECT_EQ(shown(last - 1), Fairglow::color(ColorName::bgSunken));

  QApplication::setPalette(Fairglow::palette(Fairglow::Scheme::dark));
  const QColor dark = shown(last - 1);
  // The palette belongs to the whole application, so it is put back before anything is compared.
  QApplication::setPalette(QPalette());
  EXPECT_EQ(dark, Fairglow::color(ColorName::bgSunken, Fairglow::Scheme::dark));
  // The two schemes must differ in this colour, or the check above could hold without a new
  // drawing.
  EXPECT_NE(dark, Fairglow::color(ColorName::bgSunken, Fairglow::Scheme::light));
}
