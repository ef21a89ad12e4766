// Any bytes as a signed feed: nothing may crash or hang, a feed is read or refused, and the newest
// release is one of those read and none is newer than it.
#include <cstdint>
#include <cstdlib>

#include "platform/update_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView xml(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto read = ostrel::platform::readReleases(xml, u"stable");
  const auto* releases = std::get_if<std::vector<ostrel::platform::FeedRelease>>(&read);
  if (!releases) return 0;
  const std::optional<ostrel::platform::FeedRelease> newest = ostrel::platform::newestRelease(*releases);
  if (newest.has_value() == releases->empty()) std::abort();
  for (const auto& release : *releases) {
    if (release.version.isNull() || release.build < 0) std::abort();
    if (release.isNewerThan(newest->version, newest->build)) std::abort();
  }
  return 0;
}
