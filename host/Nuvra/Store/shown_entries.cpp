#include "Nuvra/Store/shown_entries.h"

#include <algorithm>

namespace nuvra {

void ShownEntries::take(const QList<JournalEntry>& entries, bool newestFirst,
                        const std::optional<QList<EntryDay>>& days, quint64 seen) {
  published_ = entries;
  newestFirst_ = newestFirst;
  publishedDays_ = days;
  while (!sentNumbers_.isEmpty() && sentNumbers_.constLast() <= seen) {
    pendingIds_.remove(sent_.constLast().id);
    sent_.removeLast();
    sentNumbers_.removeLast();
  }
  merge();
}

void ShownEntries::addSent(const JournalEntry& entry, quint64 number) {
  sent_.prepend(entry);
  sentNumbers_.prepend(number);
  pendingIds_.insert(entry.id);
  merge();
}

void ShownEntries::clear() {
  *this = ShownEntries(zone_, publishedZone_);
}

void ShownEntries::setZone(const QTimeZone& zone) {
  if (zone == zone_) return;
  zone_ = zone;
  days_.reset();
}

void ShownEntries::merge() {
  days_.reset();
  shown_ = published_;
  if (sent_.isEmpty()) return;
  if (!newestFirst_) {
    shown_ = sent_ + published_;
    std::stable_sort(shown_.begin(), shown_.end(), newerFirst);
    return;
  }
  // Each save where the engine will put it, in the order sent; the journal is not sorted again.
  for (auto it = sent_.crbegin(); it != sent_.crend(); ++it) {
    shown_.insert(std::upper_bound(shown_.cbegin(), shown_.cend(), *it, newerFirst), *it);
  }
}

const QList<EntryDay>& ShownEntries::grouped() const {
  if (days_) return *days_;
  if (!publishedDays_ || zone_ != publishedZone_ || (!sent_.isEmpty() && !newestFirst_)) {
    days_ = NuvraDay::group(shown_, zone_);
    return *days_;
  }
  // Only the days of the saves change: the others keep the lists the views laid out already.
  days_ = *publishedDays_;
  for (auto it = sent_.crbegin(); it != sent_.crend(); ++it) NuvraDay::add(*days_, *it, zone_);
  return *days_;
}

QList<JournalEntry> ShownEntries::on(qint64 ms, const QTimeZone& zone) const {
  return NuvraDay::entriesOn(ms, zone, zone == zone_ ? &grouped() : nullptr, shown_);
}

QList<EntryDay> ShownEntries::days(const QTimeZone& zone, qint64 nowMs) const {
  QList<EntryDay> days = zone == zone_ ? grouped() : NuvraDay::group(shown_, zone);
  const qint64 today = localDate(nowMs, zone).startOfDay(zone).toMSecsSinceEpoch();
  if (std::none_of(days.begin(), days.end(), [today](const EntryDay& day) { return day.date == today; })) {
    days.prepend(EntryDay{today, {}});
  }
  return days;
}

}  // namespace nuvra
