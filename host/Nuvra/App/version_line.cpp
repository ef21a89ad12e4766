/*
 * Builds the version text from one info map, which supplies both the version string and the
 * channel title.
 */
#include "Nuvra/App/version_line.h"

#include "OstrelShell/Channel/bundle_info.h"
#include "OstrelShell/Channel/channel.h"

namespace nuvra {

QString versionLine(const QVariantMap& info) {
  return QStringLiteral("Brackwheel Nuvra %1, %2 channel")
      .arg(ostrel::shell::BuildInfo::versionString(info), ostrel::shell::title(ostrel::shell::channelOf(info)));
}

}  // namespace nuvra
