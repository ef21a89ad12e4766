// Days of entries, in the order given: for each day that has entries, its upper-case header and
// one row per entry, each frozen or not at the stream's instant.
//
// A journal may hold tens of thousands of entries, and a day as many: the stream is as high as
// all of its rows (StreamLayout), but has widgets only for the days and rows that meet the part of
// it in view and a screen's worth either side, made as they come near and let go when they are
// far. A row stays while its entry does and stays near; the row holding the keyboard's focus
// stays wherever it goes. New rows are made a few a turn of the event loop, so that the window
// answers meanwhile. While a row above what the reader sees changes height, the enclosing scroll
// area is moved with it, so that what the reader sees stays in place.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>

#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/State/app_model.h"
#include "Nuvra/Views/stream_layout.h"

class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace nuvra {

class EntryRow;

// The widgets of one day: its header and the rows made for it, each where the stream places it.
class EntryDayView : public QWidget {
  Q_OBJECT

 public:
  explicit EntryDayView(qint64 date, QWidget* parent = nullptr);

  qint64 date() const { return date_; }
  QLabel* header() const { return header_; }
  // The rows made, in the order of their entries.
  QList<EntryRow*> rows() const { return rows_; }

 signals:
  // A row's size hint changed (its chips showed, say): the stream measures the day's rows again.
  void rowHintsChanged();

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class EntryStream;

  void applyColors();

  qint64 date_;
  QLabel* header_;
  QList<EntryRow*> rows_;
  QList<qsizetype> indices_;  // of the rows' entries in the day
};

class EntryStream : public QWidget {
  Q_OBJECT

 public:
  // The stream makes at most this many rows in one turn of the event loop, and none beyond the
  // part in view once the turn's rows took kTurnBudgetMs: a row costs about a millisecond, more on
  // a busy machine, and a screen reader's bridge adds to it.
  static constexpr qsizetype kRowsPerTurn = 8;
  static constexpr qint64 kTurnBudgetMs = 4;
  // The rows a turn guesses from their text (StreamLayout::refine) after a new journal's first ones.
  static constexpr qsizetype kRefineRows = 3000;
  // Beyond the part in view, rows are made this far above and below it; a stream that is not in
  // view yet takes its first kUnseenHeight pixels as the part in view.
  static constexpr int kAheadPx = 600;
  static constexpr int kUnseenHeight = 1000;

  // `app` must outlive the stream.
  explicit EntryStream(AppModel& app, QWidget* parent = nullptr);
  ~EntryStream() override;

  // Shows `days` (days without entries draw nothing) at the instant `nowMs`, the entries whose ids
  // are in `pending` marked so. A day whose entries are the list shown before is not looked at
  // again; a row is redrawn only when its entry, frozen or pending state changed.
  void setDays(const QList<EntryDay>& days, qint64 nowMs, const QSet<QString>& pending = {});

  // The scroll area the stream is shown in; its scrolling decides the rows made. Must outlive the
  // stream, or be replaced first.
  void followScrolling(QScrollArea* area);

  // True while rows near the part in view are still to be made in the turns to come.
  bool building() const { return left_; }
  // The days with widgets, top to bottom.
  QList<EntryDayView*> dayViews() const { return views_; }
  // Rows drawn since the stream was made: what a redraw cost.
  qsizetype rowsDrawn() const { return rowsDrawn_; }
  // Where the row of the entry `id` stands in the stream, made or not; empty when none.
  QRect rowRect(const QString& id) const;

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A row in view and how far below the top of the view it stands, to keep it there.
  struct Anchor {
    QString id;
    qint64 date = 0;
    int offset = 0;
  };

  // Makes, keeps and lets go the widgets for the band near the part in view and places them, the
  // scroll area moved so that `before` stays where it stood.
  void sync(const Anchor& before);
  // Keeps the widgets of the rows in `band`, makes those in `makeIn` that are missing while the
  // turn has not made its share, and lets the others go.
  void syncPass(const QRect& band, const QRect& makeIn);
  // The rows of `view` for `span`; of the others only the one holding the focus stays.
  void syncRows(EntryDayView& view, const StreamLayout::Span& span, const QRect& makeIn);
  // Whether this turn made its share of rows, for a row in view or near it.
  bool turnSpent(bool inView) const;
  void place(EntryDayView& view, qsizetype day);
  // Measures the rows of `view` again, and moves what follows those whose heights changed.
  void remeasure(EntryDayView* view);
  // The width rows are laid out at: the stream's, or a window's while it has none yet.
  int layoutWidth() const;
  // The part of the stream in view, or its first kUnseenHeight pixels while none is.
  QRect inView() const;
  Anchor anchor() const;
  void keepInPlace(const Anchor& before);
  // Measures sample rows at the layout width, for the guesses of the rows not drawn.
  void measureRows();

  AppModel& app_;
  StreamLayout layout_;
  qint64 nowMs_ = 0;
  QSet<QString> pending_;
  QList<EntryDayView*> views_;  // top to bottom
  QPointer<QScrollArea> area_;
  std::unique_ptr<EntryRow> sample_;  // measures rows of a kind for the guesses
  QTimer* nextTurn_;
  qsizetype madeThisTurn_ = 0;
  QElapsedTimer turnClock_;  // since this turn's first row
  QRect view_;               // the part in view, as the sync under way found it
  bool left_ = false;
  bool syncing_ = false;
  bool again_ = false;
  qsizetype rowsDrawn_ = 0;
};

// Makes `area` a borderless page holding one column of at most 720 points with 24 points of
// padding, centred in the area's width, and gives the layout of the column's content to fill,
// top down. Below it, a space takes whatever height the column has over.
QVBoxLayout* readingColumn(QScrollArea& area, int spacing);

}  // namespace nuvra
