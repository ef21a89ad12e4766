/*
 * Turns the build's information map into the texts shown for its date and version.
 * displayBuildDate asks rawBuildDate for the text and gives that same text back whenever the
 * strict parser refuses it, so an odd date still shows. Lookups go through textOf, which treats a
 * value of another type like a missing key.
 */
#include "OstrelShell/Channel/bundle_info.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace ostrel::shell::BuildInfo {

namespace {

// Nothing is converted: a build number stored as the integer 318 gives none here, and
// versionString then shows a dash for it.
std::optional<QString> textOf(const QVariantMap& info, const char* key) {
  const QVariant value = info.value(QLatin1String(key));
  if (value.metaType().id() != QMetaType::QString) return std::nullopt;
  return value.toString();
}

// The internet date-time form, with or without fractional seconds. Qt's own ISO reader also takes a
// bare date, a missing zone and more, which must show as written instead.
std::optional<QDateTime> parseInternetDateTime(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(
      R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(?:(Z)|([+-])(\d{2}):(\d{2}))$)"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const auto number = [&](int group) { return match.captured(group).toInt(); };
  const QDate date(number(1), number(2), number(3));
  const QTime time(number(4), number(5), number(6));
  // QTime refuses a second of 60, so a leap second ends up shown as written.
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  int offsetSeconds = 0;
  if (match.captured(8).isEmpty()) {
    if (number(10) > 23 || number(11) > 59) return std::nullopt;
    offsetSeconds = (number(10) * 60 + number(11)) * 60 * (match.captured(9) == u"-" ? -1 : 1);
  }
  // UTC is the written time minus its offset: 00:10 at -05:30 has -19800 seconds, and taking them
  // away gives 05:40.
  const QDateTime utc = QDateTime(date, time, QTimeZone::utc()).addSecs(-offsetSeconds);
  // Four-digit years only: an offset can carry year 1 or 9999 out of them.
  if (!utc.isValid() || utc.date().year() < 1 || utc.date().year() > 9999) return std::nullopt;
  return utc;
}

}  // namespace

std::optional<QString> rawBuildDate(const QVariantMap& info) {
  std::optional<QString> raw = textOf(info, "BrackwheelBuildDate");
  if (!raw || raw->isEmpty()) return std::nullopt;
  return raw;
}

std::optional<QString> displayBuildDate(const QVariantMap& info) {
  const std::optional<QString> raw = rawBuildDate(info);
  if (!raw) return std::nullopt;
  const std::optional<QDateTime> time = parseInternetDateTime(*raw);
  if (!time) return raw;
  return time->toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"));
}

QString versionString(const QVariantMap& info) {
  const QString dash = QStringLiteral("—");
  return textOf(info, "CFBundleShortVersionString").value_or(dash) + QStringLiteral(" (") +
         textOf(info, "CFBundleVersion").value_or(dash) + QLatin1Char(')');
}

}  // namespace ostrel::shell::BuildInfo
