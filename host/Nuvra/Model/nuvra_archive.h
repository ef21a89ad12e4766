// Where a journal's day files live inside the mounted folder.
#pragma once

#include <QString>
#include <QTimeZone>

namespace nuvra::NuvraArchive {

// prefix + "YYYY/MM/YYYYMMDD_log.md" for the local date of the instant `ms` in `zone`;
// the prefix ends in "/" ("Journal/", "Journals/<slug>/").
QString dayFilePath(qint64 ms, const QTimeZone& zone, const QString& prefix);

}  // namespace nuvra::NuvraArchive
