// The journal's entry values: one entry, one local day of entries, the grouping of entries into
// local days, and the fixed sample entries of screenshot mode. Plain values, usable on any thread.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <algorithm>
#include <optional>
#include <utility>

namespace nuvra {

struct JournalEntry {
  QString id;            // the record id as the database holds it; new entries take a lower-case UUID
  qint64 createdAt = 0;  // milliseconds since 1970 UTC
  QString body;          // markdown
  // Minutes east of UTC of the zone the entry was written in: its day, and so its day file, is its
  // local day there, on every machine and in every zone. None when not known: the app's zone tells.
  std::optional<qint32> offset = std::nullopt;

  // The same entry as it reads: an offset learned from one side only (a row older than the offset
  // kept in the database) makes no other entry of it.
  friend bool operator==(const JournalEntry& a, const JournalEntry& b) {
    return a.createdAt == b.createdAt && a.id == b.id && a.body == b.body;
  }
};

// The order of a journal's entries: the newest first.
inline bool newerFirst(const JournalEntry& a, const JournalEntry& b) { return a.createdAt > b.createdAt; }

struct EntryDay {
  qint64 date = 0;               // start of the local day, milliseconds since 1970 UTC
  QList<JournalEntry> entries;   // newest first

  friend bool operator==(const EntryDay&, const EntryDay&) = default;
};

// Whether the day is frozen at `nowMs`: its latest entry, whatever the order of its entries, is more
// than `windowMs` old. Never for a day without entries or a window below 1; the age saturates at the
// 64-bit limits.
bool isFrozen(const EntryDay& day, qint64 nowMs, qint64 windowMs);

// The offset of `zone` from UTC at the instant `ms`, in whole minutes truncated toward zero.
qint32 offsetMinutesAt(qint64 ms, const QTimeZone& zone);

// The local calendar date of the instant `ms` at the zone's offset at that very instant, so that
// entries on either side of a summer-time change keep their own dates.
QDate localDate(qint64 ms, const QTimeZone& zone);

// How far an instant of a local day may lie from that day's start in any zone: offsets reach a day
// either way, so an entry of a day, told in its own zone, lies within this of the day anywhere.
constexpr qint64 kAnyZoneDayReachMs = 2 * 86'400'000;

// The offset the entry's time is written and its day told at: its own, else the zone's at its time.
qint32 entryOffset(const JournalEntry& entry, const QTimeZone& zone);
// The entry's own local day: of its time at entryOffset.
QDate entryDate(const JournalEntry& entry, const QTimeZone& zone);

// The local dates of instants that mostly come in runs of one day: within the day of the instant
// before, an instant's date needs no look-up of the zone's offset. As localDate tells them.
class LocalDates {
 public:
  explicit LocalDates(const QTimeZone& zone) : zone_(zone) {}
  QDate of(qint64 ms);
  // As entryDate tells it.
  QDate of(const JournalEntry& entry);

 private:
  QTimeZone zone_;
  QDate date_;
  std::pair<qint64, qint64> span_{0, 0};  // the instants of `date_` at one offset; empty: none
};

namespace NuvraDay {

// One day per local date, newest day first; inside a day the entries newest first, entries with equal
// times in their input order.
QList<EntryDay> group(const QList<JournalEntry>& entries, const QTimeZone& zone);
// Adds `entry` to `days`, a grouping as group() makes it, after the entries of its day with the
// same time: as group() would place it inserted into its entries where their times say. Only the
// entry's day is touched; the others keep their lists.
void add(QList<EntryDay>& days, const JournalEntry& entry, const QTimeZone& zone);
// The entries on the local day of `ms` in `zone`: from `days`, a grouping of them as group() makes
// it in that zone, when given; else picked from `entries`, newest first, equal times in their order.
QList<JournalEntry> entriesOn(qint64 ms, const QTimeZone& zone, const QList<EntryDay>* days,
                              const QList<JournalEntry>& entries);
// The same, of the entries whose own day (entryDate) is `date`.
QList<JournalEntry> entriesOn(QDate date, const QTimeZone& zone, const QList<EntryDay>* days,
                              const QList<JournalEntry>& entries);
// Where in `days`, a grouping as group() makes it, the day that starts at `start` is, or would go.
template <class Days>
auto dayAt(Days& days, qint64 start) {
  return std::lower_bound(days.begin(), days.end(), start, [](const EntryDay& d, qint64 v) { return d.date > v; });
}

}  // namespace NuvraDay

// A fresh random id in the lower-case hyphenated form.
QString newEntryId();

// Five sample entries written before `nowMs`, newest first, each with a fresh id.
QList<JournalEntry> screenshotSeed(qint64 nowMs);

}  // namespace nuvra
