/*
 * Holds the colour table and answers every colour question from it: name to raw string and back,
 * name to colour in a scheme, and the widget palette and scroll bar style built from those.
 * Lookups by name index the table directly, which compile-time checks of its order make possible.
 * Calls without a scheme read the application palette to learn which one is showing, so installing
 * the result of palette() also switches what color(name) and accentWash return.
 */
#include "OstrelShell/Fairglow/fairglow.h"

#include <QGuiApplication>

#include <cmath>

namespace ostrel::shell::Fairglow {
namespace {

// One row of the table. The colours are written as 0xRRGGBB with no alpha byte, so they must be
// read through a call that ignores alpha, as color() does.
struct Swatch {
  ColorName name;
  std::string_view raw;
  QRgb light;
  QRgb dark;
};

// The one palette table: a warm paper look in light, a warm charcoal in dark.
constexpr std::array<Swatch, colorCount> kSwatches{{
    {ColorName::accent, "fairglow/accent", 0xC2571A, 0xF08A4B},
    {ColorName::accent2, "fairglow/accent-2", 0x2F6F8F, 0x6FB3D2},
    {ColorName::accent2Soft, "fairglow/accent-2-soft", 0xDCEAF1, 0x1E3440},
    {ColorName::accent3, "fairglow/accent-3", 0x7A5BA6, 0xB49BDB},
    {ColorName::accentContrast, "fairglow/accent-contrast", 0xFFFFFF, 0x1A1714},
    {ColorName::accentSoft, "fairglow/accent-soft", 0xF6E3D6, 0x3D2A1E},
    {ColorName::accentTint, "fairglow/accent-tint", 0xFBEFE6, 0x2C211A},
    {ColorName::bg, "fairglow/bg", 0xFBF8F3, 0x1A1714},
    {ColorName::bgElevated, "fairglow/bg-elevated", 0xFFFFFF, 0x24201C},
    {ColorName::bgSunken, "fairglow/bg-sunken", 0xF3EEE6, 0x14120F},
    {ColorName::border, "fairglow/border", 0xE4DDD2, 0x3A342D},
    {ColorName::borderDivider, "fairglow/border-divider", 0xECE6DC, 0x2E2924},
    {ColorName::borderStrong, "fairglow/border-strong", 0xCFC6B8, 0x4E463D},
    {ColorName::danger, "fairglow/danger", 0xB3261E, 0xF2867D},
    {ColorName::dangerContrast, "fairglow/danger-contrast", 0xFFFFFF, 0x1A1714},
    {ColorName::dangerSoft, "fairglow/danger-soft", 0xF9DEDC, 0x4A2220},
    {ColorName::fg, "fairglow/fg", 0x1F1B16, 0xEDE6DC},
    {ColorName::fgFaint, "fairglow/fg-faint", 0x8F877C, 0x7F776C},
    {ColorName::fgMuted, "fairglow/fg-muted", 0x5E564C, 0xB5AC9F},
    {ColorName::frozenFg, "fairglow/frozen-fg", 0x6B7A89, 0x9AA8B5},
    {ColorName::hashtagBg, "fairglow/hashtag-bg", 0xF4E6D0, 0x3A2C1C},
    {ColorName::hashtagFg, "fairglow/hashtag-fg", 0x8A4B12, 0xF2B87A},
    {ColorName::labelAmber, "fairglow/label-amber", 0xB7791F, 0xE8B15A},
    {ColorName::labelBlue, "fairglow/label-blue", 0x2F6FB5, 0x7DAAE8},
    {ColorName::labelCitron, "fairglow/label-citron", 0x8F8F14, 0xD6D65A},
    {ColorName::labelClay, "fairglow/label-clay", 0xB5603E, 0xE0906F},
    {ColorName::labelMoss, "fairglow/label-moss", 0x5B7F3A, 0x9CC27A},
    {ColorName::labelPlum, "fairglow/label-plum", 0x8A4F7D, 0xCF93C2},
    {ColorName::labelSlate, "fairglow/label-slate", 0x5F6B7A, 0xA3AFBD},
    {ColorName::labelTeal, "fairglow/label-teal", 0x2A8C88, 0x6FCFCB},
    {ColorName::link, "fairglow/link", 0x2463A8, 0x7DB2F0},
    {ColorName::linkSoft, "fairglow/link-soft", 0xDCE8F6, 0x1F3047},
    {ColorName::moss, "fairglow/moss", 0x5B7F3A, 0x9CC27A},
    {ColorName::mossSoft, "fairglow/moss-soft", 0xE3ECD8, 0x26331C},
    {ColorName::success, "fairglow/success", 0x2E7D4F, 0x6CC795},
    {ColorName::successSoft, "fairglow/success-soft", 0xDDF0E4, 0x1C3326},
    {ColorName::warn, "fairglow/warn", 0xB7791F, 0xE8B15A},
}};

// The table is indexed by the enum: a missing or misplaced row fails the build.
constexpr bool tableFollowsEnum() {
  for (std::size_t i = 0; i < kSwatches.size(); ++i) {
    if (static_cast<std::size_t>(kSwatches[i].name) != i) return false;
  }
  return true;
}
// A row left out would leave a zeroed one at the end of the array, whose name is accent (0) and
// not its index, so the check catches it.
static_assert(tableFollowsEnum());
// With the check above, this pins warn to value 36, the last of colorCount rows. A name added
// before warn needs both its row and a higher count.
static_assert(kSwatches.back().name == ColorName::warn);

// Has static storage, so the span that allColorNames returns stays valid for the life of the
// program.
constexpr std::array<ColorName, colorCount> kAllNames = [] {
  std::array<ColorName, colorCount> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = kSwatches[i].name;
  return names;
}();

// Does no range check: the name must be one of the declared enumerators.
const Swatch& swatch(ColorName name) { return kSwatches[static_cast<std::size_t>(name)]; }

}  // namespace

std::span<const ColorName, colorCount> allColorNames() { return kAllNames; }

std::string_view rawValue(ColorName name) { return swatch(name).raw; }

std::optional<ColorName> colorName(std::string_view raw) {
  // A linear search over 37 rows; if two rows shared a raw value, the first would win.
  for (const Swatch& s : kSwatches) {
    if (s.raw == raw) return s.name;
  }
  return std::nullopt;
}

QColor color(ColorName name, Scheme scheme) {
  const Swatch& s = swatch(name);
  // fromRgb ignores the alpha bits and gives an opaque colour; fromRgba would make these values
  // fully transparent.
  return QColor::fromRgb(scheme == Scheme::dark ? s.dark : s.light);
}

Scheme currentScheme() {
  const QColor window = QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
  // Lightness runs from 0 to 255 and is split in the middle. The table's own bg falls well to
  // either side: about 247 in light (0xFBF8F3) and 23 in dark (0x1A1714).
  return window.lightness() < 128 ? Scheme::dark : Scheme::light;
}

// Asks for the scheme on each call, so a colour kept by a caller goes stale when the application
// palette changes.
QColor color(ColorName name) { return color(name, currentScheme()); }

QPalette palette(Scheme scheme) {
  // Binds the scheme asked for, not the current one, so a palette can be built for a scheme before
  // it is installed.
  auto c = [scheme](ColorName name) { return color(name, scheme); };
  QPalette p;
  // Sets the same roles in all three groups; only the text roles and Highlight differ, and only
  // when disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool disabled = group == QPalette::Disabled;
    const QColor text = disabled ? c(ColorName::fgFaint) : c(ColorName::fg);
    p.setColor(group, QPalette::Window, c(ColorName::bg));
    p.setColor(group, QPalette::WindowText, text);
    p.setColor(group, QPalette::Base, c(ColorName::bgElevated));
    p.setColor(group, QPalette::AlternateBase, c(ColorName::bgSunken));
    p.setColor(group, QPalette::Text, text);
    p.setColor(group, QPalette::Button, c(ColorName::bgElevated));
    p.setColor(group, QPalette::ButtonText, text);
    p.setColor(group, QPalette::BrightText, c(ColorName::dangerContrast));
    p.setColor(group, QPalette::PlaceholderText, c(ColorName::fgFaint));
    p.setColor(group, QPalette::Highlight, disabled ? c(ColorName::border) : c(ColorName::accent));
    p.setColor(group, QPalette::HighlightedText, c(ColorName::accentContrast));
    p.setColor(group, QPalette::Link, c(ColorName::link));
    p.setColor(group, QPalette::LinkVisited, c(ColorName::link));
    p.setColor(group, QPalette::ToolTipBase, c(ColorName::bgElevated));
    p.setColor(group, QPalette::ToolTipText, c(ColorName::fg));
    p.setColor(group, QPalette::Light, c(ColorName::bgElevated));
    p.setColor(group, QPalette::Midlight, c(ColorName::border));
    p.setColor(group, QPalette::Mid, c(ColorName::borderStrong));
    p.setColor(group, QPalette::Dark, c(ColorName::borderStrong));
    p.setColor(group, QPalette::Shadow, c(ColorName::fgFaint));
  }
  return p;
}

