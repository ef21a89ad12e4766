/*
 * Turns the appearance choice into stored text, a label, a scheme and a palette, and back from
 * text. At launch, restoreThemeOverride picks the choice from the arguments or the settings, and
 * activate then shows and stores it. Unknown text ends as system, which is stored as an absent
 * key.
 */
#include "OstrelShell/Appearance/theme_override.h"

#include "OstrelShell/Appearance/screenshot_mode.h"
#include "OstrelShell/Appearance/scroll_bar_styler.h"

#include <QApplication>
#include <QSettings>

namespace ostrel::shell {
namespace {

ThemeOverride fromStoredText(const QVariant& value) {
  // A missing key gives an invalid QVariant and ends here. A list is turned away too, as
  // toString() would convert one with a single entry.
  if (value.metaType().id() != QMetaType::QString) return ThemeOverride::system;
  const QString text = value.toString();
  if (text == u"light") return ThemeOverride::light;
  if (text == u"dark") return ThemeOverride::dark;
  return ThemeOverride::system;
}

}  // namespace

// Compares against rawValue, so the two functions stay inverse when a name changes.
std::optional<ThemeOverride> themeOverrideFromRaw(QStringView raw) {
  for (ThemeOverride theme : allThemeOverrides) {
    if (raw == rawValue(theme)) return theme;
  }
  return std::nullopt;
}

QString rawValue(ThemeOverride theme) {
  switch (theme) {
    case ThemeOverride::system: return QStringLiteral("system");
    case ThemeOverride::light: return QStringLiteral("light");
    case ThemeOverride::dark: return QStringLiteral("dark");
  }
  // Reached only by a value outside the enum. Having no default case lets compilers warn when a
  // new theme isn't handled.
  return {};
}

QString label(ThemeOverride theme) {
  switch (theme) {
    case ThemeOverride::system: return QStringLiteral("System");
    case ThemeOverride::light: return QStringLiteral("Light");
    case ThemeOverride::dark: return QStringLiteral("Dark");
  }
  return {};
}

std::optional<Fairglow::Scheme> appearance(ThemeOverride theme) {
  switch (theme) {
    case ThemeOverride::system: return std::nullopt;
    case ThemeOverride::light: return Fairglow::Scheme::light;
    case ThemeOverride::dark: return Fairglow::Scheme::dark;
  }
  return std::nullopt;
}

QPalette designedPalette(ThemeOverride theme, const QPalette& system) {
  // Lightness runs from 0 to 255: 0x30 grey gives 48 and is dark, 0xEF grey gives 239 and is
  // light, and exactly 128 counts as light.
  const bool darkSystem = system.color(QPalette::Active, QPalette::Window).lightness() < 128;
  const Fairglow::Scheme followed = darkSystem ? Fairglow::Scheme::dark : Fairglow::Scheme::light;
  // A forced scheme wins; the system's lightness counts only when the theme has none.
  return Fairglow::palette(appearance(theme).value_or(followed));
}

ThemeOverride restoreThemeOverride(const QSettings& defaults) {
  return fromStoredText(defaults.value(themeOverrideDefaultsKey));
}

ThemeOverride restoreThemeOverride(const QSettings& defaults, const QStringList& arguments) {
  if (std::optional<QString> launch = ScreenshotMode::appearanceOverride(arguments)) {
    // Returns even when the text is unknown: "Dark" gives system and the stored value isn't
    // consulted.
    return fromStoredText(*launch);
  }
  return restoreThemeOverride(defaults);
}

void activate(ThemeOverride theme, QSettings& defaults, QApplication* application) {
  if (application != nullptr) {
    // An empty palette hands the application back to the system's, whose lightness system follows.
    QApplication::setPalette(QPalette());
    // Depends on the reset just above. Otherwise palette() would return the designed palette set
    // last, and choosing system after dark would read it as a dark system and stay dark.
    QApplication::setPalette(designedPalette(theme, QApplication::palette()));
    // Comes after the palette, since the styler asks for the current scheme.
    ScrollBarStyler::of(*application).restyle();
  }
  // Runs without an application too, so a choice can be stored without being shown.
  if (theme == ThemeOverride::system) {
    defaults.remove(themeOverrideDefaultsKey);
  } else {
    defaults.setValue(themeOverrideDefaultsKey, rawValue(theme));
  }
}

}  // namespace ostrel::shell
