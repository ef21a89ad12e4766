#include "Nuvra/Model/journal_entry.h"

#include <QUuid>
#include <algorithm>
#include <map>

namespace nuvra {
namespace {

// The range of instants the core's day keys cover; times outside it are held at its ends.
constexpr qint64 kMinMs = -377'705'030'400'000;
constexpr qint64 kMaxMs = 253'402'214'400'000;

}  // namespace

qint32 offsetMinutesAt(qint64 ms, const QTimeZone& zone) {
  const QDateTime instant = QDateTime::fromMSecsSinceEpoch(std::clamp(ms, kMinMs, kMaxMs), Qt::UTC);
  return zone.offsetFromUtc(instant) / 60;
}

QDate localDate(qint64 ms, const QTimeZone& zone) {
  const qint64 held = std::clamp(ms, kMinMs, kMaxMs);
  const qint64 local = held + qint64{offsetMinutesAt(held, zone)} * 60'000;
  return QDateTime::fromMSecsSinceEpoch(local, Qt::UTC).date();
}

QList<EntryDay> NuvraDay::group(const QList<JournalEntry>& entries, const QTimeZone& zone) {
  std::map<QDate, QList<JournalEntry>> byDate;
  for (const JournalEntry& entry : entries) byDate[localDate(entry.createdAt, zone)].append(entry);

  QList<EntryDay> days;
  days.reserve(static_cast<qsizetype>(byDate.size()));
  for (auto& [date, dayEntries] : byDate) {
    std::stable_sort(dayEntries.begin(), dayEntries.end(),
                     [](const JournalEntry& a, const JournalEntry& b) { return a.createdAt > b.createdAt; });
    days.append(EntryDay{date.startOfDay(zone).toMSecsSinceEpoch(), std::move(dayEntries)});
  }
  std::stable_sort(days.begin(), days.end(), [](const EntryDay& a, const EntryDay& b) { return a.date > b.date; });
  return days;
}

QString newEntryId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QList<JournalEntry> screenshotSeed(qint64 nowMs) {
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
