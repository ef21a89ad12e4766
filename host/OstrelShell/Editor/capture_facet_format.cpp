/*
 * Formats facet values as short labels by plain arithmetic on UTC dates and on minutes.
 */
#include "OstrelShell/Editor/capture_facet_format.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

namespace ostrel::shell::CaptureFacetFormat {

namespace {

QDate utcDay(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).date(); }

}  // namespace

QString day(qint64 dayMs, qint64 nowMs) {
  const QDate target = utcDay(dayMs);
  const QDate today = utcDay(nowMs);
  const qint64 ahead = today.isValid() && target.isValid() ? today.daysTo(target) : 0;
  const QLocale locale;
  // The window stops at 6 because day 7 has the same weekday name as today; yesterday, at -1, gets
  // the date form.
  if (ahead >= 0 && ahead <= 6) return locale.toString(target, QStringLiteral("ddd"));
  return locale.toString(target, QStringLiteral("MMM d"));
}

QString day(qint64 dayMs) { return day(dayMs, QDateTime::currentMSecsSinceEpoch()); }

QString estimate(qint64 minutes) {
  const qint64 hours = minutes / 60;
  const qint64 rest = minutes % 60;
  // Testing the hours first makes zero minutes read "0m" rather than "0h".
  if (hours == 0) return QStringLiteral("%1m").arg(rest);
  if (rest == 0) return QStringLiteral("%1h").arg(hours);
  return QStringLiteral("%1h%2m").arg(hours).arg(rest);
}

}  // namespace ostrel::shell::CaptureFacetFormat
