// Any text as the build's time and version: nothing may crash or hang, a time is shown to the
// minute in UTC or exactly as written, and the version line always has its two parts.
#include <QRegularExpression>
#include <QVariantMap>

#include <cstdint>
#include <cstdlib>

#include "OstrelShell/Channel/bundle_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QVariantMap info{{QStringLiteral("BrackwheelBuildDate"), text},
                         {QStringLiteral("CFBundleShortVersionString"), text}};
  const std::optional<QString> shown = ostrel::shell::BuildInfo::displayBuildDate(info);
  if (text.isEmpty() != !shown.has_value()) std::abort();
  static const QRegularExpression minute(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d UTC$)"));
  if (shown && *shown != text && !minute.match(*shown).hasMatch()) std::abort();
  if (!ostrel::shell::BuildInfo::versionString(info).endsWith(QStringLiteral(" (—)"))) std::abort();
  return 0;
}
