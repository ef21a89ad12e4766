// The update feed: `<releases channel="stable|next"><release version="1.3.0" build="130"
// published="…" page="https://…"/>…</releases>`, read only once its signature is checked.
#pragma once

#include <QByteArrayView>
#include <QStringView>
#include <QUrl>
#include <QVersionNumber>

#include <optional>
#include <variant>
#include <vector>

namespace ostrel::platform {

struct FeedRelease {
  QVersionNumber version;
  qint64 build = 0;
  QUrl page;  // empty when the release names none

  // Higher version first, then higher build.
  bool isNewerThan(const QVersionNumber& otherVersion, qint64 otherBuild) const;
};

enum class FeedReadError {
  unreadable,    // not well-formed, another root, a release without a version and build
  otherChannel,  // a feed of another channel than `channel`
};

// The releases the feed lists directly under its root, in feed order. Unknown elements are
// skipped with all they hold; a release must carry a dotted numeric version and a build number.
std::variant<FeedReadError, std::vector<FeedRelease>> readReleases(QByteArrayView xml, QStringView channel);

// The highest version, then the highest build; none for an empty list.
std::optional<FeedRelease> newestRelease(const std::vector<FeedRelease>& releases);

}  // namespace ostrel::platform
