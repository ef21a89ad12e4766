/*
 * Turns search hits into links and reads such links back into a kind and an identifier. url()
 * picks scheme and host by the hit's kind and leaves the assembly to link(); open() sends the
 * result to a handler, and parse() accepts the same three pairs of scheme and host. A journal link
 * carries the day key that dayKey() makes from an instant; date() turns it back into the start of
 * that day when given the same zone.
 */
#include "OstrelShell/Search/deep_link.h"

#include <QDesktopServices>
#include <QStringList>

#include "OstrelBinding/ostrel_markdown.h"

namespace ostrel::shell::DeepLink {

namespace {

std::optional<QUrl> link(const QString& scheme, const QString& host, const QString& id) {
  QUrl url;
  url.setScheme(scheme);
  url.setHost(host);
  // Decoded mode: characters a path cannot hold are percent-encoded, a "%" of the id included.
  url.setPath(QLatin1Char('/') + id, QUrl::DecodedMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

// A decimal integer with an optional "+"; one larger than any calendar needs reads as none, so the
// arithmetic below cannot overflow.
std::optional<int> decimal(const QString& piece) {
  // The sign is skipped before the empty test, so "+7" reads as 7 while "+" alone reads as none.
  const QStringView digits = piece.startsWith(QLatin1Char('+')) ? QStringView(piece).mid(1) : QStringView(piece);
  if (digits.isEmpty()) return std::nullopt;
  int value = 0;
  for (QChar c : digits) {
    // Only ASCII digits pass; QChar::isDigit would also accept digits of other scripts, for which
    // subtracting '0' gives a wrong value.
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    value = value * 10 + (c.unicode() - '0');
    // Tested after each digit: the value before a step is at most 9,999,999, so one step reaches
    // at most 99,999,999, which an int holds.
    if (value > 9'999'999) return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<QUrl> url(const ostrel::binding::records::SearchHit& hit, const QTimeZone& zone) {
  const QString id = QString::fromStdString(hit.id);
  if (hit.kind == "item") return link(tasksScheme, QStringLiteral("item"), id);
  if (hit.kind == "page") return wikiDoc(id);
  if (hit.kind == "log") return link(nuvraScheme, QStringLiteral("date"), dayKey(hit.createdAtMs, zone));
  return std::nullopt;
}

void open(const ostrel::binding::records::SearchHit& hit, const Openers& openers, const QTimeZone& zone) {
  const std::optional<QUrl> target = url(hit, zone);
  if (!target) return;
  if (target->scheme() == nuvraScheme) {
    // Without a handler the link is dropped here; it does not fall through to the system.
    if (openers.nuvra) openers.nuvra(*target);
    return;
  }
  const bool opened = openers.system ? openers.system(*target) : QDesktopServices::openUrl(*target);
  if (!opened && openers.tell) {
    openers.tell(QStringLiteral("No program on this computer opens %1 links.").arg(target->scheme()));
  }
}

std::optional<Destination> parse(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  const QString host = url.host(QUrl::FullyDecoded).toLower();
  if (scheme.isEmpty() || host.isEmpty()) return std::nullopt;
  const QStringList parts = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (parts.isEmpty()) return std::nullopt;
  const QString& id = parts.first();
  if (scheme == tasksScheme && host == QLatin1String("item")) return Destination{Destination::Kind::tasksItem, id};
  if (scheme == nuvraScheme && host == QLatin1String("date")) return Destination{Destination::Kind::nuvraDate, id};
  if (scheme == wikiScheme && host == QLatin1String("doc")) return Destination{Destination::Kind::wikiDoc, id};
  return std::nullopt;
}

std::optional<QDateTime> date(const QString& dayKey, const QTimeZone& zone) {
  QList<int> numbers;
  for (const QString& piece : dayKey.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
    if (const std::optional<int> number = decimal(piece)) numbers.append(*number);
  }
  if (numbers.size() != 3) return std::nullopt;
  // Month and day count on from the first of the year, so out-of-range values roll over.
  const QDate first(numbers[0], 1, 1);
  if (!first.isValid()) return std::nullopt;
  // For 2023-14-03, 1 January 2023 plus 13 months is 1 February 2024, and 2 days more is 3
  // February. Adding the months while the day is still 1 keeps addMonths from shortening the day
  // to fit a shorter month.
  const QDate day = first.addMonths(numbers[1] - 1).addDays(numbers[2] - 1);
  // Where a clock change skips midnight, startOfDay gives the first moment the day does have.
  const QDateTime start = day.startOfDay(zone);
  if (!start.isValid()) return std::nullopt;
  return start;
}

QString dayKey(qint64 ms, const QTimeZone& zone) {
  const int offsetSeconds = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()));
  const auto offsetMinutes = static_cast<int32_t>(offsetSeconds / 60);
  return QString::fromStdString(ostrel::binding::markdown::localDayKey(ms, offsetMinutes));
}

std::optional<QUrl> wikiDoc(const QString& id) { return link(wikiScheme, QStringLiteral("doc"), id); }

}  // namespace ostrel::shell::DeepLink
