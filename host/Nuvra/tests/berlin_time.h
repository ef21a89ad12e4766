// Moments written as local time in Berlin, the zone the model's and the store's tests keep days in.
#pragma once

#include <QDateTime>
#include <QTimeZone>

namespace nuvra::testing {

inline const QTimeZone kBerlin("Europe/Berlin");

inline qint64 berlin(const char* localTime) {
  const QDateTime t = QDateTime::fromString(localTime, Qt::ISODate);
  return QDateTime(t.date(), t.time(), kBerlin).toMSecsSinceEpoch();
}

}  // namespace nuvra::testing
