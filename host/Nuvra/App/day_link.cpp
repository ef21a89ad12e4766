/*
 * Turns a link into the start of the day it names, or into a refusal that quotes the link. The
 * checks run from cheap to specific, namely length, scheme, shape of the day key and calendar, and
 * the first that fails decides the message. Both outcomes share one variant, so a caller must test
 * which it holds.
 */
#include "Nuvra/App/day_link.h"

#include <QDate>
#include <QRegularExpression>
#include <QUrl>

#include "Nuvra/App/shown_text.h"
#include "OstrelShell/Search/deep_link.h"

namespace nuvra {

namespace DeepLink = ostrel::shell::DeepLink;

namespace {

constexpr qsizetype kQuotedLength = 120;

}  // namespace

// The cut comes before the escaping, so escapes can make the result longer than kQuotedLength. A
// link of 121 units keeps its first 119 plus the ellipsis, or 118 if unit 118 is a high surrogate.
QString quotedLink(const QString& link) {
  if (link.size() <= kQuotedLength) return escapedControls(link);
  // Not between the two halves of a character beyond the first plane.
  const qsizetype kept = link.at(kQuotedLength - 2).isHighSurrogate() ? kQuotedLength - 2 : kQuotedLength - 1;
  return escapedControls(link.left(kept)) + QChar(0x2026);
}

std::variant<qint64, QString> readDayLink(const QString& link, const QTimeZone& zone) {
  const QString quoted = quotedLink(link);
  // Tested before QUrl parses the link, so an overlong one costs no parsing.
  if (link.size() > kMaxLinkLength) {
    return QStringLiteral("%1 is longer than a link may be (2,048 characters)").arg(quoted);
  }
  const QUrl url(link);
  const QString scheme = url.scheme().toLower();
  if (scheme == DeepLink::tasksScheme) return QStringLiteral("%1 is a task link; Nuvra opens day links only").arg(quoted);
  if (scheme == DeepLink::wikiScheme) return QStringLiteral("%1 is a wiki link; Nuvra opens day links only").arg(quoted);
  if (scheme != DeepLink::nuvraScheme) return QStringLiteral("%1 is not a Nuvra link").arg(quoted);

  static const QRegularExpression dayKey(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
  const std::optional<DeepLink::Destination> destination = DeepLink::parse(url);
  if (!destination || destination->kind != DeepLink::Destination::Kind::nuvraDate ||
      !dayKey.match(destination->id).hasMatch()) {
    return QStringLiteral("%1 does not name a day (bwnuvra://date/YYYY-MM-DD)").arg(quoted);
  }
  // A date that rolls over (2024-02-30 to 1 March) is not the day the link names.
  const QString& key = destination->id;
  const QDate date = QDate::fromString(key, QStringLiteral("yyyy-MM-dd"));
  const std::optional<QDateTime> start = DeepLink::date(key, zone);
  // Writing the date back and comparing it with the key catches a key that was read as another
  // day. A missing start is refused too, so the dereference below always has a value.
  if (!date.isValid() || date.toString(QStringLiteral("yyyy-MM-dd")) != key || !start) {
    return QStringLiteral("%1 is not a date").arg(key);
  }
  return start->toMSecsSinceEpoch();
}

}  // namespace nuvra
