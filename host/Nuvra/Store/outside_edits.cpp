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
  for (auto it = notTakenIn_.cbegin(); it != notTakenIn_.cend(); ++it) list.append({it.key(), it.value()});
  std::sort(list.begin(), list.end(), [](const NotTakenIn& a, const NotTakenIn& b) { return a.path < b.path; });
  return list;
}

QSet<QString> OutsideEdits::notTakenInPaths() const {
  QSet<QString> paths;
  for (auto it = notTakenIn_.cbegin(); it != notTakenIn_.cend(); ++it) paths.insert(it.key());
  return paths;
}

QList<JournalEntry> OutsideEdits::withDaysReplaced(const QList<JournalEntry>& entries, QList<JournalEntry> days,
                                                   const QSet<QDate>& dates, const QTimeZone& zone) {
  // Only entries within two days of a replaced date can fall on it: the others keep their place
  // without their local date being worked out, which would price an outside edit by the journal.
  constexpr qint64 kSlack = 2 * 86'400'000;
  qint64 lowest = std::numeric_limits<qint64>::max(), highest = std::numeric_limits<qint64>::min();
  for (const QDate& date : dates) {
    const qint64 noon = QDateTime(date, QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    lowest = std::min(lowest, noon - kSlack);
    highest = std::max(highest, noon + kSlack);
  }
  // One pass, merging as it goes: an entry of the new days goes before the first held entry
  // older than it.
  const auto olderThan = [](const JournalEntry& a, const JournalEntry& b) { return a.createdAt > b.createdAt; };
  QList<JournalEntry> merged;
  merged.reserve(entries.size() + days.size());
  auto day = days.begin();
  for (const JournalEntry& e : entries) {
    const bool near = e.createdAt >= lowest && e.createdAt <= highest;
    if (near && dates.contains(localDate(e.createdAt, zone))) continue;
    while (day != days.end() && olderThan(*day, e)) merged.append(std::move(*day++));
    merged.append(e);
  }
  while (day != days.end()) merged.append(std::move(*day++));
  return merged;
}

}  // namespace nuvra
