#include "Nuvra/Views/activity_heatmap.h"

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
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
  return NuvraDay::group(entries, zone);
}

// `n` entries on `date`, at noon.
QList<qint64> onDay(QDate date, int n) { return QList<qint64>(n, at(date, QTime(12, 0))); }

qsizetype coloured(const ActivitySummary& s) { return s.levels.size() - s.levels.count(0); }

const QDate kThu(2026, 12, 10);
const QDate kSat(2026, 12, 12);

}  // namespace

TEST(ActivityHeatmap, GridCoversFiftyThreeWeeksEndingOnTheLatestSaturday) {
  const struct {
    QDate today;
    QDate start;
    QDate last;
  } cases[] = {
      {kThu, QDate(2025, 11, 30), QDate(2026, 12, 5)},
      {kSat, QDate(2025, 12, 7), kSat},
      {QDate(2026, 12, 13), QDate(2025, 12, 7), kSat},  // a Sunday: the new week is not shown yet
  };
  for (const auto& c : cases) {
    EXPECT_EQ(heatmapStart(c.today), c.start) << c.today.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(heatmapStart(c.today).addDays(kHeatmapDays - 1), c.last);
  }
  for (QDate today = kThu; today < kThu.addDays(7); today = today.addDays(1)) {
    const QDate last = heatmapStart(today).addDays(kHeatmapDays - 1);
    EXPECT_EQ(heatmapStart(today).dayOfWeek(), Qt::Sunday);
    EXPECT_EQ(last.dayOfWeek(), Qt::Saturday);
    EXPECT_LE(last, today);
    EXPECT_GT(last.addDays(7), today);
  }
}

TEST(ActivityHeatmap, FiguresCountEveryDayOfTheJournal) {
  const struct {
    int activeDays;
    const char* coverage;
  } cases[] = {{0, "0%"}, {1, "0%"}, {2, "1%"}, {365, "100%"}, {400, "110%"}};
  for (const auto& c : cases) {
    QList<qint64> written;
    for (int i = 0; i < c.activeDays; ++i) written += onDay(kThu.addDays(-i), 1 + i % 2);
    AppModel app;
    ActivityHeatmap view(app, [] { return at(kThu, QTime(18, 0)); }, kBerlin);
    view.setDays(daysOf(written));
    EXPECT_EQ(view.figureTexts(),
              (QStringList{QString::number(c.activeDays), c.coverage, QString::number(written.size())}))
        << c.activeDays;
  }
}

TEST(ActivityHeatmap, EmptyJournalShowsNothingAndIgnoresClicks) {
  AppModel app;
  app.setView(NuvraView::activity());
  ActivityHeatmap view(app, [] { return at(kThu, QTime(9, 0)); }, kBerlin);
  view.setDays(daysOf({}));
  EXPECT_EQ(view.figureTexts(), (QStringList{"0", "0%", "0"}));
  EXPECT_EQ(view.summary().levels, QList<int>(kHeatmapDays, 0));
  QTest::mouseClick(view.grid(), Qt::LeftButton, {}, HeatmapGrid::cellRect(kHeatmapDays - 1).center());
  EXPECT_EQ(app.view(), NuvraView::activity());
}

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
  EXPECT_EQ(s.levels.mid(0, 5), (QList<int>{1, 1, 2, 3, 4}));
  EXPECT_EQ(coloured(s), 5);
  EXPECT_EQ(s.activeDays, 6);
  EXPECT_EQ(s.entries, 68);
}

TEST(ActivityHeatmap, TodayIsInTheGridOnlyOnASaturday) {
  const QDate wednesday(2026, 12, 9);
  ActivitySummary s = summarizeActivity(daysOf(onDay(wednesday, 1)), kBerlin, wednesday);
  EXPECT_EQ(s.activeDays, 1);
  EXPECT_EQ(s.entries, 1);
  EXPECT_EQ(coloured(s), 0);

  s = summarizeActivity(daysOf(onDay(kSat, 1)), kBerlin, kSat);
  EXPECT_EQ(s.levels.last(), 1);
  EXPECT_EQ(coloured(s), 1);
}

TEST(ActivityHeatmap, ClickingADayWithEntriesOpensIt) {
  AppModel app;
  app.setView(NuvraView::activity());
  ActivityHeatmap view(app, [] { return at(kThu, QTime(9, 0)); }, kBerlin);
  const QDate busy(2026, 3, 29);  // summer time starts that morning in Berlin
  view.setDays(daysOf(onDay(busy, 2)));
  const int index = static_cast<int>(heatmapStart(kThu).daysTo(busy));
  ASSERT_EQ(view.summary().counts[index], 2);

  QTest::mouseClick(view.grid(), Qt::LeftButton, {}, HeatmapGrid::cellRect(index + 1).center());
  EXPECT_EQ(app.view(), NuvraView::activity());
  QTest::mouseClick(view.grid(), Qt::LeftButton, {}, HeatmapGrid::cellRect(index).topLeft() - QPoint(1, 1));
  EXPECT_EQ(app.view(), NuvraView::activity());  // the gap between squares
  QTest::mouseClick(view.grid(), Qt::LeftButton, {}, HeatmapGrid::cellRect(index).center());
  EXPECT_EQ(app.view(), NuvraView::day(at(busy, QTime(0, 0))));
}

TEST(ActivityHeatmap, GridMeasuresFiftyThreeBySevenSquares) {
  HeatmapGrid grid;
  EXPECT_EQ(grid.size(), QSize(845, 109));
  EXPECT_EQ(HeatmapGrid::cellRect(7), QRect(16, 0, 13, 13));  // the second Sunday
  EXPECT_EQ(HeatmapGrid::cellAt(QPoint(844, 108)), kHeatmapDays - 1);
  EXPECT_EQ(HeatmapGrid::cellAt(QPoint(14, 5)), -1);
}
