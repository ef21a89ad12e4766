// Days of entries, in the order given: for each day that has entries, its upper-case header and
// one row per entry, each frozen or not at the stream's instant.
//
// A journal may hold tens of thousands of entries, so the stream builds the widgets of its days in
// batches as the reader reaches them (showMore()), keeps a day's widgets while its entries and
// frozen states stay the same, and reuses a day's rows by entry id. A batch gets its rows over a
// few turns of the event loop, a handful of new rows a turn, so that the window answers meanwhile.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QWidget>

#include <limits>

#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/State/app_model.h"

class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace nuvra {

class EntryRow;

// The widgets of one day: the header and its rows.
class EntryDayView : public QWidget {
  Q_OBJECT

 public:
  EntryDayView(AppModel& app, qint64 date, QWidget* parent = nullptr);

  qint64 date() const { return date_; }
  // Shows the entries, rows reused by id, those whose ids are in `pending` marked so; nothing
  // changes when the entries and their frozen and pending states are the ones shown. At most
  // `newRows` rows are made, for the newest entries without one; the others wait for a later call.
  struct Drawn {
    qsizetype redrawn = 0;  // rows that redrew, the new ones among them
    qsizetype made = 0;     // new rows
  };
  Drawn setEntries(const QList<JournalEntry>& entries, qint64 nowMs, const QSet<QString>& pending = {},
                   qsizetype newRows = std::numeric_limits<qsizetype>::max());

  QLabel* header() const { return header_; }
  QList<EntryRow*> rows() const { return rows_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyColors();

  AppModel& app_;
  qint64 date_;
  QLabel* header_;
  QVBoxLayout* layout_;
  QList<JournalEntry> entries_;
  QList<bool> frozen_;
  QList<bool> pending_;
  QList<EntryRow*> rows_;
};

class EntryStream : public QWidget {
  Q_OBJECT

 public:
  // Days get widgets in batches of at least this many entries,
  static constexpr qsizetype kBatchRows = 40;
  // and the stream makes at most this many rows in one turn of the event loop: a row costs a few
  // milliseconds, and a screen reader's bridge adds to it.
  static constexpr qsizetype kRowsPerTurn = 4;

  // `app` must outlive the stream.
  explicit EntryStream(AppModel& app, QWidget* parent = nullptr);

  // Shows `days` (days without entries draw nothing) at the instant `nowMs`, the entries whose ids
  // are in `pending` marked so. Days that keep their entries and states keep their widgets
  // untouched, and a row stays while its entry does; at least as many entries as before get
  // widgets, a first batch at least, the rows still missing in the turns to come.
  void setDays(const QList<EntryDay>& days, qint64 nowMs, const QSet<QString>& pending = {});

  // Asks for widgets for the next batch of days, unless a batch is still being built; false when
  // every day has them already.
  bool showMore();
  bool hasMore() const;
  // True while rows asked for are still to be made in the turns to come.
  bool building() const { return left_; }

  // The days with widgets, in order.
  QList<EntryDayView*> dayViews() const { return views_; }
  // Rows drawn since the stream was made: what a redraw cost.
  qsizetype rowsDrawn() const { return rowsDrawn_; }

 private:
  // Gives widgets to the days in order until `wanted_` entries have them, taking a day's widgets
  // from `reuse` when it holds them, while this turn of the event loop has made fewer than
  // kRowsPerTurn rows; then puts the days' widgets in order. What is left is built in the next turn.
  void build(QHash<qint64, EntryDayView*>& reuse);
  qsizetype rowsShown() const;

  AppModel& app_;
  QVBoxLayout* layout_;
  QList<EntryDay> days_;  // only days with entries
  qint64 nowMs_ = 0;
  QSet<QString> pending_;
  QList<EntryDayView*> views_;  // widgets of days_[0 .. views_.size()), some rows possibly missing yet
  qsizetype wanted_ = 0;        // entries that are to have rows
  bool left_ = false;           // some of them wait for the next turn
  qsizetype madeThisTurn_ = 0;  // rows made since the event loop last came back
  QTimer* nextTurn_;
  qsizetype rowsDrawn_ = 0;
};

// Makes `area` a borderless page holding one column of at most 720 points with 24 points of
// padding, centred in the area's width, and gives the column's layout to fill.
QVBoxLayout* readingColumn(QScrollArea& area, int spacing);

}  // namespace nuvra