QString scrollBarStyleSheet(Scheme scheme) {
  // The bar is 10px thick and the handle's 2px margins leave 6px, so a 3px radius rounds its ends
  // fully. %1 is the handle at rest and %2 under the pointer or pressed.
  return QStringLiteral(
             "QScrollBar:vertical { background: transparent; border: none; width: 10px; margin: 0; }"
             "QScrollBar:horizontal { background: transparent; border: none; height: 10px; margin: 0; }"
             "QScrollBar::handle { background: %1; border-radius: 3px; margin: 2px; }"
             "QScrollBar::handle:vertical { min-height: 32px; }"
             "QScrollBar::handle:horizontal { min-width: 32px; }"
             "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %2; }"
             "QScrollBar::handle:disabled { background: transparent; }"
             "QScrollBar::add-line, QScrollBar::sub-line { border: none; background: none; width: 0; height: 0; }"
             "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
      .arg(color(ColorName::borderStrong, scheme).name(), color(ColorName::fgFaint, scheme).name());
}

// Returns an opaque colour and ignores the alpha of under. The accent is that of the current
// scheme, so under should come from the same one. Over white in light, 0xC2571A gives red 255 - 61
// × 0.07 = 250.73, rounded to 251, then green 243 and blue 239.
QColor accentWash(const QColor& under) {
  constexpr double kWash = 0.07;
  const QColor a = color(ColorName::accent);
  auto mix = [](int from, int to) {
    return static_cast<int>(std::lround(from + (to - from) * kWash));
  };
  return QColor(mix(under.red(), a.red()), mix(under.green(), a.green()),
                mix(under.blue(), a.blue()));
}

}  // namespace ostrel::shell::Fairglow
