// OutsideEdits: what a store keeps of the reads of its journal's day files, changed outside the
// app: the files it did not take in, and the days a read brings back.
//
// A day file the app cannot read exactly stays listed, and byte for byte as it is, until a read
// finds it readable or gone, or a full read no longer refuses it. Main thread only.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include "Nuvra/Model/journal_entry.h"
#include "Nuvra/Store/disk_read.h"

namespace nuvra {

// A day file the store left as it is because it cannot read it exactly.
struct NotTakenIn {
  QString path;    // relative to the mounted folder
  QString reason;  // a sentence
  friend bool operator==(const NotTakenIn&, const NotTakenIn&) = default;
};

class OutsideEdits {
 public:
  // Takes the read's refusals and the files it read whole; true when the files not taken in changed.
  bool noteRefusals(const DiskRead& read);
  // The files not taken in, by path.
  QList<NotTakenIn> notTakenIn() const;
  QSet<QString> notTakenInPaths() const;
  bool isNotTakenIn(const QString& path) const { return notTakenIn_.contains(path); }

  // `entries`, newest first, with those of the local days `dates` in `zone` replaced by `days`
  // (newest first). Only the entries near those days have their local date worked out.
  static QList<JournalEntry> withDaysReplaced(const QList<JournalEntry>& entries, QList<JournalEntry> days,
                                              const QSet<QDate>& dates, const QTimeZone& zone);

 private:
  QHash<QString, QString> notTakenIn_;  // day file path -> why it was not taken in
};

}  // namespace nuvra
