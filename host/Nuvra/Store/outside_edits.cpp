#include "Nuvra/Store/outside_edits.h"

#include <QDateTime>
#include <algorithm>
#include <limits>

namespace nuvra {

bool OutsideEdits::noteRefusals(const DiskRead& read) {
  QHash<QString, QString> next = read.fullScan ? QHash<QString, QString>{} : notTakenIn_;
  for (const QString& path : read.readable) next.remove(path);
  next.insert(read.refused);
  if (next == notTakenIn_) return false;
  notTakenIn_ = std::move(next);
  return true;
}

QList<NotTakenIn> OutsideEdits::notTakenIn() const {
  QList<NotTakenIn> list;
  for (auto it = notTakenIn_.cbegin(); it != notTakenIn_.cend(); ++it) {
    // Only copies in the journal's folder are listed: their names tell them.
    list.append({it.key(), it.value(), DiskFiles::isDayFileCopy(it.key(), QString())});
  }
  std::sort(list.begin(), list.end(), [](const NotTakenIn& a, const NotTakenIn& b) { return a.path < b.path; });
  return list;
}

QSet<QString> OutsideEdits::notTakenInPaths() const {
  QSet<QString> paths;
  for (auto it = notTakenIn_.cbegin(); it != notTakenIn_.cend(); ++it) paths.insert(it.key());
  return paths;
}

DaysMatch::DaysMatch(const QSet<QDate>& dates, const QTimeZone& zone) : dates_(dates), zone_(zone) {
  QList<qint64> noons;
  noons.reserve(dates.size());
  for (const QDate& date : dates) noons.append(QDateTime(date, QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch());
  std::sort(noons.begin(), noons.end());
  for (const qint64 noon : std::as_const(noons)) {
    if (!windows_.isEmpty() && noon - kAnyZoneDayReachMs <= windows_.last().second) {
      windows_.last().second = noon + kAnyZoneDayReachMs;
    } else {
      windows_.append({noon - kAnyZoneDayReachMs, noon + kAnyZoneDayReachMs});
    }
  }
}

std::optional<QDate> DaysMatch::dayOf(const JournalEntry& entry) const {
  const qint64 ms = entry.createdAt;
  // The first window ending at or after the instant is the only one that may hold it.
  const auto it = std::lower_bound(windows_.cbegin(), windows_.cend(), ms,
                                   [](const std::pair<qint64, qint64>& w, qint64 t) { return w.second < t; });
  if (it == windows_.cend() || ms < it->first) return std::nullopt;
  const QDate date = entryDate(entry, zone_);
  return dates_.contains(date) ? std::optional(date) : std::nullopt;
}

qint64 DaysMatch::lowest() const {
  return windows_.isEmpty() ? std::numeric_limits<qint64>::max() : windows_.first().first;
}

qint64 DaysMatch::highest() const {
  return windows_.isEmpty() ? std::numeric_limits<qint64>::min() : windows_.last().second;
}

std::optional<OutsideEdits::InPlace> OutsideEdits::daysInPlace(const QList<JournalEntry>& entries,
                                                               const QList<JournalEntry>& days,
                                                               const QSet<QDate>& dates, const QTimeZone& zone) {
  if (dates.isEmpty() || !std::is_sorted(days.cbegin(), days.cend(), newerFirst)) return std::nullopt;
  const DaysMatch match(dates, zone);
  const bool onDates = std::all_of(days.cbegin(), days.cend(), [&](const JournalEntry& e) { return match.holds(e); });
  if (!onDates) return std::nullopt;
  // The entries held around those days: the rest of the journal is neither copied nor looked at.
  const auto from = std::partition_point(entries.cbegin(), entries.cend(),
                                         [&](const JournalEntry& e) { return e.createdAt > match.highest(); });
  const auto to = std::partition_point(from, entries.cend(),
                                       [&](const JournalEntry& e) { return e.createdAt >= match.lowest(); });
  InPlace in{from - entries.cbegin(), to - from, {}};
  in.placed.reserve(in.held + days.size());
  auto day = days.cbegin();
  for (auto e = from; e != to; ++e) {
    if (match.holds(*e)) continue;
    while (day != days.cend() && newerFirst(*day, *e)) in.placed.append(*day++);
    in.placed.append(*e);
  }
  while (day != days.cend()) in.placed.append(*day++);
  return in;
}

QList<JournalEntry> OutsideEdits::withDaysReplaced(const QList<JournalEntry>& entries, QList<JournalEntry> days,
                                                   const QSet<QDate>& dates, const QTimeZone& zone) {
  // Only entries near a replaced date can fall on it: the others keep their place without their
  // local date being worked out, which would price an outside edit by the journal.
  const DaysMatch match(dates, zone);
  // One pass, merging as it goes: an entry of the new days goes before the first held entry
  // older than it.
  QList<JournalEntry> merged;
  merged.reserve(entries.size() + days.size());
  auto day = days.begin();
  for (const JournalEntry& e : entries) {
    if (match.holds(e)) continue;
    while (day != days.end() && newerFirst(*day, e)) merged.append(std::move(*day++));
    merged.append(e);
  }
  while (day != days.end()) merged.append(std::move(*day++));
  return merged;
}

}  // namespace nuvra
