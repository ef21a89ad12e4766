#include "Nuvra/Store/touched_days.h"

#include <algorithm>
#include <limits>

#include "Nuvra/Store/disk_read.h"

namespace nuvra {

using ostrel::shell::FolderMount;

namespace {

// Entries copied from one list share their texts, so most are told equal without reading them.
bool sameEntry(const JournalEntry& a, const JournalEntry& b) {
  return a.createdAt == b.createdAt && (a.id.isSharedWith(b.id) || a.id == b.id) &&
         (a.body.isSharedWith(b.body) || a.body == b.body);
}

// The entries of each of `days`, by day file path.
QHash<QString, QList<JournalEntry>> entriesOfDays(const QList<JournalEntry>& entries,
                                                  const QHash<QString, qint64>& days, const QTimeZone& zone) {
  QHash<QDate, QString> pathOfDate;
  qint64 lowest = std::numeric_limits<qint64>::max(), highest = std::numeric_limits<qint64>::min();
  for (auto it = days.begin(); it != days.end(); ++it) {
    // The day a path names: an entry's instant of it may lie on another day in the app's zone.
    const std::optional<QString> key = DiskFiles::dayKey(it.key());
    pathOfDate.insert(key ? QDate::fromString(*key, Qt::ISODate) : localDate(it.value(), zone), it.key());
    lowest = std::min(lowest, it.value());
    highest = std::max(highest, it.value());
  }
  QHash<QString, QList<JournalEntry>> byPath;
  for (const JournalEntry& e : entries) {
    if (e.createdAt < lowest - kAnyZoneDayReachMs || e.createdAt > highest + kAnyZoneDayReachMs) continue;
    const auto it = pathOfDate.constFind(entryDate(e, zone));
    if (it != pathOfDate.constEnd()) byPath[*it].append(e);
  }
  return byPath;
}

}  // namespace

TouchedDays::TouchedDays(std::shared_ptr<DayFileLedger> ledger, const QTimeZone& zone, const QString& archivePrefix,
                         BasesOf basesOf)
    : ledger_(std::move(ledger)), zone_(zone), archivePrefix_(archivePrefix), basesOf_(std::move(basesOf)) {}

NuvraArchive::Bases TouchedDays::basesAround(qint64 first, qint64 last) const {
  if (!basesOf_) return {};
  constexpr qint64 kLowest = std::numeric_limits<qint64>::min(), kHighest = std::numeric_limits<qint64>::max();
  return basesOf_(first > kLowest + kAnyZoneDayReachMs ? first - kAnyZoneDayReachMs : kLowest,
                  last < kHighest - kAnyZoneDayReachMs ? last + kAnyZoneDayReachMs : kHighest);
}

QHash<QString, qint64> TouchedDays::changedDays(const QList<JournalEntry>& before, const QList<JournalEntry>& after,
                                                const QTimeZone& zone, const QString& prefix) {
  QHash<QString, qint64> days;
  const auto add = [&](const JournalEntry& e) {
    days.insert(NuvraArchive::dayFilePath(e, zone, prefix), e.createdAt);
  };
  if (after.size() == before.size() + 1 && std::equal(after.begin() + 1, after.end(), before.begin(), sameEntry)) {
    add(after.first());  // a save
    return days;
  }
  if (std::equal(after.begin(), after.end(), before.begin(), before.end(), sameEntry)) return days;
  QHash<QString, const JournalEntry*> byId;
  byId.reserve(before.size());
  for (const JournalEntry& e : before) byId.insert(e.id, &e);
  for (const JournalEntry& e : after) {
    const auto it = byId.find(e.id);
    if (it == byId.end()) {
      add(e);
      continue;
    }
    if (**it != e) {
      add(e);
      add(**it);
    }
    byId.erase(it);
  }
  for (const JournalEntry* e : std::as_const(byId)) add(*e);
  return days;
}

TouchedDays::Unseen TouchedDays::writeDays(FolderMount& mount, DayFileLedger& ledger,
                                           const QList<JournalEntry>& entries, QHash<QString, qint64> days,
                                           const QTimeZone& zone, const QSet<QString>& leftAlone,
                                           NuvraArchive::BlockMemo* blocks, const NuvraArchive::Bases* bases) {
  Unseen unseen{{}, std::move(days), {}, {}, {}};
  const QHash<QString, QList<JournalEntry>> byPath = entriesOfDays(entries, unseen.days, zone);
  // A day's file goes only with entries the journal no longer holds, whatever the case of their ids.
  std::optional<QSet<QString>> held;
  const Deleted deleted = [&](const QString& id) {
    if (!held) {
      held.emplace();
      held->reserve(entries.size());
      for (const JournalEntry& e : entries) held->insert(e.id.toLower());
    }
    return !held->contains(id);
  };
  for (auto it = unseen.days.cbegin(); it != unseen.days.cend(); ++it) {
    // Left as it is until it changes; the watch then reports it.
    if (DiskFiles::isLeftAlone(leftAlone, it.key())) {
      unseen.paths.append(it.key());
      continue;
    }
    const auto found = byPath.constFind(it.key());
    std::optional<std::string> text;
    if (found != byPath.constEnd()) {
      if (auto refused = NuvraArchive::unwritable(*found, zone)) {
        unseen.refused.insert(it.key(), std::move(*refused));
        continue;
      }
      text = NuvraArchive::serializeDayUtf8(*found, found->first().createdAt, zone, blocks, nullptr, bases);
    }
    const DayWritten done =
        writeDayUtf8(mount, ledger, it.key(), text ? std::optional<QByteArrayView>(*text) : std::nullopt, deleted);
    if (!done) unseen.failed.append(done.error());
    if (done && *done == DayWrite::unseen) unseen.paths.append(it.key());
    if (done && *done == DayWrite::written) unseen.written.insert(it.key());
  }
  return unseen;
}

namespace {

// The day file paths among `paths`, each with the start of its day.
QHash<QString, qint64> daysOfFiles(const QStringList& paths, const QTimeZone& zone) {
  QHash<QString, qint64> days;
  for (const QString& path : paths) {
    const std::optional<QString> key = DiskFiles::dayKey(path);
    const std::optional<qint64> start = key ? DiskFiles::dayStart(*key, zone) : std::nullopt;
    if (start) days.insert(path, *start);
  }
  return days;
}

}  // namespace

void TouchedDays::markDirtyFiles(const QStringList& paths) { dirty_.insert(daysOfFiles(paths, zone_)); }

bool TouchedDays::holdFiles(const QStringList& paths) {
  const QHash<QString, qint64> days = daysOfFiles(paths, zone_);
  held_.insert(days);
  return !days.isEmpty();
}

void TouchedDays::holdNoted() { held_.insert(std::exchange(dirty_, {})); }

void TouchedDays::markChanged(const QList<JournalEntry>& before, const QList<JournalEntry>& after) {
  dirty_.insert(changedDays(before, after, zone_, archivePrefix_));
}

TouchedDays::Unseen TouchedDays::writeNow(FolderMount& mount, const QList<JournalEntry>& entries,
                                          const QSet<QString>& leftAlone) {
  QHash<QString, qint64> days = std::exchange(dirty_, {});
  days.insert(std::exchange(held_, {}));
  if (days.isEmpty()) return writeDays(mount, *ledger_, entries, std::move(days), zone_, leftAlone, &blocks_);
  const auto [first, last] = std::minmax_element(days.cbegin(), days.cend());
  const NuvraArchive::Bases bases = basesAround(*first, *last);
  return writeDays(mount, *ledger_, entries, std::move(days), zone_, leftAlone, &blocks_, &bases);
}

DayWritten TouchedDays::writeDayOf(FolderMount& mount, const QList<JournalEntry>& day, const JournalEntry& of) {
  const QString path = NuvraArchive::dayFilePath(of, zone_, archivePrefix_);
  if (NuvraArchive::unwritable(day, zone_)) return DayWrite::refused;
  const NuvraArchive::Bases bases = basesAround(of.createdAt, of.createdAt);
  return writeDayUtf8(mount, *ledger_, path,
                      NuvraArchive::serializeDayUtf8(day, of.createdAt, zone_, &blocks_, nullptr, &bases));
}

bool TouchedDays::fileHolds(const FolderMount& mount, const QList<JournalEntry>& day, const JournalEntry& of) const {
  const std::optional<QString> text = mount.read(NuvraArchive::dayFilePath(of, zone_, archivePrefix_));
  return text && *text == NuvraArchive::serializeDay(day, of.createdAt, zone_, &blocks_);
}

}  // namespace nuvra
