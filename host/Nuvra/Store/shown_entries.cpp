/*
 * Joins the entries the engine last published with the saves sent since, and derives from them a
 * flat list and a grouping by day, each built when first asked for and then kept. New content
 * drops both; a new zone drops only the grouping, since the order of the flat list does not depend
 * on it. A reference from entries() or grouped() holds only until the next such change.
 */
#include "Nuvra/Store/shown_entries.h"

#include <algorithm>

namespace nuvra {

void ShownEntries::take(const QList<EntryDay>& days, const std::optional<QList<JournalEntry>>& unordered,
                        quint64 seen) {
  publishedDays_ = days;
  unordered_ = unordered;
  // Both lists run in parallel, the latest save in front, so answered saves leave from the back:
  // with 7, 6, 5 held and `seen` 6, saves 5 and 6 go and 7 stays.
  while (!sentNumbers_.isEmpty() && sentNumbers_.constLast() <= seen) {
    pendingIds_.remove(sent_.constLast().id);
    sent_.removeLast();
    sentNumbers_.removeLast();
  }
  changed();
}

void ShownEntries::addSent(const JournalEntry& entry, quint64 number) {
  sent_.prepend(entry);
  sentNumbers_.prepend(number);
  pendingIds_.insert(entry.id);
  changed();
}

void ShownEntries::clear() {
  *this = ShownEntries(zone_, publishedZone_);
}

void ShownEntries::setZone(const QTimeZone& zone) {
  if (zone == zone_) return;
  zone_ = zone;
  days_.reset();
}

void ShownEntries::changed() {
  shown_.reset();
  days_.reset();
}

const QList<JournalEntry>& ShownEntries::entries() const {
  if (!shown_) shown_ = flat();
  return *shown_;
}

QList<JournalEntry> ShownEntries::flat() const {
  if (unordered_) {
    if (sent_.isEmpty()) return *unordered_;
    QList<JournalEntry> shown = sent_ + *unordered_;
    std::stable_sort(shown.begin(), shown.end(), newerFirst);
    return shown;
  }
  QList<JournalEntry> shown;
  qsizetype count = sent_.size();
  for (const EntryDay& day : publishedDays_) count += day.entries.size();
  shown.reserve(count);
  for (const EntryDay& day : publishedDays_) shown.append(day.entries);
  // Each save where the engine will put it, in the order sent; the journal is not sorted again.
  for (auto it = sent_.crbegin(); it != sent_.crend(); ++it) {
    // A save goes behind the entries that compare equal to it, so of two equal saves the one sent
    // first stays ahead.
    shown.insert(std::upper_bound(shown.cbegin(), shown.cend(), *it, newerFirst), *it);
  }
  return shown;
}

const QList<EntryDay>& ShownEntries::grouped() const {
  if (days_) return *days_;
  // The published days serve only if grouped in the zone shown, with no save to place among
  // unordered entries.
  if (zone_ != publishedZone_ || (!sent_.isEmpty() && unordered_)) {
    days_ = NuvraDay::group(entries(), zone_);
    return *days_;
  }
  // Only the days of the saves change: the others keep the lists the views laid out already.
  days_ = publishedDays_;
  for (auto it = sent_.crbegin(); it != sent_.crend(); ++it) NuvraDay::add(*days_, *it, zone_);
  return *days_;
}

QList<JournalEntry> ShownEntries::on(qint64 ms, const QTimeZone& zone) const {
  if (zone == zone_) return NuvraDay::entriesOn(ms, zone, &grouped(), {});
  return NuvraDay::entriesOn(ms, zone, nullptr, entries());
}

QList<EntryDay> ShownEntries::days(const QTimeZone& zone, qint64 nowMs) const {
  QList<EntryDay> days = zone == zone_ ? grouped() : NuvraDay::group(entries(), zone);
  const qint64 today = localDate(nowMs, zone).startOfDay(zone).toMSecsSinceEpoch();
  if (std::none_of(days.begin(), days.end(), [today](const EntryDay& day) { return day.date == today; })) {
    days.prepend(EntryDay{today, {}});
  }
  return days;
}

}  // namespace nuvra
