// The day rail: the scrolling content of a journal window's sidebar. A section "Views" with the
// rows "Today" and "Activity", and a section "Journal" with one row per day that holds entries,
// newest first, each marked frozen or open and counting its entries. A click sets the app-wide
// view, so every journal window follows; the selection is drawn from that view.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/State/app_model.h"
#include "OstrelShell/Chrome/sidebar_row.h"
#include "platform/clock.h"

namespace nuvra {

// One row of the "Journal" section.
struct RailDay {
  qint64 date = 0;  // the day's start, its identity
  bool frozen = false;
  QString label;    // "EEE, MMM d"; empty while not made yet (see RailLabels)
  qint64 count = 0;

  friend bool operator==(const RailDay&, const RailDay&) = default;
};

// The label of the day starting at `date`: "Thu, Mar 5".
QString railDayLabel(qint64 date);

// Which rows railDays() labels: all of them, or only those `shown` labelled before, the others
// being labelled as they are drawn or read (DayRowList::day()): formatting the dates of years of
// days would stop the window at each new journal.
enum class RailLabels { all, known };

// The days that hold entries, in their order (the store's empty placeholder for today goes), each
// frozen or not at `nowMs` by the freeze window in use. A day
// that `shown` (rows made before, newest first) holds keeps its label: years of days are not
// formatted again at every change of the journal.
QList<RailDay> railDays(const QList<EntryDay>& days, qint64 nowMs, const QList<RailDay>& shown = {},
                        RailLabels labels = RailLabels::all);

bool todaySelected(const NuvraView& view, bool searching);
bool activitySelected(const NuvraView& view);
bool daySelected(const NuvraView& view, qint64 dayStart);

// What a screen reader says of a day's row: "Tue, Dec 9, 3 entries", with ", frozen" for a
// frozen day.
QString railDayName(const RailDay& day);

// A frozen day has `frozenIcon` (a snowflake) and is muted; an open one has an accent dot.
ostrel::shell::SidebarRow::Fields railDayFields(const RailDay& day, bool selected, const QIcon& frozenIcon);

// The "Journal" section's rows. Years of days make thousands of rows, so only the rows in view are
// drawn, each as a sidebar row draws itself, with no widget of its own. The list is one stop of the focus chain:
// in it the arrow keys, Home and End move the current row, Return or Space choose it, and an arrow
// past either end is left to the rail. Screen readers see each row as a button of its own.
class DayRowList : public QWidget {
  Q_OBJECT

 public:
  explicit DayRowList(QWidget* parent = nullptr);

  void setRows(QList<RailDay> days, const NuvraView& view);
  void setView(const NuvraView& view);

  // The rows, some of them possibly not labelled yet.
  const QList<RailDay>& days() const { return days_; }
  // Row `index`, labelled.
  const RailDay& day(qsizetype index) const;
  int rowHeight() const { return rowHeight_; }
  // The index of the highlighted day, or -1.
  qsizetype selectedIndex() const { return selected_; }
  // The row the keyboard is on while the list has the focus, or -1 when there are no days.
  qsizetype currentIndex() const { return current_; }
  void setCurrentIndex(qsizetype index);
  // Where day `index` stands, in the list's coordinates.
  QRect rowRect(qsizetype index) const;
  // As a click on day `index`.
  void choose(qsizetype index);
  // The fields day `index` is drawn with.
  ostrel::shell::SidebarRow::Fields fields(qsizetype index) const;
  QSize sizeHint() const override;

 signals:
  void dayClicked(qint64 dayStart);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // The current row is where the keyboard is: a scroll area bringing the list into view at a move
  // of the focus shows that row, not the middle of years of days.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 private:
  // Every row is as tall as a day's sidebar row: measured once, not at every use.
  void measureRow();
  qsizetype indexAt(const QPoint& point) const;
  void setHovered(qsizetype index);
  void updateRow(qsizetype index);
  // Where the rows of `after` differ from those of `before` at the same place.
  QRegion changedRows(const QList<RailDay>& before, const QList<RailDay>& after) const;

  QIcon snowflake_;
  mutable QList<RailDay> days_;  // labelled as day() is asked for them
  int rowHeight_ = 0;
  int rowWidth_ = 0;
  qsizetype selected_ = -1;
  qsizetype hovered_ = -1;
  qsizetype pressed_ = -1;
  qsizetype current_ = -1;
};

// In the rail the up and down arrows go from row to row: "Today", "Activity", then the days.
class DayRailContent : public QWidget {
  Q_OBJECT

 public:
  // `app` must outlive the rail.
  explicit DayRailContent(AppModel& app, ostrel::platform::NowMs now = ostrel::platform::wallClockMs,
                          QWidget* parent = nullptr);

  // Rebuilds the "Journal" section from the store's days, with the frozen marks as of now; a day's
  // label is made as its row is first drawn.
  void setDays(const QList<EntryDay>& days);

  const QList<RailDay>& days() const { return dayList_->days(); }
  ostrel::shell::SidebarRow* todayRow() const { return today_; }
  ostrel::shell::SidebarRow* activityRow() const { return activity_; }
  DayRowList* dayList() const { return dayList_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void updateSelection();

  AppModel& app_;
  ostrel::platform::NowMs now_;
  ostrel::shell::SidebarRow* today_;
  ostrel::shell::SidebarRow* activity_;
  DayRowList* dayList_;
};

}  // namespace nuvra
