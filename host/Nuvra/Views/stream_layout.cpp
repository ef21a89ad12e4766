/*
 * Works out heights and tops on two levels: rows are stacked inside their day, and days inside the
 * stream. A changed row height goes through stack() for its day and then placeDays(), since a
 * day's top depends on the days above it. setDays() and setMetrics() fill in the first heights,
 * refine() replaces rough ones, and setMeasured() puts in what was really drawn. spansIn() relies
 * on both lists of tops being sorted, and searches them by halving.
 */
#include "Nuvra/Views/stream_layout.h"

#include <algorithm>
#include <cmath>

namespace nuvra {

// With the default metrics "**Plan**\nfor #work" gives 30 for one line, 30 for the heading and 28
// for the tag, so 88: the 9 characters left fit in a line of 600 / 8 = 75.
int guessRowHeight(const JournalEntry& entry, const RowMetrics& metrics) {
  QStringView body(entry.body);
  int height = metrics.single;
  const qsizetype firstEnd = body.indexOf(u'\n');
  const QStringView first = firstEnd < 0 ? body : body.first(firstEnd);
  // More than four characters, so that asterisks with nothing between them make no heading.
  if (first.size() > 4 && first.startsWith(u"**") && first.endsWith(u"**")) {
    height += metrics.headingLine;
    body = firstEnd < 0 ? QStringView() : body.sliced(firstEnd + 1);
  }
  const double perLine = std::max(1.0, metrics.bodyWidth / std::max(1.0, metrics.charWidth));
  qsizetype lines = 0;
  qsizetype run = 0;
  const auto endLine = [&] {
    // An empty line still takes one line; 76 characters at 75 to the line take two.
    lines += std::max<qsizetype>(1, static_cast<qsizetype>(std::ceil(static_cast<double>(run) / perLine)));
    run = 0;
  };
  for (const QChar c : body) {
    if (c == u'\n') {
      endLine();
    } else {
      ++run;
    }
  }
  if (!body.isEmpty()) endLine();
  // metrics.single already holds the first body line, so only the lines after it add height.
  height += static_cast<int>(std::max<qsizetype>(lines, 1) - 1) * metrics.bodyLine;
  const QString& text = entry.body;
  for (qsizetype i = text.indexOf(u'#'); i >= 0 && i + 1 < text.size(); i = text.indexOf(u'#', i + 1)) {
    if (text[i + 1].isLetter()) return height + metrics.chips;
  }
  return height;
}

void StreamLayout::setDays(const QList<EntryDay>& days) {
  QList<Day> laid;
  laid.reserve(days.size());
  qsizetype old = 0;
  qsizetype guessed = 0;
  roughFrom_ = days.size();
  for (const EntryDay& day : days) {
    if (day.entries.isEmpty()) continue;
    // Both newest first: the day given before, if any, is further on.
    while (old < days_.size() && days_[old].date > day.date) ++old;
    // A day regrouped from the same entries is laid out as it was: guessing every row again costs
    // more than comparing them.
    if (old < days_.size() && days_[old].date == day.date && days_[old].entries == day.entries) {
      laid.append(std::move(days_[old++]));
    } else {
      // The limit is checked before a day, not within it: with 499 rows guessed, a day of 1000 is
      // still guessed whole.
      Day fresh{day.date, day.entries, {}, {}, guessed >= kExactRows};
      fresh.rough ? estimate(fresh) : guess(fresh);
      guessed += fresh.rough ? 0 : fresh.entries.size();
      stack(fresh, 0);
      laid.append(std::move(fresh));
    }
    // A day kept from before may still be rough, so it is looked at as well as the new ones.
    if (laid.constLast().rough) roughFrom_ = std::min(roughFrom_, laid.size() - 1);
  }
  days_ = std::move(laid);
  placeDays();
}

bool StreamLayout::refine(qsizetype rows) {
  qsizetype guessed = 0;
  // Days are taken whole, so one call may guess more than `rows`.
  for (; roughFrom_ < days_.size() && guessed < rows; ++roughFrom_) {
    Day& day = days_[roughFrom_];
    if (!day.rough) continue;
    day.rough = false;
    guess(day);
    stack(day, 0);
    guessed += day.entries.size();
  }
  if (guessed > 0) placeDays();
  return rough();
}

void StreamLayout::setMetrics(const RowMetrics& metrics) {
  if (metrics == metrics_) return;
  metrics_ = metrics;
  measured_.clear();
  for (Day& day : days_) {
    day.rough ? estimate(day) : guess(day);
    stack(day, 0);
  }
  placeDays();
}

bool StreamLayout::setMeasured(qsizetype day, qsizetype row, int height) {
  Day& at = days_[day];
  measured_.insert(at.entries.at(row).id, height);
  if (at.heights.at(row) == height) return false;
  at.heights[row] = height;
  // The row keeps its own top; only what stands below it moves.
  stack(at, row);
  placeDays();
  return true;
}

qsizetype StreamLayout::dayIndex(qint64 date) const {
  const auto it = std::find_if(days_.cbegin(), days_.cend(), [date](const Day& day) { return day.date == date; });
  return it == days_.cend() ? -1 : it - days_.cbegin();
}

int StreamLayout::height() const { return days_.isEmpty() ? 0 : dayTops_.constLast() - kDaySpacing; }

int StreamLayout::dayHeight(qsizetype day) const { return days_.at(day).tops.constLast() - kRowSpacing; }

int StreamLayout::rowHeight(qsizetype day, qsizetype row) const { return days_.at(day).heights.at(row); }

QList<StreamLayout::Span> StreamLayout::spansIn(int top, int bottom) const {
  QList<Span> spans;
  if (days_.isEmpty() || bottom <= top) return spans;
  // The last day starting at or above the band's top.
  qsizetype d = std::max<qsizetype>(0, std::upper_bound(dayTops_.cbegin(), dayTops_.cend() - 1, top) - dayTops_.cbegin() - 1);
  for (; d < days_.size() && dayTops_[d] < bottom; ++d) {
    if (dayTops_[d] + dayHeight(d) <= top) continue;
    const Day& day = days_[d];
    // Negative when the day starts below the band's top; the search then begins at row 0.
    const int from = top - dayTops_[d];
    const int to = bottom - dayTops_[d];
    const auto rows = day.tops.cbegin();
    const auto rowsEnd = day.tops.cend() - 1;
    qsizetype first = std::max<qsizetype>(0, std::upper_bound(rows, rowsEnd, from) - rows - 1);
    while (first < day.heights.size() && day.tops[first] + day.heights[first] <= from) ++first;
    // Never below `first`, so a band that meets only the header or a gap gives an empty span.
    const qsizetype last = std::max(first, std::lower_bound(rows, rowsEnd, to) - rows);
    spans.append({d, first, last});
  }
  return spans;
}

void StreamLayout::guess(Day& day) const {
  day.heights.resize(day.entries.size());
  for (qsizetype i = 0; i < day.entries.size(); ++i) {
    const JournalEntry& entry = day.entries.at(i);  // never detached: the list stays the one shared
    const auto known = measured_.constFind(entry.id);
    day.heights[i] = known != measured_.cend() ? *known : guessRowHeight(entry, metrics_);
  }
}

void StreamLayout::estimate(Day& day) const {
  day.heights.fill(metrics_.single, day.entries.size());
}

// With a header of 17 and one row of 30 the tops are 29 and 71; dayHeight() takes the last spacing
// off again and gives 59.
void StreamLayout::stack(Day& day, qsizetype from) const {
  day.tops.resize(day.heights.size() + 1);
  if (from == 0) day.tops[0] = metrics_.header + kRowSpacing;
  for (qsizetype i = from; i < day.heights.size(); ++i) day.tops[i + 1] = day.tops[i] + day.heights[i] + kRowSpacing;
}

void StreamLayout::placeDays() {
  dayTops_.resize(days_.size() + 1);
  dayTops_[0] = 0;
  for (qsizetype d = 0; d < days_.size(); ++d) dayTops_[d + 1] = dayTops_[d] + dayHeight(d) + kDaySpacing;
}

}  // namespace nuvra
