// What one update check found, judged from the feed and its signature as fetched, and the
// sentence the user reads about it.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

#include "platform/feed_fetch.h"
#include "platform/update_feed.h"

namespace ostrel::platform {

// The running program as the update texts name it.
struct UpdateIdentity {
  QString appName;       // "Brackwheel Nuvra"
  QString shortName;     // "Nuvra"
  QString version;       // "1.2.0"
  QString build;         // "120"
  QString channel;       // "stable" or "next": a feed must be of this channel
  QString channelTitle;  // "Stable" or "Next"
};

enum class UpdateProblem {
  noAddress,     // no feed address at all
  insecure,      // an address, or a redirect, that is not https (http only to loopback)
  unreachable,   // no answer in time
  notSigned,     // the feed has no signature beside it
  badSignature,  // a signature that is not the build key's over these exact bytes
  unreadable,    // an error status, too large, not a feed
  otherChannel,  // a feed of the other channel
};

// A problem, or the newest release when it is newer than the running program; neither is "up to date".
struct UpdateCheck {
  std::optional<UpdateProblem> problem;
  std::optional<FeedRelease> newer;
};

// The feed is read only once its signature over the exact bytes is the key's.
UpdateCheck judgeFeed(const FetchResult& feed, const FetchResult& signature, QByteArrayView publicKey,
                      const UpdateIdentity& running);

// "Couldn't check for updates: the signature does not match.", "You're up to date: …", "… is available …".
QString checkText(const UpdateCheck& check, const UpdateIdentity& running);

}  // namespace ostrel::platform
