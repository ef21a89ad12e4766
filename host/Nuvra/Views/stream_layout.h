// Where the days and rows of an entry stream stand, without a widget for any of them: each day a
// header and its rows, each row as high as it was measured when it was last drawn, or as high as
// its text suggests until then. A stream draws only the rows that meet the part of it in view, so
// that a journal of years, or a day of tens of thousands of entries, costs what a screen does.
//
// Days keep their heights while their entries are those given before; a day whose entries changed
// is worked out again, its rows keeping their measured heights by id. Past the first kExactRows new
// rows, a new day's rows are first taken as one line each and guessed from their text only as
// refine() gets to them: reading the text of years of entries would stop the window at each switch.
// Plain values; one thread.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "Nuvra/Model/journal_entry.h"

namespace nuvra {

// Heights in pixels of a row's parts as the row draws them at one width: what a row's height is
// guessed from until it is measured.
struct RowMetrics {
  int header = 17;          // a day's header
  int single = 30;          // a row of one body line, with no heading and no tags
  int headingLine = 30;     // what a heading line adds
  int bodyLine = 22;        // what each further line of the body adds
  int chips = 28;           // what the row of tag chips adds
  double charWidth = 8;     // an average character of the body
  int bodyWidth = 600;      // the body's width

  friend bool operator==(const RowMetrics&, const RowMetrics&) = default;
};

// The guessed height of the row of `entry`: a bold first line counts as a heading, each line of
// the body as many lines as its characters fill, and a "#" before a letter as a tag.
int guessRowHeight(const JournalEntry& entry, const RowMetrics& metrics);

class StreamLayout {
 public:
  static constexpr int kDaySpacing = 24;  // between days
  static constexpr int kRowSpacing = 12;  // between a day's header and rows
  static constexpr qsizetype kExactRows = 500;  // new rows guessed from their text at once

  struct Day {
    qint64 date = 0;
    QList<JournalEntry> entries;  // newest first, never empty
    QList<int> heights;           // each row's, measured or guessed
    QList<int> tops;              // each row's top in the day, and one past the last row's end
    bool rough = false;           // its rows not guessed from their text yet
  };

  // The rows of one day that meet a band: [first, last).
  struct Span {
    qsizetype day = 0;
    qsizetype first = 0;
    qsizetype last = 0;
  };

  // The days to lay out, in order; days without entries take no room.
  void setDays(const QList<EntryDay>& days);
  // Guesses every row again for these metrics, forgetting what was measured at others.
  void setMetrics(const RowMetrics& metrics);
  // Guesses the rows of the next rough days, about `rows` of them, oldest days last; true while
  // rough days are left.
  bool refine(qsizetype rows);
  bool rough() const { return roughFrom_ < days_.size(); }
  const RowMetrics& metrics() const { return metrics_; }

  // Row `row` of day `day` was drawn `height` high; true when that moved anything.
  bool setMeasured(qsizetype day, qsizetype row, int height);
  // Whether the row of `id` was drawn `height` high.
  bool measuredAt(const QString& id, int height) const { return measured_.value(id, -1) == height; }

  const QList<Day>& days() const { return days_; }
  // The index of the day starting at `date`, or -1.
  qsizetype dayIndex(qint64 date) const;
  int height() const;
  int dayTop(qsizetype day) const { return dayTops_.at(day); }
  int dayHeight(qsizetype day) const;
  int rowTop(qsizetype day, qsizetype row) const { return days_.at(day).tops.at(row); }
  int rowHeight(qsizetype day, qsizetype row) const;
  // The rows that meet [top, bottom), day by day in order; a day whose header alone meets it has
  // an empty span.
  QList<Span> spansIn(int top, int bottom) const;

 private:
  // Heights for the rows of `day`: measured, else guessed.
  void guess(Day& day) const;
  // Heights for the rows of `day` as if each were one line, until guess() gets to it.
  void estimate(Day& day) const;
  // The tops of `day`'s rows from row `from` on.
  void stack(Day& day, qsizetype from) const;
  void placeDays();

  RowMetrics metrics_;
  QList<Day> days_;
  QList<int> dayTops_;  // each day's top, and one past the last day's end
  QHash<QString, int> measured_;  // row heights by entry id, at metrics_
  qsizetype roughFrom_ = 0;       // no rough day before this one
};

}  // namespace nuvra
