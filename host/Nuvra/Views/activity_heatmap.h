// The "Activity" view of a journal window: three figures over the whole journal (active days,
// coverage of the last year, entries) and a grid of 53 Sunday-to-Saturday weeks ending with this
// week, one square per day up to today, shaded by that day's share of entries. The squares shrink
// to fit the column; where even the smallest do not fit, the oldest weeks drop out of sight, never
// this one. A click on a day with entries opens that day in every window. The figures are made anew
// from the journal's days as the view shows, and at each change of them while it shows; a hidden
// view only keeps the days.
#pragma once

#include <QDate>
#include <QList>
#include <QPixmap>
#include <QScrollArea>
#include <QTimeZone>

#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/State/app_model.h"
#include "OstrelShell/Fairglow/fairglow.h"
#include "platform/clock.h"

class QLabel;

namespace nuvra {

inline constexpr int kHeatmapWeeks = 53;
inline constexpr int kHeatmapDays = kHeatmapWeeks * 7;

struct ActivitySummary {
  qint64 activeDays = 0;       // distinct days with entries, however old
  qint64 coveragePercent = 0;  // days with entries among the last 365, in percent: 0..100
  qint64 entries = 0;
  QDate start;                 // the Sunday of the first square
  QList<qint64> counts;        // entries of each square's day, start first
  QList<int> levels;           // 0 for an empty day, else 1..4 by the quartiles of the grid's counts
  int daysShown = 0;           // the squares up to today; the rest of this week is still to come
};

// The Sunday 52 weeks before this week's: the grid's last square, start + 370, is the Saturday on
// or after today.
QDate heatmapStart(QDate today);

// The days with entries among the 365 days ending `today`, as a percentage of 365 rounded half
// away from zero. `days` are the journal's days as the store groups them in `zone`.
qint64 yearCoveragePercent(const QList<EntryDay>& days, const QTimeZone& zone, QDate today);

// The figures and the grid for `today`. `days` are the journal's days as the store groups them in
// `zone`, one per local day; a day without entries counts for nothing. Only the days near the grid
// are converted to local dates, so years of days cost little more than one.
ActivitySummary summarizeActivity(const QList<EntryDay>& days, const QTimeZone& zone, QDate today);

// The grid: 53 columns of 7 squares, Sunday on top, at most 13 points square and 3 apart. The
// squares shrink with the width down to kMinPitch; a narrower grid shows only its newest weeks.
class HeatmapGrid : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCell = 13;
  static constexpr int kGap = 3;
  static constexpr int kMinPitch = 8;  // square and gap, at the smallest

  explicit HeatmapGrid(QWidget* parent = nullptr);

  // One level per square up to today; squares past the list are not drawn.
  void setLevels(QList<int> levels);
  // The square of day `index` (column × 7 + row) at the current width; empty when it is out of sight.
  QRect cellRect(int index) const;
  // The square at `point`, or -1 for a point between or outside the drawn squares.
  int cellAt(QPoint point) const;
  // The oldest week in sight.
  int firstWeekShown() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  int heightForWidth(int width) const override;

 signals:
  void clicked(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  static int pitch(int width);
  static int gap(int pitch);
  void drawSquares();

  QList<int> levels_;
  // Hundreds of antialiased squares cost milliseconds a paint: drawn once, shown at each paint
  // until the levels, the size, the pixel ratio or the light or dark colours change.
  QPixmap squares_;
  ostrel::shell::Fairglow::Scheme squaresScheme_ = ostrel::shell::Fairglow::Scheme::light;
  int pressed_ = -1;
};

class ActivityHeatmap : public QScrollArea {
  Q_OBJECT

 public:
  // `app` must outlive the view; `now` is read at every draw, so the grid moves on with the days.
  explicit ActivityHeatmap(AppModel& app, ostrel::platform::NowMs now = ostrel::platform::wallClockMs,
                           const QTimeZone& zone = QTimeZone::systemTimeZone(), QWidget* parent = nullptr);

  // The journal's days, newest first, as the store groups them.
  void setDays(const QList<EntryDay>& days);
  // The zone the days are local to, from the next days on.
  void setZone(const QTimeZone& zone);

  // The figures of the days given last, made again only when the days, the zone or today changed
  // since they were last made.
  const ActivitySummary& summary() const;
  HeatmapGrid* grid() const { return grid_; }
  // The value texts of "active days", "coverage" and "entries", as summary().
  QStringList figureTexts() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh() const;
  void applyColors();
  void openDay(int index);

  AppModel& app_;
  ostrel::platform::NowMs now_;
  QTimeZone zone_;
  QList<EntryDay> days_;
  // Made from days_ as the view shows or is asked; stale while hidden since the days changed.
  mutable ActivitySummary summary_;
  mutable bool stale_ = true;
  mutable QDate summarizedOn_;  // the day that was today for summary_
  QList<QLabel*> values_;
  QList<QLabel*> labels_;
  HeatmapGrid* grid_;
};

}  // namespace nuvra
