#include "Nuvra/Model/nuvra_archive.h"

#include "Nuvra/Model/journal_entry.h"

namespace nuvra::NuvraArchive {

QString dayFilePath(qint64 ms, const QTimeZone& zone, const QString& prefix) {
  const QDate date = localDate(ms, zone);
  return prefix + QString::asprintf("%04d/%02d/%04d%02d%02d_log.md", date.year(), date.month(), date.year(),
                                    date.month(), date.day());
}

}  // namespace nuvra::NuvraArchive
