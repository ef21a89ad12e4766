/*
 * Maps the build's channel text to a Channel and derives the update feed address from it.
 * channelOf and resolve settle every doubtful value as stable, while channelFromRaw reports
 * unknown text as none for callers that must tell the two apart.
 */
#include "OstrelShell/Channel/channel.h"

namespace ostrel::shell {

std::optional<Channel> channelFromRaw(QStringView raw) {
  if (raw == u"stable") return Channel::stable;
  if (raw == u"next") return Channel::next;
  return std::nullopt;
}

QString rawValue(Channel channel) {
  return channel == Channel::next ? QStringLiteral("next") : QStringLiteral("stable");
}

QString title(Channel channel) {
  return channel == Channel::next ? QStringLiteral("Next") : QStringLiteral("Stable");
}

Channel resolve(const std::optional<QString>& raw) {
  return raw && *raw == u"next" ? Channel::next : Channel::stable;
}

Channel channelOf(const QVariantMap& info) {
  const QVariant value = info.value(QStringLiteral("BrackwheelChannel"));
  if (value.metaType().id() != QMetaType::QString) return Channel::stable;
  return resolve(value.toString());
}

// The static is set on the first call, safely even when several threads make it at once, and later
// calls return that value.
Channel currentChannel() {
  static const Channel current = channelOf(platform::buildInfo());
  return current;
}

std::optional<QUrl> feedURL(Channel channel, const QString& slug, const QString& downloadHost) {
  if (downloadHost.isEmpty()) return std::nullopt;
  const QString text = QStringLiteral("https://") + downloadHost + QLatin1Char('/') + rawValue(channel) +
                       QStringLiteral("/linux/") + slug + QStringLiteral("/appcast.xml");
  // A slug or host that breaks the address gives no feed rather than a wrong one.
  const QUrl url(text, QUrl::StrictMode);
  // Strict parsing still accepts a slug holding "?" or "#", which would cut the path short, so
  // those are refused separately.
  if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment()) return std::nullopt;
  return url;
}

}  // namespace ostrel::shell
