// OutsideEdits: what a store keeps of the reads of its journal's day files, changed outside the
// app: the files it did not take in, and the days a read brings back.
//
// A day file the app cannot read exactly stays listed, and byte for byte as it is, until a read
// finds it readable or gone, or a full read no longer refuses it. The engine's thread only.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <optional>
#include <utility>

#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/Store/disk_read.h"
#include "Nuvra/Store/journal_face.h"

namespace nuvra {

// The local days `dates` in `zone`, told of an entry by a look-up: only an entry within two days of
// one of their noons, as any zone may put it on one of them, has its own date worked out.
// Days read years apart cost no more than days read together.
class DaysMatch {
 public:
  DaysMatch(const QSet<QDate>& dates, const QTimeZone& zone);
  // The one of those days that is the entry's own (entryDate); none for another day.
  std::optional<QDate> dayOf(const JournalEntry& entry) const;
  bool holds(const JournalEntry& entry) const { return dayOf(entry).has_value(); }
  // Every instant that may fall on one of the days lies within [lowest, highest].
  qint64 lowest() const;
  qint64 highest() const;

 private:
  QSet<QDate> dates_;
  QTimeZone zone_;
  QList<std::pair<qint64, qint64>> windows_;  // disjoint, oldest first
};

class OutsideEdits {
 public:
  // Takes the read's refusals and the files it read whole; true when the files not taken in changed.
  bool noteRefusals(const DiskRead& read);
  // The files not taken in, by path.
  QList<NotTakenIn> notTakenIn() const;
  QSet<QString> notTakenInPaths() const;
  // The file at `path` is not taken in, or lies in a folder that could not be listed.
  bool isNotTakenIn(const QString& path) const { return DiskFiles::isLeftAlone(notTakenIn_, path); }


  // The entries of the local days `dates` in `zone` replaced by `days` where they lie in `entries`:
  // `placed` takes the place of the `held` entries from `from`. Both lists are newest first.
  struct InPlace {
    qsizetype from = 0;
    qsizetype held = 0;
    QList<JournalEntry> placed;
  };
  // Only the entries around those days are looked at. None when `days` is out of order or holds an
  // entry of another day.
  static std::optional<InPlace> daysInPlace(const QList<JournalEntry>& entries, const QList<JournalEntry>& days,
                                            const QSet<QDate>& dates, const QTimeZone& zone);

  // `entries`, newest first, with those of the local days `dates` in `zone` replaced by `days`
  // (newest first). Only the entries near those days have their local date worked out.
  static QList<JournalEntry> withDaysReplaced(const QList<JournalEntry>& entries, QList<JournalEntry> days,
                                              const QSet<QDate>& dates, const QTimeZone& zone);

 private:
  QHash<QString, QString> notTakenIn_;  // day file path -> why it was not taken in
};

}  // namespace nuvra
