// What the About page and "--version" show of the build: its time and its version texts, read from
// the build's information keys (platform/build_info.h), which callers hand in.
#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace ostrel::shell::BuildInfo {

// "BrackwheelBuildDate" when it holds a non-empty text.
std::optional<QString> rawBuildDate(const QVariantMap& info);

// The build time as "yyyy-MM-dd HH:mm UTC" (seconds and fractions dropped) when the raw text is an
// internet date-time: "2026-03-14T09:26:53Z", or with fractional seconds, or with a "+hh:mm" or
// "-hh:mm" offset. Any other raw text is given as written; no raw text gives none.
std::optional<QString> displayBuildDate(const QVariantMap& info);

// "<short version> (<build>)", each an em dash when its key holds no text: "1.2 (—)".
QString versionString(const QVariantMap& info);

}  // namespace ostrel::shell::BuildInfo
