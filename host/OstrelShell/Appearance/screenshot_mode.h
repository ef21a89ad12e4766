// The launch arguments the shell understands.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>

namespace ostrel::shell::ScreenshotMode {

// Asks the app for its fixed sample content.
inline constexpr char seedFlag[] = "--screenshot-seed";
// Followed by "light" or "dark": the appearance for this launch, also stored.
inline constexpr char appearanceOverrideArg[] = "-appearance.override";

// Whether an argument equals the seed flag exactly; read afresh on every call.
bool isActive(const QStringList& arguments = QCoreApplication::arguments());

// The arguments of a screenshot launch: the appearance pair, then the seed flag.
QStringList launchArguments(const QString& appearance);

// The value after the last "-appearance.override" that has one.
std::optional<QString> appearanceOverride(const QStringList& arguments);

}  // namespace ostrel::shell::ScreenshotMode
