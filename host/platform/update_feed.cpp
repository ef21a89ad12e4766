/*
 * Parses the feed's XML into releases and picks the newest. readReleases wants a releases root,
 * turns each direct release child into a FeedRelease, and reads to the end of the document before
 * it answers. One bad release or malformed XML rejects the whole feed instead of giving a partial
 * list.
 */
#include "platform/update_feed.h"

#include <QXmlStreamReader>

namespace ostrel::platform {

namespace {

// Only plain dotted numbers of at most nine digits each: "1.3.0". Suffixes such as "1.3-beta"
// would compare as their numbers, and longer numbers overflow a segment.
std::optional<QVersionNumber> versionOf(QStringView text) {
  static constexpr qsizetype kMaxSegments = 8;
  static constexpr qsizetype kMaxDigits = 9;
  qsizetype segments = 1;
  qsizetype digits = 0;
  for (QChar c : text) {
    if (c == u'.') {
      // An empty segment, as in ".1" or "1..2", ends here. The seventh dot opens the eighth and
      // last allowed segment; an eighth dot fails.
      if (digits == 0 || ++segments > kMaxSegments) return std::nullopt;
      digits = 0;
    } else if (c >= u'0' && c <= u'9') {
      if (++digits > kMaxDigits) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  // Catches empty text and a trailing dot, as in "1.3.".
  if (digits == 0) return std::nullopt;
  return QVersionNumber::fromString(text);
}

std::optional<FeedRelease> releaseOf(const QXmlStreamAttributes& attributes) {
  const std::optional<QVersionNumber> version = versionOf(attributes.value(QLatin1String("version")));
  bool ok = false;
  const qint64 build = attributes.value(QLatin1String("build")).toLongLong(&ok);
  if (!version || !ok || build < 0) return std::nullopt;
  return FeedRelease{*version, build, QUrl(attributes.value(QLatin1String("page")).toString(), QUrl::StrictMode)};
}

}  // namespace

bool FeedRelease::isNewerThan(const QVersionNumber& otherVersion, qint64 otherBuild) const {
  const int order = QVersionNumber::compare(version, otherVersion);
  return order > 0 || (order == 0 && build > otherBuild);
}

std::variant<FeedReadError, std::vector<FeedRelease>> readReleases(QByteArrayView xml, QStringView channel) {
  QXmlStreamReader reader(xml.toByteArray());
  if (!reader.readNextStartElement() || reader.name() != u"releases") return FeedReadError::unreadable;
  // Only remembered here: a broken feed of another channel is still reported as unreadable.
  const bool ownChannel = reader.attributes().value(QLatin1String("channel")) == channel;
  std::vector<FeedRelease> releases;
  while (reader.readNextStartElement()) {
    if (reader.name() == u"release") {
      const std::optional<FeedRelease> release = releaseOf(reader.attributes());
      if (!release) return FeedReadError::unreadable;
      releases.push_back(*release);
    }
    // Without this the next readNextStartElement would step into this element's children instead
    // of on to its sibling.
    reader.skipCurrentElement();
  }
  // The rest of the document must be well-formed too: nothing but comments after the root.
  while (!reader.atEnd() && !reader.hasError()) {
    if (reader.readNext() == QXmlStreamReader::StartElement) return FeedReadError::unreadable;
  }
  if (reader.hasError()) return FeedReadError::unreadable;
  if (!ownChannel) return FeedReadError::otherChannel;
  return releases;
}

std::optional<FeedRelease> newestRelease(const std::vector<FeedRelease>& releases) {
  std::optional<FeedRelease> newest;
  for (const FeedRelease& release : releases) {
    // The comparison is strict, so of two equal releases the first listed stays.
    if (!newest || release.isNewerThan(newest->version, newest->build)) newest = release;
  }
  return newest;
}

}  // namespace ostrel::platform
