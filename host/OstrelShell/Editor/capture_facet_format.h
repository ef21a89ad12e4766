// Short labels for the values of capture facets: a due or defer day and a time estimate.
#pragma once

#include <QString>
#include <QtGlobal>

namespace ostrel::shell::CaptureFacetFormat {

// The day of `dayMs` (a midnight in UTC, as the capture parser gives it) as the weekday ("Fri")
// when it is today or one of the next six days after `nowMs`'s day, else as "Mar 7". Both days
// are UTC calendar days, the days the parser resolved against; names follow the current locale.
QString day(qint64 dayMs, qint64 nowMs);
QString day(qint64 dayMs);  // against the current time

// 45 -> "45m", 120 -> "2h", 90 -> "1h30m".
QString estimate(qint64 minutes);

}  // namespace ostrel::shell::CaptureFacetFormat
