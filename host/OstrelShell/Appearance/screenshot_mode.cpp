/*
 * Compares whole arguments by exact text; launchArguments builds a list that the other two
 * functions can read back.
 */
#include "OstrelShell/Appearance/screenshot_mode.h"

namespace ostrel::shell::ScreenshotMode {

bool isActive(const QStringList& arguments) {
  return arguments.contains(QLatin1String(seedFlag));
}

QStringList launchArguments(const QString& appearance) {
  return {QLatin1String(appearanceOverrideArg), appearance, QLatin1String(seedFlag)};
}

std::optional<QString> appearanceOverride(const QStringList& arguments) {
  std::optional<QString> value;
  // Stopping one short leaves out a trailing flag without a value. With flag, flag, "dark" the
  // second flag is first taken as a value, then "dark" replaces it.
  for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == QLatin1String(appearanceOverrideArg)) value = arguments[i + 1];
  }
  return value;
}

}  // namespace ostrel::shell::ScreenshotMode
