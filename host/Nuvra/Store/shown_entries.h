// ShownEntries: what the views of a store read of its journal: the entries the engine published,
// with the saves it has not taken yet, and their grouping by local day. The engine publishes its
// days, shared day by day with it; the flat list of entries is made only when first asked for.
// Main thread only.
#pragma once

#include <QList>
#include <QSet>
#include <QTimeZone>
#include <optional>

#include "Nuvra/Model/journal_entry.h"

namespace nuvra {

class ShownEntries {
 public:
  // Days shown in `zone`; the engine groups the days it publishes in `publishedZone`.
  ShownEntries(QTimeZone zone, QTimeZone publishedZone)
      : zone_(std::move(zone)), publishedZone_(std::move(publishedZone)) {}

  // The engine's entries: `days`, grouped in the published zone, and `unordered`, their order when
  // that is not newest first (none: the days' entries in turn). The saves numbered up to `seen` are
  // among them, or were answered.
  void take(const QList<EntryDay>& days, const std::optional<QList<JournalEntry>>& unordered, quint64 seen);
  // A save sent to the engine as number `number`: shown, pending, until it is taken.
  void addSent(const JournalEntry& entry, quint64 number);
  // Nothing shows.
  void clear();
  // The days are shown in `zone` from now on.
  void setZone(const QTimeZone& zone);

  const QList<JournalEntry>& entries() const;
  // The saves sent go where their times say, so they keep the order of the entries published.
  bool newestFirst() const { return !unordered_; }
  const QSet<QString>& pendingIds() const { return pendingIds_; }
  // The entries of the local date of `ms` in `zone`, newest first.
  QList<JournalEntry> on(qint64 ms, const QTimeZone& zone) const;
  // The entries by local day, newest day first; today is always there, possibly without entries.
  QList<EntryDay> days(const QTimeZone& zone, qint64 nowMs) const;
  // The entries by local day in the zone shown, newest day first, and newest first in each day.
  const QList<EntryDay>& grouped() const;

 private:
  void changed();
  QList<JournalEntry> flat() const;

  QTimeZone zone_;
  QTimeZone publishedZone_;
  QList<EntryDay> publishedDays_;
  std::optional<QList<JournalEntry>> unordered_;
  QList<JournalEntry> sent_;  // newest first
  QList<quint64> sentNumbers_;
  QSet<QString> pendingIds_;
  mutable std::optional<QList<JournalEntry>> shown_;  // the entries with the saves sent
  mutable std::optional<QList<EntryDay>> days_;       // shown_ by day in zone_
};

}  // namespace nuvra
