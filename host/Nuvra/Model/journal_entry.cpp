/*
 * Tells which local day an entry belongs to and keeps entries grouped into such days. An entry
 * with its own offset is dated at that offset, and one without at the given zone's. Days are keyed
 * by the instant their date starts in the given zone and stand newest first, the order the binary
 * search in dayAt relies on. Grouping, adding and looking up must therefore use the same zone.
 */
#include "Nuvra/Model/journal_entry.h"

#include <QUuid>
#include <algorithm>
#include <map>

#include "OstrelBinding/ostrel_records.h"

namespace nuvra {
namespace {

// The range of instants the core's day keys cover; times outside it are held at its ends.
constexpr qint64 kMinMs = -377'705'030'400'000;
constexpr qint64 kMaxMs = 253'402'214'400'000;

}  // namespace

bool isFrozen(const EntryDay& day, qint64 nowMs, qint64 windowMs) {
  // For an empty list max_element returns the end, which must not be dereferenced.
  if (day.entries.isEmpty()) return false;
  const auto latest = std::max_element(day.entries.cbegin(), day.entries.cend(),
                                       [](const JournalEntry& a, const JournalEntry& b) { return a.createdAt < b.createdAt; });
  return ostrel::binding::records::isFrozen(latest->createdAt, nowMs, windowMs);
}

qint32 offsetMinutesAt(qint64 ms, const QTimeZone& zone) {
  const QDateTime instant = QDateTime::fromMSecsSinceEpoch(std::clamp(ms, kMinMs, kMaxMs), Qt::UTC);
  // Integer division drops the seconds: an offset of -4530 seconds gives -75 minutes.
  return zone.offsetFromUtc(instant) / 60;
}

QDate localDate(qint64 ms, const QTimeZone& zone) {
  const qint64 held = std::clamp(ms, kMinMs, kMaxMs);
  // The instant is shifted by the offset and then read as UTC, which yields the local date: 0 at
  // -300 minutes becomes -18,000,000, on 1969-12-31. Holding it in range first keeps the sum from
  // overflowing.
  const qint64 local = held + qint64{offsetMinutesAt(held, zone)} * 60'000;
  return QDateTime::fromMSecsSinceEpoch(local, Qt::UTC).date();
}

namespace {

constexpr qint64 kDayMs = 86'400'000;

QDate dateAtOffset(qint64 ms, qint32 offset) {
  // 84,600,000 (23:30 UTC on 1970-01-01) at offset 60 becomes 88,200,000, which is on 1970-01-02.
  const qint64 local = std::clamp(ms, kMinMs, kMaxMs) + qint64{std::clamp(offset, -1439, 1439)} * 60'000;
  return QDateTime::fromMSecsSinceEpoch(local, Qt::UTC).date();
}

// The instants [from, to) of the local day `date` of the instant `ms`, when the zone keeps one offset
// all that day; else an empty span.
std::pair<qint64, qint64> oneOffsetDay(qint64 ms, QDate date, const QTimeZone& zone) {
  // Times at or past the ends are dated as the end itself, so a span worked out from that date
  // need not contain `ms`.
  if (ms <= kMinMs || ms >= kMaxMs) return {0, 0};
  const qint64 offsetMs = qint64{offsetMinutesAt(ms, zone)} * 60'000;
  // Local midnight read as UTC, less the offset: 1970-01-02 at 120 minutes runs from 79,200,000 up
  // to, but not including, 165,600,000.
  const qint64 from = (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * kDayMs - offsetMs;
  const qint64 to = from + kDayMs;
  // The offset is compared at the first and last millisecond of the span. A summer-time change
  // within the day makes one of them differ, and the day is then not cached.
  const bool oneOffset = offsetMinutesAt(from, zone) * qint64{60'000} == offsetMs &&
                         offsetMinutesAt(to - 1, zone) * qint64{60'000} == offsetMs;
  return oneOffset ? std::pair(from, to) : std::pair(qint64{0}, qint64{0});
}

}  // namespace

qint32 entryOffset(const JournalEntry& entry, const QTimeZone& zone) {
  return entry.offset ? *entry.offset : offsetMinutesAt(entry.createdAt, zone);
}

QDate entryDate(const JournalEntry& entry, const QTimeZone& zone) {
  return entry.offset ? dateAtOffset(entry.createdAt, *entry.offset) : localDate(entry.createdAt, zone);
}

QDate LocalDates::of(const JournalEntry& entry) {
  // An entry with its own offset needs no zone look-up and leaves the cached span as it was.
  return entry.offset ? dateAtOffset(entry.createdAt, *entry.offset) : of(entry.createdAt);
}

QDate LocalDates::of(qint64 ms) {
  // The initial span {0, 0} contains no instant, so the first call looks the date up; so does each
  // call after a day that gave an empty span.
  if (ms < span_.first || ms >= span_.second) {
    date_ = localDate(ms, zone_);
    span_ = oneOffsetDay(ms, date_, zone_);
  }
  return date_;
}

QList<EntryDay> NuvraDay::group(const QList<JournalEntry>& entries, const QTimeZone& zone) {
  std::map<QDate, QList<JournalEntry>> byDate;
  // Entries mostly come in runs of one day: within the day of the entry before, an entry's date
  // needs no look-up of the zone's offset.
  LocalDates dates(zone);
  QList<JournalEntry>* day = nullptr;
  QDate last;
  for (const JournalEntry& entry : entries) {
    const QDate date = dates.of(entry);
    // The pointer stays good while other dates are added, because inserting into a std::map does
    // not move its existing elements.
    if (!day || date != last) day = &byDate[date];
    last = date;
    day->append(entry);
  }

  QList<EntryDay> days;
  days.reserve(static_cast<qsizetype>(byDate.size()));
  for (auto& [date, dayEntries] : byDate) {
    std::stable_sort(dayEntries.begin(), dayEntries.end(), newerFirst);
    // The key is the date's start in `zone`, even for entries dated at their own offset, so
    // entries written in different zones share a day when their dates agree.
    days.append(EntryDay{date.startOfDay(zone).toMSecsSinceEpoch(), std::move(dayEntries)});
  }
  // The map yields the dates oldest first; this turns them round.
  std::stable_sort(days.begin(), days.end(), [](const EntryDay& a, const EntryDay& b) { return a.date > b.date; });
  return days;
}

QList<JournalEntry> NuvraDay::entriesOn(qint64 ms, const QTimeZone& zone, const QList<EntryDay>* days,
                                        const QList<JournalEntry>& entries) {
  return entriesOn(localDate(ms, zone), zone, days, entries);
}

QList<JournalEntry> NuvraDay::entriesOn(QDate date, const QTimeZone& zone, const QList<EntryDay>* days,
                                        const QList<JournalEntry>& entries) {
  if (days) {
    const qint64 start = date.startOfDay(zone).toMSecsSinceEpoch();
    const auto at = dayAt(*days, start);
    // dayAt gives the next older day, or the end, when the date has no entries, so the start must
    // match exactly.
    return at != days->cend() && at->date == start ? at->entries : QList<JournalEntry>{};
  }
  QList<JournalEntry> day;
  for (const JournalEntry& entry : entries) {
    if (entryDate(entry, zone) == date) day.append(entry);
  }
  std::stable_sort(day.begin(), day.end(), newerFirst);
  return day;
}

void NuvraDay::add(QList<EntryDay>& days, const JournalEntry& entry, const QTimeZone& zone) {
  const qint64 start = entryDate(entry, zone).startOfDay(zone).toMSecsSinceEpoch();
  auto at = dayAt(days, start);
  // Inserting at the place dayAt found keeps the days newest first.
  if (at == days.end() || at->date != start) at = days.insert(at, EntryDay{start, {}});
  // Finds the first entry older than the new one: with times 30, 20, 20, 10, a new 20 goes just
  // before the 10.
  const auto place = std::upper_bound(at->entries.begin(), at->entries.end(), entry.createdAt,
                                      [](qint64 t, const JournalEntry& e) { return t > e.createdAt; });
  at->entries.insert(place, entry);
}

QString newEntryId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QList<JournalEntry> screenshotSeed(qint64 nowMs) {
  // Ages are in seconds, from 24 minutes to 54 hours. The samples carry no offset, so the zone
  // they are grouped in decides their days.
  const auto ago = [nowMs](qint64 seconds) { return nowMs - seconds * 1000; };
  return {
      {newEntryId(), ago(1'440), "Cerise holds its hue in dark. The wash reads exactly like the web. #native"},
      {newEntryId(), ago(7'200),
       "**Build notes**\nThe shared ComposerCard dropped straight in. tasks and nuvra are one card now."},
      {newEntryId(), ago(21'600), "Lunch walk. Thought about the freeze ritual. #life"},
      {newEntryId(), ago(108'000),
       QString::fromUtf8("**Yesterday**\nA day that has since sealed \u2014 this one is frozen now. #reading")},
      {newEntryId(), ago(194'400), "Two days back, also frozen."},
  };
}

}  // namespace nuvra
