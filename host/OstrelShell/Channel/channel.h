// The release channel a build belongs to: "stable", or the pre-release "next" that updates with
// every change. The build fixes it; the running program only reads it.
#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>
#include <QVariantMap>

#include <optional>

#include "platform/build_info.h"

namespace ostrel::shell {

enum class Channel { stable, next };

// Exactly "stable" or "next" (case-sensitive); no case for any other text.
std::optional<Channel> channelFromRaw(QStringView raw);
QString rawValue(Channel channel);
// "Stable" or "Next".
QString title(Channel channel);

// "next", exactly, is next; every other text, and none, stable.
Channel resolve(const std::optional<QString>& raw);

// The channel `info` names under "BrackwheelChannel": stable unless it holds a text that resolves
// to next.
Channel channelOf(const QVariantMap& info);
// The running build's channel, read from the build's own information once per process.
Channel currentChannel();

// The update feed of the application `slug` on `channel`: "https://<host>/<channel>/linux/<slug>/
// appcast.xml". None without a host, or when the pieces form no valid URL.
std::optional<QUrl> feedURL(Channel channel, const QString& slug,
                            const QString& downloadHost = platform::buildAddresses().updateHost);

}  // namespace ostrel::shell
