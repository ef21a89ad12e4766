// The user's appearance choice: follow the system, or force light or dark.
// Stored under "appearance.override" ("light" or "dark"; absent means system).
#pragma once

#include "OstrelShell/Fairglow/fairglow.h"

#include <QPalette>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

class QApplication;
class QSettings;

namespace ostrel::shell {

enum class ThemeOverride { system, light, dark };

inline constexpr std::array<ThemeOverride, 3> allThemeOverrides{
    ThemeOverride::system, ThemeOverride::light, ThemeOverride::dark};
inline constexpr char themeOverrideDefaultsKey[] = "appearance.override";

// Exactly "system", "light" or "dark" (case-sensitive); no case for any other text.
std::optional<ThemeOverride> themeOverrideFromRaw(QStringView raw);
QString rawValue(ThemeOverride theme);  // also the override's id
QString label(ThemeOverride theme);     // "System", "Light", "Dark"
// The scheme the application is forced into; none follows the system.
std::optional<Fairglow::Scheme> appearance(ThemeOverride theme);
// The designed palette `theme` shows: for system, the light or the dark one as the system's own
// palette (`system`) is light or dark.
QPalette designedPalette(ThemeOverride theme, const QPalette& system);

// The stored override: "light" or "dark" as a text; anything else is system.
ThemeOverride restoreThemeOverride(const QSettings& defaults);
// As above, but a launch argument pair "-appearance.override <value>" in
// `arguments` is read ahead of the stored value.
ThemeOverride restoreThemeOverride(const QSettings& defaults, const QStringList& arguments);

// Applies `theme`'s designed palette to `application` when one is given (every
// window follows at once), then stores it; system removes the key.
void activate(ThemeOverride theme, QSettings& defaults, QApplication* application);

}  // namespace ostrel::shell
